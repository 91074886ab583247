// What the user sees of the main window: a picture on every picture button and image, no text
// cut off, in English and in Italian, and no English text left in the Italian window; every
// window whole on the screen, and address lines whose letters are whole. ctest runs these once
// more on screens of 1366 x 768 and 1600 x 1000 at the scales 1, 1.25 and 2. Also the screen
// size in the display's own pixels, which ctest runs at 1.25x and 2x scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "../unit/harness.h"
#include "online/my_ecards.h"
#include "online/my_explorer.h"
#include "platform/qt/qt_desktop.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_look.h"
#include "qt_test_support.h"
#include "shell/main_form.h"

namespace {

using vantry::test::Harness;
using vantry::test::readFile;

const char* const kPictureNames[] = {"download", "pictures", "add",    "settings", "plugins", "language",
                                     "tray",     "about",    "info",   "apply",    "delete",  "random",
                                     "gallery",  "exit",     "analog", "digital"};

TEST(Screen, SizeIsInTheDisplaysOwnPixelsWhateverTheScale) {
    vbqt::test::qtApp();
    // The offscreen display is 800 x 800 pixels; Qt lays windows out in fewer under
    // QT_SCALE_FACTOR, and the ratio brings the display's own count back.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto [w, h] = vbqt::screenSize(screen);
    const double ratio = vbqt::screenPixelRatio(screen);
    EXPECT_EQ(std::lround(w * ratio), 800);
    EXPECT_EQ(std::lround(h * ratio), 800);
    EXPECT_EQ(w, qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? 400 : w);
    EXPECT_EQ(vbqt::screenSize(nullptr), std::make_pair(1024, 768));
}

TEST(Pictures, EveryNameHasAPictureAndOurOwnDrawingIsNotBlank) {
    vbqt::test::qtApp();
    for (const char* name : kPictureNames) {
        EXPECT_FALSE(vbqt::namedPicture(QString::fromLatin1(name)).isNull()) << name;
        const QImage own = vbqt::ownPicture(QString::fromLatin1(name)).pixmap(24, 24).toImage();
        int inked = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) inked += qAlpha(own.pixel(x, y)) > 128;
        EXPECT_GT(inked, 24 * 24 / 8) << name;
    }
    EXPECT_TRUE(vbqt::namedPicture(QStringLiteral("no such picture")).isNull());
}

// Our own drawing comes at the size asked for, drawn when first asked for, never larger than the
// largest a button was ever given (128), in the looks a button asks for.
TEST(Pictures, OurOwnDrawingComesAtTheSizeAskedForUpTo128) {
    vbqt::test::qtApp();
    const QIcon icon = vbqt::ownPicture(QStringLiteral("settings"));
    EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(24, 24));
    EXPECT_EQ(icon.actualSize(QSize(300, 200)), QSize(128, 128));
    EXPECT_EQ(icon.pixmap(QSize(30, 30), 1.0).size(), QSize(30, 30));
    EXPECT_EQ(icon.pixmap(QSize(200, 200), 1.0).size(), QSize(128, 128));
    EXPECT_EQ(icon.pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
    EXPECT_EQ(icon.availableSizes().size(), 10);
    const QImage normal = icon.pixmap(QSize(24, 24), 1.0).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), QSize(24, 24));
    EXPECT_NE(normal, disabled);
    const QIcon copy = icon;  // a copy answers alike
    EXPECT_EQ(copy.pixmap(QSize(24, 24), 1.0).toImage(), normal);
}

