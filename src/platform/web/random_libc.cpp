// The web build's srand and rand: glibc's generator instead of the one emscripten's C
// library brings (see random.h). A program that never calls srand gets seed 1, as in C.
#include "random.h"

#include <cstdlib>

namespace {
bool seeded = false;
}

extern "C" void srand(unsigned seed)
{
    webSeedRandom(seed);
    seeded = true;
}

extern "C" int rand()
{
    if (!seeded)
        srand(1);
    return webNextRandom();
}
