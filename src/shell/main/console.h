#pragma once
// Where the show's few words outside the show go: its answers to --version and --help, and what
// is wrong with its command line. Standard output and standard error here; the Windows build, a
// program without a console of its own, writes to the console it was started from, or shows a
// message box when there is none (console_win32.cpp).

// The whole text, on standard output.
void consoleAnswer(const char* text);
// The whole text, on standard error.
void consoleComplain(const char* text);
