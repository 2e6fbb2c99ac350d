// The show's song through the show's own player: the loader reads back what the
// generator wrote, and the render has the loudness the show needs.
#include "music/music.h"

#include "embedded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Returns null when the asset is missing; otherwise it returns whatever the loader gives back,
// which the callers also assert is not null.
Module* loadEmbeddedSong()
{
    const EmbeddedAsset* song = embeddedAsset("song.xm");
    if (!song)
        return nullptr;
    return loadModuleFromMemory(song->data, song->size);
}

TEST(SongOnOurPlayer, LoaderReadsTheSongsShape)
{
    // Both tests open the player offline at 44,100 Hz before loading the song.
    ASSERT_TRUE(openOffline(44100));
    Module* m = loadEmbeddedSong();
    ASSERT_NE(m, nullptr);
    const ModuleInfo info = moduleInfo(m);
    EXPECT_EQ(info.channels, 14);
    EXPECT_EQ(info.orders, 41);
    EXPECT_EQ(info.restartPosition, 0);
    EXPECT_EQ(info.patterns, 41);
    EXPECT_EQ(info.instruments, 15);
    EXPECT_TRUE(info.linearFrequencies);
    EXPECT_EQ(info.speed, 3);
    EXPECT_EQ(info.tempo, 144);
    EXPECT_EQ(info.samples, 12);
    EXPECT_EQ(info.forwardLoops, 5);
    EXPECT_EQ(info.pingPongLoops, 0);
    EXPECT_EQ(info.emptyInstruments, 3);
    freeModule(m);
}

// Mean square of both channels over [from, to) seconds, in dBFS.
double rmsDb(const std::vector<int16_t>& pcm, double from, double to)
{
    // The indices count interleaved samples, so both channels are summed. From 13 to 14 s this
    // gives a = 1,146,600 and b = 1,234,800, with b clamped to the samples rendered.
    const size_t a = size_t(from * 44100) * 2, b = std::min(pcm.size(), size_t(to * 44100) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(pcm[i]) * pcm[i];
    // The mean square is taken relative to full scale squared, so a full-scale square wave reads 0
    // dB.
    return 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0));
}

TEST(SongOnOurPlayer, RenderIsLoudEnoughNeverClipsAndDropsAt14Seconds)
{
    ASSERT_TRUE(openOffline(44100));
    Module* m = loadEmbeddedSong();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(startOffline(m));
    std::vector<int16_t> pcm;
    // 136.5 s is 6,019,650 stereo frames. Whole blocks are appended, so pcm can run past this by
    // up to one block.
    const size_t frames = size_t(136.5 * 44100); // one pass through the order list
    while (pcm.size() < frames * 2) {
        const int16_t* block = renderBlock();
        ASSERT_NE(block, nullptr);
        // Each block holds outputBlockFrames() stereo frames, which is twice that many samples.
        pcm.insert(pcm.end(), block, block + outputBlockFrames() * 2);
    }
    // pcm already holds every sample, so the module can be freed before the checks.
    freeModule(m);

    int peak = 0;
    double sum[2] = {0, 0}, square[2] = {0, 0};
    for (size_t i = 0; i < pcm.size(); ++i) {
        peak = std::max(peak, std::abs(int(pcm[i])));
        // An even index is the left channel and an odd index is the right, so i % 2 picks the
        // channel.
        sum[i % 2] += pcm[i];
        square[i % 2] += double(pcm[i]) * pcm[i];
    }
    // n is the number of frames, which is the sample count per channel.
    const double n = double(pcm.size() / 2);
    const double peakDb = 20 * std::log10(peak / 32768.0);
    const double overall = rmsDb(pcm, 0, 136.5);
    std::printf("peak %.2f dBFS, RMS %.2f dBFS, DC %.5f / %.5f, 13-14 s %.2f dB, 14-15 s %.2f dB\n", peakDb, overall,
                sum[0] / n / 32768, sum[1] / n / 32768, rmsDb(pcm, 13, 14), rmsDb(pcm, 14, 15));
    // A peak below -0.5 dBFS means no sample reaches about 30,935.
    EXPECT_LT(peakDb, -0.5);
    EXPECT_GT(overall, -20.0);
    EXPECT_LT(overall, -14.0);
    for (int c = 0; c < 2; ++c) {
        // Mean sample over full scale below 0.002 is a DC offset under about 65 units.
        EXPECT_LT(std::fabs(sum[c] / n / 32768), 0.002) << "DC offset on channel " << c;
        // Each channel alone must reach a mean square above -30 dBFS.
        EXPECT_GT(10 * std::log10(square[c] / n / (32768.0 * 32768.0)), -30.0) << "channel " << c << " unused";
    }
    // The second after 14 s must be at least 6 dB louder than the second before it.
    EXPECT_GE(rmsDb(pcm, 14, 15) - rmsDb(pcm, 13, 14), 6.0) << "the drop at 14 s";
}

} // namespace
