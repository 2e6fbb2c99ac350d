// RGBA pictures in PNG files through libpng, the headless frame read back, and the golden-frame
// comparison: a pixel is bad when a colour channel is off by more than the tolerance, and a
// frame fails with more bad pixels than allowed, its picture written to build/golden-failures/.
// QV_UPDATE_GOLDEN=1 writes the frame as the golden instead; look at it before committing it.
#include "support/png_io.h"

#include "platform/headless/headless.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool writePng(const std::string& path, const Image& image)
{
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(image.width);
    img.height = static_cast<png_uint_32>(image.height);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

bool readPng(const std::string& path, Image* image)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    img.format = PNG_FORMAT_RGBA;
    image->width = static_cast<int>(img.width);
    image->height = static_cast<int>(img.height);
    image->rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, image->rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return false;
    }
    return true;
}

Image readFrame()
{
    Image image;
    image.rgba = headlessReadPixels(&image.width, &image.height);
    return image;
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int channelTolerance,
                                         int maxBadPixels)
{
    const std::string golden = std::string(QV_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    const char* update = std::getenv("QV_UPDATE_GOLDEN");
    if (update && update[0] == '1' && !std::getenv("QV_GOLDEN_MIN_PSNR")) {
        if (!writePng(golden, image))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    Image want;
    if (!readPng(golden, &want))
        return ::testing::AssertionFailure() << "no golden frame " << golden << " (regenerate with QV_UPDATE_GOLDEN=1)";
    const char* failures = std::getenv("QV_GOLDEN_MIN_PSNR") ? "/../golden-failures-psnr/" : "/../golden-failures/";
    const std::string failure = std::string(QV_BIN_DIR) + failures + name + ".png";
    if (want.width != image.width || want.height != image.height) {
        writePng(failure, image);
        return ::testing::AssertionFailure() << name << ": size " << image.width << "x" << image.height << ", golden "
                                             << want.width << "x" << want.height;
    }
    // Another GL implementation (a second ctest run under GALLIUM_DRIVER=softpipe) may filter,
    // cover and round within what GL allows, so it is held to a PSNR over the colour channels
    // instead of pixel for pixel: QV_GOLDEN_MIN_PSNR=dB.
    if (const char* minPsnr = std::getenv("QV_GOLDEN_MIN_PSNR")) {
        double squares = 0;
        for (size_t i = 0; i < want.rgba.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                const double d = int(want.rgba[i + c]) - int(image.rgba[i + c]);
                squares += d * d;
            }
        }
        const double mse = squares / (3.0 * image.width * image.height);
        const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
        std::printf("%-32s PSNR %6.2f dB\n", name.c_str(), psnr);
        if (psnr < std::atof(minPsnr)) {
            writePng(failure, image);
            return ::testing::AssertionFailure() << name << ": " << psnr << " dB from the golden frame, under "
                                                 << minPsnr << " dB; actual frame in " << failure;
        }
        return ::testing::AssertionSuccess();
    }
    int bad = 0;
    int worst = 0;
    for (size_t i = 0; i < want.rgba.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(int(want.rgba[i + c]) - int(image.rgba[i + c])));
        worst = std::max(worst, d);
        if (d > channelTolerance)
            ++bad;
    }
    if (bad > maxBadPixels) {
        writePng(failure, image);
        return ::testing::AssertionFailure()
               << name << ": " << bad << " pixels differ (worst by " << worst << "); actual frame in " << failure;
    }
    return ::testing::AssertionSuccess();
}
