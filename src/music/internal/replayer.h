#pragma once
// The replayer's channels and the functions that play rows and ticks: effects, pitch,
// envelopes, and the push of a channel's state into its voice (ticks_and_rows.cpp,
// row_effects.cpp, tick_effects.cpp, pitch.cpp).
#include "mixer.h"
#include "module.h"

#include <algorithm>
#include <cstdint>

constexpr int channelTableSize = 32;

enum : uint8_t {
    freqChanged = 1,
    volumeChanged = 2,
    panChanged = 4,
    triggerNote = 8,
    resetPosition = 32,
};

struct Channel {
    uint8_t note;
    uint8_t updateFlags;
    Voice* voice;
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeOffset;
    int32_t periodOffset;
    int32_t volEnvTick, volEnvPoint, volEnvValue16, volEnvValue, volEnvSlope;
    uint8_t volEnvDone;
    int32_t panEnvTick, panEnvPoint, panEnvValue16, panEnvValue, panEnvSlope;
    uint8_t panEnvDone;
    int32_t fadeoutVolume;
    int32_t autoVibratoPos;
    int32_t autoVibratoSweep;
    uint8_t keyOff;
    uint8_t instrumentIndex;
    uint8_t realNote;
    int32_t notePeriod;
    uint8_t lastEffect;
    int32_t sampleOffset;
    uint8_t portaDownSpeed;
    uint8_t portaUpSpeed;
    uint8_t extraFineDown;
    uint8_t extraFineUp;
    uint8_t volumeSlide;
    uint8_t panSlide;
    uint8_t retrigVolume;
    uint8_t retrigInterval;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPos;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPos;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCount;
    uint8_t tremorOn;
    uint8_t tremorOff;
    int32_t loopRow;
    int32_t loopCount;
    uint8_t waveControl;
    uint8_t fineVolumeSlide;
    uint8_t finePortaUp;
    uint8_t finePortaDown;
};

// The channels the replayer drives. Only one module plays at a time (the output's current
// one; its position and speed are in the Module), so one set of channels: a single record.
struct ReplayState {
    Channel channels[channelTableSize];
};

extern ReplayState replayState;

// What the row processing (ticks_and_rows.cpp) and the later ticks (tick_effects.cpp) share.
// The cells of a row; a row beyond its pattern's end, or of a pattern the song lacks, reads
// as empty.
const Cell* rowCells(const Module* module, int32_t order, int32_t row);
struct RowSound {
    const Instrument* instrument;
    Sample* sample; // not const: E5y sets its finetune for good
};
// The instrument and sample a channel plays, chosen afresh on every tick.
RowSound soundFor(Module* module, const Channel& channel);
// Steps both envelopes and the fadeout after key-off; on tick 0, a key-off without a volume
// envelope silences the channel.
void stepEnvelopesAndFade(Channel& channel, const Instrument* instrument, bool silenceWithoutEnvelope);
// Periods and pannings that slides move without a bound stay far from overflow.
inline int32_t bounded(int64_t value)
{
    constexpr int32_t periodLimit = 1 << 30;
    return static_cast<int32_t>(std::clamp<int64_t>(value, -periodLimit, periodLimit));
}

int32_t framesPerTickFor(int32_t bpm, uint32_t rate);
void setBpm(Module* module, int32_t bpm);
void playTick(Module* module);
void processRow(Module* module);
void processTick(Module* module);
// Tick 0's commands (row_effects.cpp): the volume column's, and the effect column's for a
// channel whose cell processRow has taken. A position jump sets jumped, which a later pattern
// break in the same row reads; EDy puts back the period, volume and panning saved before the
// cell.
void applyVolumeColumn(Channel* channel, uint8_t command);
void rowEffect(Module* module, Channel& channel, const Cell& cell, const Instrument* instrument, Sample* sample,
               bool& jumped, int32_t savedPeriod, int32_t savedVolume, int32_t savedPanning);
void resetChannelFromSample(Channel* channel, const Sample* sample);
// Puts the song back at its start: global volume, speed and tempo from the header, order 0
// row 0 tick 0, and every channel cleared and paired with its voice.
void resetPlayState(Module* module);

int32_t amigaPeriod(int32_t note, int32_t finetune);
int32_t notePeriodFor(const Module* module, int32_t realNote, int32_t finetune);
// The frequency updateVoice derives from a period plus offset (before the 100 Hz floor).
int32_t frequencyFor(const Module* module, int32_t period, int32_t periodOffset);
void tonePortamento(Channel* channel);
void vibrato(Channel* channel);
void tremolo(Channel* channel);
void tremor(Channel* channel);
void autoVibrato(Channel* channel, const Instrument* instrument);

struct EnvelopeState {
    int32_t* tick;
    int32_t* point;
    int32_t* value16;
    int32_t* value;
    int32_t* slope;
    uint8_t* done;
};
struct EnvelopeDefinition {
    uint8_t type;
    uint8_t pointCount;
    const EnvelopePoint* points;
    uint8_t sustain;
    uint8_t loopStart;
    uint8_t loopEnd;
};
void stepEnvelope(Channel* channel, const EnvelopeState& state, const EnvelopeDefinition& definition, uint8_t flag);
// A 16.16 envelope value kept in 32 bits. Only an envelope position command before the first
// point takes it outside 0..64; its course is kept, saturating only far beyond 32 bits.
int32_t saturateEnvelope16(int64_t value16);
// The 0..64 value an envelope hands on, from its 16.16 value.
int32_t envelopeValue(int32_t value16);
void updateVoice(Channel* channel, const Sample* sample, const Module* module);
