#include "mix_options.h"
#include "song_render.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {
constexpr int channelLimit = 32;

bool parseChannel(const std::string& text, int& channel)
{
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    channel = std::atoi(text.c_str());
    return channel >= 1 && channel <= channelLimit;
}

int bytesPerSample(SampleFormat format)
{
    return format == SampleFormat::s16 ? 2 : format == SampleFormat::s24 ? 3 : 4;
}

// A stereo WAV header for the format: PCM, or IEEE float with its fact chunk.
std::vector<uint8_t> formatHeader(uint32_t rate, SampleFormat format, uint32_t dataBytes)
{
    const bool floating = format == SampleFormat::f32;
    const uint32_t frameBytes = 2 * uint32_t(bytesPerSample(format));
    std::vector<uint8_t> h;
    auto put = [&h](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto tag = [&h](const char* text) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(text[i]));
    };
    const uint32_t fmtBytes = floating ? 18 : 16;
    const uint32_t factBytes = floating ? 12 : 0;
    tag("RIFF");
    put(4 + 8 + fmtBytes + factBytes + 8 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(fmtBytes, 4);
    put(floating ? 3 : 1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * frameBytes, 4);
    put(frameBytes, 2);
    put(frameBytes * 4, 2);
    if (floating) {
        put(0, 2);
        tag("fact");
        put(4, 4);
        put(dataBytes / frameBytes, 4);
    }
    tag("data");
    put(dataBytes, 4);
    return h;
}

// One output file in a format: written under a temporary name beside the final one, renamed
// when whole, removed when not.
class FormatWriter {
public:
    FormatWriter(std::string path, uint32_t rate, SampleFormat format)
        : path_(std::move(path)), partial_(path_ + ".partial"), rate_(rate), format_(format)
    {
    }
    ~FormatWriter() { abandon(); }

    bool open(std::string& error)
    {
        file_ = std::fopen(partial_.c_str(), "wb");
        if (!file_) {
            error = "cannot write " + partial_ + ": " + std::strerror(errno);
            return false;
        }
        // The writer gathers its own pieces: no second copy through the stream's buffer.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        pending_.resize(pendingBytes);
        const std::vector<uint8_t> header = formatHeader(rate_, format_, 0);
        return write(header.data(), header.size(), error);
    }

    // Frames of interleaved stereo floats on the 16-bit scale: float samples at 1/32768 of
    // them (exact: a power of two), integers rounded and clipped.
    bool add(const float* block, int32_t frames, std::string& error)
    {
        const size_t count = size_t(2) * frames;
        const int size = bytesPerSample(format_);
        const size_t bytes = count * size_t(size);
        if (!counted(bytes, error))
            return false;
        if (used_ + bytes > pending_.size() && !flush(error))
            return false;
        if (bytes > pending_.size())
            pending_.resize(bytes);
        uint8_t* out = pending_.data() + used_;
        used_ += bytes;
        if (format_ == SampleFormat::f32 && std::endian::native == std::endian::little) {
            // As stored: scaled straight into the bytes to write.
            for (size_t k = 0; k < count; ++k) {
                const float v = block[k] * (1.0f / 32768.0f);
                std::memcpy(out + 4 * k, &v, 4);
            }
            return true;
        }
        for (size_t k = 0; k < count; ++k) {
            uint32_t word;
            if (format_ == SampleFormat::f32) {
                word = std::bit_cast<uint32_t>(block[k] * (1.0f / 32768.0f));
            } else {
                const float scaled = format_ == SampleFormat::s24 ? block[k] * 256.0f : block[k];
                const float top = format_ == SampleFormat::s24 ? 8388607.0f : 32767.0f;
                const float clipped = std::min(std::max(scaled, -top - 1.0f), top);
                word = static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(clipped)));
            }
            for (int b = 0; b < size; ++b)
                *out++ = static_cast<uint8_t>(word >> (8 * b));
        }
        return true;
    }

    // The header's sizes, then the file under its own name.
    bool finish(std::string& error)
    {
        const std::vector<uint8_t> header = formatHeader(rate_, format_, static_cast<uint32_t>(dataBytes_));
        if (!flush(error) || std::fseek(file_, 0, SEEK_SET) != 0 || !write(header.data(), header.size(), error))
            return fail(error);
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0)
            return fail(error = "cannot write " + partial_ + ": " + std::strerror(errno));
#ifdef _WIN32
        // Windows renames only onto a name that is free.
        std::remove(path_.c_str());
#endif
        if (std::rename(partial_.c_str(), path_.c_str()) != 0)
            return fail(error = "cannot rename " + partial_ + " to " + path_ + ": " + std::strerror(errno));
        done_ = true;
        return true;
    }

    void abandon()
    {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
        if (!done_)
            std::remove(partial_.c_str());
        done_ = true;
    }

private:
    // Counts the data bytes; false when the header could no longer hold their number.
    bool counted(size_t bytes, std::string& error)
    {
        dataBytes_ += bytes;
        if (dataBytes_ <= 0xFFFFFFFFull - 64)
            return true;
        error = "cannot write " + path_ + ": a WAV file holds at most 4 GiB";
        return false;
    }
    bool flush(std::string& error)
    {
        const size_t bytes = used_;
        used_ = 0;
        return write(pending_.data(), bytes, error);
    }
    bool write(const void* data, size_t size, std::string& error)
    {
        if (std::fwrite(data, 1, size, file_) == size)
            return true;
        error = "cannot write " + partial_ + ": " + std::strerror(errno);
        return false;
    }
    bool fail(const std::string&)
    {
        abandon();
        return false;
    }

    std::string path_;
    std::string partial_;
    uint32_t rate_;
    SampleFormat format_;
    std::FILE* file_ = nullptr;
    uint64_t dataBytes_ = 0;
    bool done_ = false;
    static constexpr size_t pendingBytes = size_t(1) << 18;
    std::vector<uint8_t> pending_; // gathered, not yet written
    size_t used_ = 0;
};
}

