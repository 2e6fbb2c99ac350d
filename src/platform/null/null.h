#pragma once
// Controls of the null backend: its clock moves only when the caller (or a sleep) moves it.
#include <cstdint>

// Sets the value platformTicks() returns.
void nullSetTicks(uint32_t ms);
