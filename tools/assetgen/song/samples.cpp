// The instruments: every sample synthesised from oscillators, noise and filters.
//
// Pitched samples hold whole waveform cycles of P frames with relative note 12 * log2(P / 32)
// (plus finetune where that is not whole), so a note plays at its own pitch (C-4 = 8363 Hz /
// 32 frames = 261.3 Hz) and a loop of whole cycles never clicks. Drums are one-shots recorded at 8363 * 2^(n/12) Hz and played at C-4.
#include <algorithm>
#include <cmath>

#include "song.h"

namespace songgen {
namespace {

constexpr double kRate12 = 16726.0; // native rate of relative note 12 at C-4
constexpr double kRate19 = 25060.0;
constexpr double kRate24 = 33452.0;

// Scales to the given peak and rounds to 8 bits.
std::vector<int8_t> toBytes(const std::vector<double>& v, double peak = 127.0)
{
    double maxAbs = 1e-9;
    for (double x : v)
        maxAbs = std::max(maxAbs, std::fabs(x));
    std::vector<int8_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        double y = std::floor(v[i] * peak / maxAbs + 0.5);
        out[i] = static_cast<int8_t>(std::clamp(y, -128.0, 127.0));
    }
    return out;
}

// Removes the offset a sweep or a saturator leaves, so one-shots carry no DC into the mix.
void dcBlock(std::vector<double>& v)
{
    double previous = 0, out = 0;
    for (double& x : v) {
        out = x - previous + 0.995 * out;
        previous = x;
        x = out;
    }
}

// One-shots end in silence so the voice stops without a click.
void fadeTail(std::vector<double>& v, size_t n)
{
    n = std::min(n, v.size());
    for (size_t i = 0; i < n; ++i)
        v[v.size() - 1 - i] *= static_cast<double>(i) / n;
}

// Chamberlin state-variable filter, run twice per sample so it stays stable up to a third of
// the sample rate.
struct Svf {
    double f, damp, low = 0, band = 0, high = 0;
    Svf(double cutoff, double rate, double q) : f(2.0 * qsin(kPi * cutoff / (2.0 * rate))), damp(1.0 / q) { }
    void run(double in)
    {
        for (int i = 0; i < 2; ++i) {
            low += f * band;
            high = in - low - damp * band;
            band += f * high;
        }
    }
};

// A band-limited sawtooth-like sum at the given phase (in cycles), harmonics weighted by amp(k).
template <typename Amp> double additive(double phase, int harmonics, Amp amp)
{
    double s = 0;
    for (int k = 1; k <= harmonics; ++k)
        s += amp(k) * qsin(2.0 * kPi * k * phase);
    return s;
}

// Low-pass weight of harmonic k for a cutoff at harmonic c, with a resonant bump at c.
double lowpass(int k, double c, double resonance)
{
    const double r = k / c;
    const double d = (k - c) / 1.5;
    return 1.0 / std::sqrt(1.0 + r * r * r * r) * (1.0 + resonance * qexp(-d * d));
}

SampleDef kick()
{
    const int n = static_cast<int>(kRate12 * 0.30);
    std::vector<double> v(n);
    Rng rng(0x6b69636b);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate12;
        const double f = 46.0 + 150.0 * qexp(-t / 0.028) + 400.0 * qexp(-t / 0.003);
        phase += 2 * kPi * f / kRate12;
        const double amp = t < 0.006 ? 1.0 : qexp(-(t - 0.006) / 0.105);
        const double click = rng.bipolar() * qexp(-t / 0.0015) * 0.5;
        v[i] = qtanh(2.6 * (qsin(phase) * amp + click));
    }
    dcBlock(v);
    fadeTail(v, n / 6);
    SampleDef s;
    s.data = toBytes(v);
    s.relativeNote = 12;
    s.name = "kick";
    return s;
}

