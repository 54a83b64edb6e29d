/*
 * Gives a test process its own Xvfb display, with openbox on it when VT_X_WM asks for that. The
 * first call of StartPrivateXServer forks the programs, waits for each to report that it is ready,
 * and records the result or the reason for failure in g_state, which later calls and
 * PrivateXServer return. It also sets the environment variables Qt reads, so it has to run before
 * the QApplication is constructed. Process ids collect in g_children in start order, and a static
 * object stops them in reverse at exit.
 */
#include "XServer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vt::test {

namespace {

XServerState g_state;
bool g_started = false;
std::vector<pid_t> g_children;

// Works through a static destructor, so it needs a normal exit; otherwise the death signal set in
// Spawn has to end the children. g_stopChildren is defined after g_children and so is destroyed
// before it.
struct StopChildren {
    ~StopChildren()
    {
        // The window manager first, then the server it runs on.
        for (auto it = g_children.rbegin(); it != g_children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            int status = 0;
            // Gives the child up to 100 waits of 20 ms, about two seconds, to end after SIGTERM.
            for (int i = 0; i < 100 && ::waitpid(*it, &status, WNOHANG) == 0; ++i) ::usleep(20000);
            // A child already reaped by the loop makes this call return -1 rather than 0, so
            // SIGKILL goes only to one that is still running.
            if (::waitpid(*it, &status, WNOHANG) == 0) {
                ::kill(*it, SIGKILL);
                ::waitpid(*it, &status, 0);
            }
        }
        g_children.clear();
    }
} g_stopChildren;

// Starts argv[0] found on PATH; the child dies with the test process. keepFd stays open
// in the child, every other descriptor of ours is closed on exec.
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no signal would ever come; a
    // changed parent id reveals that.
    if (::getppid() != parent) ::_exit(127);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, 0);
        if (std::getenv("VT_X_VERBOSE") == nullptr) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

bool OnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // "/usr/bin:/bin" gives "/usr/bin" (start 0, end 8) and then "/bin" (start 9, no further
    // colon). Empty entries are skipped.
    while (start <= all.size()) {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

void StartServer()
{
    const char* screen = std::getenv("VT_X_SCREEN");
    const std::string size = screen && *screen ? screen : "1600x1200";
    if (std::sscanf(size.c_str(), "%dx%d", &g_state.width, &g_state.height) != 2) {
        g_state.failure = "VT_X_SCREEN is not WIDTHxHEIGHT: " + size;
        return;
    }
    if (!OnPath("Xvfb")) {
        g_state.failure = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        g_state.failure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // Xvfb picks a free display itself and writes its number when it accepts clients.
    const pid_t server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                                "-nolisten", "tcp", "-noreset", "+extension", "RANDR"},
                               fds[1]);
    ::close(fds[1]);
    if (server < 0) {
        ::close(fds[0]);
        g_state.failure = "fork failed";
        return;
    }
    g_children.push_back(server);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::poll(&p, 1, 200) > 0) {
            char c;
            const ssize_t n = ::read(fds[0], &c, 1);
            // The parent has closed its own write end, so a read of 0 means that Xvfb's end is
            // gone too and nothing more will come.
            if (n <= 0) break;
            if (c == '\n') break;
            number.push_back(c);
        }
    }
    ::close(fds[0]);
    if (number.empty()) {
        g_state.failure = "Xvfb did not start";
        return;
    }
    g_state.display = ":" + number;
    g_state.running = true;
    ::setenv("DISPLAY", g_state.display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

void StartWindowManager()
{
    if (!OnPath("openbox")) {
        g_state.failure = "openbox is not installed";
        return;
    }
    // openbox runs its start-up command once it has taken the screen and is about to enter its
    // event loop; a window shown earlier can be left unfocused.
    char ready[] = "/tmp/vt-openbox-ready-XXXXXX";
    // mkstemp only supplies an unused name: the file is removed at once, and its return through
    // touch is the ready signal.
    const int fd = ::mkstemp(ready);
    if (fd < 0) {
        g_state.failure = std::string("mkstemp: ") + std::strerror(errno);
        return;
    }
    ::close(fd);
    ::unlink(ready);
    const pid_t wm = Spawn({"openbox", "--sm-disable", "--startup", std::string("touch ") + ready});
    if (wm < 0) {
        g_state.failure = "fork failed";
        return;
    }
    g_children.push_back(wm);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::access(ready, F_OK) == 0) {
            ::unlink(ready);
            g_state.windowManager = true;
            return;
        }
        int status = 0;
        // If openbox has already exited, it will not run its start-up command, so the wait ends
        // here instead of after 20 seconds.
        if (::waitpid(wm, &status, WNOHANG) == wm) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_state.failure = "openbox did not take the screen";
}

}  // namespace

const XServerState& StartPrivateXServer()
{
    if (g_started) return g_state;
    // Set before the attempt, so a failed start is not repeated either.
    g_started = true;
    StartServer();
    const char* wm = std::getenv("VT_X_WM");
    if (g_state.running && wm != nullptr && std::strcmp(wm, "openbox") == 0) StartWindowManager();
    // Without a server the QApplication can still be constructed, and the tests get as far as
    // their skip.
    if (!g_state.running) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return g_state;
}

const XServerState& PrivateXServer() { return g_state; }

bool HandleEventsUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true in the last round still counts after the time
    // is up.
    return done();
}

}  // namespace vt::test
