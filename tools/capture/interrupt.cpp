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
