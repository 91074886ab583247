/*
 * Fits captions to their controls by shrinking fonts, lays out and paints picture buttons, labels
 * and push buttons with those fonts, sets the application's style and palette, and makes icons
 * only when first used. fittingFont and layOutImageButton both step a font down by half points
 * until the text fits, and stop at kSmallestPoints. ImageButtonWidget paints from the ButtonFace
 * that layOutImageButton returns. Navigation buttons first lower their font to the smallest size
 * that any visible, captioned sibling navigation button needs, and each button caches that size in
 * needed_. FittingLabel and FittingPushButton use their stock painting whenever the fitted font
 * equals their own.
 */
#include "platform/qt/qt_look.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace vbqt {

namespace {
// The one accent colour: the focus frame, the navigation buttons' hover and press tint, the
// palette's highlight and the program icon all use it.
const QColor kAccent(47, 111, 209);
constexpr double kSmallestPoints = 6.0;
constexpr double kDisabledOpacity = 0.4;
// How much smaller than its own a font may get to show a line of text whole.
constexpr double kOneLineShrink = 1.5;

bool fitsIn(const QFont& font, const QString& text, const QRect& room, int flags) {
    const QRectF need = QFontMetricsF(font).boundingRect(QRectF(room), flags, text);
    return need.width() <= room.width() + 0.5 && need.height() <= room.height() + 0.5;
}

// The caption on at most maxLines lines of at most width: split at the blank that gives the
// narrowest pair of lines. Empty when it does not fit.
QString brokenToFit(const QString& caption, const QFontMetricsF& fm, double width, int maxLines) {
    // Widths are measured with TextShowMnemonic, so a mnemonic ampersand is not counted as a
    // character.
    auto wide = [&](const QString& s) { return fm.size(Qt::TextShowMnemonic, s).width(); };
    if (wide(caption) <= width) return caption;
    // Only one break is ever made, so even with a larger maxLines the result has at most two
    // lines.
    if (maxLines < 2) return {};
    QString best;
    double bestWidth = width + 1;
    // Every blank is tried as the break; bestWidth starts just above width, so the first split
    // that fits is taken and then replaced only by a narrower one. For "Open recent file", the
    // splits "Open"/"recent file" and "Open recent"/"file" compete on their wider half.
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i > 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        const QString a = caption.left(i), b = caption.mid(i + 1);
        const double w = std::max(wide(a), wide(b));
        if (w <= width && w < bestWidth) {
            bestWidth = w;
            best = a + QLatin1Char('\n') + b;
        }
    }
    return best;
}
}  // namespace

// Returns base when it already fits, otherwise the largest half-point step below it that fits. A
// pixel-sized font reports no point size, so 9 pt is taken as the start. From 10 pt the tries are
// 9.5, 9.0 and so on down to 6.0.
QFont fittingFont(const QFont& base, const QString& text, const QRect& room, int flags) {
    if (text.isEmpty() || fitsIn(base, text, room, flags)) return base;
    QFont f = base;
    const double start = base.pointSizeF() > 0 ? base.pointSizeF() : 9.0;
    for (double pt = start - 0.5; pt >= kSmallestPoints; pt -= 0.5) {
        f.setPointSizeF(pt);
        if (fitsIn(f, text, room, flags)) return f;
    }
    // When no size fits, the smallest size is returned anyway, so the text is never drawn smaller
    // than this.
    f.setPointSizeF(kSmallestPoints);
    return f;
}

