#include "terminal.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
// The Windows console is not driven here: the player plays without keys there.
bool terminalInteractive() { return false; }
bool terminalStart() { return false; }
void terminalRestore() { }
KeyPress terminalReadKey(int) { return {Key::none, 0}; }
int terminalColumns() { return 80; }
bool terminalResized() { return false; }
bool terminalUtf8() { return false; }
#else
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
termios saved{};
termios rawSettings{};
std::atomic<bool> active{false};
std::atomic<bool> resized{false};

const char showCursor[] = "\x1b[?25h";
const char hideCursor[] = "\x1b[?25l";

// Only async-signal-safe calls: this runs from the handlers too.
void restoreNow()
{
    if (!active.exchange(false))
        return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    ssize_t ignored = write(STDERR_FILENO, showCursor, sizeof showCursor - 1);
    (void)ignored;
}

void onResize(int) { resized.store(true); }

// A crash must not leave the terminal without echo: put it back, then die as the signal says.
void onCrash(int signal)
{
    restoreNow();
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back as it was, and the keys are raw again on fg.
void onSuspend(int)
{
    const bool wasActive = active.load();
    restoreNow();
    raise(SIGSTOP);
    if (wasActive && tcsetattr(STDIN_FILENO, TCSAFLUSH, &rawSettings) == 0) {
        active.store(true);
        ssize_t ignored = write(STDERR_FILENO, hideCursor, sizeof hideCursor - 1);
        (void)ignored;
    }
}

int readByte(int milliseconds)
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0)
        return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}
}

bool terminalInteractive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

bool terminalStart()
{
    if (active.load())
        return true;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    termios raw = saved;
    // Keys as they are typed, unechoed; Ctrl-C still a signal, which ends the player cleanly.
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    handle(SIGWINCH, onResize);
    handle(SIGTSTP, onSuspend);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(s, onCrash);
    rawSettings = raw;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0)
        return false;
    active.store(true);
    std::atexit(restoreNow);
    ssize_t ignored = write(STDERR_FILENO, hideCursor, sizeof hideCursor - 1);
    (void)ignored;
    return true;
}

void terminalRestore() { restoreNow(); }

KeyPress terminalReadKey(int milliseconds)
{
    const int c = readByte(milliseconds);
    if (c < 0)
        return {Key::none, 0};
    if (c == ' ')
        return {Key::space, ' '};
    if (c != 0x1b)
        return {Key::other, static_cast<char>(c)};
    // Escape alone, or the start of an arrow key's sequence (ESC [ C, or ESC O C in the
    // application cursor mode): what follows comes at once when it is a sequence.
    const int second = readByte(40);
    if (second < 0)
        return {Key::escape, 0};
    if (second != '[' && second != 'O')
        return {Key::escape, 0};
    int last = readByte(40);
    // Modifiers (ESC [ 1 ; 5 C): skip to the final byte.
    while (last >= 0 && ((last >= '0' && last <= '9') || last == ';'))
        last = readByte(40);
    if (last == 'C')
        return {Key::right, 0};
    if (last == 'D')
        return {Key::left, 0};
    return {Key::none, 0};
}

int terminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool terminalResized() { return resized.exchange(false); }

bool terminalUtf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            const std::string v = value;
            return v.find("UTF-8") != std::string::npos || v.find("utf8") != std::string::npos ||
                   v.find("utf-8") != std::string::npos || v.find("UTF8") != std::string::npos;
        }
    }
    return false;
}
#endif
