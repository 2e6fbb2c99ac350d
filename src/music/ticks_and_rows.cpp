// The tick driver and row processing: playTick, the tick handler a module starts with, runs
// each row's tick 0 here (notes, instruments, key-offs, envelopes; the volume column's and the
// effect column's commands from row_effects.cpp) and hands later ticks to tick_effects.cpp.
// Also the play state's reset and the tempo.
#include "internal/output.h"
#include "internal/replayer.h"
#include "music/music.h"

#include <algorithm>
#include <cstring>

ReplayState replayState;
const Instrument emptyInstrument = {};
// showRules has every field zeroed; trackerRules turns on all six fields in declaration order.
const ReplayRules showRules = {};
const ReplayRules trackerRules = {true, true, true, true, true, true};

namespace {
// framesPerTickFor uses these as frames = 1000 / (bpm * 0.4) milliseconds times rate * 0.001.
constexpr float bpmScale = 0.4f;
constexpr float millisecondScale = 0.001f;
// A row beyond a pattern's end (or of a pattern the song lacks) reads as empty.
const Cell emptyRow[channelTableSize] = {};

// Positions outside 0..255 and pattern indices at or past patternCount count as 0 rows, which
// playTick treats as the end of the pattern.
int32_t patternRows(const Module* m, int32_t order)
{
    if (order < 0 || order > 255)
        return 0;
    const int32_t patternIndex = m->orderTable[order];
    return patternIndex < m->patternCount ? m->patterns[patternIndex].rows : 0;
}

// These accessors bundle pointers to one channel's envelope fields, and the definitions one
// instrument's settings, so stepEnvelope runs volume and panning envelopes with the same code.
EnvelopeState volumeState(Channel& c)
{
    return {&c.volEnvTick, &c.volEnvPoint, &c.volEnvValue16, &c.volEnvValue, &c.volEnvSlope, &c.volEnvDone};
}

EnvelopeState panningState(Channel& c)
{
    return {&c.panEnvTick, &c.panEnvPoint, &c.panEnvValue16, &c.panEnvValue, &c.panEnvSlope, &c.panEnvDone};
}

EnvelopeDefinition volumeDefinition(const Instrument* ins)
{
    return {ins->volumeType,    ins->volumePointCount, ins->volumeEnvelope,
            ins->volumeSustain, ins->volumeLoopStart,  ins->volumeLoopEnd};
}

EnvelopeDefinition panningDefinition(const Instrument* ins)
{
    return {ins->panningType,    ins->panningPointCount, ins->panningEnvelope,
            ins->panningSustain, ins->panningLoopStart,  ins->panningLoopEnd};
}
}

// Cells are stored row by row, channelCount per row, so row 2 of a 4-channel pattern starts at
// cell 8. Any order, pattern or row that does not exist gives emptyRow.
const Cell* rowCells(const Module* m, int32_t order, int32_t row)
{
    if (order < 0 || order > 255)
        return emptyRow;
    const int32_t patternIndex = m->orderTable[order];
    if (patternIndex >= m->patternCount)
        return emptyRow;
    const Pattern& pattern = m->patterns[patternIndex];
    if (row < 0 || row >= pattern.rows || !pattern.cells)
        return emptyRow;
    return pattern.cells + size_t(row) * m->channelCount;
}

// The instrument comes from the channel's index, the sample from its note through the sample map;
// an index past instrumentCount or a map slot of 16 or more gives the empty instrument or sample,
// so the pointers returned are never null.
RowSound soundFor(Module* m, const Channel& c)
{
    if (c.instrumentIndex >= m->instrumentCount)
        return {&emptyInstrument, &emptySample};
    Instrument* ins = &m->instruments[c.instrumentIndex];
    // Notes past the 96-entry map (cell notes 98 to 254) play the empty sample: nothing.
    if (c.note >= 96)
        return {ins, &emptySample};
    const uint8_t slot = ins->sampleMap[c.note];
    return {ins, slot < 16 ? ins->samples[slot] : &emptySample};
}

// processRow calls this on tick 0 and processTick on later ticks, once per channel each tick.
// silenceWithoutEnvelope zeroes the envelope value after a key-off when the instrument has no
// volume envelope.
void stepEnvelopesAndFade(Channel& c, const Instrument* ins, bool silenceWithoutEnvelope)
{
    if (ins->volumeType & envelopeOn) {
        if (!c.volEnvDone)
            stepEnvelope(&c, volumeState(c), volumeDefinition(ins), volumeChanged);
    } else if (silenceWithoutEnvelope && c.keyOff) {
        c.volEnvValue = 0;
    }
    if ((ins->panningType & envelopeOn) && !c.panEnvDone)
        stepEnvelope(&c, panningState(c), panningDefinition(ins), panChanged);
    // After a key-off the fadeout runs once per tick: from 65536, a fadeout of 4096 reaches 0
    // after 16 ticks.
    if (c.keyOff) {
        c.fadeoutVolume = std::max(c.fadeoutVolume - ins->fadeout, 0);
        c.updateFlags |= volumeChanged;
    }
}

