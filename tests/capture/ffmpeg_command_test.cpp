// The ffmpeg command lines of a video capture, one table row per kind of output, written out by
// hand from what ffmpeg must be told: the raw input's pixel format, size and rate (it cannot
// guess them from a pipe), the codec and its settings, the colour tags x264's planes need
// (BT.601, limited range), and the side files the picture and the sound are coded into before
// they are copied into the output. Then each command is run through the real ffmpeg on a few
// blank frames and ffprobe reads back what it made.
#include "capture/child.h"
#include "capture/ffmpeg_output.h"
#include "capture/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Args = std::vector<std::string>;

// parseArguments gets a program name in argv[0] ahead of the words. The char pointers point into
// all, which outlives the call. If parsing fails, the failure message carries the exit code
// parseArguments set.
Options parse(const Args& words)
{
    std::vector<std::string> all = {"qorvelint-capture"};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all)
        argv.push_back(w.data());
    Options o;
    int code = -1;
    EXPECT_TRUE(parseArguments(int(argv.size()), argv.data(), &o, &code)) << "exit code " << code;
    return o;
}

// The words are joined with single spaces, so a mismatch prints two readable command lines. An
// empty Args gives "".
std::string joined(const Args& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

// One row per kind of output, with the command expected for each of the three runs. An empty Args
// means that run is expected to produce no command.
struct Case {
    const char* name;
    Args options;
    Args picture, sound, join;
};

// This is the shared start of the picture and sound commands. The join commands spell out their
// own start, with -nostdin, so they do not use it.
const Args head = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
// a is taken by value, so the result is a new vector and head is left unchanged.
Args with(Args a, const Args& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Read across the rows, options left out mean 1280x720 at 60 frames a second, ultrafast and crf
// 12. mp4 gets AAC into a .m4a side file and -movflags +faststart on whichever command writes the
// output. mkv gets FLAC into a .mka side file. "-threads 1" comes only with ultrafast. A directory
// output, with or without a trailing slash, yields no command for any run.
const Case cases[] = {
    {"mp4: H.264 from x264's planes, AAC, joined for streaming",
     {"--width", "640", "--height", "360", "--fps", "30", "show.mp4"},
     with(head, {"-f",
                 "rawvideo",
                 "-pix_fmt",
                 "yuv420p",
                 "-s",
                 "640x360",
                 "-r",
                 "30",
                 "-i",
                 "-",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-crf",
                 "12",
                 "-colorspace",
                 "smpte170m",
                 "-color_range",
                 "tv",
                 "-color_primaries",
                 "bt709",
                 "-color_trc",
                 "iec61966-2-1",
                 "-threads",
                 "1",
                 "show.mp4.picture.mkv"}),
     with(head, {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "-", "-c:a", "aac", "-aac_coder", "fast", "-b:a",
                 "192k", "show.mp4.sound.m4a"}),
     {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "show.mp4.picture.mkv", "-i",
      "show.mp4.sound.m4a", "-map", "0:v", "-map", "1:a", "-c", "copy", "-movflags", "+faststart", "show.mp4"}},
    {"mkv: H.264, FLAC, no MP4 flags; a slower preset gets x264's own threads",
     {"--fps", "29.97", "--preset", "slow", "--crf", "18.5", "out/show.mkv"},
     with(head, {"-f",
                 "rawvideo",
                 "-pix_fmt",
                 "yuv420p",
                 "-s",
                 "1280x720",
                 "-r",
                 "29.97",
                 "-i",
                 "-",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "slow",
                 "-crf",
                 "18.5",
                 "-colorspace",
                 "smpte170m",
                 "-color_range",
                 "tv",
                 "-color_primaries",
                 "bt709",
                 "-color_trc",
                 "iec61966-2-1",
                 "out/show.mkv.picture.mkv"}),
     with(head, {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "-", "-c:a", "flac", "out/show.mkv.sound.mka"}),
     {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "out/show.mkv.picture.mkv", "-i",
      "out/show.mkv.sound.mka", "-map", "0:v", "-map", "1:a", "-c", "copy", "out/show.mkv"}},
    {"--lossless: FFV1 from GL's own BGRA, no x264 settings or colour tags",
     {"--lossless", "--width", "320", "--height", "240", "edit.mkv"},
     with(head, {"-f", "rawvideo", "-pix_fmt", "bgr0", "-s", "320x240", "-r", "60", "-i", "-", "-c:v", "ffv1", "-level",
                 "3", "-slices", "4", "edit.mkv.picture.mkv"}),
     with(head, {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "-", "-c:a", "flac", "edit.mkv.sound.mka"}),
     {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", "edit.mkv.picture.mkv", "-i",
      "edit.mkv.sound.mka", "-map", "0:v", "-map", "1:a", "-c", "copy", "edit.mkv"}},
    {"--no-audio mp4: the picture straight into the output, made for streaming",
     {"--no-audio", "--width", "160", "--height", "120", "quiet.mp4"},
     with(head, {"-f",
                 "rawvideo",
                 "-pix_fmt",
                 "yuv420p",
                 "-s",
                 "160x120",
                 "-r",
                 "60",
                 "-i",
                 "-",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-crf",
                 "12",
                 "-colorspace",
                 "smpte170m",
                 "-color_range",
                 "tv",
                 "-color_primaries",
                 "bt709",
                 "-color_trc",
                 "iec61966-2-1",
                 "-threads",
                 "1",
                 "-movflags",
                 "+faststart",
                 "quiet.mp4"}),
     {},
     {}},
    {"--no-audio --lossless mkv: FFV1 straight into the output",
     {"--no-audio", "--lossless", "--fps", "25", "quiet.mkv"},
     with(head, {"-f", "rawvideo", "-pix_fmt", "bgr0", "-s", "1280x720", "-r", "25", "-i", "-", "-c:v", "ffv1",
                 "-level", "3", "-slices", "4", "quiet.mkv"}),
     {},
     {}},
    {"a frames directory: no ffmpeg at all", {"frames/"}, {}, {}, {}},
    {"a frames directory without sound: no ffmpeg at all", {"--no-audio", "frames"}, {}, {}, {}},
};

// All three runs are checked for every row. SCOPED_TRACE puts the row's name on any failure inside
// it.
TEST(CaptureFfmpegCommand, EachKindOfOutput)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Options o = parse(c.options);
        EXPECT_EQ(joined(ffmpegCommand(o, FfmpegRun::picture)), joined(c.picture));
        EXPECT_EQ(joined(ffmpegCommand(o, FfmpegRun::sound)), joined(c.sound));
        EXPECT_EQ(joined(ffmpegCommand(o, FfmpegRun::join)), joined(c.join));
    }
}

