// Software mixer: adds voices 0..63, resampled by linear interpolation, into a float
// stereo accumulator, following loops and ramping every gain change; converts blocks to
// 16-bit PCM.
#include "internal/mixer.h"
#include "internal/live.h"
#include "internal/output.h"
#include "music/music.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 path, chosen at run time; not on Windows, where GCC does not align the stack for
// AVX spills, and not under AddressSanitizer, which does not check a gather's reads: there the
// frame-by-frame path reads the same frames, each one checked.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#endif
#if defined(__x86_64__) && !defined(_WIN32) && !defined(QV_ADDRESS_SANITIZER) &&                                       \
    (defined(__GNUC__) || defined(__clang__))
#define QV_WIDE_MIXER 1
#include <immintrin.h>
#else
#define QV_WIDE_MIXER 0
#endif

namespace {
constexpr float unityScale = 0.003921569f; // 1/255
constexpr double fixedToGain = 0.00390625; // 1/256

uint64_t positionOf(const Voice& v) { return uint64_t(v.position) << 32 | v.positionFraction; }

void setPosition(Voice& v, uint64_t p)
{
    v.position = static_cast<uint32_t>(p >> 32);
    v.positionFraction = static_cast<uint32_t>(p);
}

// Both output samples of a frame at once: the compilers map these onto SIMD registers.
using Gains = double __attribute__((vector_size(16)));
using Pair = float __attribute__((vector_size(8)));

// The product and the sum stay double: one rounding per voice, when the sum is stored.
inline void addFrame(float* out, double s, Gains gains)
{
    Pair accumulated;
    std::memcpy(&accumulated, out, sizeof accumulated);
    const Gains sum = __builtin_convertvector(accumulated, Gains) + gains * s;
    accumulated = __builtin_convertvector(sum, Pair);
    std::memcpy(out, &accumulated, sizeof accumulated);
}

// The interpolated sample at p, times 2^32, exactly: data[i] + f x (data[i + 1] - data[i])
// with f the 32-bit fraction of p over 2^32 is a multiple of 2^-32 below 2^17 in magnitude,
// so this whole number has at most 49 bits and its double is exact. The gains carry the
// 2^-32 instead (a power of two, so every product and sum rounds as it would unscaled), and
// the voice's sum is the same to the bit as with the interpolation done in double.
inline double scaledSample(const int16_t* data, uint64_t p)
{
    const uint32_t i = static_cast<uint32_t>(p >> 32);
    const int64_t a = data[i];
    const int64_t d = data[i + 1] - a;
    return static_cast<double>(a * 4294967296 + int64_t(static_cast<uint32_t>(p)) * d);
}

constexpr double fractionUnit = 1.0 / 4294967296.0; // 2^-32

// Two consecutive frames at once: the same sums, rounded the same, with one load and one
// store of the four accumulator floats.
inline void addTwoFrames(float* out, double s0, double s1, Gains gains)
{
#if defined(__SSE2__)
    const __m128 accumulated = _mm_loadu_ps(out);
    const __m128d g = _mm_set_pd(gains[1], gains[0]);
    const __m128d first = _mm_add_pd(_mm_cvtps_pd(accumulated), _mm_mul_pd(g, _mm_set1_pd(s0)));
    const __m128d second =
        _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(accumulated, accumulated)), _mm_mul_pd(g, _mm_set1_pd(s1)));
    _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(second)));
#else
    addFrame(out, s0, gains);
    addFrame(out + 2, s1, gains);
#endif
}

#if QV_WIDE_MIXER
// Whether the processor runs AVX2. The answer may be needed before the runtime's own start-up
// code has asked the processor (this file's static initialisation), so ask it here first.
bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Four frames per pass with AVX2, for processors that have it: the same positions, the same
// exact products and the same sums, rounded the same, as the frame-by-frame loops. One 32-bit
// gather at each frame's index brings both samples it interpolates between (data[i] in the
// low half, data[i + 1] in the high). The interpolated sample times 2^32 is formed in double
// from exact pieces: data[i] x 2^32, and the 32-bit fraction times the 17-bit difference,
// which has at most 49 bits; their sum is a whole number below 2^49, exact too. No fused
// multiply-add is allowed here (the target adds AVX2 only): gain x sample + sum must round
// twice, as it does everywhere else.
struct WideVoice {
    const int* words;  // the sample data, read 32 bits at a time
    __m256i positions; // of the next four frames
    __m256i advance;   // four steps
};

