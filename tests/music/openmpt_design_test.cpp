// The openmpt_*.xm behaviour files are built to be checked from the file alone: the behaviour
// under test plays on one side and a plain rendition of what it should sound like (plain
// notes, or a recording of the right result as a sample) on the other, so a right player's
// two sides move alike; or the file is meant to stay silent, two voices cancelling; or it is
// mono, its samples saying whether it played right ("success", "fail", spoken numbers), where
// only the sides' agreement is checked here. The title and the instrument and sample names
// say which ("Left Chn = Right Chn", "Should remain silent", "Chn 1 = Chn 2").
//
// Sides alike means alike in level per 5 ms and in pitch (crossings per 100 ms). Faults
// planted in the replayer, one at a time, and what this test said (77 files):
//   ECx cutting a tick late: 1 file fails, GlobalVolume (level 0.513 -> 0.679, pitch
//     0.714 -> 0.778); it is the only file with ECx.
//   Axy sliding the wrong way: none fail; no file's render changes at all (only NoteOffFade
//     has Axy, AF0, in a file meant to stay silent), so no check of these files can see it.
//   Vibrato depth doubled: 2 fail, VibratoDouble (pitch 0.000 -> 0.162) and VibratoWaveforms
//     (0.000 -> 0.342); VibratoCombinations changes too but has vibrato on both sides.
// With levels alone per 10 ms, the first passing version of this test, the same faults
// failed 1, 0 and 0 files.
#include "levels.h"
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// 5 ms: a quarter of a tick at the default tempo, so a note cut, retriggered or delayed a
// tick off shows as several windows apart.
constexpr int levelFrames = 220;
// 100 ms for the pitch: long enough to count a low note's crossings to within one or two.
constexpr int pitchFrames = 4410;
// Crossings count only once a side has swung past this level each way, so an outside
// player's interpolation ripple around zero and near-silence count for nothing.
constexpr int crossingSwing = 256;

// One pass through the song, at most a minute and a half (a file looping for ever stops there).
std::vector<int16_t> renderOnePass(Module* m)
{
    std::vector<int16_t> pcm;
    EXPECT_TRUE(openOffline(44100));
    watchSongEnd(m);
    startOffline(m);
    int64_t limit = 90 * 44100;
    while (int64_t(pcm.size()) / 2 < limit) {
        const int16_t* block = renderBlock();
        if (songEndFrame() >= 0)
            limit = std::min(limit, songEndFrame());
        const int64_t n = std::min<int64_t>(outputBlockFrames(), limit - int64_t(pcm.size()) / 2);
        pcm.insert(pcm.end(), block, block + 2 * std::max<int64_t>(n, 0));
    }
    stop(m);
    return pcm;
}

// Per window, the RMS level of one side (0 left, 1 right).
std::vector<double> sideLevels(const std::vector<int16_t>& pcm, int side, int frames)
{
    std::vector<double> out;
    for (size_t w = 0; (w + size_t(frames)) * 2 <= pcm.size(); w += size_t(frames)) {
        double sum = 0;
        for (size_t k = w; k < w + size_t(frames); ++k)
            sum += double(pcm[2 * k + side]) * pcm[2 * k + side];
        out.push_back(std::sqrt(sum / frames));
    }
    return out;
}

// Per window, how often one side swings from below -crossingSwing to above it or back: a
// pitch for the plain tones these files play, which moves with arpeggio, vibrato and
// portamento where the level does not.
std::vector<int> sideCrossings(const std::vector<int16_t>& pcm, int side, int frames)
{
    std::vector<int> out;
    int sign = 0;
    for (size_t w = 0; (w + size_t(frames)) * 2 <= pcm.size(); w += size_t(frames)) {
        int n = 0;
        for (size_t k = w; k < w + size_t(frames); ++k) {
            const int v = pcm[2 * k + side];
            if (v > crossingSwing || v < -crossingSwing) {
                const int now = v > 0 ? 1 : -1;
                n += sign == -now;
                sign = now;
            }
        }
        out.push_back(n);
    }
    return out;
}

bool levelsApart(double l, double r) { return std::fabs(l - r) > 0.2 * std::max(l, r) + 32; }