// The spread of grey levels inside the rectangle of a picture button's picture.
int contrastOfPicture(vbqt::ImageButtonWidget& button) {
    const QImage shot = button.grab().toImage();
    const QRect r = button.face().icon.intersected(shot.rect());
    int lo = 255, hi = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const int g = qGray(shot.pixel(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    return hi - lo;
}

TEST(Pictures, ADisabledPictureButtonLooksDisabledWhateverItsPicture) {
    vbqt::test::qtApp();
    // A grey tile with a white sign (the explorer's skins), and a picture by name (theme or ours).
    QPixmap tile(32, 32);
    tile.fill(QColor(110, 110, 110));
    QPainter p(&tile);
    p.fillRect(8, 8, 16, 16, Qt::white);
    p.end();
    for (const QIcon& icon : {QIcon(tile), vbqt::namedPicture(QStringLiteral("start"))}) {
        QWidget window;
        vbqt::ImageButtonWidget button(&window, false);
        button.setGeometry(0, 0, 48, 48);
        button.setIcon(icon);
        const int enabled = contrastOfPicture(button);
        button.setEnabled(false);
        const int disabled = contrastOfPicture(button);
        EXPECT_GT(enabled, 60);
        EXPECT_LT(disabled, enabled / 2) << "a disabled picture is faded, not only greyed";
    }
}

// The program on the headless services, shown through the Qt front end, in one language; with
// the marker file that has it ask for the connection type after its start-up steps.
struct ShownMain : Harness {
    explicit ShownMain(const std::string& language, bool askConnection = false) {
        vbqt::test::qtApp();
        put("LANGUAGE.DRV",
            readFile(std::string(VANTRY_SOURCE_DIR) + "/data/lang/" + language + "/" + language + ".DRV"));
        if (askConnection) put("CONNECT.TMP", "");
        programs.programs["fresco.exe"] = {};
        frontEnd = std::make_unique<vbqt::QtFrontEnd>(*app);
        start();
        loop.advance(7000);
        QCoreApplication::processEvents();
    }
    ~ShownMain() { frontEnd.reset(); }
    vantry::Main& main() { return app->form<vantry::Main>(); }
    QWidget* window() { return frontEnd->window(main()); }
    std::unique_ptr<vbqt::QtFrontEnd> frontEnd;
};

// The window's widgets of one of our own classes (which carry no meta-object of their own, so
// findChildren cannot tell them from their Qt base classes).
template <class W>
std::vector<W*> all(QWidget* window) {
    std::vector<W*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* mine = dynamic_cast<W*>(w)) out.push_back(mine);
    return out;
}

// Every caption of the window is shown whole, in a font at most a point and a half below its own.
void expectNothingCut(QWidget* window, const std::string& language) {
    for (auto* l : all<vbqt::FittingLabel>(window))
        EXPECT_GE(l->shownFont().pointSizeF(), l->font().pointSizeF() - 1.5)
            << language << ": " << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\"";
    for (auto* b : all<vbqt::FittingPushButton>(window))
        EXPECT_GE(b->shownFont().pointSizeF(), b->font().pointSizeF() - 1.5)
            << language << ": " << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
    for (auto* b : all<vbqt::ImageButtonWidget>(window)) {
        const vbqt::ButtonFace face = b->face();
        EXPECT_TRUE(face.fits) << language << ": " << b->objectName().toStdString();
        EXPECT_GE(face.font.pointSizeF(), b->font().pointSizeF() - 1.5)
            << language << ": " << b->objectName().toStdString();
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    }
}

// An image's picture is drawn once its window is on the screen, before the window is painted:
// looking it up in the icon theme kept the main window from being shown sooner.
TEST(MainWindowLook, AnImagesPictureIsDrawnJustAfterItsWindowIsFirstShown) {
    vbqt::test::qtApp();
    // Whether the main window's image had its picture as the window was shown.
    struct AtShow : QObject {
        std::optional<bool> drawn;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Show && w && w->isWindow() && !drawn)
                if (auto* about = w->findChild<QLabel*>(QStringLiteral("img_About")))
                    drawn = !about->pixmap().isNull();
            return false;
        }
    } atShow;
    qApp->installEventFilter(&atShow);
    ShownMain h("English");
    qApp->removeEventFilter(&atShow);
    ASSERT_TRUE(atShow.drawn.has_value()) << "the main window was not shown";
    EXPECT_FALSE(*atShow.drawn) << "drawn before the window was shown";
    EXPECT_FALSE(h.window()->findChild<QLabel*>(QStringLiteral("img_About"))->pixmap().isNull());
}

