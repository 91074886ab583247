/*
 * Answers what an X server says about a window for the front-end tests, each query opening its own
 * connection and closing it before returning, and runs the window managers those tests need.
 * PlacesTold instead keeps one connection open from construction, so the window's StructureNotify
 * events queue up until take drains them. MisplacingWindowManager takes the root's substructure
 * redirect and answers map and configure requests on its own thread. WindowManagerProgram forks a
 * system window manager and waits until the root shows a redirect. Built without X11, every query
 * gives its empty answer and no manager runs.
 */
#include "x_display.h"

#ifdef VANTRY_HAVE_X11
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace vbqt::test {

namespace {

// Set only from noteError; the constructor clears it before asking for the redirect and reads it
// after XSync, because Xlib reports request errors later, through the handler.
std::atomic<bool> g_redirectRefused{false};

// Errors on any connection of the process end up here: a window gone between two requests is
// no failure, another window manager already running is.
int noteError(Display*, XErrorEvent* e) {
    // BadAccess here means another client already holds the root's substructure redirect. Other
    // errors, such as BadWindow for a window destroyed between a MapRequest and the attributes
    // query, are ignored. Returning 0 keeps the process running where Xlib's default handler would
    // exit.
    if (e->error_code == BadAccess) g_redirectRefused = true;
    return 0;
}

}  // namespace

MotifHints motifHints(const std::string& display, unsigned long window) {
    MotifHints h;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return h;
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most five items from offset 0. Only the first three (flags, functions, decorations)
    // are kept, and only for 32-bit format, which Xlib hands back as an array of unsigned long. A
    // missing or shorter property leaves present false.
    if (XGetWindowProperty(d, window, motif, 0, 5, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        if (format == 32 && count >= 3) h = {true, v[0], v[1], v[2]};
        XFree(data);
    }
    XCloseDisplay(d);
    return h;
}

std::pair<int, int> windowOrigin(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return {-1, -1};
    int x = -1, y = -1;
    Window child = 0;
    // Translating the window's own (0, 0) into root coordinates gives its top left corner on the
    // screen, whatever frame windows lie between.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    XCloseDisplay(d);
    return {x, y};
}

bool viewable(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XWindowAttributes a;
    // IsViewable needs the window and every ancestor mapped, so a window whose frame is unmapped
    // counts as off the screen. A failed attributes query counts as not viewable too.
    const bool on = XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable;
    XCloseDisplay(d);
    return on;
}

struct PlacesTold::State {
    Display* display = nullptr;
    Window window = 0;
};

PlacesTold::PlacesTold(const std::string& display, unsigned long window) : state_(std::make_unique<State>()) {
    state_->display = XOpenDisplay(display.c_str());
    state_->window = window;
    if (!state_->display) return;
    // Makes the server queue this window's ConfigureNotify events on this connection. The XSync
    // puts the selection in effect before the constructor returns, so no move made after it is
    // missed.
    XSelectInput(state_->display, window, StructureNotifyMask);
    XSync(state_->display, False);
}

PlacesTold::~PlacesTold() {
    if (state_->display) XCloseDisplay(state_->display);
}

std::vector<std::pair<int, int>> PlacesTold::take() {
    std::vector<std::pair<int, int>> places;
    if (!state_->display) return places;
    // The round trip brings every event the server has generated so far into the queue before it
    // is drained.
    XSync(state_->display, False);
    while (XPending(state_->display)) {
        XEvent e;
        XNextEvent(state_->display, &e);
        // Keeps only synthetic events (send_event set), the ones a window manager sends to tell a
        // framed window its place on the root. Real ones carry coordinates relative to the parent
        // frame.
        if (e.type == ConfigureNotify && e.xconfigure.send_event && e.xconfigure.window == state_->window)
            places.emplace_back(e.xconfigure.x, e.xconfigure.y);
    }
    return places;
}

struct MisplacingWindowManager::State {
    Display* display = nullptr;
    int dx = 0, dy = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    void run() {
        // Counts maps per window. A window's first MapRequest maps it where it stands; each later
        // one moves it first, so a window at (100, 50) mapped again with dx 30 and dy 0 goes to
        // (130, 50). DestroyNotify erases the count, so a new window reusing the id starts at
        // zero.
        std::map<Window, int> maps;
        while (!stop) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == MapRequest) {
                    const Window w = e.xmaprequest.window;
                    XWindowAttributes a;
                    if (maps[w]++ > 0 && XGetWindowAttributes(display, w, &a))
                        XMoveWindow(display, w, a.x + dx, a.y + dy);
                    XMapWindow(display, w);
                } else if (e.type == ConfigureRequest) {
                    const XConfigureRequestEvent& r = e.xconfigurerequest;
                    XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                    // value_mask tells the server which of the copied request fields to apply.
                    XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &c);
                } else if (e.type == DestroyNotify) {
                    maps.erase(e.xdestroywindow.window);
                }
            }
            XFlush(display);
            // Waits up to 10 ms for input, so the loop sleeps when idle yet sees stop soon after
            // the destructor sets it.
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
};

