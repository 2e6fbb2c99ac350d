// Platform: Linux desktop, SDL2, the system's share: the clock, sleeping, the last error,
// the error box, process exit, and the streaming thread.
// Errors: SDL reports failures in words only, so the error code is always 0 and the reason
// is SDL's text, kept when a call fails and cleared when a window or audio device opens.
// Limitations: thread priority is a request the system may refuse without privileges; the
// error box is shown only where there is a display (standard error has it either way).
// Depends on: SDL2.
#include "platform/platform.h"
#include "platform/sdl/sdl_failure.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {
// SDL's words for the last failure this backend reported; empty after a success.
char failureText[512] = "";
}

void sdlClearFailure() { failureText[0] = '\0'; }

void sdlRecordFailure() { SDL_strlcpy(failureText, SDL_GetError(), sizeof failureText); }

uint32_t platformTicks() { return SDL_GetTicks(); }

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

// SDL reports its failures in words only; errno at that point belongs to whatever last set it.
int platformLastError() { return 0; }

const char* platformLastErrorText() { return failureText; }

void platformErrorBox(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s", caption, text);
    std::fflush(stderr);
    // Shown on the display when there is one; standard error has it either way.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void platformExit(int code)
{
    // Leaving a changed display mode behind would strand the desktop; SDL_Quit restores it.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    std::_Exit(code);
}

struct PlatformThread {
    SDL_Thread* thread;
    void (*fn)(void*);
    void* arg;
};

namespace {
int threadMain(void* data)
{
    auto* t = static_cast<PlatformThread*>(data);
    // Without the rights to raise it the thread runs at normal priority, which is fine.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    t->fn(t->arg);
    return 0;
}
}

PlatformThread* platformStartThread(void (*fn)(void*), void* arg)
{
    auto* t = new PlatformThread{nullptr, fn, arg};
    t->thread = SDL_CreateThread(threadMain, "qorvelint-audio", t);
    if (!t->thread) {
        delete t;
        return nullptr;
    }
    return t;
}

void platformJoinThread(PlatformThread* thread)
{
    if (!thread)
        return;
    SDL_WaitThread(thread->thread, nullptr);
    delete thread;
}