// The share of 5 ms windows where the two sides' levels differ by more than a fifth of the
// louder (plus a floor, so near-silence does not count). Levels rather than samples: the
// reference side is often a recording of another player, right in level and pitch but not
// in phase, and even where both sides are our own voices they differ by a pan step.
double levelApart(const std::vector<int16_t>& pcm)
{
    const std::vector<double> l = sideLevels(pcm, 0, levelFrames), r = sideLevels(pcm, 1, levelFrames);
    size_t apart = 0;
    for (size_t i = 0; i < l.size(); ++i)
        apart += levelsApart(l[i], r[i]);
    return l.empty() ? 0 : double(apart) / double(l.size());
}

// The share of 100 ms windows, of those where either side sounds, whose crossing counts on
// the two sides differ by more than two.
double pitchApart(const std::vector<int16_t>& pcm)
{
    const std::vector<double> l = sideLevels(pcm, 0, pitchFrames), r = sideLevels(pcm, 1, pitchFrames);
    const std::vector<int> cl = sideCrossings(pcm, 0, pitchFrames), cr = sideCrossings(pcm, 1, pitchFrames);
    size_t sounding = 0, apart = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        if (std::max(l[i], r[i]) < crossingSwing)
            continue;
        ++sounding;
        apart += std::abs(cl[i] - cr[i]) > 2;
    }
    return sounding ? double(apart) / double(sounding) : 0;
}

int peakOf(const std::vector<int16_t>& pcm)
{
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, v < 0 ? -v : int(v));
    return peak;
}

// Where ours goes wrong, for tracing a file by hand: the first window whose sides are apart,
// and against openmpt123's render of the same file (when given) which side differs from it.
void describe(const std::string& name, const std::vector<int16_t>& pcm)
{
    const std::vector<double> l = sideLevels(pcm, 0, levelFrames), r = sideLevels(pcm, 1, levelFrames);
    for (size_t i = 0; i < l.size(); ++i)
        if (levelsApart(l[i], r[i])) {
            std::printf("    level apart from %.3f s: left %.0f right %.0f\n", double(i * levelFrames) / 44100, l[i],
                        r[i]);
            break;
        }
    const std::vector<int> cl = sideCrossings(pcm, 0, pitchFrames), cr = sideCrossings(pcm, 1, pitchFrames);
    for (size_t i = 0; i < cl.size(); ++i)
        if (std::abs(cl[i] - cr[i]) > 2) {
            std::printf("    pitch apart from %.1f s: crossings left %d right %d\n", double(i * pitchFrames) / 44100,
                        cl[i], cr[i]);
            break;
        }
    const char* dir = std::getenv("QV_SIDES_OPENMPT");
    if (!dir)
        return;
    const std::vector<int16_t> theirs = wavSamples(std::string(dir) + "/" + name + ".wav");
    for (int side = 0; side < 2; ++side) {
        const std::vector<double> a = sideLevels(pcm, side, levelFrames), b = sideLevels(theirs, side, levelFrames);
        const std::vector<int> ca = sideCrossings(pcm, side, pitchFrames),
                               cb = sideCrossings(theirs, side, pitchFrames);
        size_t n = std::min(a.size(), b.size()), louder = 0, quieter = 0, pitch = 0, first = n;
        for (size_t i = 0; i < n; ++i) {
            // openmpt123 renders about 0.8 of our level; compare at that scale.
            const bool apart = levelsApart(a[i] * 0.8, b[i]);
            louder += apart && a[i] * 0.8 > b[i];
            quieter += apart && a[i] * 0.8 < b[i];
            if (apart && first == n)
                first = i;
        }
        const size_t m = std::min(ca.size(), cb.size());
        for (size_t i = 0; i < m; ++i)
            pitch += std::abs(ca[i] - cb[i]) > 2;
        std::printf("    %s vs openmpt123: louder %.3f quieter %.3f (from %.3f s) pitch %.3f (%s)\n",
                    side ? "right" : "left ", n ? double(louder) / double(n) : 0, n ? double(quieter) / double(n) : 0,
                    double(first * levelFrames) / 44100, m ? double(pitch) / double(m) : 0, std::to_string(m).c_str());
    }
}

