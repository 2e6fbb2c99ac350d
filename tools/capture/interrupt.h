#pragma once
// Ctrl-C: the capture stops rendering and finishes what it has written.
#include <sys/types.h>

// From here on SIGINT only marks the capture interrupted (and is passed on to the child set
// below), and a closed pipe is an error from write instead of a signal.
void catchInterrupt();
bool interrupted();
// The --bench pass's process, which a kill -INT of the capture alone must stop too; 0 for none.
void passInterruptTo(pid_t child);
