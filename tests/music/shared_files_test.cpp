// Real files made by other people: every song loads and renders a minute; every behaviour
// module and damaged file loads and renders or is refused, without touching memory it does
// not own (the sanitizer builds check that part).
#include "levels.h"
#include "support/files.h"
#include "tiny_songs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const char* folder)
{
    return corpusFiles((std::string("xm/") + folder).c_str(), {".xm", ".oxm"});
}

struct Rendered {
    int64_t frames = 0;
    int peak = 0;
    int64_t clipped = 0;
};

Rendered render(Module* m, double seconds)
{
    Rendered r;
    EXPECT_TRUE(openOffline(44100));
    startOffline(m);
    const int64_t blocks = static_cast<int64_t>(seconds * 44100 / outputState.blockFrames) + 1;
    for (int64_t b = 0; b < blocks; ++b) {
        const int16_t* pcm = renderBlock();
        for (int i = 0; i < 2 * outputState.blockFrames; ++i) {
            const int v = pcm[i] < 0 ? -pcm[i] : pcm[i];
            r.peak = std::max(r.peak, v);
            r.clipped += v >= 32767;
        }
        r.frames += outputState.blockFrames;
    }
    stop(m);
    return r;
}

// The first frames of the song as the streaming thread would render them.
std::vector<int16_t> renderFrames(Module* m, int64_t frames)
{
    std::vector<int16_t> pcm;
    EXPECT_TRUE(openOffline(44100));
    startOffline(m);
    while (int64_t(pcm.size()) < 2 * frames) {
        const int16_t* block = renderBlock();
        pcm.insert(pcm.end(), block,
                   block + 2 * std::min<int64_t>(outputState.blockFrames, frames - int64_t(pcm.size()) / 2));
    }
    stop(m);
    return pcm;
}
}

TEST(SharedXmFiles, EverySongLoadsAndRendersAMinute)
{
    const std::vector<fs::path> songs = filesIn("songs");
    for (const fs::path& path : songs) {
        const std::vector<uint8_t> bytes = readFile(path);
        Module* m = loadXmBytes(bytes);
        ASSERT_NE(m, nullptr) << path;
        const Rendered r = render(m, 60.0);
        EXPECT_GE(r.frames, 60 * 44100) << path;
        EXPECT_GT(r.peak, 1000) << path << ": silent";
        freeModule(m);
    }
}

TEST(SharedXmFiles, BehaviourAndDamagedFilesRenderOrAreRefused)
{
    int loaded = 0, refused = 0;
    for (const char* folder : {"behaviour", "malformed"}) {
        for (const fs::path& path : filesIn(folder)) {
            const std::vector<uint8_t> bytes = readFile(path);
            Module* m = loadXmBytes(bytes);
            if (path.extension() == ".oxm" && std::string(folder) == "behaviour") {
                EXPECT_EQ(m, nullptr) << path << ": compressed samples must be refused";
            }
            if (!m) {
                ++refused;
                continue;
            }
            ++loaded;
            render(m, 3.0);
            freeModule(m);
        }
    }
    std::printf("shared behaviour and damaged files: %d rendered, %d refused\n", loaded, refused);
}

