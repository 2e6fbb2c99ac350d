// A 16-bit stereo WAV file written as the sound comes (wav_file.h): the header from
// tools/common/wav.h with no length first, the real lengths written when it is finished.
// The header's lengths are 32-bit: a file past 4 GiB would carry a wrong one (the show's
// 142 s are about 25 MB).
#include "capture/wav_file.h"

#include "common/wav.h"

#include <cerrno>

bool openWav(WavFile* wav, const std::string& path, uint32_t rate)
{
    wav->path = path;
    wav->rate = rate;
    wav->dataBytes = 0;
    wav->file = std::fopen(path.c_str(), "wbe");
    const auto header = wavHeader(rate, 0);
    return wav->file && std::fwrite(header.data(), 1, header.size(), wav->file) == header.size();
}

bool appendWav(WavFile* wav, const uint8_t* data, size_t size)
{
    if (std::fwrite(data, 1, size, wav->file) != size)
        return false;
    wav->dataBytes += size;
    return true;
}

bool finishWav(WavFile* wav)
{
    if (!wav->file)
        return true;
    const auto header = wavHeader(wav->rate, static_cast<uint32_t>(wav->dataBytes));
    const bool ok = std::fflush(wav->file) == 0 && std::fseek(wav->file, 0, SEEK_SET) == 0 &&
                    std::fwrite(header.data(), 1, header.size(), wav->file) == header.size() &&
                    std::fflush(wav->file) == 0;
    const int err = errno;
    const bool closed = std::fclose(wav->file) == 0;
    wav->file = nullptr;
    if (!ok)
        errno = err;
    return ok && closed;
}
