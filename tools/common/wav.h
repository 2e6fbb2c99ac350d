#pragma once
// The 44-byte header of a 16-bit stereo PCM WAV file, shared by the tools that write one.
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> wavHeader(uint32_t rate, uint32_t dataBytes)
{
    std::vector<uint8_t> h;
    h.reserve(44);
    auto put = [&h](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto tag = [&h](const char* text) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(text[i]));
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(2, 2); // stereo
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    return h;
}
