// The show's words outside the show in the Windows build. qorvelint.exe is a GUI program: it gets
// no console, and one started from a command prompt writes nowhere unless it attaches to the
// prompt's. Standard handles it was given (redirected to a file or a pipe) come first; then the
// console of the process that started it; then a message box, the one place a double-clicked
// program can say anything.
#include "console.h"

#include <windows.h>

#include <cstdio>

namespace {

bool handleGiven(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// Standard output or error as a stream that reaches someone, or null.
std::FILE* streamFor(DWORD which, std::FILE* stream)
{
    if (handleGiven(which))
        return stream;
    // Attaching fails when this process already has a console (then the handle above was
    // there) or when its parent has none: started from Explorer, say.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return nullptr;
    return std::freopen("CONOUT$", "w", stream);
}

void say(const char* text, DWORD which, std::FILE* stream, UINT icon)
{
    if (std::FILE* out = streamFor(which, stream)) {
        std::fputs(text, out);
        std::fflush(out);
        return;
    }
    MessageBoxA(nullptr, text, "qorvelint", MB_OK | icon);
}

} // namespace

void consoleAnswer(const char* text) { say(text, STD_OUTPUT_HANDLE, stdout, MB_ICONINFORMATION); }

void consoleComplain(const char* text) { say(text, STD_ERROR_HANDLE, stderr, MB_ICONERROR); }