ButtonFace layOutImageButton(const QSize& size, const QFont& base, const QString& caption, bool hasPicture) {
    ButtonFace face;
    face.font = base;
    face.caption = caption;
    const int w = size.width(), h = size.height();
    // Padding is a tenth of the shorter side, held between 2 and 4: a 30x30 button gets 3, a
    // 100x60 button gets 4.
    const int pad = std::clamp(std::min(w, h) / 10, 2, 4);
    if (caption.isEmpty()) {
        // With no caption the picture is a centred square of at most 56 less the padding, and
        // never below 8; a 40x40 button gives 40-8=32.
        const int side = std::max(8, std::min({w, h, 56}) - 2 * pad);
        if (hasPicture) face.icon = QRect((w - side) / 2, (h - side) / 2, side, side);
        return face;
    }
    // A button at least twice as wide as it is high puts the picture left of the text; any other
    // shape puts it above.
    const bool beside = w >= 2 * h;
    QFont f = base;
    const double start = base.pointSizeF() > 0 ? base.pointSizeF() : 9.0;
    for (double pt = start;; pt -= 0.5) {
        // The step at the smallest size is marked last, and that step takes whatever it gets, so
        // the loop always returns; fits then tells the caller the text overflows.
        const bool last = pt - 0.5 < kSmallestPoints;
        f.setPointSizeF(pt);
        const QFontMetricsF fm(f);
        const int line = int(std::ceil(fm.lineSpacing()));
        if (beside) {
            // The picture fills the height less the padding, held between 12 and the larger of 16
            // and one and a half lines: with h=40, pad=4 and a line of 15 this gives
            // clamp(32,12,22)=22.
            const int side = hasPicture ? std::clamp(h - 2 * pad, 12, std::max(16, line * 3 / 2)) : 0;
            const int textLeft = hasPicture ? 2 * pad + side : pad;
            const int room = w - textLeft - pad;
            // One line is allowed, or two if two fit in the padded height.
            const int lines = std::clamp((h - 2 * pad) / std::max(1, line), 1, 2);
            QString text = brokenToFit(caption, fm, room, lines);
            if (!text.isEmpty() || last) {
                face.fits = !text.isEmpty();
                // When no break fits, the caption is kept whole and unbroken.
                face.caption = text.isEmpty() ? caption : text;
                face.font = f;
                if (hasPicture) face.icon = QRect(pad, (h - side) / 2, side, side);
                face.text = QRect(textLeft, 0, room, h);
                face.flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
                return face;
            }
        } else {
            // The picture above gets what is left after one line and three paddings, between 8 and
            // 48. The caption is never broken in this layout, only shrunk.
            const int side = hasPicture ? std::clamp(h - 3 * pad - line, 8, 48) : 0;
            const int room = w - 2 * pad;
            const bool fits = fm.size(Qt::TextShowMnemonic, caption).width() <= room;
            if (fits || last) {
                face.fits = fits;
                face.font = f;
                if (hasPicture) face.icon = QRect((w - side) / 2, pad, side, side);
                const int top = hasPicture ? pad + side : 0;
                // The text box starts below the picture and stops half a padding above the bottom
                // edge when there is a picture.
                face.text = QRect(pad, top, room, h - top - (hasPicture ? pad / 2 : 0));
                face.flags =
                    (hasPicture ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter) | Qt::TextShowMnemonic;
                return face;
            }
        }
    }
}

namespace {
// The dotted frame inside a control that has the focus.
void drawFocusFrame(QPainter& p, const QRectF& frame, double radius) {
    p.setPen(QPen(kAccent, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), radius, radius);
}
}  // namespace

ImageButtonWidget::ImageButtonWidget(QWidget* parent, bool navigation)
    : QAbstractButton(parent), navigation_(navigation) {
    // WA_Hover makes the widget repaint as the mouse enters and leaves, which the hover tint in
    // paintEvent depends on.
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

// Sibling navigation buttons can only lower this button's font, never raise it, so a row of them
// tends to share the size its tightest caption needs. Hidden and captionless siblings are ignored.
ButtonFace ImageButtonWidget::face() const {
    QFont base = font();
    if (navigation_ && parentWidget())
        for (const QObject* o : parentWidget()->children()) {
            const auto* other = dynamic_cast<const ImageButtonWidget*>(o);
            if (!other || other == this || !other->navigation_ || other->isHidden() ||
                other->text().isEmpty())
                continue;
            // Each sibling's neededFont comes from its own layout rather than its face(), so
            // siblings never call each other's face() in a loop.
            const QFont needed = other->neededFont();
            if (needed.pointSizeF() < base.pointSizeF()) base.setPointSizeF(needed.pointSizeF());
        }
    return layOutImageButton(size(), base, text(), !icon().isNull());
}

// The cached font is recomputed only when size, font, text or whether there is a picture has
// changed since it was stored.
QFont ImageButtonWidget::neededFont() const {
    const bool pictured = !icon().isNull();
    if (!needed_ || needed_->size != size() || needed_->font != font() || needed_->text != text() ||
        needed_->pictured != pictured)
        needed_ = Needed{size(), font(), text(), pictured,
                         layOutImageButton(size(), font(), text(), pictured).font};
    return needed_->result;
}

void ImageButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = navigation_ ? 6 : 4;
    const bool hot = isEnabled() && underMouse();
    // The background shows only while enabled and either pressed or hovered. Pressing draws a
    // stronger fill than hovering, and navigation buttons are tinted with the accent, other
    // buttons with black.
    if (isEnabled() && (isDown() || hot)) {
        const QColor tint = navigation_ ? kAccent : QColor(0, 0, 0);
        QColor fill = tint, edge = tint;
        fill.setAlpha(isDown() ? (navigation_ ? 60 : 35) : (navigation_ ? 30 : 15));
        edge.setAlpha(navigation_ ? 90 : 35);
        p.setPen(edge);
        p.setBrush(fill);
        p.drawRoundedRect(frame, radius, radius);
    }
    if (hasFocus()) drawFocusFrame(p, frame, radius);
    const ButtonFace f = face();
    if (!f.icon.isEmpty()) {
        // A disabled picture is faded as well as greyed: a picture that is grey already (the
        // explorer's tiles) or a theme's own disabled picture would otherwise look the same.
        if (!isEnabled()) p.setOpacity(kDisabledOpacity);
        icon().paint(&p, f.icon, Qt::AlignCenter,
                     !isEnabled() ? QIcon::Disabled
                     : hot        ? QIcon::Active
                                  : QIcon::Normal);
        // Opacity is reset so a disabled caption is not faded as well; it is greyed through the
        // palette's Disabled group instead.
        p.setOpacity(1);
    }
    if (!f.caption.isEmpty()) {
        p.setFont(f.font);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(f.text, f.flags, f.caption);
    }
}