// Songs cut short, as downloads and old archives leave them. Where the file ends inside
// sample data, the song plays with what is there (libxmp's xmp and openmpt123 play these
// too); where it ends inside a pattern or an instrument header it is refused, as xmp
// refuses it. The cut points were found by walking each file's layout by hand: milky.xm's
// pattern 16 spans bytes 15976-17232, instrument 2's header starts at 18532, instrument 3's
// only sample holds bytes 20094-28137 and instrument 4's (the last with data) 28440-28629;
// slumberjack.xm's instrument 3 has five samples, sample 1 at 16626-20545; dontyou.xm ends
// with the data of instrument 21's sample (xmp lists it as the last instrument with one).
// The agreement of the cut song's level with the whole one's over the whole song (RMS per
// tenth of a second, correlated) is set against xmp's figure for the same two files.
TEST(SharedXmFiles, SongsCutInsideSampleDataPlayAndCutInsideStructureAreRefused)
{
    struct Case {
        const char* song;
        int64_t kept; // bytes kept; below zero: that many cut from the end
        std::string says;
        double seconds;      // one pass through the song
        double xmpAgreement; // xmp's cut render against its whole render; 0 where refused
    } const cases[] = {
        {"dontyou.xm", -75, "sample 0 of instrument 21 ends 75 bytes early; played as silence", 113, 1.0000},
        {"milky.xm", 28500, "sample 0 of instrument 4 ends 129 bytes early; played as silence", 122, 0.9950},
        {"milky.xm", 25000, "sample 0 of instrument 3 ends 3137 bytes early; played as silence", 122, 0.9954},
        {"slumberjack.xm", 18000, "sample 1 of instrument 3 ends 2545 bytes early; played as silence", 205, 0.9999},
        {"milky.xm", 16000, "pattern 16 ends early", 0, 0},
        {"milky.xm", 18600, "instrument 2 ends early", 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> whole = readFile(corpusDir("xm/songs") / c.song);
        const size_t kept = size_t(c.kept < 0 ? int64_t(whole.size()) + c.kept : c.kept);
        ASSERT_LT(kept, whole.size());
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(kept));
        Module* m = loadXmBytes(cut);
        const std::string what = std::string(c.song) + " cut to " + std::to_string(kept) + " bytes";
        if (c.seconds == 0) {
            EXPECT_EQ(m, nullptr) << what;
            EXPECT_EQ(xmStatusText(lastLoadStatus()), c.says) << what;
            freeModule(m);
            continue;
        }
        ASSERT_NE(m, nullptr) << what << ": " << xmStatusText(lastLoadStatus());
        EXPECT_EQ(xmShortSampleText(lastShortSample()), c.says) << what;
        const int64_t frames = static_cast<int64_t>(c.seconds * 44100);
        const std::vector<double> cutLevels = rmsLevels(renderFrames(m, frames), 4410);
        freeModule(m);
        Module* w = loadXmBytes(whole);
        ASSERT_NE(w, nullptr);
        const std::vector<double> wholeLevels = rmsLevels(renderFrames(w, frames), 4410);
        freeModule(w);
        const double figure = levelAgreement(cutLevels, wholeLevels);
        std::printf("%-40s agreement with the whole song %.4f (xmp %.4f)\n", what.c_str(), figure, c.xmpAgreement);
        EXPECT_GE(figure, c.xmpAgreement - 0.002) << what;
    }
}

