// The scenes' pseudo-random numbers: the generator behind the Windows C runtime's srand and
// rand, written out here so that every build (Linux, Windows, the browser) scatters the same
// tentacles and flakes, whatever its own C library draws. A linear congruential generator on
// 32 bits (multiplier 214013, increment 2531011); each number is bits 16 to 30 of the new
// state, 0 to 32767. One sequence for the whole program, seed 1 until srand is called, as in C.
// Not thread-safe; only the scene builders call it, on the main thread.
#pragma once

#include <cstdint>

namespace rng {

inline constexpr int randMax = 32767;

inline std::uint32_t state = 1;

inline void srand(unsigned seed) { state = seed; }

inline int rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

} // namespace rng
