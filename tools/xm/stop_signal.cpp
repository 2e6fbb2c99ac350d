#include "stop_signal.h"

#include <csignal>

std::atomic<int> stopSignal{0};

namespace {
void onStopSignal(int signal) { stopSignal.store(signal); }
}

#if defined(_WIN32)
void watchStopSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}
#else
void watchStopSignals()
{
    // Without SA_RESTART: the terminal player's wait for a key returns at once.
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
#endif
