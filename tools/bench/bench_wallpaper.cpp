// The apply on the X11 root route, end to end, next to the root-setting tools a user would
// otherwise run on the same file. Each side is a fresh process every time, as a user's click or
// command is: ours is vantry-apply-once, the program's own load, save and set; the tools and we
// take turns, round after round, on the same picture and the same screen. The steps of our apply
// are then timed inside one process, where the setter finds its pixmap from the run before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "platform/base/log.h"
#include "platform/pictures/picture.h"
#include "platform/system/process.h"
#include "platform/wallpaper/wallpaper.h"
#include "testkit/test_pictures.h"

extern char** environ;

namespace {

constexpr int kRuns = 7;

// Runs a program with DISPLAY pointing at our server and its output discarded; its exit
// status, or -1. HOME points into the scratch folder, so no tool touches the user's own settings.
int runOnDisplay(const std::vector<std::string>& args, const std::string& display, const std::string& home) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("HOME=", 0) != 0) envStrings.push_back(v);
    }
    envStrings.push_back("DISPLAY=" + display);
    envStrings.push_back("HOME=" + home);
    std::vector<char*> envp, argv;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Timing {
    double best = -1, median = -1;  // milliseconds; negative when a run failed
};

Timing timingOf(std::vector<double> ms) {
    if (ms.empty() || std::count(ms.begin(), ms.end(), -1.0)) return {};
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// Median of kRuns timings inside this process; negative when a run failed.
double median(const std::function<bool()>& once) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!once()) return -1;
        ms.push_back(msSince(t0));
    }
    return timingOf(ms).median;
}

std::string figure(double ms) {
    return ms < 0 ? std::string("failed") : std::to_string(static_cast<long>(ms + 0.5)) + " ms";
}

std::string ratio(double ours, double theirs) {
    if (ours < 0 || theirs <= 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", ours / theirs);
    return text;
}

// One side of the comparison: a command run afresh each time.
struct Contender {
    std::vector<std::string> args;
    bool installed = true;
    std::vector<double> ms;  // -1 for a run that failed
    Timing timing() const { return timingOf(ms); }
    // A tool's figure says "not installed" rather than "failed" when it could not run at all.
    std::string figure(double Timing::*which) const {
        return installed ? ::figure(timing().*which) : std::string("not installed, skipped");
    }
};

// One run not counted (it fills the caches every later run finds full), then kRuns rounds in
// which the contenders take turns, so a change in the machine's load falls on all of them alike.
void takeTurns(std::vector<Contender*> contenders, const std::string& display, const std::string& home) {
    for (int round = 0; round <= kRuns; ++round)
        for (Contender* c : contenders) {
            if (!c->installed) continue;
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = runOnDisplay(c->args, display, home) == 0;
            if (round > 0) c->ms.push_back(ok ? msSince(t0) : -1);
        }
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Starts Xvfb on a display number it picks itself; returns ":N", or "" when it did not come up.
std::string startXvfb(const std::string& geometry, pid_t& pid) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    const int childFd = fds[1] == 9 ? 10 : 9;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], childFd);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const std::string fdArg = std::to_string(childFd);
    // -noreset: otherwise the server wipes the root whenever its last client leaves.
    std::vector<const char*> argv = {"Xvfb",           "-displayfd", fdArg.c_str(), "-screen", "0",
                                     geometry.c_str(), "-noreset",   "-nolisten",   "tcp",     nullptr};
    const int rc = ::posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        pid = -1;
        return {};
    }
    std::string number, display;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (display.empty() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fds[0], &c, 1) != 1) break;
        if (c == '\n')
            display = ":" + number;
        else
            number += c;
    }
    ::close(fds[0]);
    return display;
}