SampleDef clap()
{
    const int n = static_cast<int>(kRate12 * 0.27);
    std::vector<double> v(n);
    Rng rng(0x636c6170);
    Svf bp(1700.0, kRate12, 1.2);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate12;
        bp.run(rng.bipolar());
        // Three quick claps, then the room.
        double env = 0;
        for (int b = 0; b < 3; ++b) {
            const double tb = t - b * 0.0095;
            if (tb >= 0)
                env = std::max(env, qexp(-tb / 0.0035));
        }
        if (t >= 0.026)
            env = std::max(env, 0.75 * qexp(-(t - 0.026) / 0.065));
        const double noise = (bp.band * 0.8 + bp.high * 0.35) * env;
        const double body =
            qsin(2 * kPi * 190.0 * t) * qexp(-t / 0.04) * 0.45 + qsin(2 * kPi * 330.0 * t) * qexp(-t / 0.025) * 0.25;
        v[i] = qtanh(1.4 * (noise + body));
    }
    dcBlock(v);
    fadeTail(v, n / 5);
    SampleDef s;
    s.data = toBytes(v);
    s.relativeNote = 12;
    s.panning = 136;
    s.volume = 50;
    s.name = "clap";
    return s;
}

// Hats: filtered noise with a little of the metallic square cluster of analogue drum machines.
std::vector<double> hat(double rate, double seconds, double decay, uint32_t seed)
{
    const int n = static_cast<int>(rate * seconds);
    std::vector<double> v(n);
    Rng rng(seed);
    Svf hp(7000.0, rate, 0.9);
    Svf hp2(6000.0, rate, 0.7);
    static const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double metal = 0;
        for (double p : partials)
            metal += qsin(2 * kPi * p * 2.8 * t) > 0 ? 1.0 : -1.0;
        hp.run(rng.bipolar() + metal * 0.08);
        hp2.run(hp.high);
        v[i] = hp2.high * qexp(-t / decay) * (t < 0.001 ? t / 0.001 : 1.0);
    }
    dcBlock(v);
    fadeTail(v, n / 4);
    return v;
}

SampleDef closedHat()
{
    SampleDef s;
    s.data = toBytes(hat(kRate24, 0.07, 0.016, 0x68617431));
    s.relativeNote = 24;
    s.panning = 168;
    s.volume = 40;
    s.name = "closed hat";
    return s;
}

SampleDef openHat()
{
    SampleDef s;
    s.data = toBytes(hat(kRate19, 0.21, 0.075, 0x68617432));
    s.relativeNote = 19;
    s.panning = 92;
    s.volume = 36;
    s.name = "open hat";
    return s;
}

// Looped bright noise: crash tails and risers (the instrument's envelope shapes it).
SampleDef noise()
{
    const int n = 4096;
    std::vector<double> v(n);
    Rng rng(0x6e6f6973);
    Svf hp(900.0, kRate19, 0.7);
    // Two passes so the filter state at the loop end matches the loop start.
    std::vector<double> white(n);
    for (double& w : white)
        w = rng.bipolar();
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            hp.run(white[i]);
            v[i] = hp.high * 0.8 + hp.band * 0.3;
        }
    SampleDef s;
    s.data = toBytes(v, 110);
    s.loopStart = 0;
    s.loopLength = n;
    s.relativeNote = 19;
    s.panning = 150;
    s.volume = 40;
    s.name = "noise";
    return s;
}

// A plucked filter sweep over `cycles` cycles of `period` frames (a power of two from 32), ending
// on one looped cycle.
SampleDef sweptCycle(int period, int cycles, int harmonics, double startCutoff, double endCutoff, double resonance,
                     double squareMix)
{
    std::vector<double> v((cycles + 1) * period);
    for (size_t i = 0; i < v.size(); ++i) {
        const double c = static_cast<double>(i) / period;
        const double left = c < cycles ? 1.0 - c / cycles : 0.0;
        const double cutoff = endCutoff + (startCutoff - endCutoff) * left * left;
        const double phase = static_cast<double>(i % period) / period;
        auto amp = [&](int k) {
            const double saw = 1.0 / k;
            const double square = (k & 1) ? 1.0 / k : 0.0;
            return ((1 - squareMix) * saw + squareMix * square) * lowpass(k, cutoff, resonance);
        };
        // The fundamental in cosine phase: notes cut after part of a cycle then average to zero.
        v[i] =
            additive(phase, harmonics, [&](int k) { return k == 1 ? 0.0 : amp(k); }) + amp(1) * qcos(2.0 * kPi * phase);
    }
    SampleDef s;
    s.data = toBytes(v);
    s.loopStart = cycles * period;
    s.loopLength = period;
    for (int p = 32; p < period; p *= 2)
        s.relativeNote = static_cast<int8_t>(s.relativeNote + 12);
    return s;
}