TEST(MainWindowLook, EveryPictureButtonAndImageOfTheDesignShowsAPicture) {
    ShownMain h("English");
    for (const char* name : {"img_About", "img_ImageInfo", "img_Analog", "img_Digital"}) {
        auto* label = h.window()->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        EXPECT_FALSE(label->pixmap().isNull()) << name;
    }
    EXPECT_EQ(all<vbqt::ImageButtonWidget>(h.window()).size(), 13u);  // the plug-ins' two included
    // The window keeps its design size, 8415 x 6135 twips, where the screen has room for it;
    // elsewhere it is as large as the screen lets it be, in the design's proportions.
    const QSize frame = h.window()->frameGeometry().size() - h.window()->size();
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - frame;
    const QSize design(561, 409);
    const QSize fitted = design.boundedTo(room) == design ? design : design.scaled(room, Qt::KeepAspectRatio);
    EXPECT_LE(std::abs(h.window()->minimumWidth() - fitted.width()), 1);
    EXPECT_LE(std::abs(h.window()->minimumHeight() - fitted.height()), 1);
    EXPECT_EQ(h.window()->maximumSize(), h.window()->minimumSize());
}
// The connection question answered from the keyboard, as a form on any desktop is: Tab and
// Shift+Tab go from answer to answer (never to the section buttons hidden under the question),
// the focused answer shows a frame, and Return picks it; then Tab reaches the section buttons in
// their design order, and Return and Space press the focused one.
TEST(MainWindowKeyboard, TheConnectionQuestionIsAnsweredWithTabAndReturn) {
    ShownMain h("English", true);
    vantry::Main& main = h.main();
    ASSERT_TRUE(main.Before.Visible());
    QWidget* window = h.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Hidden and shown again while it has the focus, as the start-up steps do: still active.
    h.app->deliver([&] { main.Hide(); });
    QCoreApplication::processEvents();
    h.app->deliver([&] { main.Show(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 1000));
    auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                           : std::string();
    };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, k, m);
        QCoreApplication::processEvents();
    };

    QWidget* analog = window->findChild<QWidget*>(QStringLiteral("img_Analog"));
    ASSERT_TRUE(analog);
    // The first focus is the first answer, not a button under the question.
    std::vector<std::string> seen{focused()};
    for (int i = 0; i < 3; ++i) {
        key(Qt::Key_Tab);
        seen.push_back(focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"img_Analog", "img_Digital", "img_Analog", "img_Digital"}));
    const QImage unfocused = analog->grab().toImage();
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "img_Analog");
    EXPECT_NE(analog->grab().toImage(), unfocused) << "no focus frame";
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_FALSE(main.Before.Visible());
    EXPECT_EQ(main.txt_BeforeFlag.Text(), "0");
    EXPECT_TRUE(std::filesystem::exists(h.pf / "ADSL.CFG"));

    // The question gone, the focus goes on to the section buttons, in their design order.
    std::vector<std::string> order{focused()};
    for (int i = 0; i < 8 && focused() != "img_About"; ++i) {
        key(Qt::Key_Tab);
        order.push_back(focused());
    }
    const std::vector<std::string> design{"CoolButton1", "CoolButton2", "CoolButton3", "CoolButton6",
                                          "CoolButton7", "CoolButton4", "CoolButton5", "img_About"};
    std::vector<std::string> buttons;
    for (const std::string& name : order)
        if (std::find(design.begin(), design.end(), name) != design.end()) buttons.push_back(name);
    EXPECT_EQ(buttons, design);
    for (int i = 0; i < 8 && focused() != "CoolButton6"; ++i) key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Return);
    EXPECT_TRUE(main.Panel_Options.Visible());
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), "CoolButton1");
    key(Qt::Key_Space);
    EXPECT_TRUE(main.GetIMAGE.Visible());
    EXPECT_FALSE(main.Panel_Options.Visible());
}

TEST(MainWindowLook, NothingIsCutInEnglishOrItalianWithTheLongestInformationLine) {
    for (const std::string language : {"English", "Italiano"}) {
        ShownMain h(language);
        h.app->deliver([&] { h.main().lbl_ImageInfo.setCaption("[ JPG ], 10000 x 10000 px - 24 bits"); });
        h.app->deliver([&] { h.main().lbl_TimeLastDownloaded.setCaption("[ 2026/12/31 23:59:59 ]"); });
        QCoreApplication::processEvents();
        expectNothingCut(h.window(), language);
    }
}

// The section buttons down the window's left edge are one column: where the window is drawn
// smaller, their captions keep one size and start at one left edge, their pictures one size.
TEST(MainWindowLook, TheSectionButtonsKeepOneSizeAndOneLeftEdge) {
    for (const std::string language : {"English", "Italiano"}) {
        ShownMain h(language);
        std::vector<vbqt::ImageButtonWidget*> column;
        for (auto* b : all<vbqt::ImageButtonWidget>(h.window()))
            if (b->isVisible() && !b->text().isEmpty() &&
                b->mapTo(h.window(), QPoint(0, 0)).x() < h.window()->width() / 4)
                column.push_back(b);
        ASSERT_GE(column.size(), 6u) << language;
        const vbqt::ButtonFace first = column.front()->face();
        for (auto* b : column) {
            const vbqt::ButtonFace face = b->face();
            const std::string name =
                language + ": " + b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"";
            EXPECT_EQ(face.font.pointSizeF(), first.font.pointSizeF()) << name;
            EXPECT_EQ(face.text.left(), first.text.left()) << name;
            EXPECT_EQ(face.icon.left(), first.icon.left()) << name;
            EXPECT_EQ(face.icon.size(), first.icon.size()) << name;
            EXPECT_TRUE(face.fits) << name;
        }
    }
}