bool parseChannelList(const std::string& text, uint32_t& mask, std::string& error)
{
    mask = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        const bool good = dash == std::string::npos
                              ? parseChannel(item, first) && parseChannel(item, last)
                              : parseChannel(item.substr(0, dash), first) && parseChannel(item.substr(dash + 1), last);
        if (!good || last < first) {
            error = "\"" + item + "\" is not a channel from 1 to 32 or a range of them like 2-4";
            return false;
        }
        for (int c = first; c <= last; ++c)
            mask |= uint32_t(1) << (c - 1);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

int takeMixOption(int argc, char** argv, int& i, MixOptions& options, std::string& error)
{
    const std::string arg = argv[i];
    if (arg != "--rules" && arg != "--mute" && arg != "--solo" && arg != "--stems")
        return 0;
    if (i + 1 >= argc) {
        error = arg + (arg == "--rules"   ? " needs tracker or show"
                       : arg == "--stems" ? " needs a directory"
                                          : " needs channel numbers, like 1,3 or 2-4");
        return -1;
    }
    const std::string value = argv[++i];
    if (arg == "--rules") {
        if (value != "tracker" && value != "show") {
            error = "--rules needs tracker or show, not \"" + value + "\"";
            return -1;
        }
        options.rules = value == "show" ? PlayRules::show : PlayRules::tracker;
    } else if (arg == "--stems") {
        if (value.empty()) {
            error = "--stems needs a directory";
            return -1;
        }
        options.stems = value;
    } else if (!parseChannelList(value, arg == "--mute" ? options.mute : options.solo, error)) {
        error = arg + ": " + error;
        return -1;
    }
    return 1;
}

bool applyMixOptions(Module* m, const MixOptions& options, std::string& error)
{
    setPlayRules(m, options.rules);
    const int channels = moduleInfo(m).channels;
    const uint32_t named = options.mute | options.solo;
    if (channels < channelLimit && (named >> channels) != 0) {
        const int highest = 32 - std::countl_zero(named);
        error = "channel " + std::to_string(highest) + " is not in the song: it has " + std::to_string(channels) +
                (channels == 1 ? " channel" : " channels");
        return false;
    }
    for (int c = 0; c < channelLimit; ++c) {
        const bool heard = options.solo ? (options.solo >> c & 1) : true;
        setChannelMuted(c, !heard || (options.mute >> c & 1));
    }
    return true;
}

int renderStems(const std::string& dir, const std::string& mixPath, Module* m, uint32_t rate, double seconds,
                SampleFormat format)
{
    namespace fs = std::filesystem;
    auto failure = [](const std::string& message) {
        std::fprintf(stderr, "qorvelint-xm: %s\n", message.c_str());
        return 1;
    };
    std::error_code code;
    fs::create_directories(dir, code);
    if (code || !fs::is_directory(dir))
        return failure("cannot make the directory " + dir + (code ? ": " + code.message() : ": a file has that name"));
    const int channels = std::min(moduleInfo(m).channels, channelLimit);
    std::vector<std::unique_ptr<FormatWriter>> stems;
    std::string error;
    for (int c = 0; c < channels; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.wav", c + 1);
        stems.push_back(std::make_unique<FormatWriter>((fs::path(dir) / name).string(), rate, format));
        if (!stems.back()->open(error))
            return failure(error);
    }
    const char* floatMix = std::getenv("QV_XM_FLOAT_MIX");
    const bool mixAsFloat = floatMix && *floatMix && std::strcmp(floatMix, "0") != 0;
    std::unique_ptr<FormatWriter> mix;
    if (!mixPath.empty()) {
        mix = std::make_unique<FormatWriter>(mixPath, rate, mixAsFloat ? SampleFormat::f32 : SampleFormat::s16);
        if (!mix->open(error))
            return failure(error);
    }
    const bool untilEnd = seconds < 0;
    const int64_t maxFrames = static_cast<int64_t>((untilEnd ? 3600.0 : seconds) * rate);
    bool failed = false;
    setChannelBlocks(true);
    const int64_t frames = renderSong(m, rate, maxFrames, untilEnd, [&](const int16_t*, int32_t n) {
        if (failed)
            return;
        for (int c = 0; c < channels && !failed; ++c)
            failed = !stems[size_t(c)]->add(lastChannelBlock(c), n, error);
        if (mix && !failed)
            failed = !mix->add(lastMixBlock(), n, error);
    });
    setChannelBlocks(false);
    if (frames < 0)
        return failure("cannot render at " + std::to_string(rate) + " Hz");
    for (size_t c = 0; c < stems.size() && !failed; ++c)
        failed = !stems[c]->finish(error);
    if (mix && !failed)
        failed = !mix->finish(error);
    if (failed)
        return failure(error);
    std::printf("%s: %d stems of %.2f s at %u Hz\n", dir.c_str(), channels, double(frames) / rate, rate);
    return 0;
}
