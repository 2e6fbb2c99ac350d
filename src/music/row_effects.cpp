// The effects a row starts at its tick 0: the volume column's commands (applyVolumeColumn) and
// the effect column's (rowEffect), which processRow in ticks_and_rows.cpp calls for each
// channel once the cell's note and instrument are taken. rowEffect hands each effect to its
// family: portamento and vibrato, volume and panning, the song's position and time, the sample
// offset, and the extended E commands.
// Needs the channel's sound as chosen for this row (soundFor) and the module's ReplayRules,
// which steer ED0. Only tick 0 is here: what an effect does on the row's later ticks is in
// tick_effects.cpp, and the periods, vibrato and tremor themselves in pitch.cpp.
#include "internal/replayer.h"
#include "music/music.h"

#include <algorithm>

namespace {
void setEnvelopePosition(Channel& c, const Instrument* ins, int32_t xx)
{
    const EnvelopePoint* P = ins->volumeEnvelope;
    const int32_t n = ins->volumePointCount;
    int32_t j;
    if (xx <= P[1].x) {
        j = 0;
    } else {
        j = n - 1;
        for (int32_t i = 1; i <= n - 2; ++i) {
            if (xx <= P[i + 1].x) {
                j = i;
                break;
            }
        }
    }
    c.volEnvPoint = j;
    if (j == n - 1) {
        c.volEnvValue = P[n - 1].y;
        c.volEnvDone = 1;
        return;
    }
    c.volEnvDone = 0;
    c.volEnvTick = xx;
    const int32_t dx = P[j + 1].x - P[j].x;
    c.volEnvSlope = dx == 0 ? 0 : ((P[j + 1].y - P[j].y) * 65536) / dx;
    // A position before the segment's first point starts below 0 (or above 64): the stored
    // value follows the segment's course from there, and only what reaches the volume is
    // held inside the envelope's range.
    const int64_t value16 = int64_t(xx - P[j].x) * c.volEnvSlope + int64_t(P[j].y) * 65536;
    c.volEnvValue16 = saturateEnvelope16(value16);
    c.volEnvPoint = j + 1;
    c.volEnvValue = envelopeValue(c.volEnvValue16);
}

// Portamento and vibrato (1xx to 6xx, X1y and X2y): false for any other effect.
bool pitchRowEffect(Channel& c, const Cell& cell)
{
    const uint8_t xx = cell.parameter;
    const int32_t x = xx >> 4;
    const int32_t y = xx & 15;
    switch (cell.effect) {
    case fxPortaUp:
        if (xx)
            c.portaUpSpeed = xx;
        break;
    case fxPortaDown:
        if (xx)
            c.portaDownSpeed = xx;
        break;
    case fxTonePorta:
        if (xx)
            c.portaSpeed = xx;
        c.portaTarget = c.notePeriod;
        c.updateFlags &= ~(freqChanged | triggerNote);
        break;
    case fxVibrato:
        if (x)
            c.vibratoSpeed = static_cast<uint8_t>(x);
        if (y)
            c.vibratoDepth = static_cast<uint8_t>(y);
        vibrato(&c);
        break;
    case fxTonePortaVolumeSlide:
        c.portaTarget = c.notePeriod;
        if (xx)
            c.volumeSlide = xx;
        c.updateFlags &= ~(freqChanged | triggerNote);
        break;
    case fxVibratoVolumeSlide:
        if (xx)
            c.volumeSlide = xx;
        vibrato(&c);
        break;
    case fxExtraFinePorta:
        if (x == xfExtraFineUp) {
            if (y)
                c.extraFineUp = static_cast<uint8_t>(y);
            c.period = bounded(int64_t(c.period) - c.extraFineUp);
        } else if (x == xfExtraFineDown) {
            if (y)
                c.extraFineDown = static_cast<uint8_t>(y);
            c.period = bounded(int64_t(c.period) + c.extraFineDown);
        }
        break;
    default: return false;
    }
    return true;
}

// Volume and panning, the channel's and the song's (7xy, 8xx, Axy, Cxx, Gxx, Hxy, Lxx, Pxy,
// Rxy, Txy): false for any other effect.
bool volumeRowEffect(Module* m, Channel& c, const Cell& cell, const Instrument* ins)
{
    const uint8_t xx = cell.parameter;
    const int32_t x = xx >> 4;
    const int32_t y = xx & 15;
    switch (cell.effect) {
    case fxTremolo:
        if (x)
            c.tremoloSpeed = static_cast<uint8_t>(x);
        if (y)
            c.tremoloDepth = static_cast<uint8_t>(y);
        break;
    case fxSetPanning:
        c.panning = xx;
        c.updateFlags |= panChanged;
        break;
    case fxVolumeSlide:
        if (xx)
            c.volumeSlide = xx;
        break;
    case fxSetVolume:
        c.volume = xx;
        c.updateFlags |= volumeChanged;
        break;
    case fxGlobalVolume:
        m->globalVolume = std::min<int32_t>(xx, 64);
        c.updateFlags |= volumeChanged;
        break;
    case fxGlobalVolumeSlide:
        if (xx)
            m->globalVolumeSlide = xx;
        break;
    case fxEnvelopePosition:
        if (ins->volumeType & envelopeOn)
            setEnvelopePosition(c, ins, xx);
        break;
    case fxPanningSlide:
        if (xx) {
            c.panSlide = xx;
            c.updateFlags |= panChanged;
        }
        break;
    case fxMultiRetrig:
        if (xx) {
            c.retrigVolume = static_cast<uint8_t>(x);
            c.retrigInterval = static_cast<uint8_t>(y);
        }
        break;
    case fxTremor:
        if (xx) {
            c.tremorOn = static_cast<uint8_t>(x + 1);
            c.tremorOff = static_cast<uint8_t>(y + 1);
        }
        tremor(&c);
        break;
    default: return false;
    }
    return true;
}

// The song's position and time (Bxx, Dxy, Fxx). A jump earlier in the row (jumped) keeps its
// order when a break follows it. Any other effect does nothing at tick 0.
void positionRowEffect(Module* m, const Cell& cell, bool& jumped)
{
    const uint8_t xx = cell.parameter;
    const int32_t x = xx >> 4;
    const int32_t y = xx & 15;
    switch (cell.effect) {
    case fxPositionJump:
        m->nextOrder = xx >= m->songLength ? 0 : xx;
        m->nextRow = 0;
        jumped = true;
        break;
    case fxPatternBreak:
        m->nextRow = 10 * x + y;
        if (m->nextRow > 63)
            m->nextRow = 0;
        if (!jumped)
            m->nextOrder = m->orderPosition + 1;
        if (m->nextOrder >= m->songLength)
            m->nextOrder = 0;
        break;
    case fxSpeedTempo:
        if (xx < 0x20)
            m->speed = xx;
        else
            setBpm(m, xx);
        break;
    default: break;
    }
}

// 9xx: the note starts xx * 256 frames in; at or past the sample's end, the note is not struck
// and the voice's position goes back to 0 instead.
void sampleOffsetEffect(Channel& c, uint8_t xx, const Sample* s)
{
    if (xx)
        c.sampleOffset = xx;
    if (uint64_t(c.sampleOffset) * 256 < uint64_t(s->loopStart) + s->loopLength) {
        c.voice->startOffset = static_cast<uint32_t>(c.sampleOffset * 256);
    } else {
        c.updateFlags &= ~triggerNote;
        c.updateFlags |= resetPosition;
    }
}

// The E commands, by the parameter's high nibble. EDy puts back the period, volume and
// panning the channel had before this row's cell (saved*): the note waits for tick y.
void extendedRowEffect(Module* m, Channel& c, uint8_t xx, Sample* s, int32_t savedPeriod, int32_t savedVolume,
                       int32_t savedPanning)
{
    const int32_t x = xx >> 4;
    const int32_t y = xx & 15;
    switch (x) {
    case exFinePortaUp:
        if (y)
            c.finePortaUp = static_cast<uint8_t>(y);
        c.period = bounded(int64_t(c.period) - 4 * c.finePortaUp);
        break;
    case exFinePortaDown:
        if (y)
            c.finePortaDown = static_cast<uint8_t>(y);
        c.period = bounded(int64_t(c.period) + 4 * c.finePortaDown);
        break;
    case exVibratoControl: c.waveControl = static_cast<uint8_t>((c.waveControl & 0xF0) | y); break;
    case exSetFinetune:
        // The shared empty sample stays all zero.
        if (s != &emptySample)
            s->finetune = static_cast<int8_t>(y);
        break;
    case exPatternLoop:
        if (y == 0) {
            c.loopRow = m->row;
        } else {
            c.loopCount = c.loopCount == 0 ? y : c.loopCount - 1;
            if (c.loopCount != 0)
                m->row = c.loopRow - 1;
        }
        break;
    case exTremoloControl: c.waveControl = static_cast<uint8_t>((c.waveControl & 0x0F) | y << 4); break;
    case exSetPanning:
        c.panning = y * 16;
        c.updateFlags |= panChanged;
        break;
    case exFineVolumeUp:
        if (y)
            c.fineVolumeSlide = static_cast<uint8_t>(y);
        c.volume = std::min(c.volume + c.fineVolumeSlide, 64);
        c.updateFlags |= volumeChanged;
        break;
    case exFineVolumeDown:
        if (y)
            c.fineVolumeSlide = static_cast<uint8_t>(y);
        c.volume = std::max(c.volume - c.fineVolumeSlide, 0);
        c.updateFlags |= volumeChanged;
        break;
    case exNoteDelay:
        if (y == 0 && m->rules.noteDelayZeroPlays)
            break;
        c.period = savedPeriod;
        c.volume = savedVolume;
        c.panning = savedPanning;
        c.updateFlags &= ~(freqChanged | volumeChanged | panChanged | triggerNote);
        break;
    case exPatternDelay: m->patternDelayTicks = y * m->speed; break;
    default: break;
    }
}
}

