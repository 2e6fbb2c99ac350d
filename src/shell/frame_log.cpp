// QV_FRAME_LOG=FILE: the show writes the time of every frame it draws to FILE, one a line, so
// that a test can draw the same frames again off-screen (tests/e2e/full_show_test.sh). The
// times are the clock's whole milliseconds as the frame loop read them; "%.9g" keeps every
// one exact. Without the variable this does nothing.
#include "shell/shell.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::FILE* frameLog = nullptr;
bool frameLogChecked = false;
}

void logFrameTime(float t)
{
    if (!frameLogChecked) {
        frameLogChecked = true;
        const char* path = std::getenv("QV_FRAME_LOG");
        if (path && *path) {
            frameLog = std::fopen(path, "w");
            if (!frameLog)
                std::fprintf(stderr, "qorvelint: cannot write the frame log %s: %s\n", path, std::strerror(errno));
        }
    }
    if (frameLog)
        std::fprintf(frameLog, "%.9g\n", static_cast<double>(t));
}

void closeFrameLog()
{
    if (frameLog)
        std::fclose(frameLog);
    frameLog = nullptr;
    frameLogChecked = false;
}
