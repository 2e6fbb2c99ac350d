#include "platform/platform.h"
#include "shell/shell.h"

#include <cstdio>

namespace {
uint32_t clockOrigin = 0;
bool clockRunning = false;
}

void startClock()
{
    clockOrigin = platformTicks();
    clockRunning = true;
}

bool clockStarted() { return clockRunning; }

float showTime()
{
    // Unsigned subtraction keeps the difference right across the counter's wrap-around.
    const uint32_t elapsed = platformTicks() - clockOrigin;
    return static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(0.001f));
}

void fatalError(const char* message)
{
    char text[1024];
    std::snprintf(text, sizeof text, "error %d (lasterror)\n%s\n", platformLastError(), message);
    platformErrorBox("ERROR", text);
    // A failure must not look like success to whoever started us.
    platformExit(1);
}
