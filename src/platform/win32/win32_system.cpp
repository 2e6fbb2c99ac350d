// Platform: Windows, the kernel's share: the clock, sleeping, the last error, the error box,
// process exit, and the streaming thread.
// Clock: timeGetTime with the timer resolution raised to 1 ms (and lowered again when the
// process ends, by return from main or by platformExit). GetTickCount moves in steps of about
// 16 ms on most systems, which shows as jerky motion at any frame rate above 60.
// Depends on: kernel32, user32, winmm.
#include "platform/platform.h"
#include "platform/win32/win32_failure.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool timerResolutionRaised = false;
char failureText[512] = "";

void lowerTimerResolution()
{
    if (timerResolutionRaised) {
        timeEndPeriod(1);
        timerResolutionRaised = false;
    }
}

void raiseTimerResolution()
{
    // Also makes Sleep(5) in the streaming thread sleep about 5 ms instead of 16.
    if (!timerResolutionRaised) {
        timeBeginPeriod(1);
        timerResolutionRaised = true;
        static bool lowerAtExit = std::atexit(lowerTimerResolution) == 0;
        (void)lowerAtExit;
    }
}

// The system's own words for an error code, on one line; empty where it has none.
const char* systemMessage(DWORD code)
{
    static char text[512];
    const DWORD n = code ? FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                          text, sizeof text, nullptr)
                         : 0;
    size_t length = n < sizeof text ? n : 0;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    text[length] = '\0';
    return text;
}
}

uint32_t platformTicks()
{
    raiseTimerResolution();
    return timeGetTime();
}

void platformSleep(uint32_t milliseconds)
{
    raiseTimerResolution();
    Sleep(milliseconds);
}

void win32RecordFailure(const char* text)
{
    std::strncpy(failureText, text, sizeof failureText - 1);
    failureText[sizeof failureText - 1] = '\0';
}

void win32RecordCallFailure(const char* call)
{
    const DWORD code = GetLastError();
    const char* words = systemMessage(code);
    char text[sizeof failureText];
    std::snprintf(text, sizeof text, *words ? "%s failed: %s" : "%s failed.", call, words);
    win32RecordFailure(text);
    SetLastError(code);
}

int platformLastError() { return static_cast<int>(GetLastError()); }

const char* platformLastErrorText()
{
    if (failureText[0])
        return failureText;
    // Otherwise the system's own words for the error code, on one line.
    const DWORD code = GetLastError();
    const char* words = systemMessage(code);
    SetLastError(code);
    return words;
}

void platformErrorBox(const char* caption, const char* text)
{
    // Seen in a console or a log when there is one; the box is what a viewer sees.
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
    // The box is read on the desktop as it was, not at the show's full-screen resolution.
    win32RestoreDisplayMode();
    // A quit message already posted (a window destroyed on the way here) would end the
    // box's own message loop at once, before anyone could read it.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    MessageBoxA(nullptr, text, caption, MB_OK);
}

void platformExit(int code)
{
    // ExitProcess runs no atexit handlers: what they would undo is undone here.
    win32RestoreDisplayMode();
    lowerTimerResolution();
    ExitProcess(static_cast<UINT>(code));
}

// ---- threads ----------------------------------------------------------------------

struct PlatformThread {
    HANDLE handle;
    void (*fn)(void*);
    void* arg;
};

namespace {
DWORD WINAPI threadMain(LPVOID data)
{
    auto* t = static_cast<PlatformThread*>(data);
    t->fn(t->arg);
    return 0;
}
}

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    auto* t = new PlatformThread{nullptr, fn, arg};
    DWORD id = 0;
    t->handle = CreateThread(nullptr, 0, threadMain, t, 0, &id);
    if (!t->handle) {
        delete t;
        return nullptr;
    }
    SetThreadPriority(t->handle, THREAD_PRIORITY_TIME_CRITICAL);
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}
