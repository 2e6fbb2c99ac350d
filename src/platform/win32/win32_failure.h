#pragma once
// The reason for the failure a backend call is about to report, in words, where the call
// that failed gives some beyond its error code (waveOut's error texts). Empty: none.
void win32RecordFailure(const char* text);
// The same for a failed system call, in its name and the system's words for the error code it
// left; the code stays the thread's last error.
void win32RecordCallFailure(const char* call);
// Puts the display back in the mode stored in the system's settings if the show switched it,
// so that an error box or an exit never leaves the desktop at the show's resolution.
void win32RestoreDisplayMode();
