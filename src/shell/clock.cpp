// The show clock: the platform's millisecond tick count at the start, and the seconds since
// as a float. Needs the platform's ticks; the unsigned difference stays right across the
// counter's wrap-around, and the resolution is the platform's (a millisecond everywhere).
#include "platform/platform.h"
#include "shell/shell.h"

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
