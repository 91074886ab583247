// The wallpaper routes: which desktop gets which route, the exact commands each runs, how
// failures are reported, and the X11 root route against a real (virtual) X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/pictures/picture.h"
#include "platform/system/process.h"
#include "platform/wallpaper/wallpaper.h"
#include "xvfb.h"

#ifdef VANTRY_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

// Checks the wallpaper routes by handing each one a FakeRunner that records every command line and
// answers from a table, so each test compares the exact argument lists a route issues and the
// lines it logs. A Route bundles such a runner, a RecordingLog and the setter the factory picks
// from a single desktop value, and env turns a plain map into the variable lookup the factory
// reads. The real PosixCommandRunner and the real gsettings are run against the shell and a
// temporary keyfile store, and those tests skip where the tool or schema is absent. When X11
// support is built in, the root-window setter draws into a private Xvfb server while the test's
// own connection reads back pixels and the two root pixmap atoms, checking scaling, pixmap reuse
// and freeing, and shared-memory cleanup.
extern char** environ;

namespace {

using Argv = std::vector<std::string>;
using Calls = std::vector<Argv>;

// Joins with single spaces and no quoting, so {"a", "b c"} gives "a b c". The result is the key
// FakeRunner looks answers up by, and the tests write those keys out by hand in the same form,
// kPath's spaces included.
std::string join(const Argv& argv) {
    std::string s;
    for (const auto& a : argv) s += (s.empty() ? "" : " ") + a;
    return s;
}

// Records every command. Answers from a table keyed by the whole command line; otherwise a
// program in `missing` does not start and any other runs and succeeds without output.
class FakeRunner : public vb::CommandRunner {
public:
    // The call is recorded before any answer is chosen, so failed and unanswered commands still
    // appear in calls. A table answer takes precedence over `missing`.
    vb::CommandResult run(const Argv& argv) override {
        calls.push_back(argv);
        if (auto it = answers.find(join(argv)); it != answers.end()) return it->second;
        // argv[0] is read unconditionally, so argv must not be empty. started=false with exit code
        // -1 is how this fake models a program that could not be launched.
        return missing.count(argv[0]) ? vb::CommandResult{false, -1, ""} : vb::CommandResult{true, 0, ""};
    }
    // Reports only what is listed in `installed`, independently of `missing`, so a runner with an
    // empty set claims nothing is installed. The tool-choice tests vary exactly that.
    bool available(const std::string& program) override { return installed.count(program) > 0; }

    Calls calls;
    // Keyed by join() of the whole argument list, so an answer only matches a command with exactly
    // those arguments in that order.
    std::map<std::string, vb::CommandResult> answers;
    std::set<std::string> missing, installed;
};

// Keeps each logged line so tests can count them. Every failure case below expects exactly one
// line, and every success expects none.
class RecordingLog : public vb::Logger {
public:
    void log(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// The map is captured by value, so the returned Environment stays valid after the caller's
// temporary map is gone. Names not in the map give nullopt, which keeps an unset variable distinct
// from one set to "".
vb::Environment env(std::map<std::string, std::string> vars) {
    return {[vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional(it->second);
    }};
}

// A path with a space, an apostrophe, double quotes and non-ASCII letters, so every quoting and
// escaping layer is exercised.
const std::string kPath = "/home/ann/My Pictures/it's \"été\".bmp";
// kPath as a file URI: the space becomes %20, ' becomes %27, " becomes %22, and é becomes its two
// UTF-8 bytes %C3%A9, while '/' is left alone.
const std::string kUri = "file:///home/ann/My%20Pictures/it%27s%20%22%C3%A9t%C3%A9%22.bmp";
// A key listing that includes the dark-variant key, so the route is expected to set both picture
// keys.
const std::string kGnomeKeys = "picture-options\npicture-uri\npicture-uri-dark\n";

// runner and log are declared before setter, so both are already constructed when the initializer
// passes them to makeWallpaperSetter. The desktop string is the only environment variable the
// setter sees.
struct Route {
    FakeRunner runner;
    RecordingLog log;
    std::unique_ptr<vb::WallpaperSetter> setter;
    explicit Route(const std::string& desktop)
        : setter(vb::makeWallpaperSetter(env({{"XDG_CURRENT_DESKTOP", desktop}}), runner, log)) {}
};

TEST(WallpaperValues, UriAndGsettingsLiteralSurviveAwkwardPaths) {
    // The URI form that the gsettings and desktop-script routes receive.
    EXPECT_EQ(vb::fileUri(kPath), kUri);
    // '%' and '#' would otherwise be read as an escape and a fragment.
    EXPECT_EQ(vb::fileUri("/x/a-b_c.d~e/100%#1+?.bmp"), "file:///x/a-b_c.d~e/100%25%231%2B%3F.bmp");
    EXPECT_EQ(vb::gvariantString("/p/it's a\\b\nc é"), "'/p/it\\'s a\\\\b\\u000ac é'");
}

TEST(WallpaperDetection, PicksTheRouteFromTheSession) {
    // Covers both orders of a compound desktop value, a desktop found from its IPC socket alone, a
    // plain X session falling to the root window, and a Wayland session with no known desktop.
    const std::pair<std::map<std::string, std::string>, std::string> rows[] = {
        {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, "Budgie"},
        {{{"XDG_CURRENT_DESKTOP", "GNOME:Budgie"}}, "Budgie"},
        {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, "Cinnamon"},
        {{{"XDG_CURRENT_DESKTOP", "MATE"}}, "MATE"},
        {{{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}}, "Unity"},
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, "GNOME"},
        {{{"XDG_CURRENT_DESKTOP", "gnome-flashback:gnome"}}, "GNOME"},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DISPLAY", ":0"}}, "XFCE"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, "KDE Plasma"},
        {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, "LXQt"},
        {{{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"DISPLAY", ":0"}}, "X11 root window"},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}}, "X11 root window"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "unknown desktop"},
    };
    // A fresh runner and log per row keep the "runs nothing" check independent between rows.
    for (const auto& [vars, route] : rows) {
        FakeRunner runner;
        RecordingLog log;
        // The streamed value is the first variable in key order, for example ":0" for the
        // DISPLAY-only row and the socket path for the SWAYSOCK row.
        EXPECT_EQ(vb::makeWallpaperSetter(env(vars), runner, log)->name(), route) << vars.begin()->second;
        EXPECT_TRUE(runner.calls.empty()) << "detection runs nothing";
    }
}