__attribute__((target("avx2"))) inline WideVoice wideVoice(const int16_t* data, uint64_t p, uint64_t move)
{
    return {reinterpret_cast<const int*>(data),
            _mm256_set_epi64x(static_cast<int64_t>(p + 3 * move), static_cast<int64_t>(p + 2 * move),
                              static_cast<int64_t>(p + move), static_cast<int64_t>(p)),
            _mm256_set1_epi64x(static_cast<int64_t>(4 * move))};
}

// The next four frames' samples, times 2^32 (exact), and the positions moved past them.
__attribute__((target("avx2"))) inline __m256d wideSamples(WideVoice& w)
{
    // The four indices (high halves of the positions) and fractions (low halves).
    const __m256i split = _mm256_permutevar8x32_epi32(w.positions, _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6));
    const __m128i index = _mm256_castsi256_si128(split);
    const __m128i fraction = _mm256_extracti128_si256(split, 1);
    const __m128i pair = _mm_i32gather_epi32(w.words, index, 2);
    const __m128i a = _mm_srai_epi32(_mm_slli_epi32(pair, 16), 16);
    const __m128i d = _mm_sub_epi32(_mm_srai_epi32(pair, 16), a);
    // The unsigned fraction as a double: flip the sign bit, convert, add 2^31 back.
    const __m256d f = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(fraction, _mm_set1_epi32(INT32_MIN))),
                                    _mm256_set1_pd(2147483648.0));
    w.positions = _mm256_add_epi64(w.positions, w.advance);
    return _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(a), _mm256_set1_pd(4294967296.0)),
                         _mm256_mul_pd(f, _mm256_cvtepi32_pd(d)));
}

// Adds four frames' samples times their gains (left, right, left, right for frames 0 and 1,
// then for 2 and 3) into the accumulator.
__attribute__((target("avx2"))) inline void wideAdd(float* out, __m256d samples, __m256d gains01, __m256d gains23)
{
    const __m256d first = _mm256_permute4x64_pd(samples, 0x50);
    const __m256d second = _mm256_permute4x64_pd(samples, 0xFA);
    const __m256d sum0 = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out)), _mm256_mul_pd(gains01, first));
    const __m256d sum1 = _mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(out + 4)), _mm256_mul_pd(gains23, second));
    _mm_storeu_ps(out, _mm256_cvtpd_ps(sum0));
    _mm_storeu_ps(out + 4, _mm256_cvtpd_ps(sum1));
}

// At fixed gains; returns the frames done, a multiple of four, and moves the position on.
template <bool forward>
__attribute__((target("avx2"))) int32_t mixPlainWide(const int16_t* data, uint64_t& position, uint64_t step, float* out,
                                                     int32_t frames, Gains gains)
{
    const uint64_t move = forward ? step : uint64_t(0) - step;
    WideVoice w = wideVoice(data, position, move);
    const __m256d g = _mm256_set_pd(gains[1], gains[0], gains[1], gains[0]);
    int32_t k = 0;
    for (; k + 4 <= frames; k += 4)
        wideAdd(out + 2 * k, wideSamples(w), g, g);
    position += uint64_t(k) * move;
    return k;
}

// With gains that move by the increments after every frame, each sum rounded in turn as the
// frame-by-frame loop rounds it.
template <bool forward>
__attribute__((target("avx2"))) int32_t mixRampWide(const int16_t* data, uint64_t& position, uint64_t step, float* out,
                                                    int32_t frames, Gains& gains, Gains increments)
{
    const uint64_t move = forward ? step : uint64_t(0) - step;
    WideVoice w = wideVoice(data, position, move);
    const __m128d inc = _mm_set_pd(increments[1], increments[0]);
    __m128d g = _mm_set_pd(gains[1], gains[0]);
    int32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128d g1 = _mm_add_pd(g, inc);
        const __m128d g2 = _mm_add_pd(g1, inc);
        const __m128d g3 = _mm_add_pd(g2, inc);
        wideAdd(out + 2 * k, wideSamples(w), _mm256_set_m128d(g1, g), _mm256_set_m128d(g3, g2));
        g = _mm_add_pd(g3, inc);
    }
    gains = Gains{_mm_cvtsd_f64(g), _mm_cvtsd_f64(_mm_unpackhi_pd(g, g))};
    position += uint64_t(k) * move;
    return k;
}
#endif

