#pragma once
#include <cstdint>
#include <vector>

// A PNG file of 8-bit RGBA pixels (width * height * 4 bytes, top row first), compressed at
// zlib's highest level with fixed settings, so the same pixels always give the same bytes.
std::vector<uint8_t> writePng(int width, int height, const std::vector<uint8_t>& rgba);
