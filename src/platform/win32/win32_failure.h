#pragma once
// The reason for the failure a backend call is about to report, in words, where the call
// that failed gives some beyond its error code (waveOut's error texts). Empty: none.
void win32RecordFailure(const char* text);
