#pragma once
// The loaded song as the loader builds it and the replayer and mixer read it: samples,
// instruments with their envelopes, patterns of cells, and the module with its play state.
#include "music/music.h"

#include <cstdint>
#include <vector>

struct Sample {
    int16_t* data; // length + 8 frames, zero beyond the sample; null when empty
    uint32_t length;
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
    uint8_t loopMode; // 1 none, 2 forward, 4 ping-pong
    int8_t relativeNote;
    bool adpcm; // stored as ModPlug 4-bit ADPCM (decoded by the loader)
};

enum : uint8_t { loopNone = 1, loopForward = 2, loopPingPong = 4 };

struct EnvelopePoint {
    uint16_t x;
    uint16_t y;
};

constexpr int maxEnvelopePoints = 12;

struct Instrument {
    int32_t sampleCount;
    Sample* samples[16];
    uint8_t sampleMap[96];
    EnvelopePoint volumeEnvelope[maxEnvelopePoints];
    EnvelopePoint panningEnvelope[maxEnvelopePoints];
    uint8_t volumePointCount, panningPointCount;
    uint8_t volumeSustain, volumeLoopStart, volumeLoopEnd;
    uint8_t panningSustain, panningLoopStart, panningLoopEnd;
    uint8_t volumeType, panningType;
    uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
    uint16_t fadeout;
};

enum : uint8_t { envelopeOn = 1, envelopeSustain = 2, envelopeLoop = 4 };

struct Cell {
    uint8_t note; // 0 none, 1..96, 0xFF key-off
    uint8_t instrument;
    uint8_t volume;
    uint8_t effect;
    uint8_t parameter;
};

// XM effect numbers: 0 to 9, then A = 10 ... X = 33.
enum : uint8_t {
    fxArpeggio = 0,
    fxPortaUp = 1,
    fxPortaDown = 2,
    fxTonePorta = 3,
    fxVibrato = 4,
    fxTonePortaVolumeSlide = 5,
    fxVibratoVolumeSlide = 6,
    fxTremolo = 7,
    fxSetPanning = 8,
    fxSampleOffset = 9,
    fxVolumeSlide = 10,
    fxPositionJump = 11,
    fxSetVolume = 12,
    fxPatternBreak = 13,
    fxExtended = 14, // the E commands below, by the parameter's high nibble
    fxSpeedTempo = 15,
    fxGlobalVolume = 16,
    fxGlobalVolumeSlide = 17,
    fxKeyOff = 20,
    fxEnvelopePosition = 21,
    fxPanningSlide = 25,
    fxMultiRetrig = 27,
    fxTremor = 29,
    fxExtraFinePorta = 33, // X1y up, X2y down
};

// The E commands (effect 14), by the parameter's high nibble.
enum : uint8_t {
    exFinePortaUp = 1,
    exFinePortaDown = 2,
    exVibratoControl = 4,
    exSetFinetune = 5,
    exPatternLoop = 6,
    exTremoloControl = 7,
    exSetPanning = 8,
    exRetrigger = 9,
    exFineVolumeUp = 10,
    exFineVolumeDown = 11,
    exNoteCut = 12,
    exNoteDelay = 13,
    exPatternDelay = 14,
};

// The X commands (effect 33), by the parameter's high nibble.
enum : uint8_t { xfExtraFineUp = 1, xfExtraFineDown = 2 };

struct Pattern {
    int32_t rows;
    Cell* cells; // rows x channelCount
};

// Where the trackers (and the players musicians compare renders with) play a song otherwise
// than the show's rules do. A module is loaded with every rule off: the show's way.
struct ReplayRules {
    // A key-off on an instrument without a volume envelope sets the channel's volume to 0, so a
    // later volume command sounds the note again; the show's rule keeps it silent at every
    // later row until an instrument number.
    bool keyOffZeroesVolume;
    // ED0 plays the cell at once, as if it had no delay; the show's rule never starts its note.
    bool noteDelayZeroPlays;
    // A key-off under EDy (y > 0) comes at tick y and does not restart the note; the show's
    // rule keys off at tick 0 and restarts the note at tick y.
    bool delayedKeyOff;
    // A change of global volume reaches every channel in the tick it is made; the show's rule
    // lets each channel take it up at its next volume change.
    bool globalVolumeAtOnce;
    // Kxx keys off at tick xx (never when the row is shorter); the show's rule at tick 0.
    bool keyOffAtTick;
    // A note delayed by EDy takes the sample's volume and panning at tick y only when the cell
    // names an instrument (its envelopes start again either way); the show's rule takes them
    // always.
    bool delayResetsOnlyWithInstrument;
};
extern const ReplayRules showRules;
extern const ReplayRules trackerRules;

struct Module {
    Pattern* patterns;
    Instrument* instruments;
    int32_t framesLeftInTick;
    int32_t framesPerTick;
    uint16_t songLength;
    uint16_t restartPosition;
    uint16_t channelCount;
    int32_t usedPatternCount;
    int32_t patternCount;
    uint16_t instrumentCount;
    uint16_t flags; // linearFrequencyFlag; usesLinearFrequencies reads it
    uint16_t defaultSpeed;
    uint16_t defaultBpm;
    uint8_t orderTable[256];
    uint8_t initialGlobalVolume;
    // replayer state
    int32_t globalVolume;
    uint8_t globalVolumeSlide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t patternDelayTicks;
    int32_t nextRow;
    int32_t nextOrder;
    // The row whose cells tick 0 read; its later ticks continue them even when E6y has
    // already moved row back for the loop.
    int32_t cellRow;
    ReplayRules rules;
    void (*tickHandler)(Module*);
    SampleDataHook sampleDataHook;
};

// Bit 0 of the header's flags: the song's periods follow the linear table (a period step is a
// 64th of a semitone) rather than the Amiga one.
constexpr uint16_t linearFrequencyFlag = 1;
inline bool usesLinearFrequencies(const Module* module) { return (module->flags & linearFrequencyFlag) != 0; }

// The sample every empty slot points to, all zero: silence. Not const because the slots are
// writable (the loader fills them, E5y changes a sample's finetune), but nothing writes this
// one: E5y passes it by.
extern Sample emptySample;
// What the replayer plays for an instrument number the song lacks.
extern const Instrument emptyInstrument;

// What the loader keeps between calls. There is one loader, loading one song at a time, and
// what it reports is about the last load: a single record.
struct LoaderState {
    // Why the last load failed. Each check records its reason where it fails; the callers
    // only pass the failure on.
    XmLoadStatus lastStatus = {XmStatus::ok, -1, -1, -1, 0};
    // The sample the last load found cut short; instrument -1 when none.
    XmShortSample shortSample = {-1, -1, 0};
    // Samples beyond an instrument's 16 slots, held only while their data is read past, and
    // the instrument each belongs to.
    std::vector<Sample*> extraSamples;
    std::vector<int> extraSampleOwner;
};

extern LoaderState loaderState;

// Frees a module's patterns, instruments and samples. Nothing may be playing it.
void releaseModule(Module* module);