SampleDef bass()
{
    SampleDef s = sweptCycle(256, 12, 60, 34.0, 7.0, 1.6, 0.25);
    s.volume = 50;
    s.name = "bass";
    return s;
}

SampleDef pluck()
{
    SampleDef s = sweptCycle(64, 24, 24, 20.0, 3.5, 0.8, 0.6);
    s.volume = 22;
    s.panning = 70;
    s.name = "pluck";
    return s;
}

// Detuned sawtooths with whole cycle counts in the loop, so the chorus beats loop cleanly.
struct ChorusVoice {
    int cycles;
    double gain;
};

std::vector<double> chorus(int frames, std::initializer_list<ChorusVoice> voices, int maxHarmonics, double rolloff)
{
    std::vector<double> v(frames);
    for (int i = 0; i < frames; ++i) {
        double sum = 0;
        for (const ChorusVoice& vc : voices) {
            const double phase = static_cast<double>(i) * vc.cycles / frames;
            const int harmonics = std::min(maxHarmonics, static_cast<int>(frames * 0.45 / vc.cycles));
            sum += vc.gain * additive(phase - std::floor(phase), harmonics,
                                      [&](int k) { return 1.0 / k / (1.0 + (k / rolloff) * (k / rolloff)); });
        }
        v[i] = sum;
    }
    return v;
}

// Lead: a bright three-saw chorus of 48-frame cycles (relative note 7 plus finetune makes up
// the 1.5 ratio to 32 frames).
SampleDef lead()
{
    SampleDef s;
    s.data = toBytes(chorus(48 * 96, {{96, 1.0}, {95, 0.55}, {97, 0.55}}, 18, 14.0));
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(s.data.size());
    s.relativeNote = 7;
    s.finetune = 3;
    s.volume = 38;
    s.panning = 116;
    s.name = "lead";
    return s;
}

// Pad: a warmer chorus with a sub-octave and a faint octave above.
SampleDef pad()
{
    SampleDef s;
    s.data = toBytes(chorus(64 * 96, {{96, 1.0}, {95, 0.8}, {97, 0.8}, {48, 0.35}, {193, 0.15}}, 30, 7.0));
    s.loopStart = 0;
    s.loopLength = static_cast<uint32_t>(s.data.size());
    s.relativeNote = 12;
    s.volume = 28;
    s.name = "pad";
    return s;
}

// Stab: root, fifth and octave, each a detuned sawtooth pair, through a closing filter.
SampleDef stab()
{
    const double f0 = kRate12 / 64.0;
    const int n = static_cast<int>(kRate12 * 0.36);
    static const double ratios[] = {1.0, 1.4983, 2.0, 0.5};
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate12;
        const double cutoffHz = 700.0 + 5000.0 * qexp(-t / 0.07);
        double sum = 0;
        for (double r : ratios)
            for (double detune : {0.996, 1.004}) {
                const double f = f0 * r * detune;
                const int harmonics = std::min(30, static_cast<int>(7500.0 / f));
                const double phase = f * t;
                sum += (r < 1 ? 0.6 : 1.0) * additive(phase - std::floor(phase), harmonics,
                                                      [&](int k) { return lowpass(k, cutoffHz / f, 0.4) / k; });
            }
        v[i] = qtanh(0.5 * sum) * qexp(-t / 0.13) * (t < 0.002 ? t / 0.002 : 1.0);
    }
    dcBlock(v);
    fadeTail(v, n / 5);
    SampleDef s;
    s.data = toBytes(v);
    s.relativeNote = 12;
    s.volume = 26;
    s.panning = 140;
    s.name = "stab";
    return s;
}