// The command goes through the shell with stderr merged into the text, so ffprobe's errors show up
// in the comparison. file is pasted in unquoted, which lets callers append options such as
// -select_streams. If popen fails, the result is "".
std::string probe(const std::string& file, const char* entries)
{
    const std::string cmd = "ffprobe -v error -show_entries stream=" + std::string(entries) +
                            " -of default=noprint_wrappers=1 " + file + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            out += line;
        pclose(p);
    }
    return out;
}

// Runs `args` with `bytes` zero bytes on its standard input; "" when ffmpeg succeeded.
std::string run(const Args& args, size_t bytes)
{
    // The second argument asks for a standard-input pipe only when there are bytes to send, so the
    // join run gets none.
    Child child;
    if (!startChild(args, bytes > 0, &child))
        return "could not be started";
    // All-zero input. For s16le this is silence; for video it is zero bytes in whatever raw format
    // the picture command names.
    const std::vector<uint8_t> zeros(bytes);
    if (bytes > 0 && !writeToChild(child, zeros.data(), zeros.size()))
        return "stopped reading";
    // finishChild's text is passed through as the result, so a failure message reaches the
    // ASSERT_EQ output.
    return finishChild(&child, nullptr);
}

TEST(CaptureFfmpegCommand, FfmpegMakesWhatTheCommandsName)
{
    // mkdtemp creates the directory and overwrites the XXXXXX in dir in place.
    char dir[] = "/tmp/qv_ffcmd_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    const struct {
        Args options;
        const char* picture; // ffprobe's view of the video stream in the output
        const char* sound;   // and of the sound stream, or ""
    } runs[] = {
        {{"--width", "64", "--height", "48", "--fps", "30", d + "/a.mp4"},
         "codec_name=h264\nwidth=64\nheight=48\npix_fmt=yuv420p\ncolor_range=tv\ncolor_space=smpte170m\ncolor_transfer="
         "iec61966-2-1\ncolor_primaries=bt709\n"
         "r_frame_rate=30/1\n",
         "codec_name=aac\nsample_rate=44100\nchannels=2\n"},
        {{"--width", "64", "--height", "48", d + "/b.mkv"},
         "codec_name=h264\nwidth=64\nheight=48\npix_fmt=yuv420p\ncolor_range=tv\ncolor_space=smpte170m\ncolor_transfer="
         "iec61966-2-1\ncolor_primaries=bt709\n"
         "r_frame_rate=60/1\n",
         "codec_name=flac\nsample_rate=44100\nchannels=2\n"},
        {{"--lossless", "--width", "64", "--height", "48", d + "/c.mkv"},
         "codec_name=ffv1\nwidth=64\nheight=48\npix_fmt=bgr0\ncolor_range=unknown\ncolor_space=unknown\ncolor_transfer="
         "unknown\ncolor_primaries=unknown\n"
         "r_frame_rate=60/1\n",
         "codec_name=flac\nsample_rate=44100\nchannels=2\n"},
        {{"--no-audio", "--width", "64", "--height", "48", "--fps", "25", d + "/d.mp4"},
         "codec_name=h264\nwidth=64\nheight=48\npix_fmt=yuv420p\ncolor_range=tv\ncolor_space=smpte170m\ncolor_transfer="
         "iec61966-2-1\ncolor_primaries=bt709\n"
         "r_frame_rate=25/1\n",
         ""},
    };
    for (const auto& r : runs) {
        const Options o = parse(r.options);
        SCOPED_TRACE(o.output);
        // A second of frames and of sound (with fewer, ffprobe may guess the rate from jittery stamps).
        ASSERT_EQ(run(ffmpegCommand(o, FfmpegRun::picture), videoFrameBytes(o) * size_t(o.fps)), "");
        // 44100 * 4 is one second of sound: 44100 samples of two channels at two bytes each. Join
        // runs only after both side files exist. Without audio, the picture command writes the
        // output itself.
        if (o.audio) {
            ASSERT_EQ(run(ffmpegCommand(o, FfmpegRun::sound), 44100 * 4), "");
            ASSERT_EQ(run(ffmpegCommand(o, FfmpegRun::join), 0), "");
        }
        // Only the video stream is selected. The lossless row expects every colour tag to read
        // "unknown", which shows that none were written.
        EXPECT_EQ(
            probe(
                o.output + " -select_streams v",
                "codec_name,width,height,pix_fmt,color_range,color_space,color_transfer,color_primaries,r_frame_rate"),
            r.picture);
        // Without audio, the output has no audio stream, so ffprobe prints nothing and the
        // expected text is "".
        EXPECT_EQ(probe(o.output + " -select_streams a", "codec_name,sample_rate,channels"), r.sound);
        // Every possible side file is removed whether or not it was made. A failed remove of a
        // missing file is ignored.
        for (const char* side : {".picture.mkv", ".sound.m4a", ".sound.mka"})
            std::remove((o.output + side).c_str());
        std::remove(o.output.c_str());
    }
    // rmdir works only on an empty directory, which is why the files are removed first.
    rmdir(dir);
}

} // namespace
