// XM 0x0104 writer: header, patterns, instruments with their delta-encoded samples.
#include "xm_writer.h"

#include <algorithm>

namespace {
// Counts the 4-byte size field, eight u16 fields (16 bytes) and the 256-byte order table, giving
// 276.
constexpr uint32_t songHeaderSize = 276; // counted from the header size field
// 29 bytes of name and count, then 4 for the sample header size, 96 for the map, 96 for two
// envelopes and 16 for counts, types, vibrato and fadeout. That makes 241, and padTo fills the
// rest up to 263.
constexpr uint32_t instrumentHeaderSize = 263;
// Size field 4 + name 22 + type 1 + sample count 2.
constexpr uint32_t emptyInstrumentHeaderSize = 29;
// Three u32 lengths (12), six single bytes and a 22-byte name.
constexpr uint32_t sampleHeaderSize = 40;

struct Out {
    std::vector<uint8_t> bytes;

    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    // Little-endian, low byte first, so 0x0104 is written as 04 01.
    void u16(uint32_t v)
    {
        u8(v & 0xFF);
        u8(v >> 8 & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Always exactly width bytes: a longer string is cut, and a shorter one is padded with zeros.
    void text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    // Only grows the buffer and never truncates bytes already written.
    void padTo(size_t size) { bytes.resize(std::max(bytes.size(), size), 0); }
};

bool isEmpty(const XmCell& c) { return !c.note && !c.instrument && !c.volume && !c.effect && !c.parameter; }

// When packing, a pattern whose cells are all empty yields no bytes at all. Otherwise a mask byte
// (bit 7 set) names the nonzero fields: a cell with note 49 and instrument 2 only gets mask 0x83
// followed by 49 and 2, which is 3 bytes instead of 5. Without packing, every cell, even an empty
// one, takes 5 bytes.
std::vector<uint8_t> cellBytes(const std::vector<XmCell>& cells, bool pack)
{
    std::vector<uint8_t> out;
    if (pack && std::all_of(cells.begin(), cells.end(), isEmpty))
        return out;
    for (const XmCell& c : cells) {
        const uint8_t fields[5] = {static_cast<uint8_t>(c.note == 0xFF ? 97 : c.note), c.instrument, c.volume, c.effect,
                                   c.parameter};
        uint8_t mask = 0x80;
        for (int i = 0; i < 5; ++i)
            if (fields[i])
                mask |= static_cast<uint8_t>(1 << i);
        // A full cell is shorter without its mask.
        if (!pack || mask == 0x9F) {
            out.insert(out.end(), fields, fields + 5);
            continue;
        }
        out.push_back(mask);
        for (uint8_t field : fields)
            if (field)
                out.push_back(field);
    }
    return out;
}

void writeEnvelope(Out& o, const std::vector<XmEnvelopePoint>& points)
{
    // Always 12 points, 48 bytes: missing points are written as zeros, and points past the twelfth
    // are not written.
    for (size_t i = 0; i < 12; ++i) {
        const XmEnvelopePoint p = i < points.size() ? points[i] : XmEnvelopePoint{};
        o.u16(p.x);
        o.u16(p.y);
    }
}

void writeInstrument(Out& o, const XmInstrument& ins, bool shortWhenEmpty)
{
    // Remembered so the header can be padded to a fixed size counted from its own start.
    const size_t start = o.bytes.size();
    const bool empty = ins.samples.empty();
    o.u32(empty && shortWhenEmpty ? emptyInstrumentHeaderSize : instrumentHeaderSize);
    o.text(ins.name, 22);
    o.u8(0); // type
    o.u16(static_cast<uint32_t>(ins.samples.size()));
    // Without samples, the header is either the 29 bytes already written or zero-padded to the
    // full 263.
    if (empty) {
        if (!shortWhenEmpty)
            o.padTo(start + instrumentHeaderSize);
        return;
    }
    o.u32(sampleHeaderSize);
    for (uint8_t slot : ins.sampleMap)
        o.u8(slot);
    writeEnvelope(o, ins.volumeEnvelope);
    writeEnvelope(o, ins.panningEnvelope);
    o.u8(static_cast<uint32_t>(ins.volumeEnvelope.size()));
    o.u8(static_cast<uint32_t>(ins.panningEnvelope.size()));
    o.u8(ins.volumeSustain);
    o.u8(ins.volumeLoopStart);
    o.u8(ins.volumeLoopEnd);
    o.u8(ins.panningSustain);
    o.u8(ins.panningLoopStart);
    o.u8(ins.panningLoopEnd);
    o.u8(ins.volumeType);
    o.u8(ins.panningType);
    o.u8(ins.vibratoType);
    o.u8(ins.vibratoSweep);
    o.u8(ins.vibratoDepth);
    o.u8(ins.vibratoRate);
    o.u16(ins.fadeout);
    // The fields above end at 241 bytes, so this adds 22 zero bytes.
    o.padTo(start + instrumentHeaderSize); // the reserved bytes
    for (const XmSample& s : ins.samples) {
        // Header lengths are in bytes: 100 frames of a 16-bit sample are written as 200.
        const uint32_t unit = s.sixteenBit ? 2 : 1;
        o.u32(static_cast<uint32_t>(s.frames.size()) * unit);
        o.u32(s.loopStart * unit);
        o.u32(s.loopLength * unit);
        o.u8(s.volume);
        o.u8(static_cast<uint8_t>(s.finetune));
        o.u8(s.type | (s.sixteenBit ? 16 : 0));
        o.u8(s.panning);
        o.u8(static_cast<uint8_t>(s.relativeNote));
        o.u8(0); // reserved
        o.text(s.name, 22);
    }
    // All the data after all the headers, each sample as differences from its previous value.
    for (const XmSample& s : ins.samples) {
        // The difference chain restarts at 0 for each sample. The 8-bit values 10 and 5 are
        // written as 10 and 251, because -5 wraps modulo 256.
        int previous = 0;
        for (int16_t v : s.frames) {
            if (s.sixteenBit) {
                o.u16(static_cast<uint16_t>(v - previous));
                previous = v;
            } else {
                const int b = v >> 8;
                o.u8(static_cast<uint8_t>(b - previous));
                previous = b;
            }
        }
    }
}
}

// The pattern is resized to rows × channels on every call, so any in-range index exists, while
// at() throws for a pattern or index outside it. A reference stays valid only until the next
// resize.
XmCell& XmSong::cell(int pattern, int row, int channel)
{
    XmPattern& p = patterns.at(pattern);
    p.cells.resize(size_t(p.rows) * channels);
    return p.cells.at(size_t(row) * channels + channel);
}

std::vector<uint8_t> writeXm(const XmSong& song)
{
    Out o;
    // Exactly 17 bytes, with no terminator.
    o.text("Extended Module: ", 17);
    o.text(song.title, 20);
    o.u8(0x1A);
    o.text(song.tracker, 20);
    o.u16(0x0104);
    o.u32(songHeaderSize);
    o.u16(static_cast<uint32_t>(song.orders.size()));
    o.u16(song.restart);
    o.u16(song.channels);
    o.u16(static_cast<uint32_t>(song.patterns.size()));
    o.u16(static_cast<uint32_t>(song.instruments.size()));
    o.u16(song.flags);
    o.u16(song.speed);
    o.u16(song.bpm);
    for (size_t i = 0; i < 256; ++i)
        o.u8(i < song.orders.size() ? song.orders[i] : 0);
    for (const XmPattern& p : song.patterns) {
        // A copy, padded with empty cells, so that a short cell list in the const song still fills
        // rows × channels.
        std::vector<XmCell> cells = p.cells;
        cells.resize(size_t(p.rows) * song.channels, XmCell{});
        const std::vector<uint8_t> data = p.storeEmpty ? std::vector<uint8_t>{} : cellBytes(cells, song.packCells);
        // 4 + 1 + 2 + 2 bytes: this length field, the packing type, the row count and the data
        // size.
        o.u32(9); // pattern header length
        o.u8(0);  // packing type
        o.u16(static_cast<uint32_t>(p.rows));
        o.u16(static_cast<uint32_t>(data.size()));
        o.bytes.insert(o.bytes.end(), data.begin(), data.end());
    }
    for (const XmInstrument& ins : song.instruments)
        writeInstrument(o, ins, song.shortEmptyInstruments);
    return o.bytes;
}