TEST(MainWindowLook, TheItalianWindowShowsNoTextThatTheItalianFileTranslates) {
    const auto english = vantry::test::Harness().fs.readAllLines(std::string(VANTRY_SOURCE_DIR) +
                                                                 "/data/lang/English/English.DRV");
    const auto italian = vantry::test::Harness().fs.readAllLines(std::string(VANTRY_SOURCE_DIR) +
                                                                 "/data/lang/Italiano/Italiano.DRV");
    std::set<QString> translated;
    for (std::size_t n = 6; n < english.size() && n < italian.size(); ++n)
        if (!english[n].empty() && english[n] != italian[n])
            translated.insert(QString::fromStdString(english[n]));
    ShownMain h("Italiano");
    for (QWidget* w : h.window()->findChildren<QWidget*>()) {
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().remove(QLatin1Char('&'));
        EXPECT_FALSE(translated.count(text))
            << w->objectName().toStdString() << " \"" << text.toStdString() << "\"";
        EXPECT_FALSE(translated.count(w->toolTip())) << w->objectName().toStdString() << " tooltip";
    }
}

// The control's place in the model's twips, from the window's top left corner.
QRect designedPlace(const vb::Control& c) {
    QRect r(c.Left(), c.Top(), c.Width(), c.Height());
    for (const vb::Control* p = c.parent(); p; p = p->parent()) r.translate(p->Left(), p->Top());
    return r;
}

// The window lies within the screen's available area, and every control lies within the
// window's client area as far as its form places it within the size it asked for (or got, for a
// form with a layout of its own): across, down,
// or both (a status bar as wide as the window with its frame, the decorations that run past its
// edges, stay inside from its top to its bottom edge). What is kept out of the user's sight
// below the window is not looked at. Shapes are backgrounds, edge to edge; a panel's own edges
// are looked at, and what it holds control by control.
void expectWholeOnScreen(vb::Form& form, QSize asked, QWidget* window) {
    const std::string name = form.name();
    const QRect area = window->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << name << ": the window at " << window->frameGeometry().x() << "," << window->frameGeometry().y()
        << " " << window->frameGeometry().width() << " x " << window->frameGeometry().height()
        << " on a screen of " << area.width() << " x " << area.height();
    // A form with a layout of its own places its controls for the size it got.
    if (form.ownLayout) asked = QSize(form.Width(), form.Height());
    for (const vb::Control* c : form.controls()) {
        if (!c->Visible() || c->kind() == vb::Kind::Shape) continue;
        const QRect designed = designedPlace(*c);
        const bool across = designed.left() >= 0 && designed.right() < asked.width();
        const bool down = designed.top() >= 0 && designed.bottom() < asked.height();
        if (designed.top() >= asked.height() || (!across && !down)) continue;
        auto* w = window->findChild<QWidget*>(QString::fromStdString(c->name()));
        if (!w) continue;  // no widget: timers, menus and the like
        const QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
        const std::string where = name + "." + c->name() + " at " + std::to_string(shown.x()) + "," +
                                  std::to_string(shown.y()) + " " + std::to_string(shown.width()) + " x " +
                                  std::to_string(shown.height()) + " in a window of " +
                                  std::to_string(window->width()) + " x " + std::to_string(window->height());
        if (across) {
            EXPECT_TRUE(shown.left() >= 0 && shown.right() < window->width()) << where;
        }
        if (down) {
            EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < window->height()) << where;
        }
    }
}

// Every window the program can open, alone on the screen. ctest runs this once more on screens
// of 1366 x 768 and 1600 x 1000 pixels at the scales 1, 1.25 and 2.
TEST(WindowsOnScreen, EveryWindowShowsAllItsControlsWithinTheScreen) {
    // Not started: each window is made afresh at its design size, the main window too.
    vbqt::test::qtApp();
    Harness h;
    h.put("LANGUAGE.DRV", readFile(std::string(VANTRY_SOURCE_DIR) + "/data/lang/English/English.DRV"));
    h.programs.programs["fresco.exe"] = {};
    vbqt::QtFrontEnd frontEnd(*h.app);
    for (const char* name : {"Main", "Splash", "Add_Images", "About", "Fresco", "Language", "MyExplorer",
                             "MyeCards", "MyUpload", "Download_Wizard"}) {
        vb::Form* form = nullptr;
        QSize asked;
        h.app->deliver([&] {
            form = &h.app->touch(name);
            asked = QSize(form->Width(), form->Height());
            form->Show();
        });
        QWidget* window = frontEnd.window(*form);
        ASSERT_TRUE(window) << name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
        QCoreApplication::processEvents();
        expectWholeOnScreen(*form, asked, window);
        h.app->deliver([&] { form->Hide(); });
    }
}