template <bool forward> void mixPlainIn(Voice& v, float* out, int32_t frames, double gainLeft, double gainRight)
{
    const int16_t* data = v.sample->data;
    uint64_t p = positionOf(v);
    const uint64_t step = uint64_t(v.step) << 32 | v.stepFraction;
    const Gains gains = {gainLeft * fractionUnit, gainRight * fractionUnit};
    int32_t k = 0;
#if QV_WIDE_MIXER
    // The gather takes signed 32-bit indices.
    if (mixerState.wideMixing && v.sample->length < (uint32_t(1) << 30))
        k = mixPlainWide<forward>(data, p, step, out, frames, gains);
#endif
    // Two frames per pass: the loop tests nothing but its count.
    for (; k + 2 <= frames; k += 2) {
        const double s0 = scaledSample(data, p);
        p = forward ? p + step : p - step;
        const double s1 = scaledSample(data, p);
        p = forward ? p + step : p - step;
        addTwoFrames(out + 2 * k, s0, s1, gains);
    }
    if (k < frames) {
        addFrame(out + 2 * k, scaledSample(data, p), gains);
        p = forward ? p + step : p - step;
    }
    setPosition(v, p);
}

// Adds frames of the voice at fixed gains and advances it. A voice at zero gain adds
// nothing, so only its position moves (the same sum the per-frame steps give).
void mixPlain(Voice& v, float* out, int32_t frames, double gainLeft, double gainRight)
{
    if (gainLeft == 0.0 && gainRight == 0.0) {
        const uint64_t step = uint64_t(v.step) << 32 | v.stepFraction;
        const uint64_t moved = step * static_cast<uint64_t>(frames);
        setPosition(v, v.direction == 1 ? positionOf(v) + moved : positionOf(v) - moved);
        return;
    }
    if (v.direction == 1)
        mixPlainIn<true>(v, out, frames, gainLeft, gainRight);
    else
        mixPlainIn<false>(v, out, frames, gainLeft, gainRight);
}

template <bool forward>
void mixRampIn(Voice& v, float* out, int32_t frames, double& gainLeft, double& gainRight, float incLeft, float incRight)
{
    const int16_t* data = v.sample->data;
    uint64_t p = positionOf(v);
    const uint64_t step = uint64_t(v.step) << 32 | v.stepFraction;
    // Gains and increments scaled by 2^-32 alike: their sums round as the unscaled ones do.
    Gains gains = {gainLeft * fractionUnit, gainRight * fractionUnit};
    const Gains increments = {incLeft * fractionUnit, incRight * fractionUnit};
    int32_t k = 0;
#if QV_WIDE_MIXER
    if (mixerState.wideMixing && v.sample->length < (uint32_t(1) << 30))
        k = mixRampWide<forward>(data, p, step, out, frames, gains, increments);
#endif
    for (; k < frames; ++k) {
        addFrame(out + 2 * k, scaledSample(data, p), gains);
        gains += increments;
        p = forward ? p + step : p - step;
    }
    gainLeft = gains[0] * 4294967296.0;
    gainRight = gains[1] * 4294967296.0;
    setPosition(v, p);
}

// The same with gains that move by the increments after every frame; returns the gains reached.
void mixRamp(Voice& v, float* out, int32_t frames, double& gainLeft, double& gainRight, float incLeft, float incRight)
{
    if (v.direction == 1)
        mixRampIn<true>(v, out, frames, gainLeft, gainRight, incLeft, incRight);
    else
        mixRampIn<false>(v, out, frames, gainLeft, gainRight, incLeft, incRight);
}

