// The render: its length found first (the options, or a scan of the song), then refused when
// no WAV can hold it, then rendered block by block into the output, converted to the asked
// format at the very end, after gain and fade.
#include "render_wav.h"

#include "common/wav.h"
#include "output_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// Without --seconds a render ends where the song does; an hour a pass bounds songs that never
// do and that the scan cannot tell from very long ones.
constexpr double passCapSeconds = 3600;

WavSamples wavSamplesOf(SampleFormat f)
{
    return f == SampleFormat::s16   ? WavSamples::pcm16
           : f == SampleFormat::s24 ? WavSamples::pcm24
                                    : WavSamples::float32;
}

std::string timeText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The mixer's floats (32768 = full scale) times the gain, to the format's little-endian bytes;
// 16 and 24 bits are rounded to nearest and clipped here and nowhere before.
void convert(const float* in, int32_t frames, const float* gains, SampleFormat format, uint8_t* out)
{
    const int32_t count = 2 * frames;
    if (format == SampleFormat::f32 && std::endian::native == std::endian::little) {
        // As stored, in one pass the compiler can vectorise (the stems write many of these).
        for (int32_t i = 0; i < count; ++i) {
            const float x = in[i] * gains[i / 2];
            const float v = x * (1.0f / 32768.0f);
            std::memcpy(out + 4 * i, &v, 4);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float x = in[i] * gains[i / 2];
        if (format == SampleFormat::s16) {
            const auto v = static_cast<int16_t>(std::lrintf(std::clamp(x, -32768.0f, 32767.0f)));
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        } else if (format == SampleFormat::s24) {
            const auto v = static_cast<int32_t>(std::lrintf(std::clamp(x * 256.0f, -8388608.0f, 8388607.0f)));
            for (int b = 0; b < 3; ++b)
                out[3 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
        } else {
            const uint32_t bits = std::bit_cast<uint32_t>(x * (1.0f / 32768.0f));
            for (int b = 0; b < 4; ++b)
                out[4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
}

// The 16-bit block as the player made it, little-endian.
bool writePcm16(OutputFile& out, const int16_t* pcm, int32_t frames)
{
    if constexpr (std::endian::native == std::endian::little)
        return writeOutput(out, pcm, size_t(frames) * 4);
    std::vector<uint8_t> bytes(size_t(frames) * 4);
    for (int32_t i = 0; i < 2 * frames; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(pcm[i]));
        bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(pcm[i]) >> 8);
    }
    return writeOutput(out, bytes.data(), bytes.size());
}

// One file the render writes: the mix (channel -1) or one channel's stem, in its format.
struct Target {
    OutputFile file;
    int channel;
    SampleFormat format;
};

// The first failure of any target, or empty.
std::string firstError(const std::vector<Target>& targets)
{
    for (const Target& t : targets)
        if (!t.file.error.empty())
            return t.file.error;
    return {};
}

void abandonAll(std::vector<Target>& targets)
{
    for (Target& t : targets)
        abandonOutput(t.file);
}

int stopped(std::vector<Target>& targets)
{
    abandonAll(targets);
    const int signal = stopSignal.load();
    const bool toStdout = !targets.empty() && targets.front().file.isStdout;
    std::fprintf(stderr, "qorvelint-xm: stopped by signal %d; %s\n", signal,
                 toStdout ? "the WAV on standard output is incomplete" : "nothing was written");
    return 128 + signal;
}

int failed(std::vector<Target>& targets, const std::string& message)
{
    abandonAll(targets);
    std::fprintf(stderr, "qorvelint-xm: %s\n", message.c_str());
    return 1;
}

// The stems' directory, made when missing, and one target a channel in it; false with a
// message said when the directory cannot be made or a file in it opened.
bool addStems(const Options& o, int channels, std::vector<Target>& targets)
{
    namespace fs = std::filesystem;
    std::error_code code;
    fs::create_directories(o.stems, code);
    if (code || !fs::is_directory(o.stems)) {
        failed(targets,
               "cannot make the directory " + o.stems + (code ? ": " + code.message() : ": a file has that name"));
        return false;
    }
    const SampleFormat format = o.formatGiven ? o.format : SampleFormat::f32;
    for (int c = 0; c < channels; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", c + 1);
        targets.push_back({OutputFile{}, c, format});
        if (!openOutputFile((fs::path(o.stems) / name).string(), targets.back().file)) {
            failed(targets, targets.back().file.error);
            return false;
        }
    }
    return true;
}
}

int renderWav(const Options& o, Module* m)
{
    const auto rate = static_cast<uint32_t>(o.rate);
    const int32_t startOrder = std::max(o.start, 0);
    const int64_t fadeFrames = static_cast<int64_t>(o.fadeSeconds * rate);
    const int channels = std::min(moduleInfo(m).channels, 32);
    // The mix first (when asked for), then the stems in channel order.
    std::vector<Target> targets;
    targets.reserve(size_t(channels) + 1);
    if (!o.wav.empty()) {
        targets.push_back({OutputFile{}, -1, o.format});
        if (!openOutputFile(o.wav, targets.back().file))
            return failed(targets, targets.back().file.error);
    }
    if (!o.stems.empty() && !addStems(o, channels, targets))
        return 1;
    bool anyInPlace = false;
    uint32_t widestFrame = 0;
    for (const Target& t : targets) {
        anyInPlace = anyInPlace || t.file.tempPath.empty();
        widestFrame = std::max(widestFrame, wavBytesPerFrame(wavSamplesOf(t.format)));
    }
    auto tooLong = [&](int64_t frames) {
        return uint64_t(frames) * widestFrame + wavHeaderBytes(WavSamples::float32) - 8 > 0xFFFFFFFFull;
    };
    // The song's end: from --seconds, or found while rendering (the headers are written again
    // at the end), or, where a header cannot be written again (a stream) or the longest
    // render might not fit a WAV, by a scan of the song before anything is written.
    const int64_t cap = static_cast<int64_t>(passCapSeconds * o.loops * rate);
    int64_t endFrame = o.seconds > 0 ? static_cast<int64_t>(o.seconds * rate) : -1;
    auto warnIfEndless = [&](bool neverEnds, bool ended, int64_t frames) {
        if (neverEnds)
            std::fprintf(stderr,
                         "qorvelint-xm: %s: the song never ends (its pattern loops repeat); stopped at %s, where it "
                         "first repeats\n",
                         o.file.c_str(), timeText(double(frames) / rate).c_str());
        else if (!ended)
            std::fprintf(stderr, "qorvelint-xm: %s: no end within %s; stopped there\n", o.file.c_str(),
                         timeText(double(cap) / rate).c_str());
    };
    if (endFrame < 0 && (anyInPlace || tooLong(cap + fadeFrames))) {
        const SongLength length = scanSongLength(m, rate, o.loops, cap, startOrder);
        if (length.frames < 0)
            return failed(targets, "out of memory");
        endFrame = length.frames;
        warnIfEndless(length.neverEnds, length.ended, endFrame);
    }
    if (stopSignal.load())
        return stopped(targets);
    if (endFrame >= 0 && tooLong(endFrame + fadeFrames)) {
        abandonAll(targets);
        std::fprintf(stderr,
                     "qorvelint-xm: %s would be %.3f GiB, more than a WAV file can hold (4 GiB); nothing written. "
                     "Ask for fewer --seconds or --loops, a lower --rate or a smaller --format\n",
                     o.wav.empty()  ? "a stem"
                     : o.wav == "-" ? "the WAV"
                                    : o.wav.c_str(),
                     double(uint64_t(endFrame + fadeFrames) * widestFrame) / 1073741824.0);
        return 1;
    }
    auto writeHeaders = [&](int64_t frames, bool again) {
        for (Target& t : targets) {
            const WavSamples samples = wavSamplesOf(t.format);
            const std::vector<uint8_t> header =
                wavHeader(rate, samples, static_cast<uint32_t>(uint64_t(frames) * wavBytesPerFrame(samples)));
            if (again)
                rewriteStart(t.file, header.data(), header.size());
            else
                writeOutput(t.file, header.data(), header.size());
        }
    };
    writeHeaders(endFrame >= 0 ? endFrame + fadeFrames : 0, false);
    std::string error = firstError(targets);

    if (!openOffline(rate))
        return failed(targets, "out of memory");
    // A start at a later order lands with what a pass has there: the map of a pass says.
    if (startOrder > 0)
        mapSong(m);
    const bool watching = endFrame < 0;
    // Stems: every channel kept apart, the mix made of them.
    setChannelBlocks(!o.stems.empty());
    const bool started = startOffline(m);
    setChannelBlocks(false);
    if (!started)
        return failed(targets, "out of memory");
    if (watching)
        watchSongEnd(m, o.loops);
    if (startOrder > 0)
        startAtOrder(m, startOrder);
    const float gain = static_cast<float>(std::pow(10.0, o.gainDb / 20.0));
    const bool plain = o.gainDb == 0;
    const int32_t blockFrames = outputBlockFrames();
    std::vector<float> gains(size_t(blockFrames), gain);
    std::vector<uint8_t> bytes(size_t(blockFrames) * 8);
    int64_t produced = 0;
    int64_t total = (endFrame >= 0 ? endFrame : cap) + fadeFrames;
    while (produced < total && error.empty()) {
        if (stopSignal.load()) {
            stop(m);
            return stopped(targets);
        }
        const int16_t* pcm = renderBlock();
        if (!pcm)
            break;
        // The tick at the end frame runs in the block that holds it: known before it is written.
        if (endFrame < 0 && songEndFrame() >= 0) {
            endFrame = songEndFrame();
            total = endFrame + fadeFrames;
        }
        const int64_t fadeFrom = endFrame >= 0 ? endFrame : cap;
        const auto n = static_cast<int32_t>(std::min<int64_t>(blockFrames, total - produced));
        const bool fading = produced + n > fadeFrom;
        if (fading)
            // The fade: from the gain at the song's end down to silence at the last frame's end.
            for (int32_t k = 0; k < n; ++k) {
                const int64_t into = produced + k - fadeFrom;
                gains[size_t(k)] =
                    into < 0 ? gain : gain * static_cast<float>(double(fadeFrames - into) / double(fadeFrames));
            }
        // The first failed write stops the render: no later target is written.
        for (Target& t : targets) {
            if (t.channel < 0 && t.format == SampleFormat::s16 && plain && !fading) {
                writePcm16(t.file, pcm, n);
            } else {
                const float* floats = t.channel < 0 ? renderedBlockFloats() : renderedChannelFloats(t.channel);
                convert(floats, n, gains.data(), t.format, bytes.data());
                writeOutput(t.file, bytes.data(), size_t(n) * wavBytesPerFrame(wavSamplesOf(t.format)));
            }
            if (!t.file.error.empty()) {
                error = t.file.error;
                break;
            }
        }
        produced += n;
    }
    stop(m);
    if (stopSignal.load())
        return stopped(targets);
    if (error.empty() && produced < total)
        error = "cannot render " + o.file + ": out of memory";
    if (!error.empty())
        return failed(targets, error + (!targets.empty() && targets.front().file.isStdout
                                            ? "; the WAV on standard output is incomplete"
                                            : ""));
    if (watching) {
        warnIfEndless(songNeverEnds(), endFrame >= 0, endFrame >= 0 ? endFrame : cap);
        writeHeaders(produced, true);
    }
    // Said on standard output only when that cannot be the stream the WAV went to.
    FILE* said = !o.wav.empty() && targets.front().file.tempPath.empty() ? stderr : stdout;
    // The files are put under their names only once all were written whole.
    for (Target& t : targets) {
        if (!finishOutput(t.file)) {
            const std::string reason = t.file.error;
            return failed(targets, reason + (t.file.isStdout ? "; the WAV on standard output is incomplete" : ""));
        }
    }
    if (!o.wav.empty())
        std::fprintf(said, "%s: %.2f s at %u Hz\n", targets.front().file.isStdout ? "standard output" : o.wav.c_str(),
                     double(produced) / rate, rate);
    if (!o.stems.empty())
        std::fprintf(said, "%s: %d stems of %.2f s at %u Hz\n", o.stems.c_str(), channels, double(produced) / rate,
                     rate);
    return 0;
}