enum Design { sidesAlike, silent };

// The thresholds, from openmpt123's renders of the same files (--no-float --dither 0 at
// 44100 Hz; QV_PRINT_SIDES=1 QV_SIDES_OPENMPT=DIR prints its figures beside ours): of the
// files meant to stay silent it peaks at 146 at most; of the files whose sides it plays
// alike in level, at most 14.6 % of the windows are apart, and of those, in the ones it plays
// alike in pitch too, at most 15.0 % (the rest, from 20 % up, have noise or a recording
// whose ripple its interpolation turns into crossings). Ours on the files that pass: level
// 9.9 %, pitch 5.3 % at most.
constexpr int silentPeak = 256;
constexpr double levelAllowed = 0.15;
constexpr double pitchAllowed = 0.15;
}

// Files that pass need only a line; a file that does not names the rule of ours that makes
// it differ, or "not traced" with what is seen, and its figures as measured: the shares of
// windows apart in level and in pitch (or the peak, for a silent design), to within 0.03 and
// 0.05 (or 5 %), so a change either way shows.
TEST(SharedXmFiles, OpenmptFilesSoundRightByTheirOwnDesign)
{
    struct Case {
        const char* file;
        Design design;
        double level; // as measured; -1 where ours passes (for a silent design, the peak)
        double pitch;
        const char* why; // why ours differs
    };
    static const Case cases[] = {
        {"openmpt_3xx-no-old-samp-noft.xm", sidesAlike, 0.503, 0.667,
         "not traced; against openmpt123: right louder 0.56, pitch off 0.53"},
        {"openmpt_3xx-no-old-samp.xm", sidesAlike, 0.503, 0.667,
         "not traced; against openmpt123: right louder 0.50, pitch off 0.53"},
        {"openmpt_3xxins.xm", sidesAlike, -1, -1, ""},
        {"openmpt_ArpSlide_old.xm", sidesAlike, -1, -1, ""},
        {"openmpt_Arpeggio.xm", sidesAlike, 0.001, 0.779,
         "0xy by tick mod 3 on every tick, at speeds 17 to 19 and in the ticks EE1 adds too; against openmpt123: right "
         "pitch off 0.78"},
        {"openmpt_ArpeggioClamp.xm", sidesAlike, 0.006, 1.000, "not traced; against openmpt123: right pitch off 1.00"},
        {"openmpt_ArpeggioClamp_old.xm", sidesAlike, 0.002, 0.963,
         "not traced; against openmpt123: right pitch off 0.96"},
        {"openmpt_AutoVibratoSweepKeyOff.xm", sidesAlike, -1, -1, ""},
        {"openmpt_BidiPrecision.xm", sidesAlike, -1, -1, ""},
        {"openmpt_DelayCombination.xm", silent, 8096, 0, "not traced; against openmpt123: a note plays"},
        {"openmpt_DelayVolume.xm", silent, 8096, 0, "not traced; against openmpt123: a note plays"},
        {"openmpt_E90.xm", silent, 16191, 0, "E90 retriggers (the cancelling voice stays silent)"},
        {"openmpt_EnvLoops.xm", sidesAlike, -1, -1, ""},
        {"openmpt_EnvOff.xm", sidesAlike, 0.171, 0.000,
         "not traced; against openmpt123: left quieter 0.10, pitch off 0.78; right quieter 0.11, pitch off 0.78 "
         "(openmpt123 above the threshold too)"},
        {"openmpt_FT2PanLaw.xm", sidesAlike, 0.330, 0.000,
         "the linear pan law against a square-root reference (openmpt123 above the threshold too)"},
        {"openmpt_FineVol-LinkMem.xm", silent, 3123, 0, "not traced; against openmpt123: fine volume slide memory"},
        {"openmpt_Finetune-Precision.xm", sidesAlike, -1, -1, ""},
        {"openmpt_FreqWraparound.xm", sidesAlike, 0.451, 0.667,
         "not traced; against openmpt123: left louder 0.24, pitch off 0.30; right louder 0.17, quieter 0.28, pitch off "
         "0.67 (openmpt123 above the threshold too)"},
        {"openmpt_Glissando.xm", sidesAlike, 0.517, 0.000,
         "not traced; against openmpt123: left louder 0.21, quieter 0.17, pitch off 1.00; right louder 0.28, quieter "
         "0.22, pitch off 1.00 (openmpt123 above the threshold too)"},
        {"openmpt_GlobalVolume.xm", sidesAlike, 0.513, 0.714,
         "four channels, not two sides alike (openmpt123 above the threshold too)"},
        {"openmpt_NoteLimit.xm", sidesAlike, 0.367, 0.846,
         "not traced; against openmpt123: left louder 0.15, pitch off 0.68; right quieter 0.24, pitch off 0.79 "
         "(openmpt123 above the threshold too)"},
        {"openmpt_NoteLimit2.xm", sidesAlike, 0.014, 0.800,
         "not traced; against openmpt123: left pitch off 0.46; right pitch off 0.54 (openmpt123 above the threshold "
         "too)"},
        {"openmpt_NoteOff.xm", sidesAlike, 0.669, 0.765,
         "not traced; against openmpt123: left pitch off 0.16; right louder 0.46, quieter 0.22, pitch off 0.63"},
        {"openmpt_NoteOffFade.xm", silent, -1, -1, ""},
        {"openmpt_NoteOffFadeNoEnv.xm", sidesAlike, 0.491, 0.000,
         "key-off with an instrument and no envelope (openmpt123 above the threshold too)"},
        {"openmpt_NoteOffInstrChange.xm", sidesAlike, 0.251, 0.000,
         "not traced; against openmpt123: right louder 0.21, quieter 0.40 (openmpt123 above the threshold too)"},
        {"openmpt_NoteOffVolume.xm", sidesAlike, 0.214, 0.300,
         "not traced; against openmpt123: right quieter 0.20, pitch off 0.25"},
        {"openmpt_Off-Porta.xm", sidesAlike, 0.532, 0.000,
         "not traced; against openmpt123: right louder 0.11, quieter 0.28"},
        {"openmpt_OffsetRange.xm", sidesAlike, 0.556, 0.000, "9xx past the loop end plays"},
        {"openmpt_PanMemory.xm", sidesAlike, -1, -1, ""},
        {"openmpt_PanMemory2.xm", silent, -1, -1, ""},
        {"openmpt_PanOff.xm", sidesAlike, 0.438, 0.263,
         "not traced; against openmpt123: left quieter 0.17, pitch off 0.84; right louder 0.44, pitch off 1.00"},
        {"openmpt_PanSlideMem.xm", silent, -1, -1, ""},
        {"openmpt_PanSlideZero.xm", sidesAlike, 0.360, 0.000,
         "not traced; against openmpt123: left quieter 0.81, pitch off 1.00; right louder 0.40, quieter 0.55, pitch "
         "off 1.00 (openmpt123 above the threshold too)"},
        {"openmpt_PanSustainRelease.xm", sidesAlike, 0.156, 0.000,
         "not traced; against openmpt123: left louder 0.16, quieter 0.17, pitch off 0.37; right louder 0.29, pitch off "
         "0.37 (openmpt123 above the threshold too)"},
        {"openmpt_PatLoop-Break.xm", sidesAlike, -1, -1, ""},
        // The pass ends at 0.72 s, where its loops first repeat a state, as openmpt123's does.
        {"openmpt_PatLoop-Infinite.xm", sidesAlike, 0.299, 0.667,
         "not traced; against openmpt123: left louder 0.24, pitch off 0.62; right louder 0.13, quieter 0.20, pitch off "
         "0.62 (openmpt123 above the threshold too)"},
        {"openmpt_PatLoop-Jumps.xm", sidesAlike, 0.010, 0.296, "not traced; against openmpt123: left pitch off 0.28"},
        {"openmpt_PatLoop-Overflow.xm", sidesAlike, -1, -1, ""},
        {"openmpt_PatLoop-Various.xm", sidesAlike, -1, -1, ""},
        {"openmpt_PatLoop-Weird.xm", sidesAlike, -1, -1, ""},
        {"openmpt_PatternDelay-NoteDelay.xm", sidesAlike, 0.407, 1.000,
         "not traced; against openmpt123: left quieter 0.52, pitch off 1.00; right louder 0.39, quieter 0.47, pitch "
         "off 0.99 (openmpt123 above the threshold too)"},
        {"openmpt_PatternDelays.xm", sidesAlike, 0.292, 0.474,
         "not traced; against openmpt123: right louder 0.10, quieter 0.20, pitch off 0.45"},
        {"openmpt_PatternDelaysRetrig.xm", sidesAlike, -1, -1, ""},
        {"openmpt_Pickup.xm", sidesAlike, 0.200, 1.000,
         "not traced; against openmpt123: left louder 0.26, pitch off 1.00; right quieter 0.19, pitch off 1.00 "
         "(openmpt123 above the threshold too)"},
        {"openmpt_Porta-LinkMem.xm", sidesAlike, -1, -1, ""},
        {"openmpt_Porta-LinkMem_old.xm", sidesAlike, -1, -1, ""},
        {"openmpt_Porta-Pickup.xm", sidesAlike, 0.176, 0.583,
         "not traced; against openmpt123: left pitch off 0.38; right quieter 0.13, pitch off 0.44"},
        {"openmpt_PortaDelay.xm", sidesAlike, 0.332, 0.459,
         "not traced; against openmpt123: right louder 0.42, pitch off 0.43"},
        {"openmpt_PortaJustStoppedNote.xm", sidesAlike, 0.000, 1.000,
         "not traced; against openmpt123: left pitch off 0.75; right pitch off 0.75 (openmpt123 above the threshold "
         "too)"},
        {"openmpt_PortaResetDirection.xm", silent, 16191, 0,
         "not traced; against openmpt123: portamento direction memory"},
        {"openmpt_RetrigFade.xm", sidesAlike, 0.168, 0.722, "not traced; against openmpt123: right pitch off 0.71"},
        {"openmpt_RetrigTick0.xm", sidesAlike, 0.668, 1.000, "Rxy counted within the row"},
        {"openmpt_SampleChange.xm", sidesAlike, 0.614, 0.760,
         "not traced; against openmpt123: left quieter 0.37, pitch off 0.84; right louder 0.57, pitch off 0.88 "
         "(openmpt123 above the threshold too)"},
        {"openmpt_SamplePortaInInstrument.xm", silent, -1, -1, ""},
        {"openmpt_SetEnvPos.xm", silent, 8030, 0, "Lxx: not traced"},
        {"openmpt_TonePortamentoMemory.xm", sidesAlike, 0.001, 0.424,
         "not traced; against openmpt123: right pitch off 0.42"},
        {"openmpt_TremoloVibrato.xm", sidesAlike, 0.535, 0.434,
         "not traced; against openmpt123: right louder 0.33, quieter 0.24, pitch off 0.49 (openmpt123 above the "
         "threshold too)"},
        {"openmpt_TremoloWaveforms.xm", sidesAlike, 0.255, 0.000,
         "not traced; against openmpt123: left quieter 0.11; right louder 0.21 (openmpt123 above the threshold too)"},
        {"openmpt_Tremor.xm", sidesAlike, 0.398, 0.574,
         "not traced; against openmpt123: right louder 0.13, quieter 0.27, pitch off 0.53"},
        {"openmpt_TremorInstr.xm", sidesAlike, 0.423, 0.862,
         "not traced; against openmpt123: right louder 0.28, quieter 0.15, pitch off 0.68"},
        {"openmpt_TremorRecover.xm", sidesAlike, 0.083, 0.286,
         "not traced; against openmpt123: left louder 0.19, pitch off 0.29; right pitch off 0.29 (openmpt123 above the "
         "threshold too)"},
        {"openmpt_VibratoCombinations.xm", sidesAlike, -1, -1, ""},
        {"openmpt_VibratoDouble.xm", sidesAlike, -1, -1, ""},
        {"openmpt_VibratoWaveforms.xm", sidesAlike, -1, -1, ""},
        {"openmpt_VolColDelay.xm", sidesAlike, 0.385, 0.286,
         "not traced; against openmpt123: right louder 0.40, pitch off 0.29"},
        {"openmpt_delay1.xm", sidesAlike, 0.570, 1.000,
         "not traced; against openmpt123: left pitch off 0.63; right quieter 0.49, pitch off 1.00"},
        {"openmpt_delay2.xm", sidesAlike, -1, -1, ""},
        {"openmpt_delay3.xm", sidesAlike, 0.225, 0.326,
         "not traced; against openmpt123: left pitch off 0.45; right louder 0.13, pitch off 0.43"},
        {"openmpt_delaycut.xm", sidesAlike, 0.257, 0.424,
         "not traced; against openmpt123: left pitch off 0.76; right louder 0.21, pitch off 0.68"},
        {"openmpt_envretrig.xm", sidesAlike, 0.257, 1.000,
         "not traced; against openmpt123: left quieter 0.14, pitch off 0.71; right louder 0.17, pitch off 0.71"},
        {"openmpt_finetune.xm", sidesAlike, -1, -1, ""},
        {"openmpt_key_off.xm", sidesAlike, 0.395, 0.702,
         "not traced; against openmpt123: right louder 0.12, quieter 0.26, pitch off 0.46"},
        {"openmpt_lowest.xm", sidesAlike, 0.400, 0.357,
         "not traced; against openmpt123: left pitch off 0.18; right quieter 0.37, pitch off 0.36"},
        {"openmpt_pathead.xm", sidesAlike, -1, -1, ""},
        {"openmpt_porta-delay.xm", sidesAlike, -1, -1, ""},
        {"openmpt_porta-offset.xm", sidesAlike, 0.416, 0.681,
         "not traced; against openmpt123: left pitch off 0.47; right louder 0.30, quieter 0.14, pitch off 0.64"},
    };
    int checked = 0, passed = 0;
    for (const fs::path& path : corpusFiles("xm/behaviour", {".xm", ".oxm"})) {
        const std::string name = path.filename().string();
        if (name.rfind("openmpt_", 0) != 0)
            continue;
        const Case* c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& x) { return name == x.file; });
        ASSERT_NE(c, std::end(cases)) << name << ": not in the table";
        Module* m = loadXmBytes(readFile(path));
        ASSERT_NE(m, nullptr) << name << ": " << xmStatusText(lastLoadStatus());
        const std::vector<int16_t> pcm = renderOnePass(m);
        freeModule(m);
        ++checked;
        const int peak = peakOf(pcm);
        const double level = c->design == silent ? peak : levelApart(pcm);
        const double pitch = c->design == silent ? 0 : pitchApart(pcm);
        // A file meant to play with its sides alike must play something, too.
        const bool right = c->design == silent ? peak <= silentPeak
                                               : level <= levelAllowed && pitch <= pitchAllowed && peak > silentPeak;
        if (std::getenv("QV_PRINT_SIDES")) {
            std::printf("%-36s %s %.3f pitch %.3f%s\n", name.c_str(), c->design == silent ? "peak" : "level", level,
                        pitch, right ? "" : "  WRONG");
            if (const char* dir = std::getenv("QV_SIDES_OPENMPT")) {
                const std::vector<int16_t> theirs = wavSamples(std::string(dir) + "/" + name + ".wav");
                std::printf("    openmpt123: peak %d level %.3f pitch %.3f\n", peakOf(theirs), levelApart(theirs),
                            pitchApart(theirs));
            }
            if (!right && c->design == sidesAlike)
                describe(name, pcm);
        }
        if (c->level < 0) {
            EXPECT_TRUE(right) << name << (c->design == silent ? ": peak " : ": level apart ") << level
                               << ", pitch apart " << pitch;
            passed += right;
            continue;
        }
        if (c->design == silent) {
            EXPECT_NEAR(level, c->level, std::max(0.05 * c->level, 2.0)) << name << " (" << c->why << ")";
        } else {
            EXPECT_NEAR(level, c->level, 0.03) << name << " (" << c->why << ")";
            EXPECT_NEAR(pitch, c->pitch, 0.05) << name << " (" << c->why << ")";
        }
        EXPECT_FALSE(right) << name << " now sounds right: its line can go";
    }
    std::printf("openmpt_*.xm by their own design: %d checked, %d right\n", checked, passed);
    EXPECT_EQ(checked, int(std::size(cases)));
}
