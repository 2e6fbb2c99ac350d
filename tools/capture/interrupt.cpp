// Ctrl-C and a closed pipe (interrupt.h): SIGINT only marks the capture interrupted and is
// passed on to the --bench child, SIGPIPE is ignored so a write to a dead ffmpeg fails instead.
// Async-signal-safe: the handler touches atomics and kill only.
#include "capture/interrupt.h"

#include <atomic>
#include <csignal>

#include <signal.h>

namespace {

std::atomic<bool> interruptSeen{false};
std::atomic<pid_t> passTo{0};

void onInterrupt(int)
{
    interruptSeen.store(true);
    const pid_t child = passTo.load();
    if (child > 0)
        kill(child, SIGINT);
}

} // namespace

void catchInterrupt()
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return interruptSeen.load(); }

void passInterruptTo(pid_t child) { passTo.store(child); }
