// The song definition in the terms of the XM writer: every pattern packed, every instrument
// header full size, samples 8-bit with a forward loop or none.
#include "song.h"
#include "xm_writer.h"

namespace songgen {
namespace {

// Converts one generator instrument to the writer's form. Each 8-bit value is widened by 256
// because the writer keeps only the high byte of 8-bit frames, so -3 becomes -768 and is written
// back as -3.
XmInstrument instrumentFor(const InstrumentDef& def)
{
    XmInstrument ins;
    ins.name = def.name;
    for (const SampleDef& s : def.samples) {
        XmSample sample;
        sample.frames.reserve(s.data.size());
        for (int8_t v : s.data)
            sample.frames.push_back(static_cast<int16_t>(v * 256));
        // A sample with no loop gets type 0 and a loop start of 0, so a leftover start value is
        // never written without a loop.
        sample.type = s.loopLength ? 1 : 0;
        sample.loopStart = s.loopLength ? s.loopStart : 0;
        sample.loopLength = s.loopLength;
        sample.volume = s.volume;
        sample.finetune = s.finetune;
        sample.panning = s.panning;
        sample.relativeNote = s.relativeNote;
        sample.name = s.name;
        ins.samples.push_back(sample);
    }
    for (const EnvelopePoint& p : def.volumeEnvelope)
        ins.volumeEnvelope.push_back({p.x, p.y});
    const bool sustain = def.volumeSustain >= 0;
    ins.volumeSustain = sustain ? static_cast<uint8_t>(def.volumeSustain) : 0;
    // Bit 0 turns the envelope on only when it has at least two points, and bit 1 adds the
    // sustain. Three points with sustain index 1 give type 3, and a single point gives 0.
    ins.volumeType = def.volumeEnvelope.size() >= 2 ? static_cast<uint8_t>(1 | (sustain ? 2 : 0)) : 0;
    ins.fadeout = def.fadeout;
    ins.vibratoType = def.vibratoType;
    ins.vibratoSweep = def.vibratoSweep;
    ins.vibratoDepth = def.vibratoDepth;
    ins.vibratoRate = def.vibratoRate;
    return ins; // every note plays sample 0; no panning envelope
}

} // namespace

std::vector<uint8_t> writeXm(const SongDef& song)
{
    XmSong xm;
    xm.title = song.title;
    xm.tracker = song.tracker;
    xm.channels = kChannels;
    xm.speed = song.speed;
    xm.bpm = song.bpm;
    xm.orders = song.orders;
    xm.packCells = true;
    xm.shortEmptyInstruments = false;
    // XmSong starts with one default pattern. Without this clear, that pattern would sit at index
    // 0 ahead of the song's own.
    xm.patterns.clear();
    for (const std::vector<Cell>& cells : song.patterns) {
        XmPattern p;
        // 896 cells make 64 rows. The writer later resizes to rows × 14, so a partial last row is
        // dropped.
        p.rows = static_cast<int>(cells.size() / kChannels);
        for (const Cell& c : cells)
            p.cells.push_back({c.note, c.instrument, c.volume, c.effect, c.parameter});
        xm.patterns.push_back(p);
    }
    for (const InstrumentDef& def : song.instruments)
        xm.instruments.push_back(instrumentFor(def));
    // The global-namespace writer is named explicitly, because unqualified lookup inside songgen
    // would find this function again.
    return ::writeXm(xm);
}

std::vector<uint8_t> buildSong() { return writeXm(buildSongDef()); }

} // namespace songgen