int32_t framesPerTickFor(int32_t bpm, uint32_t rate)
{
    if (bpm <= 0)
        return 0;
    // Example: bpm 125 at 44100 gives 1000 / 50 = 20 ms, so 882 frames; any fraction is truncated.
    // A bpm of 0 or less gives 0.
    const long double value =
        ((1000.0L / (bpm * static_cast<long double>(bpmScale))) * rate) * static_cast<long double>(millisecondScale);
    return static_cast<int32_t>(value);
}

void setBpm(Module* m, int32_t bpm)
{
    m->bpm = bpm;
    m->framesPerTick = framesPerTickFor(bpm, outputState.mixRate);
}

void resetPlayState(Module* m)
{
    m->globalVolume = m->initialGlobalVolume;
    m->nextRow = -1;
    m->nextOrder = -1;
    m->speed = m->defaultSpeed;
    m->row = 0;
    m->cellRow = 0;
    m->orderPosition = 0;
    m->tick = 0;
    m->patternDelayTicks = 0;
    m->framesLeftInTick = 0;
    m->bpm = m->defaultBpm;
    m->framesPerTick = framesPerTickFor(m->bpm, outputState.mixRate);
    // A song whose tempo is 0 would never advance; one tick per frame keeps time moving.
    if (m->framesPerTick <= 0)
        m->framesPerTick = 1;
    // Clears at most channelTableSize channels; each is zeroed first and then tied to its mixer
    // voice, since the memset would wipe that pointer.
    const int32_t count = std::min<int32_t>(m->channelCount, channelTableSize);
    for (int32_t i = 0; i < count; ++i) {
        std::memset(&replayState.channels[i], 0, sizeof(Channel));
        replayState.channels[i].voice = &mixerState.voices[i];
    }
}

// Starts a note afresh from the sample: its volume and panning, both envelopes at their first
// point, no key-off, full fadeout.
void resetChannelFromSample(Channel* c, const Sample* s)
{
    c->volume = s->volume;
    c->panning = s->panning;
    c->volEnvValue = 64;
    c->volEnvTick = c->volEnvPoint = c->volEnvSlope = 0;
    c->volEnvDone = 0;
    c->panEnvValue = 32;
    c->panEnvTick = c->panEnvPoint = c->panEnvSlope = 0;
    c->panEnvDone = 0;
    c->keyOff = 0;
    c->fadeoutVolume = 65536;
    c->autoVibratoPos = 0;
    c->autoVibratoSweep = 0;
    // A wave-control nibble of 4 or more keeps the vibrato (low nibble) or tremolo (high nibble)
    // phase running across notes.
    if ((c->waveControl & 0x0F) < 4)
        c->vibratoPos = 0;
    if ((c->waveControl >> 4) < 4)
        c->tremoloPos = 0;
    c->tremorCount = 0;
    c->updateFlags |= volumeChanged | panChanged;
}

