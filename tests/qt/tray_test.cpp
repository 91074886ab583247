// The real program's tray icon in a real notification area, under a real window manager: what a
// user who hides the main window into the tray and clicks the icon meets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../unit/harness.h"
#include "../unit/xvfb.h"
#include "platform/posix/posix_services.h"
#include "real_program.h"
#include "x_display.h"

namespace {

using namespace std::chrono_literals;

// A helper program on the test's display (a window manager, a tray), ended with the test.
class Helper {
public:
    Helper(const std::string& display, std::vector<std::string> argv) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("DISPLAY", display.c_str(), 1);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Helper() {
        if (pid_ > 0) ::kill(pid_, SIGTERM), ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// The lines an xdotool command prints on the display.
std::vector<std::string> xdotool(const std::string& display, const std::string& args) {
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " 2>/dev/null";
    std::vector<std::string> lines;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return lines;
    for (char line[256]; std::fgets(line, sizeof line, out);) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        lines.push_back(text);
    }
    ::pclose(out);
    return lines;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Hidden into the tray by its own button, the main window comes back on the screen at each
// double click on the icon, and at each single click, under a window manager that maps a window
// minimised when the window asks to start minimised.
TEST(TrayOnX, EveryClickOnTheIconBringsTheHiddenWindowBackInTheRealProgram) {
    vb::PosixCommandRunner tools;
    for (const char* tool : {"Xvfb", "openbox", "trayer", "xdotool"})
        if (!tools.available(tool)) GTEST_SKIP() << tool << " not installed";
    if (vantry::test::anotherCopyRuns())
        GTEST_SKIP() << "a copy of the program runs for this user, which would end the test's";
    vantry::test::TempDir dir;
    vantry::test::Xvfb server("1024x768x24");
    const std::string display = server.display();
    ASSERT_FALSE(display.empty()) << "Xvfb did not come up";
    Helper wm(display, {"openbox"});
    std::this_thread::sleep_for(500ms);
    Helper tray(display,
                {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});

    namespace fsys = std::filesystem;
    const std::string pf = dir / "program";
    vantry::test::makeProgramFolder(pf, VANTRY_SOURCE_DIR "/data", VANTRY_PROGRAM_BIN);
    const vantry::test::LocationFileKept location(pf);
    const std::string run = dir / "run";
    fsys::create_directory(run);
    ::chmod(run.c_str(), 0700);
    const pid_t program = vantry::test::startProgramIn(
        VANTRY_PROGRAM_BIN, pf, vantry::test::programEnvironment(display, run, dir / "xdg"),
        dir / "stderr.txt");
    ASSERT_GT(program, 0);
    struct Ender {
        pid_t pid;
        ~Ender() { ::kill(pid, SIGTERM), ::waitpid(pid, nullptr, 0); }
    } ender{program};

    // The main window by its caption, the icon by its name and size (the tray is 24 pixels high);
    // the start-up steps are over when the splash is gone and only these two are left.
    const std::string pid = std::to_string(program);
    std::string mainWindow, icon, seen;
    ASSERT_TRUE(waitFor(
        [&] {
            int ours = 0;
            seen.clear();
            for (const std::string& w : xdotool(display, "search --onlyvisible --pid " + pid + " --name .")) {
                const std::vector<std::string> name = xdotool(display, "getwindowname " + w);
                const std::vector<std::string> size = xdotool(display, "getwindowgeometry --shell " + w);
                if (name.empty() || name[0].rfind("Vantry", 0) != 0 || size.size() < 4) continue;
                ++ours;
                seen += " \"" + name[0] + "\" " + size[3];
                if (name[0].rfind("Vantry 3", 0) == 0) mainWindow = w;
                if (name[0] == "Vantry" && size[3].rfind("WIDTH=", 0) == 0 &&
                    std::stoi(size[3].substr(6)) <= 24)
                    icon = w;
            }
            return ours == 2 && !mainWindow.empty() && !icon.empty();
        },
        60s))
        << "no main window, no icon in the tray, or more windows than these:" << seen;
    const unsigned long window = std::stoul(mainWindow);
    std::this_thread::sleep_for(1s);

    auto round = [&](int n, const std::string& clicks) {
        SCOPED_TRACE("round " + std::to_string(n) + ": " + clicks);
        // The tray button, the last of the section buttons on the left.
        xdotool(display, "mousemove --window " + mainWindow + " 60 350 click 1");
        ASSERT_TRUE(waitFor([&] { return !vbqt::test::viewable(display, window); }, 3s)) << "not hidden";
        std::this_thread::sleep_for(300ms);
        xdotool(display, "mousemove --window " + icon + " 11 11 " + clicks);
        ASSERT_TRUE(waitFor([&] { return vbqt::test::viewable(display, window); }, 3s)) << "not back";
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(vbqt::test::viewable(display, window)) << "back, then gone";
    };
    for (int n = 1; n <= 20 && !HasFatalFailure(); ++n) round(n, "click --repeat 2 --delay 100 1");
    for (int n = 1; n <= 5 && !HasFatalFailure(); ++n) round(n, "click 1");
}

}  // namespace
