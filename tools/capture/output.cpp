// Where the frames and the sound go (output.h): a video through ffmpeg or PNG frames and a WAV
// file, behind one set of calls, so the capture's steps do not care which.
#include "capture/output.h"

bool prepareOutput(const Options& o) { return o.sink == Sink::video ? findFfmpeg() : makeFramesDirectory(o); }

void discardPreparedOutput(const Options& o)
{
    // Only the frames sink made something on disk in prepareOutput; the video sink only looked for
    // ffmpeg, so there is nothing to remove.
    if (o.sink == Sink::frames)
        removeMadeDirectories();
}

bool openOutput(Output* out)
{
    if (out->options.sink == Sink::video)
        return openVideo(out->options, &out->video);
    // When the frames cannot be opened, the directories already made are removed, so a failed open
    // leaves nothing behind.
    if (openFrames(out->options, &out->frames))
        return true;
    removeMadeDirectories();
    return false;
}

size_t outputFrameBytes(const Output& out)
{
    const Options& o = out.options;
    // The PNG path keeps 4 bytes a pixel: a 640 x 480 frame is 640 * 480 * 4 = 1,228,800 bytes.
    return o.sink == Sink::video ? videoFrameBytes(o) : size_t(o.width) * size_t(o.height) * 4;
}

void makeOutputFrame(const Output& out, const uint8_t* bottomUpBgra, uint8_t* frame)
{
    const Options& o = out.options;
    const ptrdiff_t stride = ptrdiff_t(o.width) * 4;
    // GL's rows are bottom-up, so the picture's top row is the last in memory; a negative stride
    // walks up through it. At 640 x 480, top starts at 479 * 2560 bytes.
    const uint8_t* top = bottomUpBgra + (o.height - 1) * stride;
    if (o.sink == Sink::video)
        makeVideoFrame(o, top, -stride, frame);
    else
        makePngFrame(o, top, -stride, frame);
}

bool writeOutputFrame(Output* out, int64_t number, const std::vector<uint8_t>& frame, const std::vector<uint8_t>& sound,
                      std::string* error)
{
    // The frame number is passed only to the PNG path.
    return out->options.sink == Sink::video ? writeVideoFrame(&out->video, frame, sound, error)
                                            : writePngFrame(out->options, &out->frames, number, frame, sound, error);
}

bool finishOutput(Output* out, bool ok)
{
    return out->options.sink == Sink::video ? finishVideo(out->options, &out->video, ok)
                                            : finishFrames(&out->frames, ok);
}

double ffmpegSeconds(const Output& out) { return out.video.ffmpegSeconds; }
