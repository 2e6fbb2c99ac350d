#pragma once
// Whether the GL can draw the picture as large as asked: at --supersample K the show draws into a
// framebuffer K times the output's width and height, which has limits of its own.
#include "capture/options.h"

#include <string>

// "rendered at 1280 x 960 (2 x 2 samples a pixel)": the size the show draws at and the factor.
std::string renderSizeText(const Options& options);
// With a context current: true when it fits; otherwise says why on standard error.
bool renderSizeFits(const Options& options);
