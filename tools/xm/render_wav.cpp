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

int stopped(OutputFile& out)
{
    abandonOutput(out);
    const int signal = stopSignal.load();
    std::fprintf(stderr, "qorvelint-xm: stopped by signal %d; %s\n", signal,
                 out.isStdout ? "the WAV on standard output is incomplete" : (out.name + " was not written").c_str());
    return 128 + signal;
}
}

int renderWav(const Options& o, Module* m)
{
    const auto rate = static_cast<uint32_t>(o.rate);
    const int32_t startOrder = std::max(o.start, 0);
    const WavSamples samples = wavSamplesOf(o.format);
    const int64_t fadeFrames = static_cast<int64_t>(o.fadeSeconds * rate);
    auto tooLong = [&](int64_t frames) {
        return uint64_t(frames) * wavBytesPerFrame(samples) + wavHeaderBytes(samples) - 8 > 0xFFFFFFFFull;
    };
    OutputFile out;
    if (!openOutputFile(o.wav, out)) {
        std::fprintf(stderr, "qorvelint-xm: %s\n", out.error.c_str());
        return 1;
    }
    // The song's end: from --seconds, or found while rendering (the header is written again
    // at the end), or, where the header cannot be written again (a stream) or the longest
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
    if (endFrame < 0 && (out.tempPath.empty() || tooLong(cap + fadeFrames))) {
        const SongLength length = scanSongLength(m, rate, o.loops, cap, startOrder);
        if (length.frames < 0) {
            abandonOutput(out);
            std::fprintf(stderr, "qorvelint-xm: out of memory\n");
            return 1;
        }
        endFrame = length.frames;
        warnIfEndless(length.neverEnds, length.ended, endFrame);
    }
    if (stopSignal.load())
        return stopped(out);
    if (endFrame >= 0 && tooLong(endFrame + fadeFrames)) {
        abandonOutput(out);
        std::fprintf(stderr,
                     "qorvelint-xm: %s would be %.3f GiB, more than a WAV file can hold (4 GiB); nothing written. "
                     "Ask for fewer --seconds or --loops, a lower --rate or a smaller --format\n",
                     out.isStdout ? "the WAV" : o.wav.c_str(),
                     double(uint64_t(endFrame + fadeFrames) * wavBytesPerFrame(samples)) / 1073741824.0);
        return 1;
    }
    auto headerFor = [&](int64_t frames) {
        return wavHeader(rate, samples, static_cast<uint32_t>(uint64_t(frames) * wavBytesPerFrame(samples)));
    };
    const std::vector<uint8_t> header = headerFor(endFrame >= 0 ? endFrame + fadeFrames : 0);
    writeOutput(out, header.data(), header.size());

    if (!openOffline(rate)) {
        abandonOutput(out);
        std::fprintf(stderr, "qorvelint-xm: out of memory\n");
        return 1;
    }
    // A start at a later order lands with what a pass has there: the map of a pass says.
    if (startOrder > 0)
        mapSong(m);
    const bool watching = endFrame < 0;
    if (!startOffline(m)) {
        abandonOutput(out);
        std::fprintf(stderr, "qorvelint-xm: out of memory\n");
        return 1;
    }
    if (watching)
        watchSongEnd(m, o.loops);
    if (startOrder > 0)
        startAtOrder(m, startOrder);
    const float gain = static_cast<float>(std::pow(10.0, o.gainDb / 20.0));
    const bool plain = o.format == SampleFormat::s16 && o.gainDb == 0;
    const int32_t blockFrames = outputBlockFrames();
    std::vector<float> gains(size_t(blockFrames), gain);
    std::vector<uint8_t> bytes(size_t(blockFrames) * wavBytesPerFrame(samples));
    int64_t produced = 0;
    int64_t total = (endFrame >= 0 ? endFrame : cap) + fadeFrames;
    while (produced < total && out.error.empty()) {
        if (stopSignal.load()) {
            stop(m);
            return stopped(out);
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
        if (plain && !fading) {
            writePcm16(out, pcm, n);
        } else {
            // The fade: from the gain at the song's end down to silence at the last frame's end.
            for (int32_t k = 0; k < n; ++k) {
                const int64_t into = produced + k - fadeFrom;
                gains[size_t(k)] =
                    into < 0 ? gain : gain * static_cast<float>(double(fadeFrames - into) / double(fadeFrames));
            }
            convert(renderedBlockFloats(), n, gains.data(), o.format, bytes.data());
            writeOutput(out, bytes.data(), size_t(n) * wavBytesPerFrame(samples));
        }
        produced += n;
    }
    stop(m);
    if (stopSignal.load())
        return stopped(out);
    if (out.error.empty() && produced < total)
        out.error = "cannot render " + o.file + ": out of memory";
    if (watching && out.error.empty()) {
        warnIfEndless(songNeverEnds(), endFrame >= 0, endFrame >= 0 ? endFrame : cap);
        const std::vector<uint8_t> final = headerFor(produced);
        rewriteStart(out, final.data(), final.size());
    }
    const bool renamed = !out.tempPath.empty();
    if (!finishOutput(out)) {
        std::fprintf(stderr, "qorvelint-xm: %s%s\n", out.error.c_str(),
                     out.isStdout ? "; the WAV on standard output is incomplete" : "");
        return 1;
    }
    // Said on standard output only when that cannot be the stream the WAV went to.
    std::fprintf(renamed ? stdout : stderr, "%s: %.2f s at %u Hz\n", out.isStdout ? "standard output" : o.wav.c_str(),
                 double(produced) / rate, rate);
    return 0;
}