void processRow(Module* m)
{
    // -1 means no jump pending; rowEffect may set either, and otherwise playTick computes the next
    // row itself.
    m->nextRow = -1;
    m->nextOrder = -1;
    bool jumped = false;
    // cellRow records this row so processTick reads the same cells on later ticks.
    m->cellRow = m->row;
    const Cell* cells = rowCells(m, m->orderPosition, m->row);
    for (int32_t ch = 0; ch < m->channelCount; ++ch) {
        Channel& c = replayState.channels[ch];
        const Cell& cell = cells[ch];
        // On a tone-portamento row the cell's instrument and note do not replace the channel's;
        // the note only sets the target period while the period stays.
        const bool portamentoRow = cell.effect == fxTonePorta || cell.effect == fxTonePortaVolumeSlide;
        const bool hasNote = cell.note != 0 && cell.note != 0xFF;
        if (cell.instrument != 0 && !portamentoRow)
            c.instrumentIndex = static_cast<uint8_t>(cell.instrument - 1);
        if (hasNote && !portamentoRow)
            c.note = static_cast<uint8_t>(cell.note - 1);
        const RowSound sound = soundFor(m, c);
        const Instrument* ins = sound.instrument;
        Sample* s = sound.sample;
        const int32_t savedPeriod = c.period;
        const int32_t savedVolume = c.volume;
        const int32_t savedPanning = c.panning;
        // Leaving tremolo folds its last offset into the volume, so clearing the offset below does
        // not make the volume jump back.
        if (c.lastEffect == fxTremolo && cell.effect != fxTremolo)
            c.volume += c.volumeOffset;
        c.lastEffect = cell.effect;
        c.volumeOffset = 0;
        c.updateFlags = 0;
        if (hasNote) {
            // realNote adds the sample's relative note: cell note 49 with relativeNote -12 gives
            // 36. The sample was looked up after c.note was set, so it is the new note's sample.
            c.realNote = static_cast<uint8_t>(cell.note - 1 + s->relativeNote);
            c.notePeriod = notePeriodFor(m, c.realNote, s->finetune);
            if (!portamentoRow)
                c.period = c.notePeriod;
            c.updateFlags = triggerNote;
        }
        c.periodOffset = 0;
        c.updateFlags |= freqChanged | volumeChanged;
        if (cell.instrument != 0)
            resetChannelFromSample(&c, s);
        // A note delay with a nonzero tick; a delay of 0 does not hold back a key-off.
        const bool delayed = cell.effect == fxExtended && (cell.parameter >> 4) == exNoteDelay && (cell.parameter & 15);
        // The key-off happens now unless a delayed key-off under delayedKeyOff waits for tick y in
        // tickEffect, or the key-off effect names a nonzero tick under keyOffAtTick.
        const bool keyOff = (cell.note == 0xFF && !(delayed && m->rules.delayedKeyOff)) ||
                            (cell.effect == fxKeyOff && !(cell.parameter != 0 && m->rules.keyOffAtTick));
        // The trackers' key-off comes before the cell's volume column and effect, which may
        // set a volume again at once.
        if (keyOff && m->rules.keyOffZeroesVolume && !(ins->volumeType & envelopeOn))
            c.volume = 0;
        if (cell.volume != 0)
            applyVolumeColumn(&c, cell.volume);
        if (keyOff)
            c.keyOff = 1;
        // Without an envelope, one rule set silences a key-off by zeroing the volume above; the
        // other zeroes the envelope value here instead.
        stepEnvelopesAndFade(c, ins, !m->rules.keyOffZeroesVolume);
        rowEffect(m, c, cell, ins, s, jumped, savedPeriod, savedVolume, savedPanning);
        autoVibrato(&c, ins);
        updateVoice(&c, s, m);
    }
}

void setPlayRules(Module* m, PlayRules rules)
{
    // Any value other than PlayRules::tracker selects showRules; a null module is ignored.
    if (m)
        m->rules = rules == PlayRules::tracker ? trackerRules : showRules;
}

void playTick(Module* m)
{
    // Saved so that a change of global volume during this tick can be pushed to every voice below.
    const int32_t globalVolume = m->globalVolume;
    if (m->tick != 0) {
        processTick(m);
    } else {
        // Pending jumps from the previous row take effect before the row is read.
        if (m->nextOrder >= 0)
            m->orderPosition = m->nextOrder;
        if (m->nextRow >= 0)
            m->row = m->nextRow;
        // A break to a row the pattern lacks starts the pattern at its top.
        if (m->row >= patternRows(m, m->orderPosition))
            m->row = 0;
        processRow(m);
        // With no jump the next row follows; past the pattern's end the order advances, and past
        // the song's end it goes to restartPosition, or 0 if that lies outside the song. Example:
        // row 63 of a 64-row pattern at order 5 of 6, restart 2, gives order 2, row 0.
        if (m->nextRow == -1) {
            m->nextRow = m->row + 1;
            if (m->nextRow >= patternRows(m, m->orderPosition)) {
                m->nextOrder = m->orderPosition + 1;
                if (m->nextOrder >= m->songLength)
                    m->nextOrder = m->restartPosition < m->songLength ? m->restartPosition : 0;
                m->nextRow = 0;
            }
        }
    }
    if (m->rules.globalVolumeAtOnce && m->globalVolume != globalVolume) {
        for (int32_t ch = 0; ch < std::min<int32_t>(m->channelCount, channelTableSize); ++ch) {
            Channel& c = replayState.channels[ch];
            // The flags are replaced, not added to, so only the volume is pushed to each voice.
            c.updateFlags = volumeChanged;
            updateVoice(&c, soundFor(m, c).sample, m);
        }
    }
    m->tick += 1;
    // A row lasts speed plus the pattern delay ticks: speed 6 with 12 delay ticks plays ticks 0 to
    // 17, then the delay is cleared for the next row.
    if (m->tick >= m->speed + m->patternDelayTicks) {
        m->patternDelayTicks = 0;
        m->tick = 0;
    }
}