// Ping-pong at a boundary: the position mirrored about the boundary it reached (2 x end - p
// - 2^-32, or 2 x start - p - 2^-32), then about the other one and back while it lies beyond
// it, as often as the step carried it. In w = 2 x (p - start) + 1 every mirror image is
// w -> -w or w -> 4L - w (L the loop length), so the result is w modulo 4L, folded back into
// 0..2L: a fixed number of operations whatever the step.
void reflect(Voice& v, const Sample& s)
{
    using Wide = __int128;
    const Wide start = Wide(s.loopStart) << 32;
    const Wide length = Wide(s.loopLength) << 32;
    const bool forward = v.direction == 1;
    // A backward step past frame 0 wraps the unsigned position: read it as signed.
    const uint64_t raw = positionOf(v);
    const Wide p = forward ? Wide(raw) : Wide(static_cast<int64_t>(raw));
    const Wide w = 2 * (p - start) + 1;
    Wide result;
    int32_t direction;
    if (forward ? w < 2 * length : w > 0) {
        // Less than 2^-24 frames before the boundary still counts as reaching it (the frame
        // count rounds to 0): one mirror image, just outside the boundary and moving away.
        result = forward ? 4 * length - w : -w;
        direction = forward ? 2 : 1;
    } else {
        const Wide period = 4 * length;
        Wide folded = w % period;
        if (folded < 0)
            folded += period;
        if (folded < 2 * length) {
            result = folded;
            direction = forward ? 1 : 2;
        } else {
            result = period - folded;
            direction = forward ? 2 : 1;
        }
    }
    Wide position = start + (result - 1) / 2;
    // Only below a loop that starts at frame 0 is there no frame to stand on.
    if (position < 0)
        position = 0;
    v.direction = direction;
    setPosition(v, static_cast<uint64_t>(position));
}

// Follows the sample's loop at a boundary; false when the voice has stopped.
bool crossBoundary(Voice& v)
{
    const Sample& s = *v.sample;
    const int64_t start = int64_t(s.loopStart) << 32;
    const int64_t end = (int64_t(s.loopStart) + s.loopLength) << 32;
    if (s.loopMode == loopForward && s.loopLength > 0) {
        const uint64_t p = positionOf(v);
        const uint64_t length = uint64_t(s.loopLength) << 32;
        if (p >= uint64_t(end)) {
            setPosition(v, uint64_t(end) - length + (p - uint64_t(end)) % length);
        } else {
            // Less than 2^-24 frames before the end also counts as reaching it (the frame
            // count rounds to 0); the loop is still taken once, or the voice would stall.
            setPosition(v, p >= length ? p - length : uint64_t(start));
        }
        return true;
    }
    if (s.loopMode == loopPingPong && s.loopLength > 0) {
        reflect(v, s);
        return true;
    }
    v.sample = nullptr;
    v.position = 0;
    v.positionFraction = 0;
    return false;
}

