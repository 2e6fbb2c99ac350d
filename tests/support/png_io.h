#pragma once
// RGBA pictures in PNG files, and the golden-frame comparison the GL tests share.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // top row first
};

bool writePng(const std::string& path, const Image& image);
bool readPng(const std::string& path, Image* image);

// The frame just presented by the headless backend.
Image readFrame();

// Compares against tests/golden/<name>.png. A pixel differs when any channel differs by
// more than channelTolerance; the check fails when more than maxBadPixels differ. With
// QV_UPDATE_GOLDEN=1 in the environment the golden file is (re)written instead. On a
// mismatch the actual frame is written to <build>/golden-failures/<name>.png. With
// QV_GOLDEN_MIN_PSNR=dB (another GL implementation) the frame passes at that PSNR or more,
// the figure is printed, failures go to golden-failures-psnr/ and nothing is rewritten.
::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int channelTolerance = 2,
                                         int maxBadPixels = 0);