void PictureWidget::paintEvent(QPaintEvent* e) {
    // The label paints first, so the focus frame lies on top of the picture.
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawFocusFrame(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
}

QFont FittingLabel::shownFont() const {
    if (text().isEmpty()) return font();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    // With word wrap, the text must fit the contents rect in both width and height.
    if (wordWrap()) return fittingFont(font(), text(), contentsRect(), flags);
    // One line, as high as its font needs: a little smaller where that shows the whole text,
    // else its own size, as far as the text goes (an address), never too small to read.
    const QRect room = contentsRect();
    const QFont f =
        fittingFont(font(), text(), QRect(room.topLeft(), QSize(room.width(), QWIDGETSIZE_MAX)), flags);
    // A 10 pt label accepts 8.5 pt but not 8.0 pt; in that case it keeps 10 pt and the text runs
    // past the edge.
    return f.pointSizeF() >= font().pointSizeF() - kOneLineShrink ? f : font();
}

void FittingLabel::paintEvent(QPaintEvent* e) {
    const QFont shown = shownFont();
    // At its own size the label is painted by QLabel unchanged; only a shrunk font is drawn here,
    // as plain item text.
    if (shown == font()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(shown);
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&p, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}

QRect FittingPushButton::textRoom() const {
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Two pixels are kept clear on each side of the style's contents area.
    return style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(2, 0, -2, 0);
}

QFont FittingPushButton::shownFont() const {
    return fittingFont(font(), text(), textRoom(), Qt::AlignCenter | Qt::TextShowMnemonic);
}

void FittingPushButton::paintEvent(QPaintEvent* e) {
    const QFont shown = shownFont();
    if (shown == font()) {
        QPushButton::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    p.setFont(shown);
    // The option's metrics are set to the shown font, so the style measures with the same font the
    // painter draws.
    opt.fontMetrics = QFontMetrics(shown);
    p.drawControl(QStyle::CE_PushButton, opt);
}

void applyLook(QApplication& app) {
    // When Fusion cannot be made, the current style is kept and only the palette changes.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);

    // Starting from the style's standard palette keeps every role that is not set below.
    QPalette p = app.style()->standardPalette();
    const QColor window(244, 245, 247), text(31, 35, 40), button(236, 238, 241);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(240, 242, 245));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(31, 95, 191));
    p.setColor(QPalette::LinkVisited, QColor(96, 64, 160));
    p.setColor(QPalette::ToolTipBase, QColor(43, 47, 54));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(130, 136, 144));
    const QColor grey(154, 160, 166);
    // All three text roles share one grey when disabled, so disabled text looks the same in
    // windows, fields and buttons.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    app.setPalette(p);
}

namespace {
// Defers building the icon until something asks for a size, pixmap, paint or name. Clones share
// the Made record, so all copies of the icon build it only once.
class MadeWhenAskedEngine : public QIconEngine {
public:
    explicit MadeWhenAskedEngine(std::function<QIcon()> make) : made_(std::make_shared<Made>()) {
        made_->make = std::move(make);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Reports non-null without building, so checking for a null icon does not trigger make.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("vantry-made-when-asked"); }
    QIconEngine* clone() const override { return new MadeWhenAskedEngine(*this); }

private:
    // Shared by an icon's copies, so it is made once.
    struct Made {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };
    const QIcon& icon() {
        // The first call from any copy runs make, and later calls reuse the stored icon.
        if (!made_->icon) made_->icon = made_->make();
        return *made_->icon;
    }
    std::shared_ptr<Made> made_;
};
}  // namespace

QIcon madeWhenFirstAskedFor(std::function<QIcon()> make) {
    return QIcon(new MadeWhenAskedEngine(std::move(make)));
}

QIcon programIcon() {
    // One icon for the windows and the tray alike, each size drawn once; never freed, as the
    // pictures it holds may outlive the application.
    static const QIcon* icon = new QIcon(madeWhenFirstAskedFor([] {
        QIcon icon;
        // Five square sizes are each drawn as a rounded accent square with a centred white letter.
        for (int side : {16, 22, 32, 48, 64}) {
            QPixmap pm(side, side);
            pm.fill(Qt::transparent);
            QPainter painter(&pm);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kAccent);
            // The square is inset half a pixel so its antialiased edge stays inside the pixmap,
            // and its corner radius is a fifth of the side.
            painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), side / 5.0, side / 5.0);
            QFont font;
            font.setBold(true);
            // The letter is three quarters of the side high in pixels: 12 on the 16-pixel size.
            font.setPixelSize(side * 3 / 4);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("V"));
            painter.end();
            icon.addPixmap(pm);
        }
        return icon;
    }));
    return *icon;
}

}  // namespace vbqt
