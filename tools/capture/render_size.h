#pragma once
// Whether the GL can draw the picture as large as asked: at --supersample K the show draws into a
// framebuffer larger than the output (K times its width and height, or K / 2 times with 4 samples
// a pixel: platform/headless_gl/supersample.h), which has limits of its own.
#include "capture/options.h"

#include <string>

// With a context current: true when the picture fits and its framebuffer can be made (the
// context is then one made for it), otherwise says why on standard error. It also settles, for
// the texts below, how this GL draws the factor.
bool renderSizeFits(const Options& options);
// "rendered at 1280 x 960 (2 x 2 samples a pixel)", or in the 4-sample layout "rendered at
// 640 x 480 x 4 samples (16 samples a pixel)": the size the show draws at and the factor.
std::string renderSizeText(const Options& options);
// "2 x 2 samples" or "16 samples": what the averaging takes to each pixel.
std::string samplesText(const Options& options);
