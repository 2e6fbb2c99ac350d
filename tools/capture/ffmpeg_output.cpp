// A video through ffmpeg (ffmpeg_output.h): the three command lines made in one place
// (ffmpegCommand: picture, sound, join), the ffmpeg found on the path, the processes started,
// fed and finished; the part files are removed after the join, and a run that failed before
// its first frame leaves no empty file.
#include "capture/ffmpeg_output.h"

#include "capture/yuv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string pictureFile(const Options& o) { return o.audio ? o.output + ".picture.mkv" : o.output; }
// AAC for MP4, FLAC for Matroska.
std::string soundFile(const Options& o) { return o.output + (o.mp4 ? ".sound.m4a" : ".sound.mka"); }

std::vector<std::string> pictureCommand(const Options& o)
{
    char size[32], rate[32], crf[32];
    std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
    std::snprintf(rate, sizeof rate, "%.6g", o.fps);
    std::snprintf(crf, sizeof crf, "%g", o.crf);
    std::vector<std::string> args = {"ffmpeg",   "-hide_banner", "-loglevel",
                                     "error",    "-y",           "-f",
                                     "rawvideo", "-pix_fmt",     o.lossless ? "bgr0" : "yuv420p",
                                     "-s",       size,           "-r",
                                     rate,       "-i",           "-"};
    if (o.lossless)
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-slices", "4"});
    else
        // The tags say what yuv.cpp did (BT.601 matrix, limited range) and what GL drew: sRGB,
        // whose primaries are BT.709's. Without the matrix a player guesses BT.709 for HD sizes.
        args.insert(args.end(), {"-c:v", "libx264", "-preset", o.preset, "-crf", crf, "-colorspace", "smpte170m",
                                 "-color_range", "tv", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1"});
    // ultrafast keeps up with the renderer on one thread, where x264's frame threads would only
    // cost more; slower presets get the threads x264 wants.
    if (!o.lossless && o.preset == "ultrafast")
        args.insert(args.end(), {"-threads", "1"});
    // An MP4 file playable while it is still downloading, when this is the output itself.
    if (!o.audio && o.mp4)
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(pictureFile(o));
    return args;
}

std::vector<std::string> soundCommand(const Options& o)
{
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "s16le",
                                     "-ar",    "44100",        "-ac",       "2",     "-i", "-"};
    if (o.mp4)
        args.insert(args.end(), {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"});
    else
        args.insert(args.end(), {"-c:a", "flac"});
    args.push_back(soundFile(o));
    return args;
}

// Both are coded already: this only copies them into one file.
std::vector<std::string> joinCommand(const Options& o)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin",     "-hide_banner", "-loglevel",  "error", "-y",
                                     "-i",     pictureFile(o), "-i",           soundFile(o), "-map",  "0:v",
                                     "-map",   "1:a",          "-c",           "copy"};
    if (o.mp4)
        args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(o.output);
    return args;
}

bool programOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

void removeQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

bool startFfmpeg(const std::vector<std::string>& args, Child* child)
{
    if (startChild(args, true, child))
        return true;
    std::fprintf(stderr, "qorvelint-capture: cannot start ffmpeg: %s\n", std::strerror(errno));
    return false;
}

bool joinPictureAndSound(const Options& o, VideoOutput* v)
{
    Child join;
    const std::string how = startChild(ffmpegCommand(o, FfmpegRun::join), false, &join)
                                ? finishChild(&join, &v->ffmpegSeconds)
                                : std::string("could not be started: ") + std::strerror(errno);
    if (how.empty())
        return true;
    std::fprintf(stderr, "qorvelint-capture: ffmpeg %s while putting the picture and the sound into %s\n", how.c_str(),
                 o.output.c_str());
    return false;
}

} // namespace

std::vector<std::string> ffmpegCommand(const Options& o, FfmpegRun run)
{
    if (o.sink != Sink::video || (run != FfmpegRun::picture && !o.audio))
        return {};
    switch (run) {
    case FfmpegRun::picture: return pictureCommand(o);
    case FfmpegRun::sound: return soundCommand(o);
    case FfmpegRun::join: return joinCommand(o);
    }
    return {};
}

bool findFfmpeg()
{
    if (programOnPath("ffmpeg"))
        return true;
    std::fprintf(stderr, "qorvelint-capture: the ffmpeg program is missing; install it with "
                         "'apt-get install ffmpeg'\n");
    return false;
}

bool openVideo(const Options& o, VideoOutput* v)
{
    // Check the output can be written before ffmpeg and the show are started.
    std::error_code ec;
    v->createdOutput = !fs::exists(o.output, ec);
    FILE* probe = std::fopen(o.output.c_str(), "ab");
    if (!probe) {
        std::fprintf(stderr, "qorvelint-capture: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
        return false;
    }
    std::fclose(probe);
    v->picturePath = pictureFile(o);
    if (!startFfmpeg(ffmpegCommand(o, FfmpegRun::picture), &v->picture))
        return false;
    if (!o.audio)
        return true;
    v->soundPath = soundFile(o);
    if (startFfmpeg(ffmpegCommand(o, FfmpegRun::sound), &v->sound))
        return true;
    finishChild(&v->picture, nullptr);
    removeQuietly(v->picturePath);
    return false;
}

size_t videoFrameBytes(const Options& o)
{
    return o.lossless ? size_t(o.width) * size_t(o.height) * 4 : i420Bytes(o.width, o.height);
}

void makeVideoFrame(const Options& o, const uint8_t* top, ptrdiff_t stride, uint8_t* out)
{
    if (!o.lossless) {
        bgraToI420(top, stride, o.width, o.height, out);
        return;
    }
    const size_t rowBytes = size_t(o.width) * 4;
    for (int y = 0; y < o.height; ++y)
        std::memcpy(out + y * rowBytes, top + y * stride, rowBytes);
}

bool writeVideoFrame(VideoOutput* v, const std::vector<uint8_t>& frame, const std::vector<uint8_t>& sound,
                     std::string* error)
{
    if (v->sound.pid > 0 && !writeToChild(v->sound, sound.data(), sound.size())) {
        *error = std::string("ffmpeg stopped taking the sound (") + std::strerror(errno) + ")";
        return false;
    }
    if (!writeToChild(v->picture, frame.data(), frame.size())) {
        *error = std::string("ffmpeg stopped taking frames (") + std::strerror(errno) + ")";
        return false;
    }
    ++v->framesWritten;
    return true;
}

bool finishVideo(const Options& o, VideoOutput* v, bool ok)
{
    for (Child* child : {&v->picture, &v->sound}) {
        if (child->pid <= 0)
            continue;
        const std::string& path = child == &v->picture ? v->picturePath : v->soundPath;
        const std::string how = finishChild(child, &v->ffmpegSeconds);
        if (!how.empty()) {
            std::fprintf(stderr, "qorvelint-capture: ffmpeg %s; %s is not complete\n", how.c_str(), path.c_str());
            ok = false;
        }
    }
    if (o.audio) {
        ok = ok && joinPictureAndSound(o, v);
        removeQuietly(v->picturePath);
        removeQuietly(v->soundPath);
    }
    // Leave no empty file behind where there was none: neither one of no bytes nor a container
    // of no frames (ffmpeg's, when the show failed before its first frame).
    std::error_code ec;
    if (!ok && v->createdOutput && fs::exists(o.output, ec) &&
        (fs::file_size(o.output, ec) == 0 || v->framesWritten == 0))
        removeQuietly(o.output);
    return ok;
}
