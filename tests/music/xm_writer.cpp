/*
 * Writes an XmSong as XM bytes and loads them through the in-memory module source. writeXm emits
 * the header and the 256-entry order table, then each pattern as unpacked five-byte cells, then
 * per instrument a padded header, its sample headers and its delta-encoded sample data.
 */
#include "xm_writer.h"

#include <cstring>

namespace {
void put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
// Little-endian: put16 writes the low byte first, so 0x0104 becomes 04 01; put32 does the same
// with two halves.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    put8(out, v);
    put8(out, v >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v);
    put16(out, v >> 16);
}
// Writes exactly size bytes, cutting longer text and zero-padding shorter text.
void putText(std::vector<uint8_t>& out, const std::string& text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        put8(out, i < text.size() ? uint8_t(text[i]) : 0);
}
}

// resize keeps cells already set and adds default ones; at() throws for a bad pattern or an index
// past rows times channels.
Cell& XmSong::cell(int pattern, int row, int channel)
{
    XmPattern& p = patterns.at(pattern);
    p.cells.resize(size_t(p.rows) * channels);
    return p.cells.at(size_t(row) * channels + channel);
}

std::vector<uint8_t> writeXm(const XmSong& song)
{
    std::vector<uint8_t> out;
    putText(out, "Extended Module: ", 17);
    putText(out, "test song", 20);
    put8(out, 0x1A);
    putText(out, "qorvelint tests", 20);
    put16(out, 0x0104);
    // 276 counts from this field: the 4-byte size, eight 16-bit fields and 256 order bytes, 4 + 16
    // + 256.
    put32(out, 276);
    put16(out, static_cast<uint32_t>(song.orders.size()));
    put16(out, song.restart);
    put16(out, song.channels);
    put16(out, static_cast<uint32_t>(song.patterns.size()));
    put16(out, static_cast<uint32_t>(song.instruments.size()));
    put16(out, song.flags);
    put16(out, song.speed);
    put16(out, song.bpm);
    for (int i = 0; i < 256; ++i)
        put8(out, i < int(song.orders.size()) ? song.orders[i] : 0);
    for (const XmPattern& p : song.patterns) {
        // Pattern header length 9: this field, packing type, rows and packed size, 4 + 1 + 2 + 2.
        put32(out, 9);
        put8(out, 0);
        put16(out, p.rows);
        if (p.storeEmpty) {
            put16(out, 0);
            continue;
        }
        // Missing cells are padded with default cells; 64 rows of one channel is 320 bytes.
        std::vector<Cell> cells = p.cells;
        cells.resize(size_t(p.rows) * song.channels);
        put16(out, static_cast<uint32_t>(cells.size() * 5));
        for (const Cell& c : cells) {
            // 0xFF is written as 97, the XM key-off note.
            put8(out, c.note == 0xFF ? 97 : c.note);
            put8(out, c.instrument);
            put8(out, c.volume);
            put8(out, c.effect);
            put8(out, c.parameter);
        }
    }
    for (const XmInstrument& ins : song.instruments) {
        const size_t start = out.size();
        // 29 bytes cover size, name, type and count; otherwise the fields end at 241 and the
        // resize zero-pads them to 263.
        const uint32_t headerSize = ins.samples.empty() ? 29 : 263;
        put32(out, headerSize);
        putText(out, "instrument", 22);
        put8(out, 0);
        put16(out, static_cast<uint32_t>(ins.samples.size()));
        if (ins.samples.empty())
            continue;
        put32(out, 40);
        for (uint8_t m : ins.sampleMap)
            put8(out, m);
        // Both envelopes always take 12 points; unused ones are zero.
        for (int k = 0; k < 12; ++k) {
            const EnvelopePoint p = k < int(ins.volumeEnvelope.size()) ? ins.volumeEnvelope[k] : EnvelopePoint{};
            put16(out, p.x);
            put16(out, p.y);
        }
        for (int k = 0; k < 12; ++k) {
            const EnvelopePoint p = k < int(ins.panningEnvelope.size()) ? ins.panningEnvelope[k] : EnvelopePoint{};
            put16(out, p.x);
            put16(out, p.y);
        }
        put8(out, static_cast<uint32_t>(ins.volumeEnvelope.size()));
        put8(out, static_cast<uint32_t>(ins.panningEnvelope.size()));
        put8(out, ins.volumeSustain);
        put8(out, ins.volumeLoopStart);
        put8(out, ins.volumeLoopEnd);
        put8(out, ins.panningSustain);
        put8(out, ins.panningLoopStart);
        put8(out, ins.panningLoopEnd);
        put8(out, ins.volumeType);
        put8(out, ins.panningType);
        put8(out, ins.vibratoType);
        put8(out, ins.vibratoSweep);
        put8(out, ins.vibratoDepth);
        put8(out, ins.vibratoRate);
        put16(out, ins.fadeout);
        out.resize(start + headerSize, 0);
        for (const XmSample& s : ins.samples) {
            // Lengths and loop bounds are in bytes, so 16-bit samples double them.
            const uint32_t unit = s.sixteenBit ? 2 : 1;
            put32(out, static_cast<uint32_t>(s.frames.size()) * unit);
            put32(out, s.loopStart * unit);
            put32(out, s.loopLength * unit);
            put8(out, s.volume);
            put8(out, static_cast<uint8_t>(s.finetune));
            put8(out, s.type | (s.sixteenBit ? 16 : 0));
            put8(out, s.panning);
            put8(out, static_cast<uint8_t>(s.relativeNote));
            put8(out, 0);
            putText(out, "sample", 22);
        }
        // Sample data follows all headers; deltas restart at 0 per sample and wrap, so 8-bit bytes
        // 100 then -100 write 100, 56.
        for (const XmSample& s : ins.samples) {
            int previous = 0;
            for (int16_t v : s.frames) {
                if (s.sixteenBit) {
                    put16(out, static_cast<uint16_t>(v - previous));
                    previous = v;
                } else {
                    const int b = v >> 8;
                    put8(out, static_cast<uint8_t>(b - previous));
                    previous = b;
                }
            }
        }
    }
    return out;
}

// Halves of +100 and -100 in the high byte, so 8-bit data keeps them exactly; sampleMap stays
// zero.
XmInstrument simpleInstrument(int frames, uint8_t loopType)
{
    XmInstrument ins;
    XmSample s;
    for (int i = 0; i < frames; ++i)
        s.frames.push_back(static_cast<int16_t>((i < frames / 2 ? 100 : -100) * 256));
    s.type = loopType;
    s.loopStart = 0;
    s.loopLength = loopType ? frames : 0;
    ins.samples.push_back(s);
    return ins;
}

Module* loadXmBytes(const std::vector<uint8_t>& bytes)
{
    // The copy outlives the call and is overwritten by the next one.
    static std::vector<uint8_t> kept;
    kept = bytes;
    setMemorySong(kept.data(), kept.size());
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    return loadModule(0, nullptr);
}
