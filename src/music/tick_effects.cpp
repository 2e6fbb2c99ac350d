// The effects of a row's later ticks (tick 1 onwards): the volume column's slides and the
// effect column's, with envelopes, fadeout and auto-vibrato stepped on every tick.
#include "internal/replayer.h"
#include "music/music.h"

#include <algorithm>

namespace {
// The high nibble wins: with 0x23 the volume rises by 2 and the 3 is ignored; only 0x0y slides
// down. The volume stays within 0..64.
void volumeSlide(Channel& c)
{
    const int32_t x = c.volumeSlide >> 4;
    const int32_t y = c.volumeSlide & 15;
    if (x)
        c.volume = std::min(c.volume + x, 64);
    else
        c.volume = std::max(c.volume - y, 0);
    c.updateFlags |= volumeChanged;
}

// Steps the vibrato phase, wrapping by 64 once it passes 31: position 28 with speed 6 gives 34,
// stored as -30.
void advanceVibrato(Channel& c)
{
    int32_t pos = c.vibratoPos + c.vibratoSpeed;
    if (pos > 31)
        pos -= 64;
    c.vibratoPos = static_cast<int8_t>(pos);
}

// Maps a multi-retrig volume code to the new volume; codes 0, 8 and any others leave it as is.
// Example: volume 48 with code 6 gives 32, with code 14 gives 72, which fxMultiRetrig then clamps
// to 64.
int32_t retrigVolume(int32_t x, int32_t volume)
{
    switch (x) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    case 6: return 2 * volume / 3;
    case 7: return volume / 2;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return 3 * volume / 2;
    case 15: return 2 * volume;
    default: return volume;
    }
}

// Runs one later tick's effect-column command; processTick calls it after the envelopes and the
// volume column, so the flags it clears or sets are the last word before updateVoice.
void tickEffect(Module* m, Channel& c, const Cell& cell, const Sample* s)
{
    const uint8_t xx = cell.parameter;
    const int32_t x = xx >> 4;
    const int32_t y = xx & 15;
    switch (cell.effect) {
    case fxArpeggio:
        if (xx) {
            // Cycles base note, +x and +y by tick: with parameter 0x37, tick 4 (phase 1) adds 3
            // notes and tick 5 adds 7. Linear frequencies take 64 per note; otherwise the offset
            // is the difference of the two Amiga periods at the sample's finetune.
            const int32_t phase = m->tick % 3;
            const int32_t k = phase == 0 ? 0 : phase == 1 ? x : y;
            if (usesLinearFrequencies(m))
                c.periodOffset = 64 * k;
            else
                c.periodOffset = amigaPeriod(c.realNote + k, s->finetune) - amigaPeriod(c.realNote, s->finetune);
            c.updateFlags |= freqChanged;
        }
        break;
    case fxPortaUp:
        // The period falls by four times the stored speed, never below 56.
        c.period = std::max(c.period - 4 * c.portaUpSpeed, 56);
        c.updateFlags |= freqChanged;
        break;
    case fxPortaDown:
        c.period = bounded(int64_t(c.period) + 4 * c.portaDownSpeed);
        c.updateFlags |= freqChanged;
        break;
    case fxTonePorta: tonePortamento(&c); break;
    case fxVibrato:
        vibrato(&c);
        advanceVibrato(c);
        break;
    case fxTonePortaVolumeSlide:
        tonePortamento(&c);
        volumeSlide(c);
        break;
    case fxVibratoVolumeSlide:
        vibrato(&c);
        advanceVibrato(c);
        volumeSlide(c);
        break;
    case fxTremolo: tremolo(&c); break;
    case fxVolumeSlide: volumeSlide(c); break;
    case fxExtended:
        if (x == exRetrigger) {
            // y of 0 never retriggers and is kept out of the modulo; with y 3 the note restarts on
            // ticks 3, 6, 9 and so on.
            if (y != 0 && m->tick % y == 0)
                c.updateFlags |= freqChanged | volumeChanged | triggerNote;
        } else if (x == exNoteCut) {
            if (m->tick == y) {
                c.volume = 0;
                c.updateFlags |= volumeChanged;
            }
        } else if (x == exNoteDelay && !(y == 0 && m->rules.noteDelayZeroPlays)) {
            // A key-off delayed to tick y under the delayedKeyOff rule: processRow skipped it on
            // tick 0, so it happens now, after the instrument reset and the volume column.
            if (m->tick == y && cell.note == 0xFF && m->rules.delayedKeyOff) {
                if (cell.instrument)
                    resetChannelFromSample(&c, s);
                if (m->rules.keyOffZeroesVolume && !(soundFor(m, c).instrument->volumeType & envelopeOn))
                    c.volume = 0;
                if (cell.volume)
                    applyVolumeColumn(&c, cell.volume);
                c.keyOff = 1;
                c.updateFlags |= volumeChanged;
            } else if (m->tick == y) {
                const int32_t volume = c.volume;
                const int32_t panning = c.panning;
                resetChannelFromSample(&c, s);
                // Without an instrument in the cell, the delayResetsOnlyWithInstrument rule keeps
                // the volume and panning the channel had before the reset.
                if (!cell.instrument && m->rules.delayResetsOnlyWithInstrument) {
                    c.volume = volume;
                    c.panning = panning;
                }
                c.period = c.notePeriod;
                c.updateFlags |= freqChanged;
                if (cell.volume)
                    applyVolumeColumn(&c, cell.volume);
                c.updateFlags |= triggerNote;
            } else {
                // On ticks other than y the delayed note must not sound, so this tick's frequency,
                // volume, panning and trigger flags, including those the envelopes and volume
                // column set, are dropped.
                c.updateFlags &= ~(freqChanged | volumeChanged | panChanged | triggerNote);
            }
        }
        break;
    case fxGlobalVolumeSlide: {
        // Uses the module's stored slide value, not this cell's parameter, with the same
        // high-nibble-first rule as volumeSlide; global volume stays within 0..64.
        const int32_t gx = m->globalVolumeSlide >> 4;
        const int32_t gy = m->globalVolumeSlide & 15;
        if (gx)
            m->globalVolume = std::min(m->globalVolume + gx, 64);
        else
            m->globalVolume = std::max(m->globalVolume - gy, 0);
        break;
    }
    case fxPanningSlide: {
        // The same nibble rule on the channel's stored pan slide, with panning kept within 0..255.
        const int32_t px = c.panSlide >> 4;
        const int32_t py = c.panSlide & 15;
        if (px)
            c.panning = std::min(c.panning + px, 255);
        else
            c.panning = std::max(c.panning - py, 0);
        c.updateFlags |= panChanged;
        break;
    }
    case fxMultiRetrig:
        // An interval of 0 never retriggers; the volume changes only for a nonzero retrig volume
        // code, clamped to 0..64.
        if (c.retrigInterval != 0 && m->tick % c.retrigInterval == 0) {
            if (c.retrigVolume != 0) {
                c.volume = std::max(std::min(retrigVolume(c.retrigVolume, c.volume), 64), 0);
                c.updateFlags |= volumeChanged;
            }
            c.updateFlags |= triggerNote;
        }
        break;
    case fxTremor: tremor(&c); break;
    case fxKeyOff:
        // Key-off at the tick the parameter names; processRow leaves nonzero parameters to this
        // case under keyOffAtTick.
        if (m->rules.keyOffAtTick && m->tick == cell.parameter) {
            if (m->rules.keyOffZeroesVolume && !(soundFor(m, c).instrument->volumeType & envelopeOn))
                c.volume = 0;
            c.keyOff = 1;
            c.updateFlags |= volumeChanged;
        }
        break;
    default: break;
    }
}
}