MisplacingWindowManager::MisplacingWindowManager(const std::string& display, int dx, int dy)
    : state_(std::make_unique<State>()) {
    state_->dx = dx;
    state_->dy = dy;
    state_->display = XOpenDisplay(display.c_str());
    if (!state_->display) return;
    XSetErrorHandler(noteError);
    // Only one client may select SubstructureRedirectMask on the root. A refusal arrives as
    // BadAccess only once XSync completes the round trip. The error handler is set for the whole
    // process.
    g_redirectRefused = false;
    XSelectInput(state_->display, DefaultRootWindow(state_->display),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(state_->display, False);
    if (g_redirectRefused) {
        XCloseDisplay(state_->display);
        state_->display = nullptr;
        return;
    }
    // The thread holds the raw State pointer. The destructor sets stop and joins the thread before
    // the display is closed and the State freed.
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

MisplacingWindowManager::~MisplacingWindowManager() {
    state_->stop = true;
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->display) XCloseDisplay(state_->display);
}

bool MisplacingWindowManager::running() const {
    return state_->display != nullptr;
}

WindowManagerProgram::WindowManagerProgram(const std::string& display, const std::string& program) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setenv("DISPLAY", display.c_str(), 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1), ::dup2(devnull, 2);
        ::execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Running once something redirects the root window's children (only a window manager does).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends when the root shows a redirect, when the child has exited (reaped here, with pid_ set
    // to -1 so the destructor leaves it alone), or after 10 seconds.
    while (pid_ > 0 && !running_ && std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, DefaultRootWindow(d), &a) &&
            (a.all_event_masks & SubstructureRedirectMask))
            running_ = true;
        else if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    // A moment to finish starting: it draws its own windows after taking over.
    if (running_) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

WindowManagerProgram::~WindowManagerProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Allows about one second (100 checks, 10 ms apart) to exit after SIGTERM.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);  // one that does not end when asked
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace vbqt::test

#else

namespace vbqt::test {
MotifHints motifHints(const std::string&, unsigned long) { return {}; }
std::pair<int, int> windowOrigin(const std::string&, unsigned long) { return {-1, -1}; }
bool viewable(const std::string&, unsigned long) { return false; }
struct PlacesTold::State {};
PlacesTold::PlacesTold(const std::string&, unsigned long) {}
PlacesTold::~PlacesTold() = default;
std::vector<std::pair<int, int>> PlacesTold::take() { return {}; }
struct MisplacingWindowManager::State {};
MisplacingWindowManager::MisplacingWindowManager(const std::string&, int, int) {}
MisplacingWindowManager::~MisplacingWindowManager() = default;
bool MisplacingWindowManager::running() const {
    return false;
}
WindowManagerProgram::WindowManagerProgram(const std::string&, const std::string&) {}
WindowManagerProgram::~WindowManagerProgram() = default;
}  // namespace vbqt::test

#endif
