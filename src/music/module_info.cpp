// What a loaded song holds, counted for the tools and tests, which see a module only as a
// handle.
#include "internal/module.h"

ModuleInfo moduleInfo(const Module* m)
{
    ModuleInfo info = {};
    info.channels = m->channelCount;
    info.orders = m->songLength;
    info.restartPosition = m->restartPosition;
    info.patterns = m->patternCount;
    info.instruments = m->instrumentCount;
    info.speed = m->defaultSpeed;
    info.tempo = m->defaultBpm;
    info.linearFrequencies = usesLinearFrequencies(m);
    for (int i = 0; i < m->instrumentCount; ++i) {
        const Instrument& in = m->instruments[i];
        info.emptyInstruments += in.sampleCount == 0;
        for (int s = 0; s < in.sampleCount; ++s) {
            ++info.samples;
            info.forwardLoops += in.samples[s]->loopMode == loopForward;
            info.pingPongLoops += in.samples[s]->loopMode == loopPingPong;
        }
    }
    return info;
}

namespace {
// Little-endian reads that give 0 beyond the end: the walk below only steps through a file the
// loader has read already, and a damaged one ends the walk rather than read past its bytes.
struct Bytes {
    const uint8_t* data;
    size_t size;
    bool has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    uint32_t u8(uint64_t at) const { return has(at, 1) ? data[at] : 0; }
    uint32_t u16(uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(uint64_t at) const { return u16(at) | u16(at + 2) << 16; }
    // A name as a person reads it: unprintable bytes as spaces, the padding at the end dropped.
    std::string text(uint64_t at, size_t count) const
    {
        std::string s;
        for (size_t i = 0; i < count && has(at + i, 1); ++i)
            s.push_back(data[at + i] >= 32 && data[at + i] < 127 ? static_cast<char>(data[at + i]) : ' ');
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
};

// One instrument's name and its samples' names from its header at `at`; the offset just past
// its sample headers (and past its data when withData), or 0 when the file ends first.
uint64_t readInstrumentNames(const Bytes& b, uint64_t at, bool withData, ModuleNames& names)
{
    if (!b.has(at, 29))
        return 0;
    const uint64_t headerSize = b.u32(at);
    names.instruments.push_back(b.text(at + 4, 22));
    names.samples.emplace_back();
    const uint32_t sampleCount = b.u16(at + 27);
    if (sampleCount == 0)
        return at + headerSize;
    // Sample headers are 40 bytes each, whatever size the instrument header claims for them.
    uint64_t next = at + headerSize;
    uint64_t data = 0;
    for (uint32_t j = 0; j < sampleCount; ++j, next += 40) {
        if (!b.has(next, 40))
            return 0;
        names.samples.back().push_back(b.text(next + 18, 22));
        const uint64_t length = b.u32(next);
        const bool sixteenBits = (b.u8(next + 14) & 0x10) != 0;
        const bool adpcm = !sixteenBits && b.u8(next + 17) == 0xAD;
        data += adpcm ? 16 + (length + 1) / 2 : sixteenBits ? length / 2 * 2 : length;
    }
    return withData ? next + data : next;
}

// Past the stored patterns starting at `at`; 0 when the file ends first.
uint64_t skipPatterns(const Bytes& b, uint64_t at, uint32_t count, bool oldLayout)
{
    for (uint32_t p = 0; p < count; ++p) {
        if (!b.has(at, 9))
            return 0;
        const uint32_t headerLength = b.u32(at);
        const bool shortHeader = oldLayout && headerLength == 8;
        const uint32_t packedSize = shortHeader ? b.u16(at + 6) : b.u16(at + 7);
        at += (headerLength > 9 ? headerLength : shortHeader ? 8 : 9) + uint64_t(packedSize);
    }
    return at;
}
}

ModuleNames moduleNames(const uint8_t* data, size_t size)
{
    const Bytes b{data, size};
    ModuleNames names;
    names.title = b.text(17, 20);
    names.tracker = b.text(38, 20);
    if (!b.has(0, 80))
        return names;
    // Files before version 0x0104 keep every instrument header first, then the patterns,
    // then all sample data.
    const bool oldLayout = b.u16(58) < 0x0104;
    const uint32_t patterns = b.u16(70);
    const uint32_t instruments = b.u16(72);
    uint64_t at = 60 + uint64_t(b.u32(60));
    if (!oldLayout)
        at = skipPatterns(b, at, patterns, false);
    for (uint32_t i = 0; i < instruments && at != 0; ++i)
        at = readInstrumentNames(b, at, !oldLayout, names);
    return names;
}
