// XM loader: reads a song through the module source into a Module with unpacked patterns,
// instruments and delta-decoded 16-bit samples. Every count and size the file gives is
// checked before it is used. A file that ends inside its headers or patterns is rejected;
// one that ends inside its sample data loads, the missing frames silent.
#include "internal/module.h"
#include "internal/replayer.h"
#include "internal/stream.h"
#include "music/music.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

Sample emptySample = {};
LoaderState loaderState;

namespace {
// Limits of the format; larger values only come from damaged files.
constexpr uint16_t maxSongLength = 256;
constexpr uint16_t maxPatterns = 256;
constexpr uint16_t maxRows = 256;
constexpr uint16_t maxInstruments = 128;
constexpr int maxSamplesPerInstrument = 16;
constexpr int maxStoredSamples = 32;

// The most sample data a file may lack and still be played: more than any real sample holds,
// and little enough that a damaged length cannot make the loader allocate without bound.
constexpr uint64_t maxMissingSampleBytes = uint64_t(64) << 20;

bool refuse(XmStatus status, uint32_t count = 0)
{
    loaderState.lastStatus = {status, -1, -1, -1, count};
    return false;
}

bool refusePattern(XmStatus status, int pattern, uint32_t count = 0)
{
    loaderState.lastStatus = {status, pattern, -1, -1, count};
    return false;
}

// Instruments are numbered from 1, as the cells name them; samples from 0 within theirs.
bool refuseInstrument(XmStatus status, int instrumentIndex, uint32_t count = 0)
{
    loaderState.lastStatus = {status, -1, instrumentIndex + 1, -1, count};
    return false;
}

bool refuseSample(XmStatus status, int instrumentIndex, int sampleIndex)
{
    loaderState.lastStatus = {status, -1, instrumentIndex + 1, sampleIndex, 0};
    return false;
}

struct Reader {
    ModuleStream* stream;
    bool ok = true;