// Tom: a falling sine with a breath of noise; played two octaves down it is the deep boom.
SampleDef tom()
{
    const int n = static_cast<int>(kRate12 * 0.36);
    std::vector<double> v(n);
    Rng rng(0x746f6d21);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate12;
        phase += 2 * kPi * (95.0 + 110.0 * qexp(-t / 0.06)) / kRate12;
        v[i] = qtanh(1.5 * (qsin(phase) * qexp(-t / 0.16) + rng.bipolar() * 0.25 * qexp(-t / 0.012)));
    }
    dcBlock(v);
    fadeTail(v, n / 5);
    SampleDef s;
    s.data = toBytes(v);
    s.relativeNote = 12;
    s.volume = 44;
    s.panning = 104;
    s.name = "tom";
    return s;
}

// Bell: two-operator FM whose brightness dies away faster than its body.
SampleDef bell()
{
    const double f0 = kRate12 / 64.0;
    const int n = static_cast<int>(kRate12 * 0.52);
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate12;
        const double index = 1.6 * qexp(-t / 0.12) + 0.25;
        const double carrier = 2 * kPi * f0 * t;
        const double tone = qsin(carrier + index * qsin(carrier)) + 0.22 * qsin(4.0 * carrier) * qexp(-t / 0.05);
        v[i] = tone * qexp(-t / 0.32) * (t < 0.0015 ? t / 0.0015 : 1.0);
    }
    dcBlock(v);
    fadeTail(v, n / 4);
    SampleDef s;
    s.data = toBytes(v);
    s.relativeNote = 12;
    s.volume = 20;
    s.panning = 196;
    s.name = "bell";
    return s;
}

InstrumentDef oneShot(SampleDef s)
{
    InstrumentDef ins;
    ins.name = s.name;
    ins.samples.push_back(std::move(s));
    return ins;
}

InstrumentDef enveloped(SampleDef s, std::vector<EnvelopePoint> env, int sustain, uint16_t fadeout)
{
    InstrumentDef ins = oneShot(std::move(s));
    ins.volumeEnvelope = std::move(env);
    ins.volumeSustain = sustain;
    ins.fadeout = fadeout;
    return ins;
}

} // namespace

std::vector<InstrumentDef> makeInstruments()
{
    std::vector<InstrumentDef> list;
    list.push_back(oneShot(kick()));                                                           // 1
    list.push_back(oneShot(clap()));                                                           // 2
    list.push_back(oneShot(closedHat()));                                                      // 3
    list.push_back(oneShot(openHat()));                                                        // 4
    list.push_back(enveloped(bass(), {{0, 64}, {8, 50}, {40, 42}, {52, 0}}, 2, 3000));         // 5
    list.push_back(enveloped(pad(), {{0, 0}, {14, 64}, {60, 52}, {180, 0}}, 2, 700));          // 6
    InstrumentDef leadIns = enveloped(lead(), {{0, 64}, {6, 54}, {30, 46}, {70, 0}}, 2, 1400); // 7
    leadIns.vibratoType = 0;
    leadIns.vibratoSweep = 40;
    leadIns.vibratoDepth = 8;
    leadIns.vibratoRate = 20;
    list.push_back(leadIns);
    list.push_back(enveloped(pluck(), {{0, 64}, {6, 40}, {24, 16}, {60, 0}}, -1, 2000)); // 8
    list.push_back(enveloped(noise(), {{0, 64}, {2, 64}, {110, 0}}, 1, 260));            // 9
    list.push_back(oneShot(stab()));                                                     // 10
    list.push_back(oneShot(tom()));                                                      // 11
    list.push_back(enveloped(bell(), {{0, 64}, {40, 48}, {120, 0}}, -1, 1200));          // 12
    for (InstrumentDef& ins : list)
        for (SampleDef& smp : ins.samples)
            smp.volume = static_cast<uint8_t>(mixLevel(smp.volume));
    // Three spare slots kept empty; no pattern plays them.
    for (const char* name : {"", "", ""}) {
        InstrumentDef spare;
        spare.name = name;
        list.push_back(spare);
    }
    return list;
}

} // namespace songgen
