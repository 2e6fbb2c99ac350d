// The progress of a pass over the frames on standard error (progress.h): a bar redrawn in
// place on a terminal, otherwise a line every five seconds of wall time and one at the end.
#include "capture/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include <unistd.h>

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

Progress startProgress(const char* what, int64_t total, std::string size)
{
    Progress p;
    p.what = what;
    p.size = std::move(size);
    p.total = total;
    p.started = std::chrono::steady_clock::now();
    p.terminal = isatty(STDERR_FILENO) != 0;
    return p;
}

void showProgress(Progress* p, int64_t frame, float t, bool last)
{
    // The bar: redrawn every 15 frames; a plain line: when its time has come.
    if (p->terminal ? frame % 15 != 0 && !last : !last && secondsSince(p->started) - p->lastLine < progressLineSeconds)
        return;
    const double elapsed = secondsSince(p->started);
    const double rate = elapsed > 0 ? double(frame + 1) / elapsed : 0;
    const double left = rate > 0 ? double(p->total - frame - 1) / rate : 0;
    if (!p->terminal) {
        p->lastLine = elapsed;
        std::fprintf(stderr, "qorvelint-capture: %sframe %lld/%lld  %.2f s  %.1f fps  %.0f s left  %s\n", p->what,
                     static_cast<long long>(frame + 1), static_cast<long long>(p->total), t, rate, left,
                     p->size.c_str());
        return;
    }
    const int width = 30;
    const int filled = static_cast<int>(width * double(frame + 1) / double(p->total));
    std::fprintf(stderr, "\r%s[%-*s] frame %lld/%lld  %6.2f s  %5.1f fps  %4.0f s left  %s%s", p->what, width,
                 std::string(static_cast<size_t>(std::clamp(filled, 0, width)), '#').c_str(),
                 static_cast<long long>(frame + 1), static_cast<long long>(p->total), t, rate, left, p->size.c_str(),
                 last ? "\n" : "");
}

const char* afterProgress(const Progress& p) { return p.terminal ? "\n" : ""; }
