// Start-up time of the setup guide: from starting the process to its help window appearing on the
// screen, against a minimal Qt Widgets program showing one window. Both run under one private Xvfb,
// alternately, and the time is taken when the X server maps the window with the awaited title.
//
// Usage: startup-bench [runs | --short]   (10 runs each by default; --short: one)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Program {
    std::string path;
    std::string title;  // the window whose appearance ends the measurement
    std::vector<double> milliseconds;
};

pid_t startXvfb(int *display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The number comes in more than one write at times; closing the pipe before its line feed
    // has arrived would end the server on its next write.
    char buffer[16] = {};
    size_t got = 0;
    while (got < sizeof buffer - 1 && (got == 0 || buffer[got - 1] != '\n')) {
        const ssize_t n = read(fds[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    if (got == 0 || buffer[got - 1] != '\n') {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *display = std::atoi(buffer);
    return pid;
}

std::string windowTitle(Display *x, Window window)
{
    const Atom netName = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(x, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success
        && data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return title;
}

// Waits for a window with the title to be mapped; the time since start, or nothing after the timeout.
std::optional<double> awaitWindow(Display *x, const std::string &title, Clock::time_point start)
{
    const auto deadline = start + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify && windowTitle(x, event.xmap.window) == title)
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(x), &readable);
        timeval wait{0, 20000};
        select(ConnectionNumber(x) + 1, &readable, nullptr, nullptr, &wait);
    }
    return std::nullopt;
}

std::optional<double> measure(Display *x, const Program &program, const std::string &display,
                              const std::string &stateDir)
{
    XSync(x, True);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VELDRV_SIM_DIR", stateDir.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        execl(program.path.c_str(), program.path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const std::optional<double> elapsed = awaitWindow(x, program.title, start);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    const bool shortRun = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    const int runs = shortRun ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    std::vector<Program> programs = {
        {(bin / "minimal-window").string(), "Minimal window", {}},
        {(bin / "settings").string(), "Instructions for Settings utility", {}},
    };

    int displayNumber = 0;
    const pid_t xvfb = startXvfb(&displayNumber);
    if (xvfb <= 0) {
        std::fprintf(stderr, "startup-bench: cannot start Xvfb\n");
        return 1;
    }
    const std::string display = ":" + std::to_string(displayNumber);
    // The server may take a moment after naming its display before it takes connections.
    Display *x = nullptr;
    for (int attempt = 0; attempt < 100 && !x; ++attempt) {
        x = XOpenDisplay(display.c_str());
        if (!x)
            usleep(50000);
    }
    if (!x) {
        std::fprintf(stderr, "startup-bench: cannot open display %s\n", display.c_str());
        kill(xvfb, SIGTERM);
        return 1;
    }
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    char stateTemplate[] = "/tmp/startup-bench-XXXXXX";
    const std::string stateDir = mkdtemp(stateTemplate) ? stateTemplate : "/tmp";

    int status = 0;
    // One unmeasured start of each warms the file cache; then the two alternate.
    for (int run = -1; run < runs && status == 0; ++run)
        for (Program &program : programs) {
            const std::optional<double> elapsed = measure(x, program, display, stateDir);
            if (!elapsed) {
                std::fprintf(stderr, "startup-bench: %s showed no window \"%s\"\n", program.path.c_str(),
                             program.title.c_str());
                status = 1;
                break;
            }
            if (run >= 0)
                program.milliseconds.push_back(*elapsed);
        }

    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    std::filesystem::remove_all(stateDir);
    if (status != 0)
        return status;

    const double minimal = median(programs[0].milliseconds), settings = median(programs[1].milliseconds);
    std::printf("runs: %d each, medians of the time from process start to the window on screen\n", runs);
    std::printf("minimal Qt Widgets window: %8.1f ms\n", minimal);
    std::printf("settings help window:      %8.1f ms\n", settings);
    std::printf("ratio settings / minimal:  %8.2f\n", settings / minimal);
    return 0;
}