// The first and last rows of the picture where something darker than mid grey is drawn.
std::pair<int, int> inkRows(const QImage& image) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

// A line of text shown whole: nothing of the window lies over it, and its letters are as high
// on the screen as the same text drawn on a free page in the same font.
void expectLettersWhole(QWidget* window, QWidget* line, const QFont& font, const QString& text) {
    const std::string name = line->objectName().toStdString();
    const QRect letters = QRect(line->mapTo(window, QPoint(0, 0)), line->size()).intersected(window->rect());
    QWidget* held = line;
    while (held->parentWidget() != window) held = held->parentWidget();
    bool above = false;
    for (QObject* o : window->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (w == held)
            above = true;
        else if (above && w->isVisible() && w->geometry().intersects(letters))
            ADD_FAILURE() << w->objectName().toStdString() << " lies over " << name;
    }

    const QImage shot = window->grab(letters).toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QFontMetrics fm(font);
    QImage page((QSizeF(fm.horizontalAdvance(text) + 8, 3 * fm.height()) * ratio).toSize(),
                QImage::Format_RGB32);
    page.setDevicePixelRatio(ratio);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(4, fm.height() + fm.ascent()), text);
    p.end();
    const auto [top, bottom] = inkRows(shot);
    const auto [pageTop, pageBottom] = inkRows(page);
    ASSERT_GE(top, 0) << name << " shows no text";
    EXPECT_GE(bottom - top, pageBottom - pageTop - 1)
        << name << ": " << letters.height() << " pixels high, for letters of " << fm.height();
}

// The address strips of the explorer and the e-card window show their letters whole (the
// descenders of "g", "y" and "p" too), and an address far longer than the strip in the program's
// normal font, not shrunk to fit.
TEST(Strips, AddressLinesShowTheirLettersWholeInTheNormalFont) {
    vbqt::test::qtApp();
    Harness h;
    h.put("LANGUAGE.DRV", readFile(std::string(VANTRY_SOURCE_DIR) + "/data/lang/English/English.DRV"));
    vbqt::QtFrontEnd frontEnd(*h.app);
    const QString letters = QStringLiteral("gypjq gallery");
    const std::string address =
        "http://www.vantry-site.localhost:8642/utils/pelloria/ecards/index.php?picture=http://"
        "www.vantry-gallery."
        "localhost:8642/pelloria/gallery/murlo-cache/sea/boats/dawn_800.jpg";
    auto& explorer = h.app->form<vantry::MyExplorer>();
    auto& cards = h.app->form<vantry::MyeCards>();
    h.app->deliver([&] {
        explorer.txt_URL.setText(letters.toStdString());
        cards.lbl_URL.setCaption(letters.toStdString());
        explorer.Show();
        cards.Show();
    });
    QWidget* explorerWindow = frontEnd.window(explorer);
    QWidget* cardsWindow = frontEnd.window(cards);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorerWindow));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cardsWindow));
    QCoreApplication::processEvents();
    const double normal = QApplication::font().pointSizeF();

    auto* field = explorerWindow->findChild<QLineEdit*>(QStringLiteral("txt_URL"));
    ASSERT_TRUE(field);
    EXPECT_GE(field->font().pointSizeF(), normal);
    expectLettersWhole(explorerWindow, field, field->font(), letters);

    auto* label =
        dynamic_cast<vbqt::FittingLabel*>(cardsWindow->findChild<QLabel*>(QStringLiteral("lbl_URL")));
    ASSERT_TRUE(label);
    expectLettersWhole(cardsWindow, label, label->shownFont(), letters);
    h.app->deliver([&] { cards.lbl_URL.setCaption(address); });
    QCoreApplication::processEvents();
    EXPECT_GE(label->shownFont().pointSizeF(), normal);
    EXPECT_GE(label->height(), QFontMetrics(label->shownFont()).height());
}

}  // namespace