void benchWallpaper(const std::string& scratch) {
    std::printf(
        "wallpaper: X11 root window of a 3840x2160x24 Xvfb; each apply a fresh process, taking turns, "
        "%d rounds after one not counted\n",
        kRuns);
    vb::PosixCommandRunner runner;
    if (!runner.available("Xvfb")) {
        std::printf("  Xvfb not installed, skipped\n");
        return;
    }
    const std::string driver =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantry-apply-once").string();
    // An earlier build's driver, to time the code before a change in the same run as after it.
    const char* earlier = std::getenv("VANTRY_BENCH_EARLIER_APPLY");
    const std::string jpeg = scratch + "/picture-3840x2160.jpg";
    const std::string small = scratch + "/picture-1920x1080.jpg";
    const std::string bitmap = scratch + "/vantry.bmp";
    const std::string home = scratch + "/home";
    std::filesystem::create_directories(home);
    writeFile(jpeg, vb::encodeJpeg(vb::makeTestPicture(3840, 2160), 90));
    writeFile(small, vb::encodeJpeg(vb::makeTestPicture(1920, 1080), 90));

    pid_t server = -1;
    const std::string display = startXvfb("3840x2160x24", server);
    if (display.empty()) {
        std::printf("  Xvfb did not start\n");
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        return;
    }

    const bool feh = runner.available("feh"), nitrogen = runner.available("nitrogen");
    auto compare = [&](const std::string& what, const std::string& picture) {
        Contender ours{{driver, picture, bitmap}, true, {}};
        Contender before{{earlier ? earlier : "", picture, bitmap}, earlier != nullptr, {}};
        Contender fehSide{{"feh", "--no-fehbg", "--bg-fill", picture}, feh, {}};
        Contender nitrogenSide{{"nitrogen", "--set-zoom-fill", picture}, nitrogen, {}};
        takeTurns({&ours, &before, &fehSide, &nitrogenSide}, display, home);
        const Timing v = ours.timing(), f = fehSide.timing();
        std::printf(
            "%s, each a fresh process: Vantry %s, feh --bg-fill %s, nitrogen --set-zoom-fill %s, "
            "ratio to feh %s (medians)\n",
            what.c_str(), ours.figure(&Timing::median).c_str(), fehSide.figure(&Timing::median).c_str(),
            nitrogenSide.figure(&Timing::median).c_str(), ratio(v.median, f.median).c_str());
        std::printf("  bests: Vantry %s, feh %s, nitrogen %s, ratio to feh %s\n",
                    ours.figure(&Timing::best).c_str(), fehSide.figure(&Timing::best).c_str(),
                    nitrogenSide.figure(&Timing::best).c_str(), ratio(v.best, f.best).c_str());
        if (earlier)
            std::printf("  the earlier build (%s): median %s, ratio to feh %s; best %s, ratio to feh %s\n",
                        earlier, before.figure(&Timing::median).c_str(),
                        ratio(before.timing().median, fehSide.timing().median).c_str(),
                        before.figure(&Timing::best).c_str(),
                        ratio(before.timing().best, fehSide.timing().best).c_str());
    };
    compare("apply 3840x2160 JPEG end to end", jpeg);
    std::printf(
        "  (Vantry's figure includes writing the 24 MB wallpaper bitmap and flushing it to disk; the tools "
        "write none)\n");
    compare("apply 1920x1080 JPEG scaled smoothly to the 3840x2160 screen", small);
    {
        vb::StderrLogger log;
        auto setter = vb::makeX11RootSetter(display, log);
        vb::Picture picture;
        const double load = median([&] { return !(picture = vb::loadPicture(jpeg)).empty(); });
        const double save = median([&] { return vb::savePictureBmp(picture, bitmap), true; });
        const double set = median([&] { return setter->setFromPicture(bitmap, picture); });
        const double readBack = median([&] { return setter->set(bitmap); });
        std::printf(
            "  its steps inside one process, the setter drawing over its pixmap of the run before: load %s, "
            "save %s, "
            "set %s, set reading the bitmap back %s (medians)\n",
            figure(load).c_str(), figure(save).c_str(), figure(set).c_str(), figure(readBack).c_str());
    }

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    for (const auto& f : {jpeg, small, bitmap}) std::filesystem::remove(f);
    std::filesystem::remove_all(home);
}