// Builds the expected argv for one gsettings write.
TEST(WallpaperRoutes, GsettingsDesktops) {
    auto set = [](const std::string& schema, const std::string& key, const std::string& value) {
        return Argv{"gsettings", "set", schema, key, value};
    };
    const std::string bg = "org.gnome.desktop.background";
    Route gnome("ubuntu:GNOME");
    // The route lists the schema's keys first and decides from that output which keys it writes.
    gnome.runner.answers["gsettings list-keys " + bg] = {true, 0, kGnomeKeys};
    EXPECT_TRUE(gnome.setter->set(kPath));
    // The URI needs no escaping inside the single-quoted literal, because its apostrophe is
    // already %27.
    EXPECT_EQ(gnome.runner.calls, (Calls{{"gsettings", "list-keys", bg},
                                         set(bg, "picture-uri", "'" + kUri + "'"),
                                         set(bg, "picture-uri-dark", "'" + kUri + "'")}));
    EXPECT_TRUE(gnome.log.lines.empty());

    // Before GNOME 42 there is no dark key; a relative path reaches the desktop made absolute.
    Route unity("Unity");
    unity.runner.answers["gsettings list-keys " + bg] = {true, 0, "picture-uri\n"};
    // A relative path, resolved against the test process's working directory.
    EXPECT_TRUE(unity.setter->set("pics/w.bmp"));
    const auto abs = std::filesystem::current_path().string() + "/pics/w.bmp";
    EXPECT_EQ(unity.runner.calls, (Calls{{"gsettings", "list-keys", bg}, set(bg, "picture-uri", "'" + vb::fileUri(abs) + "'")}));

    Route cinnamon("X-Cinnamon");
    cinnamon.runner.answers["gsettings list-keys org.cinnamon.desktop.background"] = {true, 0, "picture-uri\n"};
    EXPECT_TRUE(cinnamon.setter->set(kPath));
    // Index 1 because call 0 is the key listing.
    EXPECT_EQ(cinnamon.runner.calls.at(1), set("org.cinnamon.desktop.background", "picture-uri", "'" + kUri + "'"));

    // MATE takes a plain path, so the quote in it is escaped inside the literal.
    Route mate("MATE");
    // This schema stores a plain file name under picture-filename rather than a URI.
    mate.runner.answers["gsettings list-keys org.mate.background"] = {true, 0, "picture-filename\n"};
    EXPECT_TRUE(mate.setter->set(kPath));
    // In the expected literal only the apostrophe is escaped; the double quotes and é pass through
    // unchanged.
    EXPECT_EQ(mate.runner.calls.at(1),
              set("org.mate.background", "picture-filename", "'/home/ann/My Pictures/it\\'s \"été\".bmp'"));
}

