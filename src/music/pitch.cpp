// Replayer operations shared by rows and ticks: periods, portamento, vibrato, tremolo,
// tremor, auto-vibrato, envelopes, and the push of a channel's state into its voice.
#include "internal/output.h"
#include "internal/replayer.h"
#include "music/music.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr float semitoneExponent = 0.0833333358f; // 1/12
constexpr double amigaScale = 13.375;
constexpr float linearExponent = 0.0013020834f; // 1/768
constexpr double waveAngle = 0.049087375;
constexpr float autoVibratoAngle = 0.0245436877f;

int32_t amigaBase(int32_t n)
{
    return static_cast<int32_t>(std::pow(2.0, double(n) * double(semitoneExponent)) * amigaScale);
}

int32_t sineWave(int32_t p) { return static_cast<int32_t>(std::fabs(std::sin(p * 2 * waveAngle)) * 256.0); }

int32_t rampWave(int32_t p) { return p >= 0 ? (8 * p) & 255 : 255 - ((8 * p) & 255); }
}

int32_t amigaPeriod(int32_t n, int32_t finetune)
{
    const int32_t base = amigaBase(132 - n);
    // A negative finetune moves toward the next higher base value and raises the period; otherwise
    // the period moves toward amigaBase(131 - n) and falls. Each finetune unit covers 1/128 of
    // that gap, so 64 lands halfway.
    if (finetune < 0 && n != 0) {
        const int32_t lower = amigaBase(133 - n);
        return base - (std::abs(finetune) * (base - lower)) / 128;
    }
    const int32_t upper = amigaBase(131 - n);
    return base - ((base - upper) * finetune) / 128;
}

int32_t notePeriodFor(const Module* m, int32_t realNote, int32_t finetune)
{
    // Each note step moves the linear period by 64 and finetune shifts it by half its value, so
    // realNote 48 with finetune 0 gives 7680 - 3072 = 4608.
    if (usesLinearFrequencies(m))
        return 7680 - 64 * realNote - finetune / 2;
    return amigaPeriod(realNote, finetune);
}

int32_t frequencyFor(const Module* m, int32_t period, int32_t periodOffset)
{
    double f;
    if (usesLinearFrequencies(m)) {
        // Every 768 period units halve or double the frequency, so period 4608 with no offset
        // yields exactly 8363.
        f = std::pow(2.0, (4608.0 - period + periodOffset) * double(linearExponent)) * 8363.0;
    } else {
        const int64_t p = int64_t(period) + periodOffset;
        // A zero sum would divide by zero; 0 is returned instead, and updateVoice clears
        // freqChanged before it gets here.
        if (p == 0)
            return 0;
        return static_cast<int32_t>(std::clamp<int64_t>(14317056 / p, INT32_MIN, INT32_MAX));
    }
    // Periods slid far beyond the audible range would not fit an integer.
    return static_cast<int32_t>(std::min(f, 2147483647.0));
}

void tonePortamento(Channel* c)
{
    // Each step moves four period units per speed unit and stops at the target instead of
    // overshooting: period 1000, target 1010, speed 3 gives 1010, not 1012.
    if (c->period < c->portaTarget)
        c->period = std::min(c->period + 4 * c->portaSpeed, c->portaTarget);
    else if (c->period > c->portaTarget)
        c->period = std::max(c->period - 4 * c->portaSpeed, c->portaTarget);
    c->updateFlags |= freqChanged;
}

void vibrato(Channel* c)
{
    const int32_t p = c->vibratoPos;
    int32_t w;
    // The low two bits pick sine (0), ramp (1) or a constant 255 (2 and 3); vibratoPos is only
    // read here, not advanced.
    switch (c->waveControl & 3) {
    case 0: w = sineWave(p); break;
    case 1: w = rampWave(p); break;
    default: w = 255; break;
    }
    // Clearing the low two bits keeps the offset a multiple of 4: w 255 and depth 15 give 3825 >>
    // 5 = 119, then 116.
    const int32_t amount = ((w * c->vibratoDepth) >> 5) & ~3;
    c->periodOffset = p >= 0 ? -amount : amount;
    c->updateFlags |= freqChanged;
}

