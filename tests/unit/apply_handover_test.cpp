// The apply hands the picture it has just saved to the wallpaper service, so a route that draws
// the picture itself need not read the bitmap back; when the file may no longer hold that
// picture, the service gets the path alone. A save that fails hands the desktop nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "harness.h"
#include "localisation/language.h"
#include "shell/main_form.h"
#include "testkit/test_pictures.h"

using namespace vantry;
using vantry::test::Harness;

namespace {

// A language file whose string N reads "sN".
std::string languageFile() {
    std::string s;
    for (int n = 0; n < 353; ++n) s += "s" + std::to_string(n) + "\r\n";
    return s;
}

TEST(ApplyHandover, SavedPictureGoesWithThePathUnlessTheSaveFailed) {
    Harness h;
    const auto bmp = vb::encodeBmp24(vb::makeTestPicture(8, 6));
    h.put("img/a.bmp", std::string(bmp.begin(), bmp.end()));
    h.programs.programs["fresco.exe"] = {};
    h.start();
    Main& m = h.app->form<Main>();
    const std::string bitmap = h.windir / "vantry.bmp";

    h.app->deliver([&] { m.previewFile("a.bmp"); });
    ASSERT_TRUE(m.Picture_Preview.picture());
    h.app->deliver([&] {
        m.Save_Wallpaper();
        m.Put_Wallpaper();
    });
    ASSERT_EQ(h.wallpaper.set.size(), 1u);
    EXPECT_EQ(std::filesystem::path(h.wallpaper.set[0]), std::filesystem::path(bitmap));
    EXPECT_EQ(h.wallpaper.handedOver[0], m.Picture_Preview.picture().get());

    // A folder where the bitmap should be: the save fails and the desktop is told nothing. Once
    // the name is free again, an apply with nothing to write hands the path alone: the window no
    // longer knows what the file holds, and the setter must read it.
    std::filesystem::remove(bitmap);
    std::filesystem::create_directory(bitmap);
    h.app->deliver([&] {
        m.Save_Wallpaper();
        m.Put_Wallpaper();
    });
    EXPECT_EQ(h.wallpaper.set.size(), 1u);
    std::filesystem::remove(bitmap);
    h.app->deliver([&] {
        m.Picture_Preview.clearPicture();
        m.Save_Wallpaper();
        m.Put_Wallpaper();
    });
    ASSERT_EQ(h.wallpaper.set.size(), 2u);
    EXPECT_EQ(h.wallpaper.handedOver[1], nullptr);
}

// A bitmap that cannot be written, or a wallpaper folder that was refused (the system then names
// a folder that is not one), must not blank the desktop: whichever way the picture is applied,
// the desktop is told nothing and keeps what it shows, and the user is warned, once.
TEST(ApplyHandover, ABitmapThatCannotBeSavedReachesNoDesktopAndIsToldOnce) {
    const struct {
        const char* way;
        std::function<void(Main&)> apply;
    } ways[] = {
        {"apply button",
         [](Main& m) {
             m.previewFile("a.bmp");
             m.CoolButton8.Click();
         }},
        {"double click on the list",
         [](Main& m) {
             m.ListView1.selectOnly({1});
             m.ListView1.ItemClick(1);
             m.ListView1.DblClick();
         }},
        {"double click on the file list",
         [](Main& m) {
             m.previewFile("a.bmp");
             m.File1.DblClick();
         }},
        {"rotation pick", [](Main& m) { m.Put_Wallpaper_Random(); }},
    };
    const struct {
        const char* fault;
        std::function<void(vantry::test::Harness&)> make;
    } faults[] = {
        {"a folder at the bitmap's name",
         [](Harness& h) { std::filesystem::create_directory(h.windir / "vantry.bmp"); }},
        {"the folder refused", [](Harness& h) { h.app->form<Main>().txt_WinDir.setText("/dev/null"); }},
    };
    for (const auto& w : ways)
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(w.way) + ", " + f.fault);
            Harness h;
            const auto bmp = vb::encodeBmp24(vb::makeTestPicture(8, 6));
            h.put("img/a.bmp", std::string(bmp.begin(), bmp.end()));
            h.put("LANGUAGE.DRV", languageFile());
            h.programs.programs["fresco.exe"] = {};
            h.start();
            h.loop.advance(6000);
            Main& m = h.app->form<Main>();
            h.app->deliver([&] { m.CoolButton2_Click(); });
            f.make(h);
            h.dialogs.shown.clear();
            h.app->deliver([&] { w.apply(m); });
            EXPECT_TRUE(h.wallpaper.set.empty()) << h.wallpaper.set.front();
            ASSERT_EQ(h.dialogs.shown.size(), 1u);
            EXPECT_EQ(h.dialogs.shown[0].prompt, "(99) s99");
            EXPECT_EQ(h.dialogs.shown[0].style, vantry::kWarning);
            EXPECT_TRUE(m.Options.Visible()) << "the window is back on its picture list all the same";
        }
}

// With nothing previewed there is nothing to save, and the apply hands the bitmap already there
// to the desktop again; but where there is no folder there is no bitmap to hand.
TEST(ApplyHandover, NothingPreviewedHandsTheBitmapThereUnlessThereIsNoFolder) {
    Harness h;
    h.put("LANGUAGE.DRV", languageFile());
    h.programs.programs["fresco.exe"] = {};
    h.start();
    h.loop.advance(6000);
    Main& m = h.app->form<Main>();
    h.dialogs.shown.clear();
    h.app->deliver([&] { m.CoolButton8.Click(); });
    ASSERT_EQ(h.wallpaper.set.size(), 1u);
    EXPECT_EQ(std::filesystem::path(h.wallpaper.set[0]), std::filesystem::path(h.windir / "vantry.bmp"));
    EXPECT_TRUE(h.dialogs.shown.empty());

    h.app->deliver([&] {
        m.txt_WinDir.setText("/dev/null");
        m.CoolButton8.Click();
    });
    EXPECT_EQ(h.wallpaper.set.size(), 1u);
    ASSERT_EQ(h.dialogs.shown.size(), 1u);
    EXPECT_EQ(h.dialogs.shown[0].prompt, "(99) s99");
}

// The bitmap is written as the location file is: a link at its name, or another user's file, is
// never written through or over, so what a link points at keeps its content.
TEST(ApplyHandover, ALinkOrAnotherUsersFileAsTheBitmapIsLeftAlone) {
    Harness h;
    const auto bmp = vb::encodeBmp24(vb::makeTestPicture(8, 6));
    h.put("img/a.bmp", std::string(bmp.begin(), bmp.end()));
    h.programs.programs["fresco.exe"] = {};
    h.start();
    Main& m = h.app->form<Main>();
    const std::string bitmap = h.windir / "vantry.bmp";
    vantry::test::writeFile(h.windir / "notes.txt", "notes\n");
    std::filesystem::create_symlink(h.windir / "notes.txt", bitmap);
    h.app->deliver([&] {
        m.previewFile("a.bmp");
        m.Save_Wallpaper();
    });
    EXPECT_EQ(vantry::test::readFile(h.windir / "notes.txt"), "notes\n");
    EXPECT_TRUE(std::filesystem::is_symlink(bitmap));

    if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    std::filesystem::remove(bitmap);
    vantry::test::writeFile(bitmap, "theirs\n");
    ASSERT_EQ(::chown(bitmap.c_str(), 65534, 65534), 0);
    h.app->deliver([&] { m.Save_Wallpaper(); });
    EXPECT_EQ(vantry::test::readFile(bitmap), "theirs\n");
}

}  // namespace
