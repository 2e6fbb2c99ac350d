// The show's words outside the show, where a console program writes them.
#include "console.h"

#include <cstdio>

void consoleAnswer(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void consoleComplain(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}
