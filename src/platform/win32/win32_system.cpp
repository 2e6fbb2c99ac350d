// Platform: Windows, the kernel's share: the clock, sleeping, the last error, the error box,
// process exit, and the streaming thread.
// Clock: timeGetTime with the timer resolution raised to 1 ms. GetTickCount moves in steps
// of about 16 ms on most systems, which shows as jerky motion at any frame rate above 60.
// Depends on: kernel32, user32, winmm.
#include "platform/platform.h"
#include "platform/win32/win32_failure.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

namespace {
bool timerResolutionRaised = false;
char failureText[512] = "";

void raiseTimerResolution()
{
    // Also makes Sleep(5) in the streaming thread sleep about 5 ms instead of 16.
    if (!timerResolutionRaised) {
        timeBeginPeriod(1);
        timerResolutionRaised = true;
    }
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

int platformLastError() { return static_cast<int>(GetLastError()); }

const char* platformLastErrorText()
{
    if (failureText[0])
        return failureText;
    // Otherwise the system's own words for the error code, on one line.
    const DWORD code = GetLastError();
    if (code == 0)
        return "";
    static char systemText[512];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                   systemText, sizeof systemText, nullptr);
    size_t length = n < sizeof systemText ? n : 0;
    while (length > 0 &&
           (systemText[length - 1] == '\n' || systemText[length - 1] == '\r' || systemText[length - 1] == ' '))
        --length;
    systemText[length] = '\0';
    SetLastError(code);
    return systemText;
}

void platformErrorBox(const char* caption, const char* text)
{
    // Seen in a console or a log when there is one; the box is what a viewer sees.
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
    // A quit message already posted (a window destroyed on the way here) would end the
    // box's own message loop at once, before anyone could read it.
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    MessageBoxA(nullptr, text, caption, MB_OK);
}

void platformExit(int code) { ExitProcess(static_cast<UINT>(code)); }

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
