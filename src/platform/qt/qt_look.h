#pragma once
// How the program looks: one palette over Qt's Fusion style, the pictures of its buttons, and
// widgets that never cut their text off. The windows were designed for one language and one
// screen; a longer translation or another scale must still show every word.
#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <optional>

class QApplication;

namespace vbqt {

// Fusion with a calm light palette, the same on every desktop, so the windows look as designed
// whatever theme the session uses.
void applyLook(QApplication& app);

// A small rounded square with a "V", for windows and the notification area. Drawn when first
// asked for a picture: the window system is given it only once the first window is shown.
QIcon programIcon();

// An icon that answers as the one make returns, made when first one of its pictures or sizes is
// asked for, once for all copies. Never null. Keeps the start from drawing what no window shows yet.
QIcon madeWhenFirstAskedFor(std::function<QIcon()> make);

// The picture of a button or image by the name its design gives it ("apply", "delete",
// "random", ...): the desktop icon theme's picture of the matching freedesktop name where the
// theme has one, else one we draw ourselves. A null icon for a name we do not know.
QIcon namedPicture(const QString& name);
// Always our own drawing, whatever the theme has; each size is drawn when first asked for.
QIcon ownPicture(const QString& name);

// The largest font, no larger than base, in which text drawn with flags fits into room; base
// itself when it fits, the smallest we go down to (6 points) when nothing does.
QFont fittingFont(const QFont& base, const QString& text, const QRect& room, int flags);

// Where an image button's picture and caption go, and in which font. A button at least twice as
// wide as it is high carries its caption beside the picture (on two lines where one is too
// narrow), a squarer one beneath it; a button without caption shows its picture alone, centred.
struct ButtonFace {
    QRect icon;  // empty when there is no picture
    QRect text;
    QString caption;  // with a line break where the caption was split
    QFont font;
    int flags = 0;
    bool fits = true;  // false: even the smallest font cuts the caption
};
ButtonFace layOutImageButton(const QSize& size, const QFont& base, const QString& caption, bool hasPicture);

// An image button: a flat face that lights up under the mouse, its picture, and its caption laid
// out by layOutImageButton. A section button (navigation) gets a rounder face.
class ImageButtonWidget : public QAbstractButton {
public:
    ImageButtonWidget(QWidget* parent, bool navigation);
    // The section buttons beside one another are one column: where one caption must be drawn
    // smaller to fit, the column's captions and pictures are drawn as small, so they keep one size
    // and one left edge.
    ButtonFace face() const;

protected:
    void paintEvent(QPaintEvent*) override;
    QSize sizeHint() const override { return {64, 32}; }

private:
    // The font this button's own caption needs at its size; laid out again only when the size,
    // font, caption or picture changed, so a paint of the column does not lay out every button.
    QFont neededFont() const;
    struct Needed {
        QSize size;
        QFont font;
        QString text;
        bool pictured = false;
        QFont result;
    };
    bool navigation_;
    mutable std::optional<Needed> needed_;
};

// An image or picture box. One that takes clicks takes the focus from the keyboard as a button
// does, and shows it with an image button's focus frame.
class PictureWidget : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A label that shrinks its font rather than cut its text off. A label one line high (no word
// wrap) shrinks it by a point and a half at most: a longer text (an address) is shown in its own
// font as far as it fits.
class FittingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The font the text is drawn in at the label's present size.
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A push button that shrinks its font rather than cut its caption off.
class FittingPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect textRoom() const;
};

}  // namespace vbqt
