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
// are correlated; each file must reach its own two figures, measured once, less 0.01. Many
// of these files play a steady tone (a pitch test) or cancel to silence when played right,
// where the level curve is flat and its correlation little more than noise: their figures are
// low and stay as measured. Files where a documented rule of ours sounds different carry the
// rule; the rest below 0.9 are marked as not traced. Broken on purpose, the note cut one tick
// late fails 8 files (ft2_tremor_reset.xm by 0.32), Rxy retriggering a tick late fails
// openmpt_RetrigTick0.xm (by 0.039), a volume slide the wrong way 7 (finefx_ft2.xm by 0.48).
// The openmpt_*.xm rows stay, but those files are judged by their own left/right (or
// silence) design in openmpt_design_test.cpp; their rows here only catch a change of shape.
TEST(SharedXmFiles, BehaviourFilesSoundLikeOpenmpt)
{
    if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openmpt123 is not installed";
    struct Expected {
        const char* file;
        double level;    // agreement of the RMS levels with openmpt123's, as measured; -1: refused
        double pitch;    // agreement of the zero-crossing rates, the same way
        const char* why; // the rule of ours behind a low figure, or "not traced" (or "")
    };
    static const Expected expected[] = {
        {"bidi_sync.xm", 0.0000, 0.0000, "not traced"},
        {"finefx_ft2.xm", 0.8341, 0.9064, "not traced"},
        {"format_xm_pattrunc.xm", -1, -1, "damaged: refused, pattern 0 ends early"},
        {"ft2_delay_defaults.xm", 0.7564, 0.6304, "not traced"},
        {"ft2_delay_envelope_off.xm", 0.2342, 0.2665, "not traced"},
        {"ft2_delay_envelope_on.xm", 0.8243, 0.4127, "not traced"},
        {"ft2_delay_envelope_sustain.xm", 0.8803, 0.3418, "not traced"},
        {"ft2_delay_note_memory.xm", 0.9392, 0.9600, ""},
        {"ft2_delay_volume_column.xm", 0.6202, 0.6854, "not traced"},
        {"ft2_double_toneporta.xm", 0.9559, 0.8550, "not traced"},
        {"ft2_envelope_invalid_ins.xm", 0.8063, 0.7192, "not traced"},
        {"ft2_envelope_reset.xm", 0.7951, 0.8204, "not traced"},
        {"ft2_instrument_fade_update.xm", 0.6926, 0.4327, "not traced"},
        {"ft2_instrument_memory_default.xm", 0.9985, 0.9984, ""},
        {"ft2_invalid_ins_defaults.xm", 0.5624, 0.0075, "not traced"},
        {"ft2_invalid_porta_target.xm", 0.9333, 0.7283, "not traced"},
        {"ft2_k00_defaults.xm", 0.7717, 0.3270, "Kxx at tick 0"},
        {"ft2_k00_is_note_off.xm", 0.8724, 0.6611, "Kxx at tick 0"},
        {"ft2_kxx.xm", 0.8692, 0.8599, "Kxx at tick 0"},
        {"ft2_no_note_ins_envelope.xm", -0.2417, -0.1214, "not traced"},
        {"ft2_note_invalid_subins.xm", 0.8408, 0.8334, "not traced"},
        {"ft2_note_no_fadeout_reset.xm", 0.9138, 0.8887, "not traced"},
        {"ft2_note_off_after_invalid_ins.xm", 0.2155, 0.0941, "not traced"},
        {"ft2_note_off_fade.xm", 0.8109, 0.5743, "not traced"},
        {"ft2_note_off_sustain.xm", 0.8415, 0.7603, "not traced"},
        {"ft2_note_range.xm", 0.8873, 0.7782, "not traced"},
        {"ft2_note_range_instrument_fade.xm", 0.7066, 0.5259, "not traced"},
        {"ft2_offset_memory.xm", 0.5823, 0.3232, "not traced"},
        {"ft2_tremor_delay.xm", 0.8846, 0.8800, "not traced"},
        {"ft2_tremor_reset.xm", 0.8146, 0.5546, "not traced"},
        {"ft2_volume_fadeout.xm", 0.8470, 0.9336, "not traced"},
        {"lxx_after_loop.xm", 0.5994, 0.8854, "not traced"},
        {"mpt_xm_double_toneporta.xm", 0.9560, 0.5843, "not traced"},
        {"mt2_xm_double_toneporta.xm", 0.9562, 0.5117, "not traced"},
        {"openmpt_3xx-no-old-samp-noft.xm", 0.5954, 0.3105, "not traced"},
        {"openmpt_3xx-no-old-samp.xm", 0.5996, 0.3647, "not traced"},
        {"openmpt_3xxins.xm", 0.9998, 0.4176, "not traced"},
        {"openmpt_ArpSlide_old.xm", 0.0091, -0.5637, "not traced"},
        {"openmpt_Arpeggio.xm", 0.0519, 0.2006, "not traced"},
        {"openmpt_ArpeggioClamp.xm", 0.1013, 0.6000, "not traced"},
        {"openmpt_ArpeggioClamp_old.xm", 0.0435, 0.5475, "not traced"},
        {"openmpt_AutoVibratoSweepKeyOff.xm", 0.9180, 0.6928, "not traced"},
        {"openmpt_BidiPrecision.xm", 0.0656, -0.0058, "not traced"},
        {"openmpt_DelayCombination.xm", 0.0000, 0.0000, "not traced"},
        {"openmpt_DelayVolume.xm", 0.0000, 0.0000, "not traced"},
        {"openmpt_E90.xm", 0.3389, 0.0000, "not traced"},
        {"openmpt_EnvLoops.xm", 0.9705, 0.6980, "not traced"},
        {"openmpt_EnvOff.xm", 0.8144, 0.0000, "not traced"},
        {"openmpt_FT2PanLaw.xm", 0.6636, 0.0000, "the linear pan law"},
        {"openmpt_FineVol-LinkMem.xm", -0.1222, 0.0000, "not traced"},
        {"openmpt_Finetune-Precision.xm", 0.3411, 0.0000, "not traced"},
        {"openmpt_FreqWraparound.xm", 0.6145, 0.8278, "not traced"},
        {"openmpt_Glissando.xm", 0.1763, 0.0000, "not traced"},
        {"openmpt_GlobalVolume.xm", -0.0436, -0.3159, "not traced"},
        {"openmpt_NoteLimit.xm", 0.9820, 0.9487, ""},
        {"openmpt_NoteLimit2.xm", 0.7469, 0.9831, "not traced"},
        {"openmpt_NoteOff.xm", 0.4487, 0.6975, "not traced"},
        {"openmpt_NoteOffFade.xm", 0.0000, 0.0000, "not traced"},
        {"openmpt_NoteOffFadeNoEnv.xm", 0.9550, 0.0000, "key-off with an instrument and no envelope"},
        {"openmpt_NoteOffInstrChange.xm", 0.8011, 0.0342, "not traced"},
        {"openmpt_NoteOffVolume.xm", 0.8978, 0.8717, "not traced"},
        {"openmpt_Off-Porta.xm", 0.8329, 0.4087, "not traced"},
        {"openmpt_OffsetRange.xm", 0.3863, 0.0000, "9xx beyond the loop end"},
        {"openmpt_PanMemory.xm", 0.9708, 1.0000, ""},
        {"openmpt_PanMemory2.xm", -0.0281, 1.0000, "not traced"},
        {"openmpt_PanOff.xm", 0.4768, 0.0077, "not traced"},
        {"openmpt_PanSlideMem.xm", -0.1852, 1.0000, "not traced"},
        {"openmpt_PanSlideZero.xm", 0.3366, 0.2345, "not traced"},
        {"openmpt_PanSustainRelease.xm", -0.0709, -0.0736, "not traced"},
        {"openmpt_PatLoop-Break.xm", 0.6769, 0.5690, "not traced"},
        {"openmpt_PatLoop-Infinite.xm", 0.9322, 0.8682, "not traced"},
        {"openmpt_PatLoop-Jumps.xm", 0.9917, 0.6809, "not traced"},
        {"openmpt_PatLoop-Overflow.xm", 0.9968, 0.8972, "not traced"},
        {"openmpt_PatLoop-Various.xm", -0.0716, -0.1322, "E60"},
        {"openmpt_PatLoop-Weird.xm", 0.9993, 0.8124, "E60"},
        {"openmpt_PatternDelay-NoteDelay.xm", -0.3346, -0.4172, "not traced"},
        {"openmpt_PatternDelays.xm", 0.4930, 0.3848, "not traced"},
        {"openmpt_PatternDelaysRetrig.xm", 0.0996, 0.3771, "Rxy counted within the row"},
        {"openmpt_Pickup.xm", 0.6765, 0.5647, "not traced"},
        {"openmpt_Porta-LinkMem.xm", 0.1061, 0.7808, "not traced"},
        {"openmpt_Porta-LinkMem_old.xm", 0.7720, 0.0000, "not traced"},
        {"openmpt_Porta-Pickup.xm", 0.8906, 0.6621, "not traced"},
        {"openmpt_PortaDelay.xm", 0.5951, 0.3684, "not traced"},
        {"openmpt_PortaJustStoppedNote.xm", 0.6064, 0.6912, "not traced"},
        {"openmpt_PortaResetDirection.xm", 0.1043, 0.0000, "not traced"},
        {"openmpt_RetrigFade.xm", 0.8799, 0.4597, "not traced"},
        {"openmpt_RetrigTick0.xm", 0.7959, 0.6316, "Rxy counted within the row"},
        {"openmpt_SampleChange.xm", 0.4626, 0.5189, "not traced"},
        {"openmpt_SamplePortaInInstrument.xm", 0.6801, 1.0000, "not traced"},
        {"openmpt_SetEnvPos.xm", 0.8644, 1.0000, "not traced"},
        {"openmpt_TonePortamentoMemory.xm", 0.0967, 0.1504, "not traced"},
        {"openmpt_TremoloVibrato.xm", 0.9396, 0.3368, "not traced"},
        {"openmpt_TremoloWaveforms.xm", 0.8364, 0.9814, "not traced"},
        {"openmpt_Tremor.xm", 0.7792, 0.6574, "not traced"},
        {"openmpt_TremorInstr.xm", 0.6956, 0.5110, "not traced"},
        {"openmpt_TremorRecover.xm", 0.8601, 0.6044, "not traced"},
        {"openmpt_VibratoCombinations.xm", 0.1061, 0.2767, "not traced"},
        {"openmpt_VibratoDouble.xm", 0.0933, -0.0023, "not traced"},
        {"openmpt_VibratoWaveforms.xm", 0.0904, 0.2129, "not traced"},
        {"openmpt_VolColDelay.xm", 0.8173, 0.2921, "not traced"},
        {"openmpt_delay1.xm", 0.9005, 0.8562, "not traced"},
        {"openmpt_delay2.xm", 0.8208, 0.7946, "not traced"},
        {"openmpt_delay3.xm", 0.7666, 0.8986, "not traced"},
        {"openmpt_delaycut.xm", 0.9293, 0.9634, ""},
        {"openmpt_envretrig.xm", 0.8325, 0.8660, "not traced"},
        {"openmpt_finetune.xm", 0.1090, 0.0762, "not traced"},
        {"openmpt_key_off.xm", 0.9063, 0.5386, "not traced"},
        {"openmpt_lowest.xm", -0.0768, 0.2279, "not traced"},
        {"openmpt_pathead.xm", 0.9048, 0.9573, ""},
        {"openmpt_porta-delay.xm", 0.6969, 0.0000, "not traced"},
        {"openmpt_porta-offset.xm", 0.7985, 0.6116, "not traced"},
        {"pattern_jump_ft2_break.xm", 0.8543, 0.7946, "not traced"},
        {"pattern_jump_mpt_break.xm", 0.9045, 0.9231, ""},
        {"pattern_jump_skale_break.xm", 0.9037, 0.8960, "not traced"},
        {"pattern_loop_mpt.xm", 0.1936, 0.0964, "not traced"},
        {"pattern_loop_mpt_breakjump.xm", 0.4550, 0.4396, "not traced"},
        {"read_event_ft2.xm", 0.8259, 0.8183, "not traced"},
        {"reverse_xm.xm", 0.1739, 0.9737, "not traced"},
        {"rstst_double_toneporta.xm", 0.9560, 0.5483, "not traced"},
        {"set_position_mid_pattdelay.xm", 0.9995, 0.9955, ""},
        {"stereo.xm", 0.3582, 0.4582, "not traced"},
        {"test.xm", 1.0000, 1.0000, ""},
        {"xm_no_cxx_dxx_memory.xm", 0.7357, 0.8024, "not traced"},
        {"xm_portamento_envelope_reset.xm", 0.9254, 0.9061, ""},
        {"xm_portamento_target.xm", 0.9955, 0.9704, ""},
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
        // Prints the table's lines as measured, for a file added to the set.
        if (std::getenv("QV_PRINT_AGREEMENT"))
            std::printf("        {\"%s\", %.4f, %.4f, \"\"},\n", name.c_str(), figure, pitch);
        if (e == std::end(expected)) {
            ADD_FAILURE() << name << ": no expected agreement (" << figure << ")";
            continue;
        }
        const std::string why = e->why[0] ? std::string(" (") + e->why + ")" : "";
        EXPECT_GE(figure, e->level - 0.01) << name << why;
        EXPECT_GE(pitch, e->pitch - 0.01) << name << why;
        ++checked;
    }
    std::remove(copy.c_str());
    std::remove(theirs.c_str());
    EXPECT_EQ(checked, int(std::size(expected)));
}