    bool bytes(void* out, uint32_t count)
    {
        if (!ok)
            return false;
        if (readStream(out, count, stream) != count) {
            ok = false;
            std::memset(out, 0, count);
        }
        return ok;
    }
    uint8_t u8()
    {
        uint8_t v = 0;
        bytes(&v, 1);
        return v;
    }
    uint16_t u16()
    {
        uint8_t b[2] = {};
        bytes(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint32_t u32()
    {
        uint8_t b[4] = {};
        bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    // Absolute seek; positions that do not fit the source's 32-bit offsets fail the parse.
    bool seekTo(int64_t position)
    {
        if (position < 0 || position > INT32_MAX) {
            ok = false;
            return false;
        }
        seekStream(stream, static_cast<int32_t>(position), 0);
        return ok;
    }
    void skip(int32_t count) { seekStream(stream, count, 1); }
};

void sanitiseEnvelope(EnvelopePoint* points, uint8_t& count, uint8_t& type, uint8_t& sustain, uint8_t& loopStart,
                      uint8_t& loopEnd)
{
    count = std::min<uint8_t>(count, maxEnvelopePoints);
    // The envelope's tick walks forward one point to the next; a point behind its
    // predecessor would never be reached, so the envelope ends before it.
    for (uint8_t i = 1; i < count; ++i) {
        if (points[i].x < points[i - 1].x) {
            count = i;
            break;
        }
    }
    // Values above the format's 64 would overflow the 16.16 envelope arithmetic.
    for (int i = 0; i < maxEnvelopePoints; ++i)
        points[i].y = std::min<uint16_t>(points[i].y, 64);
    if (count < 2)
        type = 0;
    if (sustain >= count)
        type &= ~envelopeSustain;
    if (loopStart >= count || loopEnd >= count)
        type &= ~envelopeLoop;
}

bool readPatterns(Reader& in, Module* m, uint16_t storedPatterns, bool oldLayout)
{
    const size_t channels = m->channelCount;
    for (int p = 0; p < storedPatterns; ++p) {
        // The header is 9 bytes; old files have 8, with the rows minus 1 in a byte. A longer
        // header (some trackers write one; FastTracker 2 reads past it) is skipped to its end:
        // read as cells, its padding would shift every note of the pattern.
        const int64_t headerStart = tellStream(in.stream);
        const uint32_t headerLength = in.u32();
        in.u8(); // packing type
        const uint16_t rows = oldLayout && headerLength == 8 ? uint16_t(in.u8() + 1) : in.u16();
        const uint16_t packedSize = in.u16();
        if (headerLength > 9)
            in.seekTo(headerStart + headerLength);
        if (!in.ok)
            return refusePattern(XmStatus::patternEndsEarly, p);
        if (rows > maxRows)
            return refusePattern(XmStatus::tooManyRows, p, rows);
        Pattern& pattern = m->patterns[p];
        pattern.rows = rows;
        pattern.cells = static_cast<Cell*>(std::calloc(size_t(rows) * channels + 1, sizeof(Cell)));
        if (!pattern.cells)
            return refuse(XmStatus::outOfMemory);
        if (packedSize == 0)
            continue;
        const size_t cellCount = size_t(rows) * channels;
        for (size_t i = 0; i < cellCount; ++i) {
            Cell& cell = pattern.cells[i];
            const uint8_t b = in.u8();
            if (b & 0x80) {
                if (b & 1)
                    cell.note = in.u8();
                if (b & 2)
                    cell.instrument = in.u8();
                if (b & 4)
                    cell.volume = in.u8();
                if (b & 8)
                    cell.effect = in.u8();
                if (b & 16)
                    cell.parameter = in.u8();
            } else {
                cell.note = b;
                cell.instrument = in.u8();
                cell.volume = in.u8();
                cell.effect = in.u8();
                cell.parameter = in.u8();
            }
            if (!in.ok)
                return refusePattern(XmStatus::patternEndsEarly, p);
            if (cell.note == 97)
                cell.note = 0xFF;
            if (cell.instrument > 128)
                cell.instrument = 0;
        }
    }
    for (int p = storedPatterns; p < m->usedPatternCount; ++p) {
        m->patterns[p].rows = 64;
        m->patterns[p].cells = static_cast<Cell*>(std::calloc(size_t(64) * channels + 1, sizeof(Cell)));
        if (!m->patterns[p].cells)
            return refuse(XmStatus::outOfMemory);
    }
    return true;
}

bool readSampleHeader(Reader& in, Sample* s)
{
    s->length = in.u32();
    s->loopStart = in.u32();
    s->loopLength = in.u32();
    s->volume = in.u8();
    s->finetune = static_cast<int8_t>(in.u8());
    s->bits = 8;
    s->loopMode = loopNone;
    const uint8_t type = in.u8();
    if (type & 1)
        s->loopMode = loopForward;
    if (type & 2)
        s->loopMode = loopPingPong;
    if (type & 16)
        s->bits = 16;
    if (s->loopMode == loopNone) {
        s->loopStart = 0;
        s->loopLength = s->length;
    }
    if (s->bits == 16) {
        s->length /= 2;
        s->loopStart /= 2;
        s->loopLength /= 2;
    }
    // A loop reaching beyond the sample is cut at the sample's end.
    s->loopStart = std::min(s->loopStart, s->length);
    s->loopLength = std::min(s->loopLength, s->length - s->loopStart);
    if (s->loopLength == 0) {
        s->loopStart = 0;
        s->loopLength = s->length;
        s->loopMode = loopNone;
    }
    s->panning = in.u8();
    s->relativeNote = static_cast<int8_t>(in.u8());
    // ModPlug marks 4-bit ADPCM sample data with 0xAD in the reserved byte.
    s->adpcm = in.u8() == 0xAD && s->bits == 8;
    in.skip(22);
    return in.ok;
}

// A sample whose data the file does not hold at all: empty, like a sample of length 0.
void dropSample(Sample* s)
{
    s->length = 0;
    s->loopStart = 0;
    s->loopLength = 0;
    s->loopMode = loopNone;
    s->adpcm = false;
}

// The bytes the file stores for a sample: ADPCM holds a 16-byte table and half a byte a frame.
uint64_t storedSampleBytes(const Sample* s, bool adpcm)
{
    return adpcm ? 16 + (uint64_t(s->length) + 1) / 2 : s->bits == 16 ? uint64_t(s->length) * 2 : s->length;
}

// Room for a sample's frames as 16 bits, all zero (silence), with 16 bytes more for the loop's
// guard frame. Null when out of memory.
int16_t* allocateFrames(const Sample* s)
{
    const size_t bufferBytes = size_t(s->length) * 2 + 16;
    return static_cast<int16_t*>(std::calloc(bufferBytes, 1));
}

// A song loaded with a sample data hook takes its samples' bytes from the hook, as stored
// (8 or 16 bits, not delta-coded), and passes them by in the file.
bool sampleDataFromHook(Reader& in, Module* m, const Sample* s, uint64_t storedBytes, int instrumentIndex,
                        int sampleIndex, int16_t*& data)
{
    if (storedBytes > UINT32_MAX || storedBytes > INT32_MAX)
        return refuseSample(XmStatus::sampleTooLarge, instrumentIndex, sampleIndex);
    data = allocateFrames(s);
    if (!data)
        return refuse(XmStatus::outOfMemory);
    m->sampleDataHook(data, static_cast<uint32_t>(storedBytes), s->bits, instrumentIndex, sampleIndex);
    in.skip(static_cast<int32_t>(storedBytes));
    return true;
}

// Reads up to storedBytes in pieces, so a damaged length cannot make us allocate more than the
// file really holds. Fewer come back when the file ends first; the reader is then done.
std::vector<uint8_t> readStoredBytes(Reader& in, uint64_t storedBytes)
{
    std::vector<uint8_t> stored;
    uint64_t remaining = storedBytes;
    while (remaining > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(remaining, 1 << 16));
        const size_t at = stored.size();
        stored.resize(at + piece);
        const uint32_t got = readStream(stored.data() + at, piece, in.stream);
        if (got != piece) {
            stored.resize(at + got);
            in.ok = false;
            break;
        }
        remaining -= piece;
    }
    return stored;
}

// Data that ends early is common in old archives: the frames that are there play, the missing
// ones are silence, and the sample is noted for lastShortSample. A shortfall beyond any real
// sample means the length in the header is damaged, and the file is refused.
bool acceptShortData(uint64_t storedBytes, size_t storedSize, int instrumentIndex, int sampleIndex)
{
    const uint64_t missing = storedBytes - storedSize;
    if (missing > maxMissingSampleBytes)
        return refuseSample(XmStatus::sampleEndsEarly, instrumentIndex, sampleIndex);
    if (missing > 0)
        loaderState.shortSample = {instrumentIndex + 1, sampleIndex, missing};
    return true;
}

// OXM files replace sample data by its decoded size and an Ogg Vorbis stream, which this
// player does not decode: they are refused rather than played as noise.
bool isVorbisStream(const std::vector<uint8_t>& stored)
{
    return stored.size() >= 8 && std::memcmp(stored.data() + 4, "OggS", 4) == 0;
}

// A 16-entry table of 8-bit deltas, then two table indices per byte, low first: decoded into
// 8-bit frames, one byte each from the start of data. A table cut short gives zero deltas for
// its missing entries.
void decodeAdpcm(std::vector<uint8_t>& stored, uint64_t presentFrames, int16_t* data)
{
    if (stored.size() < 16)
        stored.resize(16, 0);
    const auto* table = reinterpret_cast<const int8_t*>(stored.data());
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    uint8_t sum = 0;
    for (size_t k = 0; k < presentFrames; ++k) {
        const uint8_t packed = stored[16 + k / 2];
        sum = static_cast<uint8_t>(sum + table[(k & 1) ? packed >> 4 : packed & 15]);
        bytes[k] = sum;
    }
}

// Reads a sample's bytes from the file into data as stored, ADPCM decoded to 8-bit frames;
// presentFrames says how many frames the file held.
bool sampleDataFromFile(Reader& in, const Sample* s, bool adpcm, uint64_t storedBytes, int instrumentIndex,
                        int sampleIndex, int16_t*& data, uint64_t& presentFrames)
{
    std::vector<uint8_t> stored = readStoredBytes(in, storedBytes);
    if (!acceptShortData(storedBytes, stored.size(), instrumentIndex, sampleIndex))
        return false;
    presentFrames = adpcm ? std::min<uint64_t>(s->length, 2 * (stored.size() - std::min<size_t>(stored.size(), 16)))
                    : s->bits == 16 ? stored.size() / 2
                                    : stored.size();
    if (isVorbisStream(stored))
        return refuseSample(XmStatus::vorbisSample, instrumentIndex, sampleIndex);
    data = allocateFrames(s);
    if (!data)
        return refuse(XmStatus::outOfMemory);
    if (adpcm)
        decodeAdpcm(stored, presentFrames, data);
    else
        std::memcpy(data, stored.data(), s->bits == 16 ? 2 * presentFrames : presentFrames);
    return true;
}

// Makes every frame a host 16-bit value: 8-bit data is widened (byte k becomes the high byte
// of frame k), 16-bit data read as the little-endian it is stored in. The sample is 16-bit
// from then on.
void widenFrames(Sample* s, int16_t* data)
{
    if (s->bits == 8) {
        // In place from the end, so no byte is overwritten before it is read.
        const auto* bytes = reinterpret_cast<const int8_t*>(data);
        for (size_t k = s->length; k-- > 0;)
            data[k] = static_cast<int16_t>(uint16_t(uint8_t(bytes[k])) << 8);
        s->bits = 16;
    } else {
        // Hosts here are little-endian, but say so explicitly.
        auto* raw = reinterpret_cast<uint8_t*>(data);
        for (size_t k = 0; k < s->length; ++k)
            data[k] = static_cast<int16_t>(raw[2 * k] | raw[2 * k + 1] << 8);
    }
}

// The file stores each frame as the difference from the one before; sums them back, in
// 16 bits, over the frames the file held.
void undeltaFrames(int16_t* data, uint64_t presentFrames)
{
    uint16_t sum = 0;
    for (size_t k = 0; k < presentFrames; ++k) {
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(data[k]));
        data[k] = static_cast<int16_t>(sum);
    }
}

// The frame after a loop's end repeats the one the loop goes on with, so the mixer's
// interpolation across the end reads the right neighbour.
void guardLoopEnd(const Sample* s, int16_t* data)
{
    const uint32_t loopEnd = s->loopStart + s->loopLength;
    if (s->loopMode == loopForward)
        data[loopEnd] = data[s->loopStart];
    else if (s->loopMode == loopPingPong)
        data[loopEnd] = data[loopEnd - 1];
}

// A sample's data as 16-bit frames, read from the file or taken from the hook.
bool readSampleData(Reader& in, Module* m, Sample* s, int instrumentIndex, int sampleIndex)
{
    if (s->length == 0)
        return true;
    const bool adpcm = s->adpcm && !m->sampleDataHook;
    const uint64_t storedBytes = storedSampleBytes(s, adpcm);
    int16_t* data = nullptr;
    // Frames the file holds; those after them stay zero (silence).
    uint64_t presentFrames = s->length;
    if (m->sampleDataHook) {
        if (!sampleDataFromHook(in, m, s, storedBytes, instrumentIndex, sampleIndex, data))
            return false;
    } else {
        // The file already ended before this sample's data: it has none, and is left empty.
        if (!in.ok) {
            dropSample(s);
            return true;
        }
        if (!sampleDataFromFile(in, s, adpcm, storedBytes, instrumentIndex, sampleIndex, data, presentFrames))
            return false;
    }
    widenFrames(s, data);
    // ADPCM's frames are already the sums.
    if (!m->sampleDataHook && !adpcm)
        undeltaFrames(data, presentFrames);
    guardLoopEnd(s, data);
    s->data = data;
    return true;
}

// Reads one instrument's header and sample headers. False on damage; sets truncated when
// the file simply ends before this instrument, which leaves it and the rest empty.
bool readInstrumentHeader(Reader& in, Module* m, int i, bool& truncated)
{
    Instrument& ins = m->instruments[i];
    for (auto& slot : ins.samples)
        slot = &emptySample;
    const int64_t start = tellStream(in.stream);
    const uint32_t headerSize = in.u32();
    in.skip(23);
    const uint16_t sampleCount = in.u16();
    if (!in.ok) {
        // Some trackers leave off the trailing empty instruments, even mid-header.
        truncated = true;
        return true;
    }
    if (sampleCount > maxStoredSamples)
        return refuseInstrument(XmStatus::tooManySamples, i, sampleCount);
    if (sampleCount == 0)
        return in.seekTo(start + headerSize) || refuseInstrument(XmStatus::instrumentTooLong, i, headerSize);
    in.u32(); // sample header size: each is taken to be 40 bytes
    in.bytes(ins.sampleMap, sizeof ins.sampleMap);
    for (auto& point : ins.volumeEnvelope) {
        point.x = in.u16();
        point.y = in.u16();
    }
    for (auto& point : ins.panningEnvelope) {
        point.x = in.u16();
        point.y = in.u16();
    }
    ins.volumePointCount = in.u8();
    ins.panningPointCount = in.u8();
    ins.volumeSustain = in.u8();
    ins.volumeLoopStart = in.u8();
    ins.volumeLoopEnd = in.u8();
    ins.panningSustain = in.u8();
    ins.panningLoopStart = in.u8();
    ins.panningLoopEnd = in.u8();
    ins.volumeType = in.u8();
    ins.panningType = in.u8();
    ins.vibratoType = in.u8();
    ins.vibratoSweep = in.u8();
    ins.vibratoDepth = in.u8();
    ins.vibratoRate = in.u8();
    ins.fadeout = static_cast<uint16_t>(in.u16() * 2);
    if (!in.ok)
        return refuseInstrument(XmStatus::instrumentEndsEarly, i);
    sanitiseEnvelope(ins.volumeEnvelope, ins.volumePointCount, ins.volumeType, ins.volumeSustain, ins.volumeLoopStart,
                     ins.volumeLoopEnd);
    sanitiseEnvelope(ins.panningEnvelope, ins.panningPointCount, ins.panningType, ins.panningSustain,
                     ins.panningLoopStart, ins.panningLoopEnd);
    if (!in.seekTo(start + headerSize))
        return refuseInstrument(XmStatus::instrumentTooLong, i, headerSize);
    // Trackers other than FastTracker store up to 32 samples; the slots hold 16, so the
    // rest are read past (their headers here, their data later) and never played.
    for (int j = 0; j < sampleCount; ++j) {
        auto* s = static_cast<Sample*>(std::calloc(1, sizeof(Sample)));
        if (!s)
            return refuse(XmStatus::outOfMemory);
        if (j < maxSamplesPerInstrument) {
            ins.samples[j] = s;
            ins.sampleCount = j + 1;
        } else {
            loaderState.extraSamples.push_back(s);
            loaderState.extraSampleOwner.push_back(i);
        }
        if (!readSampleHeader(in, s))
            return refuseSample(XmStatus::sampleHeaderEndsEarly, i, j);
    }
    return true;
}

bool readInstrumentData(Reader& in, Module* m, int i)
{
    Instrument& ins = m->instruments[i];
    for (int j = 0; j < ins.sampleCount; ++j)
        if (!readSampleData(in, m, ins.samples[j], i, j))
            return false;
    // Data of samples beyond the 16 slots: consumed and dropped.
    int j = maxSamplesPerInstrument;
    for (size_t k = 0; k < loaderState.extraSamples.size(); ++k) {
        if (loaderState.extraSampleOwner[k] != i)
            continue;
        Sample* s = loaderState.extraSamples[k];
        const bool ok = readSampleData(in, m, s, i, j++);
        std::free(s->data);
        s->data = nullptr;
        if (!ok)
            return false;
    }
    return true;
}

void dropExtraSamples()
{
    for (Sample* s : loaderState.extraSamples) {
        std::free(s->data);
        std::free(s);
    }
    loaderState.extraSamples.clear();
    loaderState.extraSampleOwner.clear();
}

bool parse(Module* m, ModuleStream* stream)
{
    Reader in{stream};
    static const char signature[] = "Extended Module: ";
    char head[17];
    in.seekTo(0);
    if (!in.bytes(head, 17) || std::memcmp(head, signature, 17) != 0)
        return refuse(XmStatus::notXm);
    m->tickHandler = playTick;
    m->initialGlobalVolume = 64;
    // Files older than version 0x0104 store every instrument header first, then the
    // patterns, then all sample data.
    in.seekTo(58);
    const uint16_t version = in.u16();
    const bool oldLayout = version < 0x0104;
    in.seekTo(60);
    const uint32_t headerSize = in.u32();
    m->songLength = in.u16();
    m->restartPosition = in.u16();
    m->channelCount = in.u16();
    const uint16_t storedPatterns = in.u16();
    m->instrumentCount = in.u16();
    m->flags = in.u16();
    m->defaultSpeed = in.u16();
    m->defaultBpm = in.u16();
    in.bytes(m->orderTable, sizeof m->orderTable);
    if (!in.ok)
        return refuse(XmStatus::headerEndsEarly);
    // The replayer has 32 channel records and 256 order entries; anything larger, and counts
    // beyond the format's limits, can only be damage.
    if (m->channelCount > channelTableSize)
        return refuse(XmStatus::tooManyChannels, m->channelCount);
    if (m->songLength > maxSongLength)
        return refuse(XmStatus::songTooLong, m->songLength);
    if (storedPatterns > maxPatterns)
        return refuse(XmStatus::tooManyPatterns, storedPatterns);
    if (m->instrumentCount > maxInstruments)
        return refuse(XmStatus::tooManyInstruments, m->instrumentCount);
    if (!in.seekTo(60 + int64_t(headerSize)))
        return refuse(XmStatus::headerTooLong, headerSize);
    m->usedPatternCount = 0;
    for (int k = 0; k < m->songLength; ++k)
        m->usedPatternCount = std::max<int32_t>(m->usedPatternCount, m->orderTable[k] + 1);
    m->patternCount = std::max<int32_t>(storedPatterns, m->usedPatternCount);
    m->patterns = static_cast<Pattern*>(std::calloc(size_t(m->patternCount) + 1, sizeof(Pattern)));
    m->instruments = static_cast<Instrument*>(std::calloc(size_t(m->instrumentCount) + 1, sizeof(Instrument)));
    if (!m->patterns || !m->instruments)
        return refuse(XmStatus::outOfMemory);
    for (int i = 0; i < m->instrumentCount; ++i)
        for (auto& slot : m->instruments[i].samples)
            slot = &emptySample;
    bool truncated = false;
    if (oldLayout) {
        for (int i = 0; i < m->instrumentCount && !truncated; ++i) {
            if (!readInstrumentHeader(in, m, i, truncated))
                return false;
            // Here the patterns and all sample data are still to come.
            if (truncated)
                return refuseInstrument(XmStatus::instrumentEndsEarly, i);
        }
        if (!readPatterns(in, m, storedPatterns, true))
            return false;
        for (int i = 0; i < m->instrumentCount; ++i)
            if (!readInstrumentData(in, m, i))
                return false;
        return true;
    }
    if (!readPatterns(in, m, storedPatterns, false))
        return false;
    for (int i = 0; i < m->instrumentCount && !truncated; ++i) {
        if (!readInstrumentHeader(in, m, i, truncated))
            return false;
        if (!truncated && !readInstrumentData(in, m, i))
            return false;
    }
    return true;
}
}

void releaseModule(Module* m)
{
    if (m->instruments) {
        for (int i = 0; i < m->instrumentCount; ++i) {
            Instrument& ins = m->instruments[i];
            for (int j = 0; j < ins.sampleCount && j < maxSamplesPerInstrument; ++j) {
                if (ins.samples[j] && ins.samples[j] != &emptySample) {
                    std::free(ins.samples[j]->data);
                    std::free(ins.samples[j]);
                }
            }
        }
        std::free(m->instruments);
    }
    if (m->patterns) {
        for (int p = 0; p < m->patternCount; ++p)
            std::free(m->patterns[p].cells);
        std::free(m->patterns);
    }
    std::free(m);
}

Module* loadModule(uint32_t name, SampleDataHook sampleDataHook)
{
    auto* m = static_cast<Module*>(std::calloc(1, sizeof(Module)));
    if (!m) {
        refuse(XmStatus::outOfMemory);
        return nullptr;
    }
    ModuleStream* stream = openStream(name);
    if (!stream) {
        refuse(XmStatus::cannotOpen);
        std::free(m);
        return nullptr;
    }
    m->sampleDataHook = sampleDataHook;
    loaderState.lastStatus = {XmStatus::ok, -1, -1, -1, 0};
    loaderState.shortSample = {-1, -1, 0};
    const bool ok = parse(m, stream);
    dropExtraSamples();
    closeStream(stream);
    if (!ok) {
        loaderState.shortSample = {-1, -1, 0};
        // Never played, so nothing needs stopping: a bad file must not end another song.
        releaseModule(m);
        return nullptr;
    }
    return m;
}

Module* loadModuleFromMemory(const uint8_t* data, size_t size)
{
    setMemorySong(data, size);
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    Module* m = loadModule(0, nullptr);
    // Nothing may read the caller's bytes once they are gone.
    setMemorySong(nullptr, 0);
    return m;
}

XmLoadStatus lastLoadStatus() { return loaderState.lastStatus; }

XmShortSample lastShortSample() { return loaderState.shortSample; }

std::string xmShortSampleText(const XmShortSample& shortfall)
{
    if (shortfall.instrument < 0)
        return "";
    return "sample " + std::to_string(shortfall.sample) + " of instrument " + std::to_string(shortfall.instrument) +
           " ends " + std::to_string(shortfall.missingBytes) + " bytes early; played as silence";
}

std::string xmStatusText(const XmLoadStatus& status)
{
    const std::string count = std::to_string(status.count);
    const std::string pattern = "pattern " + std::to_string(status.pattern);
    const std::string instrument = "instrument " + std::to_string(status.instrument);
    const std::string sample = "sample " + std::to_string(status.sample) + " of " + instrument;
    switch (status.status) {
    case XmStatus::ok: return "loaded";
    case XmStatus::cannotOpen: return "cannot be opened";
    case XmStatus::notXm: return "not an XM file";
    case XmStatus::headerEndsEarly: return "the song header ends early";
    case XmStatus::headerTooLong: return "song header size " + count + " reaches beyond 2 GiB";
    case XmStatus::tooManyChannels: return count + " channels (at most 32)";
    case XmStatus::songTooLong: return "song length " + count + " (at most 256)";
    case XmStatus::tooManyPatterns: return count + " patterns (at most 256)";
    case XmStatus::tooManyInstruments: return count + " instruments (at most 128)";
    case XmStatus::patternEndsEarly: return pattern + " ends early";
    case XmStatus::tooManyRows: return pattern + " has " + count + " rows (at most 256)";
    case XmStatus::instrumentEndsEarly: return instrument + " ends early";
    case XmStatus::instrumentTooLong: return instrument + ": header size " + count + " reaches beyond 2 GiB";
    case XmStatus::tooManySamples: return instrument + " has " + count + " samples (at most 32)";
    case XmStatus::sampleHeaderEndsEarly: return "the header of " + sample + " ends early";
    case XmStatus::sampleEndsEarly: return sample + " ends early";
    case XmStatus::sampleTooLarge: return sample + ": data size reaches beyond 2 GiB";
    case XmStatus::vorbisSample: return sample + " is Ogg Vorbis (OXM), which is not supported";
    case XmStatus::outOfMemory: return "not enough memory";
    }
    return "unknown error";
}
