// XM 0x0104 writer: header, packed patterns, instruments with their delta-encoded samples.
#include <algorithm>

#include "song.h"

namespace songgen {
namespace {

struct Out {
  std::vector<uint8_t> bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void text(const std::string& s, size_t width, char pad) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : pad);
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

std::vector<uint8_t> packPattern(const std::vector<Cell>& cells) {
  std::vector<uint8_t> out;
  if (std::all_of(cells.begin(), cells.end(), [](const Cell& c) { return c.empty(); })) return out;
  for (const Cell& c : cells) {
    const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    uint8_t mask = 0x80;
    for (int i = 0; i < 5; ++i)
      if (fields[i]) mask |= static_cast<uint8_t>(1 << i);
    if (mask == 0x9F) {
      out.insert(out.end(), fields, fields + 5);  // a full cell is shorter unpacked
      continue;
    }
    out.push_back(mask);
    for (int i = 0; i < 5; ++i)
      if (fields[i]) out.push_back(fields[i]);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> writeXm(const SongDef& song) {
  Out o;
  o.text("Extended Module: ", 17, 0);
  o.text(song.title, 20, 0);
  o.u8(0x1A);
  o.text(song.tracker, 20, 0);
  o.u16(0x0104);
  o.u32(276);  // header size, counted from this field
  o.u16(static_cast<unsigned>(song.orders.size()));
  o.u16(0);  // restart position
  o.u16(kChannels);
  o.u16(static_cast<unsigned>(song.patterns.size()));
  o.u16(static_cast<unsigned>(song.instruments.size()));
  o.u16(1);  // linear frequency table
  o.u16(song.speed);
  o.u16(song.bpm);
  for (size_t i = 0; i < 256; ++i) o.u8(i < song.orders.size() ? song.orders[i] : 0);

  for (const std::vector<Cell>& cells : song.patterns) {
    const std::vector<uint8_t> packed = packPattern(cells);
    o.u32(9);
    o.u8(0);
    o.u16(static_cast<unsigned>(cells.size() / kChannels));
    o.u16(static_cast<unsigned>(packed.size()));
    o.bytes.insert(o.bytes.end(), packed.begin(), packed.end());
  }

  for (const InstrumentDef& ins : song.instruments) {
    o.u32(263);
    o.text(ins.name, 22, 0);
    o.u8(0);
    o.u16(static_cast<unsigned>(ins.samples.size()));
    if (ins.samples.empty()) {
      o.zeros(263 - 29);
      continue;
    }
    o.u32(40);
    o.zeros(96);  // every note plays sample 0
    const size_t points = ins.volumeEnvelope.size();
    for (size_t i = 0; i < 12; ++i) {
      o.u16(i < points ? ins.volumeEnvelope[i].x : 0);
      o.u16(i < points ? ins.volumeEnvelope[i].y : 0);
    }
    o.zeros(48);  // no panning envelope
    o.u8(static_cast<unsigned>(points));
    o.u8(0);
    o.u8(ins.volumeSustain < 0 ? 0 : static_cast<unsigned>(ins.volumeSustain));
    o.u8(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    o.u8(points >= 2 ? (1u | (ins.volumeSustain >= 0 ? 2u : 0u)) : 0u);
    o.u8(0);
    o.u8(ins.vibratoType);
    o.u8(ins.vibratoSweep);
    o.u8(ins.vibratoDepth);
    o.u8(ins.vibratoRate);
    o.u16(ins.fadeout);
    o.zeros(22);
    for (const SampleDef& s : ins.samples) {
      o.u32(static_cast<uint32_t>(s.data.size()));
      o.u32(s.loopLength ? s.loopStart : 0);
      o.u32(s.loopLength);
      o.u8(s.volume);
      o.u8(static_cast<uint8_t>(s.finetune));
      o.u8(s.loopLength ? 1 : 0);  // forward loop, 8-bit
      o.u8(s.panning);
      o.u8(static_cast<uint8_t>(s.relativeNote));
      o.u8(0);
      o.text(s.name, 22, 0);
    }
    for (const SampleDef& s : ins.samples) {
      int8_t previous = 0;
      for (int8_t v : s.data) {
        o.u8(static_cast<uint8_t>(v - previous));
        previous = v;
      }
    }
  }
  return o.bytes;
}

std::vector<uint8_t> buildSong() { return writeXm(buildSongDef()); }

}  // namespace songgen