TEST(WallpaperRoutes, XfceSetsEveryImagePropertyOrCreatesOnePerOutput) {
    const Argv list = {"xfconf-query", "-c", "xfce4-desktop", "-l"};
    // Expected command that overwrites an existing property with kPath.
    auto change = [](const std::string& p) { return Argv{"xfconf-query", "-c", "xfce4-desktop", "-p", p, "-s", kPath}; };
    // Expected command that creates a string property (-n -t string) for one monitor name under
    // workspace0.
    auto create = [](const std::string& output) {
        return Argv{"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor" + output + "/workspace0/last-image",
                    "-n", "-t", "string", "-s", kPath};
    };
    Route existing("XFCE");
    // Only the keys ending in last-image or image-path are rewritten, in listing order.
    // color-style and image-show are left alone, and so are workspaces other than workspace0.
    existing.runner.answers[join(list)] = {true, 0,
                                           "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
                                           "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                           "/backdrop/screen0/monitoreDP-1/workspace1/last-image\n"
                                           "/backdrop/screen0/monitor0/image-path\n"
                                           "/backdrop/screen0/monitor0/image-show\n"};
    EXPECT_TRUE(existing.setter->set(kPath));
    EXPECT_EQ(existing.runner.calls, (Calls{list, change("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                                            change("/backdrop/screen0/monitoreDP-1/workspace1/last-image"),
                                            change("/backdrop/screen0/monitor0/image-path")}));

    Route fresh("XFCE");  // an empty channel makes the listing fail
    // A listing that exits with status 1 leads to creating properties, not to a failure.
    fresh.runner.answers[join(list)] = {true, 1, "Channel \"xfce4-desktop\" contains no properties\n"};
    // The monitor name is taken from the last field of each monitor line, so this listing yields
    // eDP-1 and then HDMI-1.
    fresh.runner.answers["xrandr --listmonitors"] = {
        true, 0, "Monitors: 2\n 0: +*eDP-1 1920/344x1080/194+0+0  eDP-1\n 1: +HDMI-1 2560/597x1440/336+1920+0  HDMI-1\n"};
    EXPECT_TRUE(fresh.setter->set(kPath));
    EXPECT_EQ(fresh.runner.calls, (Calls{list, {"xrandr", "--listmonitors"}, create("eDP-1"), create("HDMI-1")}));

    Route noXrandr("XFCE");
    // An empty but successful listing also leads to creating properties.
    noXrandr.runner.answers[join(list)] = {true, 0, ""};
    noXrandr.runner.missing = {"xrandr"};
    EXPECT_TRUE(noXrandr.setter->set(kPath));
    // With xrandr unable to start, a single property is created under the monitor name "0".
    EXPECT_EQ(noXrandr.runner.calls.back(), create("0"));
    // The absent xrandr is not logged, because the route still succeeds.
    EXPECT_TRUE(noXrandr.log.lines.empty());
}

TEST(WallpaperRoutes, KdeUsesItsToolElseTheShellScript) {
    // The tool choice comes only from available(), with no probing calls, and the first tool is
    // preferred even when qdbus is also installed.
    Route tool("KDE");
    tool.runner.installed = {"plasma-apply-wallpaperimage", "qdbus"};
    EXPECT_TRUE(tool.setter->set(kPath));
    EXPECT_EQ(tool.runner.calls, (Calls{{"plasma-apply-wallpaperimage", kPath}}));

    // The script points every desktop at the image plugin and writes the URI form of the path into
    // its Image setting.
    const std::string script = "var all = desktops();for (var i = 0; i < all.length; i++) { var d = all[i];"
                               " d.wallpaperPlugin = \"org.kde.image\";"
                               " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                               " d.writeConfig(\"Image\", \"" + kUri + "\");}";
    Route qdbus("KDE");
    qdbus.runner.installed = {"qdbus", "dbus-send"};
    EXPECT_TRUE(qdbus.setter->set(kPath));
    EXPECT_EQ(qdbus.runner.calls,
              (Calls{{"qdbus", "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script}}));

    // With neither the tool nor qdbus installed, dbus-send is used, and the script then needs the
    // "string:" type prefix.
    Route dbusSend("KDE");
    dbusSend.runner.installed = {"dbus-send"};
    EXPECT_TRUE(dbusSend.setter->set(kPath));
    EXPECT_EQ(dbusSend.runner.calls,
              (Calls{{"dbus-send", "--session", "--print-reply", "--type=method_call", "--dest=org.kde.plasmashell",
                      "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script}}));
}

TEST(WallpaperRoutes, LxqtAndSwayPassThePathAsOneArgument) {
    Route lxqt("LXQt"), sway("sway");
    EXPECT_TRUE(lxqt.setter->set(kPath));
    EXPECT_TRUE(sway.setter->set(kPath));
    // Each path travels as one argv element with no shell quoting added; sway also gets the "fill"
    // mode.
    EXPECT_EQ(lxqt.runner.calls, (Calls{{"pcmanfm-qt", "--set-wallpaper", kPath}}));
    EXPECT_EQ(sway.runner.calls, (Calls{{"swaymsg", "output", "*", "bg", kPath, "fill"}}));
}

TEST(WallpaperFailures, AreLoggedOnceAndReturnFalse) {
    Route exit1("GNOME");
    exit1.runner.answers["gsettings list-keys org.gnome.desktop.background"] = {true, 0, kGnomeKeys};
    exit1.runner.answers["gsettings set org.gnome.desktop.background picture-uri '" + kUri + "'"] = {true, 1, ""};
    // Only the light key's write fails, yet set still returns false.
    EXPECT_FALSE(exit1.setter->set(kPath));
    // Three calls: the listing plus both writes, since the dark key is attempted after the first
    // write fails.
    EXPECT_EQ(exit1.runner.calls.size(), 3u) << "the dark picture is still set";
    ASSERT_EQ(exit1.log.lines.size(), 1u);
    EXPECT_NE(exit1.log.lines[0].find("(GNOME)"), std::string::npos) << exit1.log.lines[0];
    EXPECT_NE(exit1.log.lines[0].find("exit status 1"), std::string::npos) << exit1.log.lines[0];

    Route missing("MATE");
    missing.runner.missing = {"gsettings"};
    EXPECT_FALSE(missing.setter->set(kPath));
    ASSERT_EQ(missing.log.lines.size(), 1u);
    EXPECT_NE(missing.log.lines[0].find("gsettings could not be started"), std::string::npos) << missing.log.lines[0];

    // A listing without the picture key makes the route give up after the listing, so nothing is
    // written.
    Route noKey("GNOME");
    noKey.runner.answers["gsettings list-keys org.gnome.desktop.background"] = {true, 0, "picture-options\n"};
    EXPECT_FALSE(noKey.setter->set(kPath));
    EXPECT_EQ(noKey.runner.calls.size(), 1u);

    Route oneMonitor("XFCE");  // one property fails, the other is still set
    oneMonitor.runner.answers["xfconf-query -c xfce4-desktop -l"] = {true, 0, "/a/last-image\n/b/last-image\n"};
    oneMonitor.runner.answers["xfconf-query -c xfce4-desktop -p /a/last-image -s " + kPath] = {true, 1, ""};
    EXPECT_FALSE(oneMonitor.setter->set(kPath));
    // The listing plus both writes: the failure on /a does not stop the write to /b.
    EXPECT_EQ(oneMonitor.runner.calls.size(), 3u);

    // The empty desktop value gives the unknown route, and the KDE route has nothing installed
    // because `installed` starts empty.
    Route kde("KDE"), lxqt("LXQt"), sway("sway"), unknown("");  // KDE: none of its tools installed
    // The chained assignment gives both runners the same set, so each route's own program fails to
    // start.
    lxqt.runner.missing = sway.runner.missing = {"pcmanfm-qt", "swaymsg"};
    for (Route* r : {&kde, &lxqt, &sway, &unknown}) EXPECT_FALSE(r->setter->set(kPath)) << r->setter->name();
    for (Route* r : {&noKey, &oneMonitor, &kde, &lxqt, &sway, &unknown})
        EXPECT_EQ(r->log.lines.size(), 1u) << r->setter->name();

    // Built straight from a display name, so a file that cannot be read is expected to fail with
    // one log line.
    RecordingLog x11Log;
    EXPECT_FALSE(vb::makeX11RootSetter(":0", x11Log)->set("/nonexistent/vantry.bmp"));
    EXPECT_EQ(x11Log.lines.size(), 1u);

    // A tool stopped at its deadline is a failure that says so, and nothing more is run after
    // a settings daemon that does not answer.
    vb::CommandResult hung{true, 128 + 9, ""};
    hung.timedOut = true;
    Route slowGnome("GNOME"), slowXfce("XFCE");
    slowGnome.runner.answers["gsettings list-keys org.gnome.desktop.background"] = hung;
    slowXfce.runner.answers["xfconf-query -c xfce4-desktop -l"] = hung;
    for (Route* r : {&slowGnome, &slowXfce}) {
        EXPECT_FALSE(r->setter->set(kPath)) << r->setter->name();
        // Only the listing was run: neither route carries on after a tool that hung.
        EXPECT_EQ(r->runner.calls.size(), 1u) << r->setter->name();
        ASSERT_EQ(r->log.lines.size(), 1u) << r->setter->name();
        EXPECT_NE(r->log.lines[0].find("did not finish in time and was stopped"), std::string::npos) << r->log.lines[0];
    }
}

TEST(PosixCommandRunner, RunsArgumentListsAndReportsOutcome) {
    vb::PosixCommandRunner runner;
    // Only standard output is captured, so "err" on standard error is absent, and exit 3 is
    // reported as-is.
    auto r = runner.run({"sh", "-c", "printf 'out put\\n'; echo err >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "out put\n");

    // The arguments go to the program directly, so the ';', the $HOME and the quotes arrive
    // literally.
    r = runner.run({"printf", "%s", "a b; echo $HOME 'x'"});  // no shell in between
    EXPECT_EQ(r.output, "a b; echo $HOME 'x'");
    // A death by signal is reported as 128 plus the signal number, in the shell's convention.
    EXPECT_EQ(runner.run({"sh", "-c", "kill -TERM $$"}).exitCode, 128 + SIGTERM);

    // A helper left running in the background holds the pipe open; the program's end counts.
    const auto t0 = std::chrono::steady_clock::now();
    // The background sleep inherits the output pipe and keeps it open for 3 seconds, yet run must
    // return once sh itself exits, well under 2 seconds.
    r = runner.run({"sh", "-c", "echo hi; sleep 3 &"});
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(r.output, "hi\n");

    EXPECT_FALSE(runner.run({"vantry-no-such-program"}).started);
    EXPECT_TRUE(runner.available("sh"));
    EXPECT_TRUE(runner.available("/bin/sh"));
    EXPECT_FALSE(runner.available("vantry-no-such-program"));
    // available requires the file to be executable, not just present.
    EXPECT_FALSE(runner.available("/etc/passwd"));  // exists, not executable
}

// Sets a variable for the lifetime of the object, then restores the earlier value or unsets it if
// there was none. name_ is kept as a pointer, so the name must outlive the object; the tests pass
// string literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// mkdtemp replaces the XXXXXX in tmpl's own buffer, which makes tmpl the created path. An empty
// string means creation failed.
std::string makeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantry-wallpaper-XXXXXX").string();
    return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// The real gsettings, storing into a keyfile in a temporary folder instead of the user's settings.
TEST(WallpaperGsettings, RealGsettingsTakesTheValuesAsWritten) {
    // Exercises real gsettings with a keyfile store under a temporary folder, so the user's own
    // settings are untouched.
    vb::PosixCommandRunner runner;
    if (!runner.available("gsettings")) GTEST_SKIP() << "gsettings not installed";
    const std::string config = makeTempDir();
    // Both variables are set before the schema probe, so the probe and every later gsettings call
    // use the temporary keyfile store.
    ScopedEnv backend("GSETTINGS_BACKEND", "keyfile"), home("XDG_CONFIG_HOME", config);
    if (runner.run({"gsettings", "list-keys", "org.gnome.desktop.background"}).exitCode != 0)
        GTEST_SKIP() << "the GNOME background schema is not installed";

    RecordingLog log;
    // The real tool must accept the quoted URI literal the route builds.
    ASSERT_TRUE(vb::makeWallpaperSetter(env({{"XDG_CURRENT_DESKTOP", "GNOME"}}), runner, log)->set(kPath));
    for (const char* key : {"picture-uri", "picture-uri-dark"})
        EXPECT_EQ(runner.run({"gsettings", "get", "org.gnome.desktop.background", key}).output, "'" + kUri + "'\n");
    // The plain-path literal MATE gets, with a quote, a backslash and a line break in it.
    EXPECT_EQ(runner.run({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", vb::gvariantString("/p/it's a\\b\nc")})
                  .exitCode,
              0);
    // The folder is removed before the ScopedEnv objects restore the environment, since locals are
    // destroyed only at the closing brace.
    std::filesystem::remove_all(config);
}

#ifdef VANTRY_HAVE_X11

using Rgb = std::array<int, 3>;

// Fills row by row, x fastest, three bytes per pixel, so byte index 3*(y*w+x)+c holds channel c.
// Each value is truncated to 8 bits.
vb::Picture paint(int w, int h, const std::function<Rgb(int x, int y)>& colour) {
    vb::Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c : colour(x, y)) p.rgb.push_back(static_cast<std::uint8_t>(c));
    return p;
}

// A global, because Xlib takes its error handler as a plain function pointer, and the handler
// below is a lambda that cannot capture.
int g_xError = 0;

// What the screen shows and what the root's atoms say, read over the test's own connection.
struct RootState {
    // pixels is row-major, so at(x, y) reads index y*width + x, and .at throws rather than reading
    // past the end.
    int width = 320;
    std::vector<Rgb> pixels;
    Pixmap xrootpmap = None, esetroot = None;
    Rgb at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * width + x)); }
};

// Reads exactly one item of type PIXMAP. Xlib hands format-32 data back as longs, hence the
// unsigned long read. The result is None when the atom is unset, has another type, or holds other
// than one item.
Pixmap pixmapAtom(Display* d, const char* name) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Pixmap pm = None;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False, XA_PIXMAP, &type,
                           &format, &n, &after, &data) == Success && data && n == 1)
        pm = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return pm;
}

// Uses its own connection, separate from the setter's. If it cannot connect, pixels stays empty,
// which the callers' size checks then catch.
RootState readRoot(const std::string& display, int width = 320, int height = 240) {
    RootState s;
    s.width = width;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return s;
    XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, width, height, AllPlanes, ZPixmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);  // Xvfb's depth 24: 0xRRGGBB
            // Splits the 24-bit value by shifting, for example 0xC81E28 gives {200, 30, 40}.
            s.pixels.push_back({int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)});
        }
    XDestroyImage(img);
    s.xrootpmap = pixmapAtom(d, "_XROOTPMAP_ID");
    s.esetroot = pixmapAtom(d, "ESETROOT_PMAP_ID");
    XCloseDisplay(d);
    return s;
}

// Asking a freed pixmap for its geometry is an error.
bool pixmapAlive(const std::string& display, Pixmap pm) {
    // Xlib reports a bad pixmap through the error handler, so one is installed for the duration of
    // the query.
    Display* d = XOpenDisplay(display.c_str());
    // The comma expression stores the error code and returns 0, so the error is recorded without
    // ending the process.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) { return g_xError = e->error_code, 0; });
    g_xError = 0;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    const Status ok = XGetGeometry(d, pm, &root, &x, &y, &w, &h, &border, &depth);
    // Forces the round trip, so any error from the geometry request reaches the handler before the
    // previous handler is restored.
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return ok && g_xError == 0;
}

TEST(WallpaperX11Root, CoversTheScreenAndFreesThePreviousPixmap) {
    if (!vb::PosixCommandRunner().available("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    // A private virtual server, so the test's drawing never reaches a real screen.
    vantry::test::Xvfb server("320x240x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not come up";
    const std::string dir = makeTempDir();
    RecordingLog log;
    FakeRunner runner;
    // With only DISPLAY set, detection picks the root-window route.
    auto setter = vb::makeWallpaperSetter(env({{"DISPLAY", server.display()}}), runner, log);

    // The screen's proportions at half its size: each quadrant lands exactly on a screen quadrant.
    const Rgb tl{200, 30, 40}, tr{10, 180, 60}, bl{20, 40, 220}, br{250, 250, 5};
    // A 160x120 picture doubled onto 320x240 makes each 80x60 quadrant cover exactly one 160x120
    // quadrant of the screen.
    vb::savePictureBmp(paint(160, 120, [&](int x, int y) { return y < 60 ? (x < 80 ? tl : tr) : (x < 80 ? bl : br); }),
                       dir + "/first.bmp");
    ASSERT_TRUE(setter->set(dir + "/first.bmp")) << testing::PrintToString(log.lines);
    const RootState first = readRoot(server.display());
    ASSERT_EQ(first.pixels.size(), 320u * 240u);
    // Enlarged smoothly, so the two pixels either side of a quadrant border blend.
    const std::pair<std::pair<int, int>, Rgb> probes[] = {{{0, 0}, tl},     {{157, 117}, tl}, {{162, 0}, tr},
                                                         {{319, 117}, tr}, {{0, 122}, bl},   {{157, 239}, bl},
                                                         {{162, 122}, br}, {{319, 239}, br}};
    // The probes sit at the corners and 2 to 3 pixels away from the borders at x=160 and y=120,
    // clear of the blended seam.
    for (const auto& [xy, colour] : probes) EXPECT_EQ(first.at(xy.first, xy.second), colour) << xy.first << "," << xy.second;
    EXPECT_NE(first.xrootpmap, Pixmap(None));
    // Both atoms must name the same pixmap.
    EXPECT_EQ(first.xrootpmap, first.esetroot);
    // Checked over a separate connection after set returns.
    EXPECT_TRUE(pixmapAlive(server.display(), first.xrootpmap)) << "the pixmap must outlive the setter's connection";

    // Far wider than the screen: filled by height, the sides cut off equally, so only the
    // middle quarter (green) of a red | green | blue picture stays visible.
    vb::savePictureBmp(paint(64, 12, [](int x, int) { return x < 24 ? Rgb{255, 0, 0} : x < 40 ? Rgb{0, 255, 0} : Rgb{0, 0, 255}; }),
                       dir + "/second.bmp");
    // Scaling 64x12 to a height of 240 is a factor of 20, giving 1280 columns; 480 are cut from
    // each side, which leaves source columns 480/20=24 to 800/20=40, exactly the green band.
    ASSERT_TRUE(setter->set(dir + "/second.bmp")) << testing::PrintToString(log.lines);
    const RootState second = readRoot(server.display());
    EXPECT_EQ(std::count(second.pixels.begin(), second.pixels.end(), Rgb{0, 255, 0}), 320 * 240);
    // The atoms still name the first pixmap, showing it was drawn over rather than replaced.
    EXPECT_EQ(second.xrootpmap, first.xrootpmap) << "our own pixmap is drawn over, not replaced";
    EXPECT_EQ(second.xrootpmap, second.esetroot);

    // Another setter that retained its own pixmap took over the root: taking it back draws a
    // new pixmap and frees theirs by ending their retained client.
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_NE(other, nullptr);
    // Stands in for another setter that published its own pixmap in both atoms.
    const Pixmap theirs = XCreatePixmap(other, DefaultRootWindow(other), 320, 240, 24);
    for (const char* atom : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(other, DefaultRootWindow(other), XInternAtom(other, atom, False), XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&theirs), 1);
    // RetainPermanent keeps the pixmap alive after this connection closes, owned by a retained
    // client.
    XSetCloseDownMode(other, RetainPermanent);
    XCloseDisplay(other);
    ASSERT_TRUE(setter->set(dir + "/second.bmp")) << testing::PrintToString(log.lines);
    const RootState third = readRoot(server.display());
    // The setter drew a pixmap of its own instead of drawing into theirs.
    EXPECT_NE(third.xrootpmap, theirs);
    EXPECT_EQ(third.at(160, 120), (Rgb{0, 255, 0}));
    // Their pixmap must now be gone, per the takeover rule stated above.
    EXPECT_FALSE(pixmapAlive(server.display(), theirs)) << "the previous setter's pixmap leaked";

    // A setter that did not retain its pixmap leaves atoms naming a freed pixmap, whose client
    // slot the next connection (ours) takes over; killing "its owner" would kill ourselves.
    Display* careless = XOpenDisplay(server.display().c_str());
    ASSERT_NE(careless, nullptr);
    // Closing without retention frees this pixmap and leaves both atoms naming an id that no
    // longer exists.
    const Pixmap gone = XCreatePixmap(careless, DefaultRootWindow(careless), 8, 8, 24);
    for (const char* atom : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(careless, DefaultRootWindow(careless), XInternAtom(careless, atom, False), XA_PIXMAP, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&gone), 1);
    XCloseDisplay(careless);
    // Must succeed without ending its own connection.
    ASSERT_TRUE(setter->set(dir + "/first.bmp")) << testing::PrintToString(log.lines);
    EXPECT_EQ(readRoot(server.display()).at(319, 239), br);
    // No line has been logged at any point in this whole test.
    EXPECT_TRUE(log.lines.empty());
    std::filesystem::remove_all(dir);
}

TEST(WallpaperX11Root, ScalesSmoothlyBothWays) {
    if (!vb::PosixCommandRunner().available("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    vantry::test::Xvfb server("320x240x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not come up";
    RecordingLog log;
    auto setter = vb::makeX11RootSetter(server.display(), log);

    // Black | white, enlarged 160 times: a ramp across the middle, not two flat halves.
    ASSERT_TRUE(setter->setFromPicture("ramp.bmp", paint(2, 2, [](int x, int) { return x ? Rgb{255, 255, 255} : Rgb{}; })));
    // A 2x2 black-and-white picture stretched to 320x240: row 100 must never get darker from left
    // to right and must take more than 100 distinct levels, while the corners keep the exact edge
    // colours.
    const RootState ramp = readRoot(server.display());
    std::set<int> levels;
    for (int x = 1; x < 320; ++x) {
        ASSERT_GE(ramp.at(x, 100)[0], ramp.at(x - 1, 100)[0]) << x;
        levels.insert(ramp.at(x, 100)[0]);
    }
    EXPECT_GT(levels.size(), 100u);
    EXPECT_EQ(ramp.at(0, 0), Rgb{}) << "edges are the edge pixels";
    EXPECT_EQ(ramp.at(319, 239), (Rgb{255, 255, 255}));

    // A one-pixel checkerboard at twice the screen's size averages to an even grey.
    ASSERT_TRUE(setter->setFromPicture("fine.bmp", paint(640, 480, [](int x, int y) {
                                           return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{};
                                       })));
    // Halving a one-pixel checkerboard averages each 2x2 block of two white and two black pixels:
    // 510/4 = 127.5, which must come out as 128 on every pixel.
    const RootState fine = readRoot(server.display());
    EXPECT_EQ(std::count(fine.pixels.begin(), fine.pixels.end(), Rgb{128, 128, 128}), 320 * 240);
    EXPECT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
}

// The shared-memory segments this process made that still exist: one the server still holds.
int ownSharedSegments() {
    // Each line after the header gives key, id, permissions, size and then the creating process's
    // id; a segment counts when that fifth field is this process.
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);  // the column names
    int n = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key, id, perms, size, creator;
        if (fields >> key >> id >> perms >> size >> creator && creator == ::getpid()) ++n;
    }
    return n;
}

// A screen tall enough that the picture goes in more bands than the setter keeps in turn, drawn
// through shared memory where the server offers it and through the socket where it does not:
// every row lands where it belongs either way, and no segment outlives the setter.
TEST(WallpaperX11Root, DrawsEveryBandWithAndWithoutSharedMemory) {
    if (!vb::PosixCommandRunner().available("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    // At 1024 rows the picture is drawn in several bands. The colour changes with both x and y, so
    // a band drawn on the wrong rows shows up as wrong pixels.
    const int side = 1024;
    const auto colour = [](int x, int y) { return Rgb{x & 255, y & 255, (x + 3 * y) / 16 & 255}; };
    const vb::Picture picture = paint(side, side, colour);
    // Runs once on a default server and once with Xvfb given "-extension MIT-SHM", the run traced
    // as without shared memory.
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"-extension", "MIT-SHM"}}) {
        SCOPED_TRACE(more.empty() ? "with shared memory" : "without shared memory");
        vantry::test::Xvfb server(std::to_string(side) + "x" + std::to_string(side) + "x24", more);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not come up";
        RecordingLog log;
        auto setter = vb::makeX11RootSetter(server.display(), log);
        const int before = ownSharedSegments();
        ASSERT_TRUE(setter->setFromPicture("bands.bmp", picture)) << testing::PrintToString(log.lines);
        // Equal counts before and after mean every segment created while drawing was removed
        // again.
        EXPECT_EQ(ownSharedSegments(), before) << "a shared-memory segment outlived the setter";
        const RootState root = readRoot(server.display(), side, side);
        ASSERT_EQ(root.pixels.size(), static_cast<std::size_t>(side) * side);
        // Counts every wrong pixel but reports only the first one, so a bad band does not flood
        // the output with a million failures.
        int wrong = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (root.at(x, y) != colour(x, y) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
        EXPECT_EQ(wrong, 0);
    }
}

// A client in an IPC namespace of its own, as in a container that shares the host's X socket:
// the number of its segment names another program's segment to the server. Shown through that,
// the wallpaper would be the other program's memory; the picture goes through the socket.
TEST(WallpaperX11Root, AServerThatSeesAnotherSegmentOfOurNumberGetsThePictureThroughTheSocket) {
    if (!vb::PosixCommandRunner().available("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
    vantry::test::Xvfb server("320x240x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not come up";
    // A 4 MiB segment in the parent's namespace; a fresh segment reads as zeros, which would show
    // as black.
    const int theirs = ::shmget(IPC_PRIVATE, 4u << 20, IPC_CREAT | 0600);  // zeros: black
    ASSERT_GE(theirs, 0);
    const Rgb green{30, 160, 90};
    const vb::Picture picture = paint(320, 240, [&](int, int) { return green; });
    const pid_t child = ::fork();
    // The child makes a new IPC namespace and sets the next segment id there to theirs, so the
    // setter's own segment gets the same number that names the parent's zeroed segment on the
    // server's side. Exit 77 means this setup was not allowed.
    if (child == 0) {
        // Our next segment gets their segment's number, in a namespace of our own.
        if (::unshare(CLONE_NEWIPC) != 0 || !(std::ofstream("/proc/sys/kernel/shm_next_id") << theirs))
            ::_exit(77);
        // The child's exit status carries the setter's result back to the parent.
        RecordingLog log;
        ::_exit(vb::makeX11RootSetter(server.display(), log)->setFromPicture("green.bmp", picture) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::shmctl(theirs, IPC_RMID, nullptr);
    // The segment is already removed before either the skip or the assertion below, so it never
    // outlives the test.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no IPC namespace of our own here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const RootState root = readRoot(server.display());
    // An all-green screen shows the picture came over the socket; pixels read from the zeroed
    // segment would be black.
    EXPECT_EQ(std::count(root.pixels.begin(), root.pixels.end(), green), 320 * 240);
}

#endif

}  // namespace