void processTick(Module* m)
{
    const Cell* cells = rowCells(m, m->orderPosition, m->cellRow);
    for (int32_t ch = 0; ch < m->channelCount; ++ch) {
        Channel& c = replayState.channels[ch];
        const Cell& cell = cells[ch];
        const RowSound sound = soundFor(m, c);
        const Instrument* ins = sound.instrument;
        const Sample* s = sound.sample;
        // Offsets and flags start afresh each tick, so an arpeggio's or vibrato's offset from the
        // last tick does not carry over unless set again.
        c.volumeOffset = 0;
        c.periodOffset = 0;
        c.updateFlags = 0;
        // With false, a key-off on an instrument without a volume envelope does not zero the
        // envelope value here; only the fadeout runs.
        stepEnvelopesAndFade(c, ins, false);
        const int32_t y = cell.volume & 15;
        // Volume-column commands acting on every later tick: 6 and 7 slide down and up by y within
        // 0..64, B sets the vibrato depth and vibrates, D and E move panning left and right, F
        // continues the tone portamento; others do nothing after tick 0.
        switch (cell.volume >> 4) {
        case 0x6:
            c.volume = std::max(c.volume - y, 0);
            c.updateFlags |= volumeChanged;
            break;
        case 0x7:
            c.volume = std::min(c.volume + y, 64);
            c.updateFlags |= volumeChanged;
            break;
        case 0xB:
            c.vibratoDepth = static_cast<uint8_t>(y);
            vibrato(&c);
            advanceVibrato(c);
            break;
        case 0xD:
            c.panning = bounded(int64_t(c.panning) - y);
            c.updateFlags |= panChanged;
            break;
        case 0xE:
            c.panning = bounded(int64_t(c.panning) + y);
            c.updateFlags |= panChanged;
            break;
        case 0xF: tonePortamento(&c); break;
        default: break;
        }
        tickEffect(m, c, cell, s);
        autoVibrato(&c, ins);
        updateVoice(&c, s, m);
    }
}
