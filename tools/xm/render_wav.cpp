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

std::atomic<int> stopSignal{0};

namespace {
// Without --seconds a render ends where the song does; an hour a pass bounds songs that never
// do and that the scan cannot tell from very long ones.
constexpr double passCapSeconds = 3600;

WavSamples wavSamplesOf(SampleFormat f)
{
    return f == SampleFormat::s16 ? WavSamples::pcm16 : f == SampleFormat::s24 ? WavSamples::pcm24 : WavSamples::float32;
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
                 out.isStdout ? "the WAV on standard output is incomplete"
                              : (out.name + " was not written").c_str());
    return 128 + signal;
}
}

int renderWav(const Options& o, Module* m)
{
    const auto rate = static_cast<uint32_t>(o.rate);
    // The length, known before anything is written: standard output gets the same header a
    // file does, and a WAV too long for its 32-bit sizes is refused before the work.
    int64_t endFrame;
    if (o.seconds > 0) {
        endFrame = static_cast<int64_t>(o.seconds * rate);
    } else {
        const int64_t cap = static_cast<int64_t>(passCapSeconds * o.loops * rate);
        const SongLength length = scanSongLength(m, rate, o.loops, cap);
        if (length.frames < 0) {
            std::fprintf(stderr, "qorvelint-xm: out of memory\n");
            return 1;
        }
        endFrame = length.frames;
        if (length.neverEnds)
            std::fprintf(stderr, "qorvelint-xm: %s: the song never ends (its pattern loops repeat); stopped at %s, where it first repeats\n",
                         o.file.c_str(), timeText(double(endFrame) / rate).c_str());
        else if (!length.ended)
            std::fprintf(stderr, "qorvelint-xm: %s: no end within %s; stopped there\n", o.file.c_str(),
                         timeText(double(cap) / rate).c_str());
    }
    if (stopSignal.load())
        return 128 + stopSignal.load();
    const int64_t fadeFrames = static_cast<int64_t>(o.fadeSeconds * rate);
    const int64_t total = endFrame + fadeFrames;
    const WavSamples samples = wavSamplesOf(o.format);
    const uint64_t dataBytes = uint64_t(total) * wavBytesPerFrame(samples);
    if (dataBytes + wavHeaderBytes(samples) - 8 > 0xFFFFFFFFull) {
        std::fprintf(stderr,
                     "qorvelint-xm: %s would be %.3f GiB, more than a WAV file can hold (4 GiB); nothing written. "
                     "Ask for fewer --seconds or --loops, a lower --rate or a smaller --format\n",
                     o.wav == "-" ? "the WAV" : o.wav.c_str(), double(dataBytes) / 1073741824.0);
        return 1;
    }

    OutputFile out;
    if (!openOutputFile(o.wav, out)) {
        std::fprintf(stderr, "qorvelint-xm: %s\n", out.error.c_str());
        return 1;
    }
    const std::vector<uint8_t> header = wavHeader(rate, samples, static_cast<uint32_t>(dataBytes));
    writeOutput(out, header.data(), header.size());

    if (!openOffline(rate) || !startOffline(m)) {
        abandonOutput(out);
        std::fprintf(stderr, "qorvelint-xm: out of memory\n");
        return 1;
    }
    const float gain = static_cast<float>(std::pow(10.0, o.gainDb / 20.0));
    const bool plain = o.format == SampleFormat::s16 && o.gainDb == 0;
    const int32_t blockFrames = outputBlockFrames();
    std::vector<float> gains(size_t(blockFrames), gain);
    std::vector<uint8_t> bytes(size_t(blockFrames) * wavBytesPerFrame(samples));
    int64_t produced = 0;
    while (produced < total && out.error.empty()) {
        if (stopSignal.load()) {
            stop(m);
            return stopped(out);
        }
        const int16_t* pcm = renderBlock();
        if (!pcm)
            break;
        const auto n = static_cast<int32_t>(std::min<int64_t>(blockFrames, total - produced));
        const bool fading = produced + n > endFrame;
        if (plain && !fading) {
            writePcm16(out, pcm, n);
        } else {
            // The fade: from the gain at the song's end down to silence at the last frame's end.
            for (int32_t k = 0; k < n; ++k) {
                const int64_t into = produced + k - endFrame;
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
