#pragma once
// The header of a stereo WAV file, shared by the tools that write one: 16-bit PCM (44 bytes,
// what the capture writes), 24-bit PCM (44 bytes), or 32-bit IEEE float (58 bytes: a float
// format carries a cbSize field and a fact chunk with the frame count).
#include <cstdint>
#include <vector>

enum class WavSamples { pcm16, pcm24, float32 };

inline uint32_t wavBytesPerFrame(WavSamples samples)
{
    return samples == WavSamples::pcm16 ? 4 : samples == WavSamples::pcm24 ? 6 : 8;
}

inline size_t wavHeaderBytes(WavSamples samples) { return samples == WavSamples::float32 ? 58 : 44; }

inline std::vector<uint8_t> wavHeader(uint32_t rate, WavSamples samples, uint32_t dataBytes)
{
    const bool isFloat = samples == WavSamples::float32;
    const uint32_t frameBytes = wavBytesPerFrame(samples);
    std::vector<uint8_t> h;
    h.reserve(wavHeaderBytes(samples));
    auto put = [&h](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto tag = [&h](const char* text) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(text[i]));
    };
    tag("RIFF");
    put(static_cast<uint32_t>(wavHeaderBytes(samples) - 8 + dataBytes), 4);
    tag("WAVE");
    tag("fmt ");
    put(isFloat ? 18 : 16, 4);
    put(isFloat ? 3 : 1, 2); // IEEE float, or PCM
    put(2, 2);               // stereo
    put(rate, 4);
    put(rate * frameBytes, 4);
    put(frameBytes, 2);
    put(frameBytes * 4, 2); // bits per sample
    if (isFloat) {
        put(0, 2); // cbSize
        tag("fact");
        put(4, 4);
        put(dataBytes / frameBytes, 4);
    }
    tag("data");
    put(dataBytes, 4);
    return h;
}

inline std::vector<uint8_t> wavHeader(uint32_t rate, uint32_t dataBytes)
{
    return wavHeader(rate, WavSamples::pcm16, dataBytes);
}