void mixVoice(Voice& v, float* buffer, int32_t frames)
{
    float* out = buffer;
    int32_t left = frames;
    while (left > 0) {
        const Sample& s = *v.sample;
        // The frames before the voice reaches its loop boundary (the sample's end when it does
        // not loop), rounded up so that the last of them reaches it; the rest of the request
        // when it does not get there.
        int32_t count = left;
        bool hit = false;
        const uint64_t p = positionOf(v);
        const uint64_t start = uint64_t(s.loopStart) << 32;
        const uint64_t end = (uint64_t(s.loopStart) + s.loopLength) << 32;
        const bool forward = v.direction == 1;
        if (forward ? p > end : p < start) {
            // On the wrong side of its boundary: treat as reached, never read beyond it.
            count = 0;
            hit = true;
        } else {
            const uint64_t distance = forward ? end - p : p - start;
            const uint64_t divisor = uint64_t(v.step & 255) << 24 | v.stepFraction >> 8;
            if ((distance >> 32) < (uint64_t(1) << 24) && divisor != 0) {
                const uint64_t shifted = distance >> 8;
                const uint64_t toBoundary = (shifted + divisor - 1) / divisor;
                if (toBoundary <= uint64_t(left)) {
                    count = static_cast<int32_t>(toBoundary);
                    hit = true;
                }
            }
        }
        const int32_t segment = count;
        // The volume ramp: the one under way goes on while its targets still hold; otherwise a
        // new one leads from the gains reached to the new volumes over rampFrames, so that a
        // change of volume or panning does not click.
        int32_t rampLength = 0;
        float incLeft = 0.0f;
        float incRight = 0.0f;
        if (v.rampFramesLeft != 0 && v.volumeLeft == v.rampTargetLeft && v.volumeRight == v.rampTargetRight) {
            rampLength = v.rampFramesLeft;
            incLeft = v.rampStepLeft;
            incRight = v.rampStepRight;
        } else {
            v.rampTargetLeft = v.volumeLeft;
            const int32_t dLeft = v.volumeLeft - static_cast<int32_t>(static_cast<uint32_t>(v.currentLeft) >> 8);
            if (dLeft != 0) {
                incLeft = static_cast<float>(dLeft * double(unityScale) * double(outputState.rampFramesReciprocal));
                v.rampStepLeft = incLeft;
                rampLength = outputState.rampFrames;
            }
            v.rampTargetRight = v.volumeRight;
            const int32_t dRight = v.volumeRight - static_cast<int32_t>(static_cast<uint32_t>(v.currentRight) >> 8);
            if (dRight != 0) {
                incRight = static_cast<float>(dRight * double(unityScale) * double(outputState.rampFramesReciprocal));
                v.rampStepRight = incRight;
                rampLength = outputState.rampFrames;
            }
        }
        if (rampLength > 0) {
            v.rampFramesLeft = rampLength;
            if (count > rampLength)
                count = rampLength;
            // Mix the ramped frames, then keep the gains reached as the current gains.
            double gainLeft = v.currentLeft * fixedToGain * unityScale;
            double gainRight = v.currentRight * fixedToGain * unityScale;
            mixRamp(v, out, count, gainLeft, gainRight, incLeft, incRight);
            v.currentLeft = static_cast<int32_t>(std::lround(gainLeft * 255.0 * 256.0));
            v.currentRight = static_cast<int32_t>(std::lround(gainRight * 255.0 * 256.0));
            v.rampFramesLeft -= count;
            if (v.rampFramesLeft == 0) {
                v.rampStepLeft = 0.0f;
                v.rampStepRight = 0.0f;
                v.currentLeft = v.volumeLeft * 256;
                v.currentRight = v.volumeRight * 256;
                if (count < segment) {
                    out += 2 * count;
                    left -= count;
                    continue;
                }
            }
        } else {
            mixPlain(v, out, count, v.volumeLeft * double(unityScale), v.volumeRight * double(unityScale));
        }
        out += 2 * count;
        left -= count;
        // At the boundary a forward loop wraps and a ping-pong loop turns round; an unlooped
        // sample ends there and the voice falls silent.
        if (hit && !crossBoundary(v))
            return;
        if (!hit)
            return;
    }
}
}

// The AVX2 path is asked for once, at start-up; tests may turn it off to compare.
#if QV_WIDE_MIXER
MixerState mixerState = {{}, nullptr, nullptr, processorHasAvx2(), false, nullptr};
#else
MixerState mixerState = {};
#endif

bool setWideMixing(bool on)
{
#if QV_WIDE_MIXER
    mixerState.wideMixing = on && processorHasAvx2();
    return mixerState.wideMixing;
#else
    (void)on;
    return false;
#endif
}

void resetVoices()
{
    Voice* voices = mixerState.voices;
    std::memset(voices, 0, sizeof mixerState.voices);
    for (int i = 0; i < voiceCount; ++i) {
        voices[i].index = i;
        voices[i].step = 1;
    }
}

