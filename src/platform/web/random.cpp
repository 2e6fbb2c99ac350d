#include "random.h"

#include <cstdint>

namespace {
// The last 34 values of the sequence r: r[i] = r[i - 31] + r[i - 3] (mod 2^32) from
// i = 34 on, over a start of 31 values from the minimal standard generator.
uint32_t history[34];
int at = 0; // where r[i] goes next

uint32_t back(int k) { return history[(at + 34 - k) % 34]; }

uint32_t step()
{
    const uint32_t v = back(31) + back(3);
    history[at] = v;
    at = (at + 1) % 34;
    return v;
}
}

void webSeedRandom(unsigned seed)
{
    int32_t r[34];
    r[0] = static_cast<int32_t>(seed == 0 ? 1 : seed);
    for (int i = 1; i < 31; ++i) {
        // 16807 * r mod (2^31 - 1), kept in range for a negative start.
        const int64_t v = (16807 * static_cast<int64_t>(r[i - 1])) % 2147483647;
        r[i] = static_cast<int32_t>(v < 0 ? v + 2147483647 : v);
    }
    for (int i = 31; i < 34; ++i)
        r[i] = r[i - 31];
    for (int i = 0; i < 34; ++i)
        history[i] = static_cast<uint32_t>(r[i]);
    at = 0;
    // The first 310 values after the start are thrown away.
    for (int i = 34; i < 344; ++i)
        step();
}

int webNextRandom() { return static_cast<int>(step() >> 1); }
