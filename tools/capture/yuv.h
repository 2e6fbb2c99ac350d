#pragma once
// Frames for x264 as the planes it codes (4:2:0, BT.601, limited range), made straight from
// GL's copy of the frame: less than a third of the time ffmpeg's scaler takes, and the pipe
// carries 1.5 bytes a pixel instead of 4.
#include <cstddef>
#include <cstdint>

// Bytes of a width x height 4:2:0 picture (both even): the Y plane, then U, then V.
constexpr size_t i420Bytes(int width, int height) { return size_t(width) * size_t(height) * 3 / 2; }

// BGRA (alpha ignored) to 4:2:0; chroma from the mean of each 2 x 2 block. `top` is the top
// row and `stride` the step to the next row down: negative for GL's bottom-up rows.
void bgraToI420(const uint8_t* top, ptrdiff_t stride, int width, int height, uint8_t* out);