void tremolo(Channel* c)
{
    const int32_t p = c->tremoloPos;
    int32_t w;
    // Bits 4 and 5 pick the wave; 0 and 3 both fall to sine.
    switch ((c->waveControl >> 4) & 3) {
    case 1: w = rampWave(p); break;
    case 2: w = 255; break;
    default: w = sineWave(p); break;
    }
    const int32_t amount = (w * c->tremoloDepth) >> 6;
    // The upward half raises volume by at most 64 - volume, and the downward half lowers it by at
    // most the volume itself, so volume plus offset stays within 0 to 64.
    if (p >= 0)
        c->volumeOffset = std::min(amount, 64 - c->volume);
    else
        c->volumeOffset = amount > c->volume ? -c->volume : -amount;
    // The position stays within -32 to 31: 30 plus speed 4 gives 34, which becomes -30.
    int32_t pos = c->tremoloPos + c->tremoloSpeed;
    if (pos > 31)
        pos -= 64;
    c->tremoloPos = static_cast<int8_t>(pos);
    c->updateFlags |= volumeChanged;
}

void tremor(Channel* c)
{
    // Counts below tremorOn play and the rest mute; with on 2 and off 3, counts 0 and 1 sound, 2
    // to 4 are silent, then the count returns to 0.
    if (c->tremorCount >= c->tremorOn)
        c->volumeOffset = -c->volume;
    c->tremorCount = static_cast<uint8_t>(c->tremorCount + 1);
    if (c->tremorCount == c->tremorOn + c->tremorOff)
        c->tremorCount = 0;
    c->updateFlags |= volumeChanged;
}

void autoVibrato(Channel* c, const Instrument* ins)
{
    const int32_t q = c->autoVibratoPos;
    int32_t v;
    switch (ins->vibratoType) {
    case 0: v = static_cast<int32_t>(std::sin(q * double(autoVibratoAngle)) * 64.0); break;
    case 1: v = q < 128 ? 64 : -64; break;
    case 2: v = (128 - ((q + 128) & 255)) >> 1; break;
    case 3: v = (128 - ((384 - q) & 255)) >> 1; break;
    default:
        v = 0; // not a type the format defines
        break;
    }
    int32_t amount = v * ins->vibratoDepth;
    // While autoVibratoSweep climbs one step per tick toward vibratoSweep, the depth grows in
    // proportion; a zero sweep applies full depth at once.
    if (ins->vibratoSweep != 0)
        amount = amount * c->autoVibratoSweep / ins->vibratoSweep;
    // Adds to the offset rather than replacing it, so it combines with any offset vibrato set on
    // the same tick.
    c->periodOffset += amount >> 6;
    if (c->autoVibratoSweep < ins->vibratoSweep)
        c->autoVibratoSweep += 1;
    c->autoVibratoPos += ins->vibratoRate;
    if (c->autoVibratoPos > 255)
        c->autoVibratoPos -= 256;
    c->updateFlags |= freqChanged;
}

void stepEnvelope(Channel* c, const EnvelopeState& e, const EnvelopeDefinition& d, uint8_t flag)
{
    const int32_t n = d.pointCount;
    const EnvelopePoint* points = d.points;
    int32_t& k = *e.point;
    // Work happens only when the tick reaches the current point's x. Between points value16 grows
    // by the 16.16 slope each tick.
    if (k < n && *e.tick == points[k].x) {
        if ((d.type & envelopeLoop) && k == d.loopEnd) {
            k = d.loopStart;
            *e.tick = points[k].x;
        }
        if (k == n - 1) {
            *e.value = points[k].y;
            *e.done = 1;
            c->updateFlags |= flag;
            return;
        }
        // A held sustain returns before the tick advances, so the tick stays on this point and the
        // check repeats until keyOff.
        if ((d.type & envelopeSustain) && k == d.sustain && !c->keyOff) {
            *e.value = points[k].y;
            c->updateFlags |= flag;
            return;
        }
        // The slope to the next point is in 16.16 fixed point, and k then names the point whose x
        // ends the segment.
        const int32_t dx = points[k + 1].x - points[k].x;
        *e.slope = dx == 0 ? 0 : ((points[k + 1].y - points[k].y) * 65536) / dx;
        *e.value16 = points[k].y * 65536;
        k += 1;
    } else if (k < n) {
        *e.value16 = saturateEnvelope16(int64_t(*e.value16) + *e.slope);
    }
    *e.value = envelopeValue(*e.value16);
    *e.tick += 1;
    c->updateFlags |= flag;
}

