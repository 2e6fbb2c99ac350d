#pragma once
// The show's window, the per-frame GL state around it, and the one fatal-error path.

void openShowWindow(bool fullscreen, int width, int height);
void closeShowWindow();
// Finish, swap, and handle at most one pending window event.
void presentFrame();
void resetFrameState();
// alpha <= 0 (or NaN): clear colour and depth; else darken with a black quad of that alpha
// and clear the depth buffer only.
void fadeFrame(float alpha);
int quitRequested();

// Shows "error <last error> (lasterror)", the message and, on a line of its own, the
// platform's reason for the failure, in a box captioned "ERROR"; then ends the process with
// exit code 1.
[[noreturn]] void fatalError(const char* message);
