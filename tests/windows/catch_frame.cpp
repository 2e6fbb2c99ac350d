// qv-catch-frame: stops a process at the moment given pixels of the X screen show given
// colours, so that a frame shown for only a moment can be looked at.
//   qv-catch-frame PID TIMEOUT_MS X Y R G B [X Y R G B ...]
// Exit 0 with the process stopped (SIGSTOP; the caller sends SIGCONT), 1 when the moment
// did not come before the timeout or the process ended, 2 on bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {
struct Want {
    int x, y;
    unsigned r, g, b;
};

bool allMatch(Display* display, Window root, const std::vector<Want>& wants)
{
    for (const Want& w : wants) {
        XImage* image = XGetImage(display, root, w.x, w.y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        XDestroyImage(image);
        if (r != w.r || g != w.g || b != w.b)
            return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc < 8 || (argc - 3) % 5 != 0) {
        std::fprintf(stderr, "usage: qv-catch-frame PID TIMEOUT_MS X Y R G B [X Y R G B ...]\n");
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
    const long timeoutMs = std::atol(argv[2]);
    std::vector<Want> wants;
    for (int i = 3; i + 4 < argc; i += 5)
        wants.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1]), unsigned(std::atoi(argv[i + 2])),
                         unsigned(std::atoi(argv[i + 3])), unsigned(std::atoi(argv[i + 4]))});
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "qv-catch-frame: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (kill(pid, 0) != 0)
            return 1;
        if (allMatch(display, root, wants)) {
            kill(pid, SIGSTOP);
            // The frame may have changed between the look and the stop: look again.
            if (allMatch(display, root, wants))
                return 0;
            kill(pid, SIGCONT);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 1;
}