int32_t saturateEnvelope16(int64_t value16)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value16, INT32_MIN, INT32_MAX));
}

// Only the integer part of the 16.16 value counts, held between 0 and 64: 0x00208000 gives 32.
int32_t envelopeValue(int32_t value16) { return std::clamp(value16 >> 16, 0, 64); }

void updateVoice(Channel* c, const Sample* s, const Module* m)
{
    Voice* v = c->voice;
    // With a zero total period the frequency is left as it was.
    if (int64_t(c->period) + c->periodOffset == 0)
        c->updateFlags &= ~freqChanged;
    const uint8_t flags = c->updateFlags;
    if (flags & triggerNote) {
        // A note struck while a sample plays moves the channel to the voice 32 indices away. The
        // previous voice keeps its sample and position but has its volumes zeroed.
        if (v->sample) {
            const int32_t other = v->index < 32 ? v->index + 32 : v->index - 32;
            Voice* partner = &mixerState.voices[other];
            *partner = *v;
            partner->index = other;
            v->volume = 0;
            v->volumeLeft = 0;
            v->volumeRight = 0;
            v = partner;
            c->voice = v;
        }
        v->sample = s;
        // An offset at or past the sample's loop end restarts from 0. The 64-bit sum cannot
        // overflow.
        if (uint64_t(v->startOffset) >= uint64_t(s->loopStart) + s->loopLength)
            v->startOffset = 0;
        v->position = v->startOffset;
        v->positionFraction = 0;
        v->direction = 1;
        v->startOffset = 0;
        v->currentLeft = 0;
        v->currentRight = 0;
        v->rampFramesLeft = 0;
    }
    if (flags & volumeChanged) {
        const int64_t product =
            int64_t(c->volume + c->volumeOffset) * c->volEnvValue * c->fadeoutVolume * m->globalVolume * 255;
        const int32_t final = static_cast<int32_t>(product >> 35);
        v->volume = final;
        // The split is pan-weighted: final 127 with panning 255 gives left 127 and right 0.
        v->volumeLeft = final * v->panning / 255;
        v->volumeRight = final * (255 - v->panning) / 255;
    }
    if (flags & panChanged) {
        const int32_t pan = c->panning;
        // The envelope's pull is 4 per unit at centre pan and drops to 0 at either edge: pan 128
        // with envelope 40 gives 160.
        int32_t finalPan = pan + ((128 - std::abs(pan - 128)) / 32) * (c->panEnvValue - 32);
        finalPan = std::clamp(finalPan, 0, 255);
        v->panning = finalPan;
        // Runs after the volume block, so the split uses this update's volume.
        v->volumeLeft = v->volume * finalPan / 255;
        v->volumeRight = v->volume * (255 - finalPan) / 255;
    }
    if (flags & freqChanged) {
        const int32_t f = frequencyFor(m, c->period, c->periodOffset);
        v->frequency = f;
        // The mixer needs a step below 256 frames per output frame.
        const uint32_t highest = outputState.mixRate * 256 - 1;
        // The frequency is held between 100 and mixRate * 256 - 1 before it becomes a step.
        const uint32_t g = f < 100 ? 100u : std::min<uint32_t>(static_cast<uint32_t>(f), highest);
        v->step = g / outputState.mixRate;
        // The step is integer frames plus a 32-bit fraction: at mixRate 44100 and 8363 Hz, step 0
        // and fraction (8363 << 32) / 44100.
        v->stepFraction = static_cast<uint32_t>((uint64_t(g % outputState.mixRate) << 32) / outputState.mixRate);
    }
    // Runs after triggerNote, so it overrides any start offset set there.
    if (flags & resetPosition) {
        v->position = 0;
        v->positionFraction = 0;
        v->startOffset = 0;
    }
}