// Each behaviour file exists to show one replayer behaviour; a fault in that behaviour moves
// notes, cuts, slides or pitches by ticks, and so the shape of the render over time. The
// reference is openmpt123 (libopenmpt), run on the same file at test time without dither (so
// its render is the same every run): the installed program rather than committed renders, so
// the reference is always the outside player's own and nothing here must be kept in step with
// it. Per 10 ms, the RMS level and the zero-crossing rate of ours and of openmpt123's render
// are compared twice: correlated (the shape over time), and as the distance of our curve from
// theirs (curveDistance: the loudness and pitch themselves). Each file must reach its own
// four figures, measured once: the correlations less 0.01, the distances at most 2 % + 0.01
// above. Many of these files play a steady tone (a pitch test) or cancel to silence when played
// right, where the curves are flat and their correlation little more than noise; the distance
// still moves when such a file gets louder, softer or off pitch. Files where a documented rule
// of ours sounds different carry the rule; the rest below 0.9 are marked as not traced.
// Broken on purpose: the note cut one tick late fails 8 files on both kinds of figure; a
// volume slide the wrong way fails 2 on the correlations and 7 on the distances (the four
// double_toneporta files and xm_no_cxx_dxx_memory.xm only there); fadeout twice as fast fails
// 12 on the correlations and 11 on the distances, 2 of them only there (ft2_note_off_sustain.xm,
// openmpt_EnvLoops.xm). Faults of pitch modulation (vibrato twice as deep, the arpeggio's notes
// swapped) fail only the correlations of two and one openmpt_*.xm files: 10 ms averages blur
// them. The openmpt_*.xm rows stay, but those files are judged by their own left/right (or
// silence) design in openmpt_design_test.cpp; their rows here only catch a change of shape.
TEST(SharedXmFiles, BehaviourFilesSoundLikeOpenmpt)
{
    if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openmpt123 is not installed";
    struct Expected {
        const char* file;
        double level;    // agreement of the RMS levels with openmpt123's, as measured; -1: refused
        double pitch;    // agreement of the zero-crossing rates, the same way
        double levelOff; // how far our level curve lies from openmpt123's (curveDistance), as measured
        double pitchOff; // the same for the zero-crossing rates
        const char* why; // the rule of ours behind a low figure, or "not traced" (or "")
    };
    static const Expected expected[] = {
        {"bidi_sync.xm", 0.0000, 0.0000, 1.0000, 1.0000, "not traced"},
        {"finefx_ft2.xm", 0.8341, 0.9064, 0.6476, 0.6979, "not traced"},
        {"format_xm_pattrunc.xm", -1, -1, -1, -1, "damaged: refused, pattern 0 ends early"},
        {"ft2_delay_defaults.xm", 0.7564, 0.6304, 0.8411, 0.5622, "not traced"},
        {"ft2_delay_envelope_off.xm", 0.2342, 0.2665, 0.7081, 0.3911, "not traced"},
        {"ft2_delay_envelope_on.xm", 0.8243, 0.4127, 0.4625, 0.1453, "not traced"},
        {"ft2_delay_envelope_sustain.xm", 0.8803, 0.3418, 0.4121, 0.1488, "not traced"},
        {"ft2_delay_note_memory.xm", 0.9392, 0.9600, 0.3531, 0.0651, ""},
        {"ft2_delay_volume_column.xm", 0.6202, 0.6854, 0.5840, 0.1899, "not traced"},
        {"ft2_double_toneporta.xm", 0.9559, 0.8550, 0.3227, 0.3463, "not traced"},
        {"ft2_envelope_invalid_ins.xm", 0.8063, 0.7192, 0.5270, 0.2204, "not traced"},
        {"ft2_envelope_reset.xm", 0.7951, 0.8204, 0.4647, 0.0442, "not traced"},
        {"ft2_instrument_fade_update.xm", 0.6926, 0.4327, 0.4092, 0.1045, "not traced"},
        {"ft2_instrument_memory_default.xm", 0.9985, 0.9984, 0.2592, 0.0060, ""},
        {"ft2_invalid_ins_defaults.xm", 0.5624, 0.0075, 2.5362, 2.3953, "not traced"},
        {"ft2_invalid_porta_target.xm", 0.9333, 0.7283, 0.3737, 0.4538, "not traced"},
        {"ft2_k00_defaults.xm", 0.7717, 0.3270, 0.5167, 0.7989, "Kxx at tick 0"},
        {"ft2_k00_is_note_off.xm", 0.8724, 0.6611, 0.3024, 0.1916, "Kxx at tick 0"},
        {"ft2_kxx.xm", 0.8692, 0.8599, 0.2196, 0.0964, "Kxx at tick 0"},
        {"ft2_no_note_ins_envelope.xm", -0.2417, -0.1214, 2.7877, 0.6603, "not traced"},
        {"ft2_note_invalid_subins.xm", 0.8408, 0.8334, 0.3445, 0.3041, "not traced"},
        {"ft2_note_no_fadeout_reset.xm", 0.9138, 0.8887, 0.2609, 0.0717, "not traced"},
        {"ft2_note_off_after_invalid_ins.xm", 0.2155, 0.0941, 0.9335, 0.9406, "not traced"},
        {"ft2_note_off_fade.xm", 0.8109, 0.5743, 0.3686, 0.2423, "not traced"},
        {"ft2_note_off_sustain.xm", 0.8415, 0.7603, 0.4863, 0.0991, "not traced"},
        {"ft2_note_range.xm", 0.8873, 0.7782, 0.2620, 0.5827, "not traced"},
        {"ft2_note_range_instrument_fade.xm", 0.7066, 0.5259, 0.2949, 0.0505, "not traced"},
        {"ft2_offset_memory.xm", 0.5823, 0.3232, 0.6488, 0.8938, "not traced"},
        {"ft2_tremor_delay.xm", 0.8846, 0.8800, 0.3151, 0.1895, "not traced"},
        {"ft2_tremor_reset.xm", 0.8146, 0.5546, 0.4492, 0.3466, "not traced"},
        {"ft2_volume_fadeout.xm", 0.8470, 0.9336, 0.6090, 0.1032, "not traced"},
        {"lxx_after_loop.xm", 0.5994, 0.8854, 0.6573, 0.0657, "not traced"},
        {"mpt_xm_double_toneporta.xm", 0.9560, 0.5843, 1.0550, 0.4523, "not traced"},
        {"mt2_xm_double_toneporta.xm", 0.9562, 0.5117, 0.3681, 0.5791, "not traced"},
        {"openmpt_3xx-no-old-samp-noft.xm", 0.5954, 0.3105, 2.3912, 1.8409, "not traced"},
        {"openmpt_3xx-no-old-samp.xm", 0.5996, 0.3647, 2.3988, 2.1562, "not traced"},
        {"openmpt_3xxins.xm", 0.9998, 0.4176, 0.3029, 0.6625, "not traced"},
        {"openmpt_ArpSlide_old.xm", 0.0091, -0.5637, 0.3727, 0.2936, "not traced"},
        {"openmpt_Arpeggio.xm", 0.0519, 0.2006, 0.3351, 0.6615, "not traced"},
        {"openmpt_ArpeggioClamp.xm", 0.1013, 0.6000, 0.3859, 0.2750, "not traced"},
        {"openmpt_ArpeggioClamp_old.xm", 0.0435, 0.5475, 0.3176, 0.6248, "not traced"},
        {"openmpt_AutoVibratoSweepKeyOff.xm", 0.9180, 0.6928, 0.3204, 0.6420, "not traced"},
        {"openmpt_BidiPrecision.xm", 0.0656, -0.0058, 0.0622, 0.0387, "not traced"},
        {"openmpt_DelayCombination.xm", 0.0000, 0.0000, 1.0000, 1.0000, "not traced"},
        {"openmpt_DelayVolume.xm", 0.0000, 0.0000, 1.0000, 1.0000, "not traced"},
        {"openmpt_E90.xm", 0.3389, 0.0000, 158.3174, 1.0000, "not traced"},
        {"openmpt_EnvLoops.xm", 0.9705, 0.6980, 0.3475, 0.5737, "not traced"},
        {"openmpt_EnvOff.xm", 0.8144, 0.0000, 0.5092, 1.0000, "not traced"},
        {"openmpt_FT2PanLaw.xm", 0.6636, 0.0000, 0.2371, 1.0000, "the linear pan law"},
        {"openmpt_FineVol-LinkMem.xm", -0.1222, 0.0000, 49.2486, 1.0000, "not traced"},
        {"openmpt_Finetune-Precision.xm", 0.3411, 0.0000, 0.3475, 1.0000, "not traced"},
        {"openmpt_FreqWraparound.xm", 0.6145, 0.8278, 0.3409, 0.3785, "not traced"},
        {"openmpt_Glissando.xm", 0.1763, 0.0000, 0.3232, 1.0000, "not traced"},
        {"openmpt_GlobalVolume.xm", -0.0436, -0.3159, 1.4458, 1.0247, "not traced"},
        {"openmpt_NoteLimit.xm", 0.9820, 0.9487, 0.2790, 0.2155, ""},
        {"openmpt_NoteLimit2.xm", 0.7469, 0.9831, 0.6798, 0.2412, "not traced"},
        {"openmpt_NoteOff.xm", 0.4487, 0.6975, 1.0917, 0.7121, "not traced"},
        {"openmpt_NoteOffFade.xm", 0.0000, 0.0000, 1.0000, 1.0000, "not traced"},
        {"openmpt_NoteOffFadeNoEnv.xm", 0.9550, 0.0000, 0.3096, 1.0000, "key-off with an instrument and no envelope"},
        {"openmpt_NoteOffInstrChange.xm", 0.8011, 0.0342, 0.2784, 0.4164, "not traced"},
        {"openmpt_NoteOffVolume.xm", 0.8978, 0.8717, 0.3519, 0.7975, "not traced"},
        {"openmpt_Off-Porta.xm", 0.8329, 0.4087, 0.3423, 0.3914, "not traced"},
        {"openmpt_OffsetRange.xm", 0.3863, 0.0000, 3.1271, 1.0000, "9xx beyond the loop end"},
        {"openmpt_PanMemory.xm", 0.9708, 1.0000, 0.3041, 0.0000, ""},
        {"openmpt_PanMemory2.xm", -0.0281, 1.0000, 0.3564, 0.0000, "not traced"},
        {"openmpt_PanOff.xm", 0.4768, 0.0077, 0.8825, 0.8405, "not traced"},
        {"openmpt_PanSlideMem.xm", -0.1852, 1.0000, 0.4491, 0.0000, "not traced"},
        {"openmpt_PanSlideZero.xm", 0.3366, 0.2345, 0.3471, 0.7118, "not traced"},
        {"openmpt_PanSustainRelease.xm", -0.0709, -0.0736, 8.8421, 5.3333, "not traced"},
        {"openmpt_PatLoop-Break.xm", 0.6769, 0.5690, 0.6269, 0.7159, "not traced"},
        {"openmpt_PatLoop-Infinite.xm", 0.9322, 0.8682, 0.3766, 0.6103, "not traced"},
        {"openmpt_PatLoop-Jumps.xm", 0.9917, 0.6809, 0.3156, 0.7614, "not traced"},
        {"openmpt_PatLoop-Overflow.xm", 0.9968, 0.8972, 0.3584, 0.6864, "not traced"},
        {"openmpt_PatLoop-Various.xm", -0.0716, -0.1322, 3.5016, 1.0801, "E60"},
        {"openmpt_PatLoop-Weird.xm", 0.9993, 0.8124, 0.3269, 0.5195, "E60"},
        {"openmpt_PatternDelay-NoteDelay.xm", -0.3346, -0.4172, 1.6145, 1.5778, "not traced"},
        {"openmpt_PatternDelays.xm", 0.4930, 0.3848, 0.4948, 0.8254, "not traced"},
        {"openmpt_PatternDelaysRetrig.xm", 0.0996, 0.3771, 0.3866, 0.7982, "Rxy counted within the row"},
        {"openmpt_Pickup.xm", 0.6765, 0.5647, 0.7137, 0.5396, "not traced"},
        {"openmpt_Porta-LinkMem.xm", 0.1061, 0.7808, 0.1680, 0.0269, "not traced"},
        {"openmpt_Porta-LinkMem_old.xm", 0.7720, 0.0000, 0.3323, 1.0000, "not traced"},
        {"openmpt_Porta-Pickup.xm", 0.8906, 0.6621, 0.4483, 0.7234, "not traced"},
        {"openmpt_PortaDelay.xm", 0.5951, 0.3684, 0.4729, 0.6005, "not traced"},
        {"openmpt_PortaJustStoppedNote.xm", 0.6064, 0.6912, 1.1033, 0.5148, "not traced"},
        {"openmpt_PortaResetDirection.xm", 0.1043, 0.0000, 94.8672, 1.0000, "not traced"},
        {"openmpt_RetrigFade.xm", 0.8799, 0.4597, 0.3354, 0.6386, "not traced"},
        {"openmpt_RetrigTick0.xm", 0.7959, 0.6316, 0.5827, 0.4262, "Rxy counted within the row"},
        {"openmpt_SampleChange.xm", 0.4626, 0.5189, 0.7868, 0.3758, "not traced"},
        {"openmpt_SamplePortaInInstrument.xm", 0.6801, 1.0000, 0.1797, 0.0000, "not traced"},
        {"openmpt_SetEnvPos.xm", 0.8644, 1.0000, 24.1374, 0.0000, "not traced"},
        {"openmpt_TonePortamentoMemory.xm", 0.0967, 0.1504, 0.3396, 0.7141, "not traced"},
        {"openmpt_TremoloVibrato.xm", 0.9396, 0.3368, 0.3836, 0.6568, "not traced"},
        {"openmpt_TremoloWaveforms.xm", 0.8364, 0.9814, 0.3929, 0.0025, "not traced"},
        {"openmpt_Tremor.xm", 0.7792, 0.6574, 0.4127, 0.8425, "not traced"},
        {"openmpt_TremorInstr.xm", 0.6956, 0.5110, 1.0251, 1.0096, "not traced"},
        {"openmpt_TremorRecover.xm", 0.8601, 0.6044, 0.6171, 0.7071, "not traced"},
        {"openmpt_VibratoCombinations.xm", 0.1061, 0.2767, 0.3477, 0.8164, "not traced"},
        {"openmpt_VibratoDouble.xm", 0.0933, -0.0023, 0.3448, 0.6064, "not traced"},
        {"openmpt_VibratoWaveforms.xm", 0.0904, 0.2129, 0.3349, 0.7760, "not traced"},
        {"openmpt_VolColDelay.xm", 0.8173, 0.2921, 0.7676, 0.7695, "not traced"},
        {"openmpt_delay1.xm", 0.9005, 0.8562, 0.1997, 0.3194, "not traced"},
        {"openmpt_delay2.xm", 0.8208, 0.7946, 0.3707, 0.2481, "not traced"},
        {"openmpt_delay3.xm", 0.7666, 0.8986, 0.8101, 0.4714, "not traced"},
        {"openmpt_delaycut.xm", 0.9293, 0.9634, 0.4895, 0.2168, ""},
        {"openmpt_envretrig.xm", 0.8325, 0.8660, 0.4845, 0.2302, "not traced"},
        {"openmpt_finetune.xm", 0.1090, 0.0762, 0.3386, 0.8210, "not traced"},
        {"openmpt_key_off.xm", 0.9063, 0.5386, 0.3355, 0.5982, "not traced"},
        {"openmpt_lowest.xm", -0.0768, 0.2279, 0.2282, 0.6114, "not traced"},
        {"openmpt_pathead.xm", 0.9048, 0.9573, 0.1645, 0.0741, ""},
        {"openmpt_porta-delay.xm", 0.6969, 0.0000, 0.3568, 1.0000, "not traced"},
        {"openmpt_porta-offset.xm", 0.7985, 0.6116, 0.5302, 0.4949, "not traced"},
        {"pattern_jump_ft2_break.xm", 0.8543, 0.7946, 0.3131, 0.3492, "not traced"},
        {"pattern_jump_mpt_break.xm", 0.9045, 0.9231, 1.1964, 0.1172, ""},
        {"pattern_jump_skale_break.xm", 0.9037, 0.8960, 0.4708, 0.2083, "not traced"},
        {"pattern_loop_mpt.xm", 0.1936, 0.0964, 1.8411, 1.1172, "not traced"},
        {"pattern_loop_mpt_breakjump.xm", 0.4550, 0.4396, 0.6563, 0.6706, "not traced"},
        {"read_event_ft2.xm", 0.8259, 0.8183, 0.2729, 0.2171, "not traced"},
        {"reverse_xm.xm", 0.1739, 0.9737, 0.9384, 0.0874, "not traced"},
        {"rstst_double_toneporta.xm", 0.9560, 0.5483, 0.3701, 0.5261, "not traced"},
        {"set_position_mid_pattdelay.xm", 0.9995, 0.9955, 0.2908, 0.0195, ""},
        {"stereo.xm", 0.3582, 0.4582, 1.3561, 0.5762, "not traced"},
        {"test.xm", 1.0000, 1.0000, 0.0000, 0.0000, ""},
        {"xm_no_cxx_dxx_memory.xm", 0.7357, 0.8024, 0.4738, 0.1481, "not traced"},
        {"xm_portamento_envelope_reset.xm", 0.9254, 0.9061, 0.3182, 0.7413, ""},
        {"xm_portamento_target.xm", 0.9955, 0.9704, 0.2992, 0.7495, ""},
    };
    const std::string copy = testing::TempDir() + "qv_behaviour_" + std::to_string(getpid()) + ".xm";
    const std::string theirs = copy + ".wav";
    int checked = 0;
    for (const fs::path& path : filesIn("behaviour")) {
        if (path.extension() != ".xm")
            continue;
        const std::string name = path.filename().string();
        const Expected* e =
            std::find_if(std::begin(expected), std::end(expected), [&](const Expected& x) { return name == x.file; });
        const std::vector<uint8_t> bytes = readFile(path);
        {
            std::ofstream out(copy, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::remove(theirs.c_str());
        ASSERT_EQ(std::system(("openmpt123 --quiet --no-float --dither 0 --samplerate 44100 --render --force '" + copy +
                               "' >/dev/null 2>&1")
                                  .c_str()),
                  0)
            << name;
        const std::vector<int16_t> reference = wavSamples(theirs);
        Module* m = loadXmBytes(bytes);
        if (!m) {
            // A damage test in this set: refused here, with the figure -1 in the table.
            EXPECT_TRUE(e != std::end(expected) && e->level < 0) << name << ": refused";
            ++checked;
            continue;
        }
        const std::vector<int16_t> ours = renderFrames(m, int64_t(reference.size() / 2));
        freeModule(m);
        const double figure = levelAgreement(rmsLevels(ours, 441), rmsLevels(reference, 441));
        const double pitch = levelAgreement(crossingRates(ours, 441), crossingRates(reference, 441));
        const double levelOff = curveDistance(rmsLevels(ours, 441), rmsLevels(reference, 441));
        const double pitchOff = curveDistance(crossingRates(ours, 441), crossingRates(reference, 441));
        // Prints the table's lines as measured, for a file added to the set.
        if (std::getenv("QV_PRINT_AGREEMENT"))
            std::printf("        {\"%s\", %.4f, %.4f, %.4f, %.4f, \"\"},\n", name.c_str(), figure, pitch, levelOff,
                        pitchOff);
        if (e == std::end(expected)) {
            ADD_FAILURE() << name << ": no expected agreement (" << figure << ")";
            continue;
        }
        const std::string why = e->why[0] ? std::string(" (") + e->why + ")" : "";
        EXPECT_GE(figure, e->level - 0.01) << name << why;
        EXPECT_GE(pitch, e->pitch - 0.01) << name << why;
        EXPECT_LE(levelOff, e->levelOff * 1.02 + 0.01) << name << why;
        EXPECT_LE(pitchOff, e->pitchOff * 1.02 + 0.01) << name << why;
        ++checked;
    }
    std::remove(copy.c_str());
    std::remove(theirs.c_str());
    EXPECT_EQ(checked, int(std::size(expected)));
}
