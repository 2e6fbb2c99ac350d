#pragma once
// The C library's rand() as glibc has it (the additive feedback generator its srand
// seeds), so that the scenes that scatter geometry from srand(12345) look the same in the
// browser as on Linux. random_libc.cpp puts it behind srand and rand in the web build.

void webSeedRandom(unsigned seed);
// 0 to 2147483647 (glibc's RAND_MAX).
int webNextRandom();
