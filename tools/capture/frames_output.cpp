// PNG frames and audio.wav in a directory (frames_output.h): the directories made before
// anything is drawn and removed again when the run stops before its first frame, each frame
// turned from GL's bottom-up BGRA into RGBA top row first and written through libpng.
#include "capture/frames_output.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool writePngFile(const std::string& path, const uint8_t* rgba, int width, int height)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(width);
    img.height = static_cast<png_uint_32>(height);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

// The directories makeFramesDirectory made, deepest first.
std::vector<fs::path> madeDirectories;

} // namespace

bool makeFramesDirectory(const Options& o)
{
    std::error_code ec;
    madeDirectories.clear();
    for (fs::path p = fs::absolute(o.output, ec).lexically_normal(); !ec && !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
        if (p.filename().empty()) // a trailing slash: the same directory
            continue;
        madeDirectories.push_back(p);
    }
    ec.clear();
    fs::create_directories(o.output, ec);
    if (!ec && fs::is_directory(o.output))
        return true;
    removeMadeDirectories();
    std::fprintf(stderr, "qorvelint-capture: cannot make the directory %s\n", o.output.c_str());
    return false;
}

void removeMadeDirectories()
{
    std::error_code ec;
    for (const fs::path& p : madeDirectories)
        if (!fs::remove(p, ec)) // not empty, or gone
            break;
    madeDirectories.clear();
}

bool openFrames(const Options& o, FramesOutput* f)
{
    if (!o.audio)
        return true;
    const std::string path = (fs::path(o.output) / "audio.wav").string();
    if (openWav(&f->wav, path, audioRate))
        return true;
    std::fprintf(stderr, "qorvelint-capture: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

void makePngFrame(const Options& o, const uint8_t* top, ptrdiff_t stride, uint8_t* out)
{
    // The alpha channel carries nothing the viewer sees.
    for (int y = 0; y < o.height; ++y) {
        const uint8_t* in = top + y * stride;
        uint8_t* row = out + size_t(y) * size_t(o.width) * 4;
        for (int x = 0; x < o.width; ++x) {
            row[4 * x] = in[4 * x + 2];
            row[4 * x + 1] = in[4 * x + 1];
            row[4 * x + 2] = in[4 * x];
            row[4 * x + 3] = 255;
        }
    }
}

bool writePngFrame(const Options& o, FramesOutput* f, int64_t number, const std::vector<uint8_t>& rgba,
                   const std::vector<uint8_t>& sound, std::string* error)
{
    if (f->wav.file && !sound.empty() && !appendWav(&f->wav, sound.data(), sound.size())) {
        *error = "cannot write " + f->wav.path + ": " + std::strerror(errno);
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(number));
    const std::string path = (fs::path(o.output) / name).string();
    errno = 0;
    if (!writePngFile(path, rgba.data(), o.width, o.height)) {
        *error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    ++f->framesWritten;
    return true;
}

bool finishFrames(FramesOutput* f, bool ok)
{
    const bool wavDone = finishWav(&f->wav);
    // A run that failed before its first frame leaves nothing: no audio.wav, no directory it made.
    if (!ok && f->framesWritten == 0) {
        std::error_code ec;
        if (!f->wav.path.empty())
            fs::remove(f->wav.path, ec);
        removeMadeDirectories();
        return false;
    }
    if (wavDone || !ok)
        return ok;
    std::fprintf(stderr, "qorvelint-capture: cannot finish %s: %s\n", f->wav.path.c_str(), std::strerror(errno));
    return false;
}
