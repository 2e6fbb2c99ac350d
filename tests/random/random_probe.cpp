// qv-random-probe: the first ten numbers of the scenes' random sequence after srand(12345),
// on one line, as the build it is compiled by draws them; then, on a second line, the same
// from the build's own C library (on Windows the C runtime's rand, the sequence ours copies).
// Built by the browser and the Windows builds; random_probe_test.sh reads both lines.
#include "rng/rng.h"

#include <cstdio>
#include <cstdlib>

int main()
{
    rng::srand(12345);
    for (int i = 0; i < 10; ++i)
        std::printf(i ? " %d" : "%d", rng::rand());
    std::printf("\n");
    srand(12345);
    for (int i = 0; i < 10; ++i)
        std::printf(i ? " %d" : "%d", rand());
    std::printf("\n");
    return 0;
}
