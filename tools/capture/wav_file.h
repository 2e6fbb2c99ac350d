#pragma once
// A 16-bit stereo WAV file written as the sound comes: the header is written first with no
// length and given the real one when the file is finished.
#include <cstdint>
#include <cstdio>
#include <string>

struct WavFile {
    FILE* file = nullptr;
    std::string path;
    uint32_t rate = 0;
    uint64_t dataBytes = 0;
};

// False with errno set when it cannot be made.
bool openWav(WavFile* wav, const std::string& path, uint32_t rate);
// False with errno set when the bytes could not all be written.
bool appendWav(WavFile* wav, const uint8_t* data, size_t size);
// Writes the length into the header and closes the file (which is closed whatever happens);
// false with errno set when that failed. True when the file was never opened.
bool finishWav(WavFile* wav);