bool allocateAccumulator(int32_t frames)
{
    mixerState.accumulatorAllocation = std::calloc(size_t(frames) * 2 * sizeof(float) + 256, 1);
    if (!mixerState.accumulatorAllocation) {
        mixerState.accumulator = nullptr;
        return false;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(mixerState.accumulatorAllocation);
    mixerState.accumulator = reinterpret_cast<float*>((address + 15) & ~uintptr_t(15));
    return true;
}

bool allocateChannelBlocks(int32_t blockFrames)
{
    if (!mixerState.channelBlocksWanted)
        return true;
    mixerState.channelBlocks = static_cast<float*>(std::calloc(size_t(blockFrames) * 2 * 32, sizeof(float)));
    if (!mixerState.channelBlocks) {
        releaseAccumulator();
        return false;
    }
    return true;
}

void releaseAccumulator()
{
    std::free(mixerState.channelBlocks);
    mixerState.channelBlocks = nullptr;
    std::free(mixerState.accumulatorAllocation);
    mixerState.accumulatorAllocation = nullptr;
    mixerState.accumulator = nullptr;
}

namespace {
// One voice of the channel into out. Muted, the voice is mixed at a gain of 0, so it ramps
// down, moves on as if heard, and ramps back up when unmuted.
inline void mixChannelVoice(Voice& v, int channel, float* out, int32_t frames, bool metering)
{
    if (liveState.muted[channel].load(std::memory_order_relaxed)) {
        const int32_t left = v.volumeLeft;
        const int32_t right = v.volumeRight;
        v.volumeLeft = 0;
        v.volumeRight = 0;
        mixVoice(v, out, frames);
        v.volumeLeft = left;
        v.volumeRight = right;
        return;
    }
    mixVoice(v, out, frames);
    if (metering)
        noteVoiceLevel(v, channel);
}
}

void mixVoices(float* buffer, int32_t frames)
{
    if (!buffer || frames <= 0)
        return;
    Voice* voices = mixerState.voices;
    const bool metering = liveState.metering.load(std::memory_order_relaxed);
    // Voices i and i + 32 are one channel's pair.
    for (int i = 0; i < mixedVoiceCount; ++i)
        if (voices[i].sample)
            mixChannelVoice(voices[i], i & 31, buffer, frames, metering);
}

void mixVoicesByChannel(float* blocks, size_t blockFloats, int32_t offset, int32_t frames, int32_t channels)
{
    if (!blocks || frames <= 0)
        return;
    Voice* voices = mixerState.voices;
    const bool metering = liveState.metering.load(std::memory_order_relaxed);
    for (int c = 0; c < channels && c < 32; ++c) {
        float* out = blocks + size_t(c) * blockFloats + size_t(2) * offset;
        for (Voice* v : {&voices[c], &voices[c + 32]})
            if (v->sample)
                mixChannelVoice(*v, c, out, frames, metering);
    }
}

void convertToPcm16(int16_t* destination, const float* source, int32_t frames)
{
    if (!destination || !source || frames <= 0)
        return;
    // Adding and removing 1.5 x 2^23 rounds a float of this range to the nearest whole
    // number, ties to even, in the default rounding mode; much cheaper than lrint.
    constexpr float roundingBias = 12582912.0f;
    using Floats = float __attribute__((vector_size(16)));
    using Ints = int32_t __attribute__((vector_size(16)));
    using Shorts = int16_t __attribute__((vector_size(8)));
    const int32_t count = 2 * frames;
    int32_t k = 0;
#if defined(__SSE2__)
    // Eight at a time. MAXPS returns its second operand when either is a NaN, so a NaN (never
    // produced by the mixer) ends up at the lower limit here too; CVTPS2DQ rounds in the
    // current rounding mode, to nearest with ties to even by default, as the bias does, and
    // the values are already within 16 bits when they are packed.
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    for (; k + 8 <= count; k += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + k), lowest), highest);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + k + 4), lowest), highest);
        const __m128i pcm = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + k), pcm);
    }
#endif
    // Four at a time; written so that a NaN (never produced by the mixer) ends up at the
    // lower limit. The bias is not folded away: IEEE arithmetic, no fast-math.
    for (; k + 4 <= count; k += 4) {
        Floats x;
        std::memcpy(&x, source + k, sizeof x);
        x = x > -32768.0f ? x : -32768.0f;
        x = x < 32767.0f ? x : 32767.0f;
        const Floats rounded = (x + roundingBias) - roundingBias;
        const Shorts pcm = __builtin_convertvector(__builtin_convertvector(rounded, Ints), Shorts);
        std::memcpy(destination + k, &pcm, sizeof pcm);
    }
    for (; k < count; ++k) {
        float x = source[k];
        x = x > -32768.0f ? x : -32768.0f;
        x = x < 32767.0f ? x : 32767.0f;
        const float biased = x + roundingBias;
        destination[k] = static_cast<int16_t>(static_cast<int32_t>(biased - roundingBias));
    }
}