void rowEffect(Module* m, Channel& c, const Cell& cell, const Instrument* ins, Sample* s, bool& jumped,
               int32_t savedPeriod, int32_t savedVolume, int32_t savedPanning)
{
    if (cell.effect == fxExtended)
        extendedRowEffect(m, c, cell.parameter, s, savedPeriod, savedVolume, savedPanning);
    else if (cell.effect == fxSampleOffset)
        sampleOffsetEffect(c, cell.parameter, s);
    else if (!pitchRowEffect(c, cell) && !volumeRowEffect(m, c, cell, ins))
        positionRowEffect(m, cell, jumped);
}

void applyVolumeColumn(Channel* c, uint8_t command)
{
    const int32_t y = command & 15;
    if (command >= 0x10 && command <= 0x50) {
        c->volume = command - 0x10;
        c->updateFlags |= volumeChanged;
        return;
    }
    switch (command >> 4) {
    case 0x6:
    case 0x8:
        c->volume = std::max(c->volume - y, 0);
        c->updateFlags |= volumeChanged;
        break;
    case 0x7:
    case 0x9:
        c->volume = std::min(c->volume + y, 64);
        c->updateFlags |= volumeChanged;
        break;
    case 0xA: c->vibratoSpeed = static_cast<uint8_t>(y); break;
    case 0xB: c->vibratoDepth = static_cast<uint8_t>(y); break;
    case 0xC:
        c->panning = y * 16;
        c->updateFlags |= panChanged;
        break;
    case 0xD:
        c->panning = bounded(int64_t(c->panning) - y);
        c->updateFlags |= panChanged;
        break;
    case 0xE:
        c->panning = bounded(int64_t(c->panning) + y);
        c->updateFlags |= panChanged;
        break;
    case 0xF:
        if (y)
            c->portaSpeed = static_cast<uint8_t>(y * 16);
        c->portaTarget = c->notePeriod;
        c->updateFlags &= ~triggerNote;
        break;
    default: break;
    }
}
