// GL's bottom-up BGRA frame into x264's 4:2:0 planes (yuv.h): BT.601 limited-range luma per
// pixel, chroma from the average of each 2 x 2 block, in integer arithmetic. Even sizes only.
#include "capture/yuv.h"

namespace {
// 8-bit coefficients keep every sum inside 16 bits, so the compiler can work on eight or
// sixteen pixels at a time (this file is built with -O3 for it).
void lumaRow(const uint8_t* __restrict p, int width, uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x) {
        const uint16_t b = p[4 * x], g = p[4 * x + 1], r = p[4 * x + 2];
        out[x] = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
}

void chromaRow(const uint8_t* __restrict p0, const uint8_t* __restrict p1, int width, uint8_t* __restrict u,
               uint8_t* __restrict v)
{
    for (int x = 0; x < width / 2; ++x) {
        const int16_t b = int16_t((p0[8 * x] + p0[8 * x + 4] + p1[8 * x] + p1[8 * x + 4] + 2) >> 2);
        const int16_t g = int16_t((p0[8 * x + 1] + p0[8 * x + 5] + p1[8 * x + 1] + p1[8 * x + 5] + 2) >> 2);
        const int16_t r = int16_t((p0[8 * x + 2] + p0[8 * x + 6] + p1[8 * x + 2] + p1[8 * x + 6] + 2) >> 2);
        u[x] = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[x] = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}
}

// Two rows at a time, so each source row is read from memory once and from the cache after.
void bgraToI420(const uint8_t* top, ptrdiff_t stride, int width, int height, uint8_t* out)
{
    uint8_t* yPlane = out;
    uint8_t* uPlane = out + size_t(width) * size_t(height);
    uint8_t* vPlane = uPlane + size_t(width / 2) * size_t(height / 2);
    for (int y = 0; y < height / 2; ++y) {
        const uint8_t* row0 = top + 2 * y * stride;
        const uint8_t* row1 = row0 + stride;
        lumaRow(row0, width, yPlane + size_t(2 * y) * size_t(width));
        lumaRow(row1, width, yPlane + size_t(2 * y + 1) * size_t(width));
        chromaRow(row0, row1, width, uPlane + size_t(y) * size_t(width / 2), vPlane + size_t(y) * size_t(width / 2));
    }
}
