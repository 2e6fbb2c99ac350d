// The writer thread (writer.h): takes the frames from the frame queue in order, turns each
// read-back buffer into what is written, gives the buffer back and writes the frame with its
// sound. After a failure the rest are only given back, so the renderer stops instead of
// waiting. Shares only the frame queue with the renderer.
#include "capture/writer.h"

#include "capture/child.h"
#include "platform/headless_gl/readback.h"

#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool writeSlot(Writer* w, FrameSlot* s, std::vector<uint8_t>* frame)
{
    makeOutputFrame(*w->output, s->bottomUpBgra, frame->data());
    headlessReleaseReadback(s->buffer);
    s->buffer = -1;
    if (!writeOutputFrame(w->output, s->number, *frame, s->audio, &w->error))
        return false;
    w->written = s->number + 1;
    return true;
}

// Every frame in order; after a failure the rest are only given back, so the renderer, told by
// the queue, stops instead of waiting.
void writeFrames(Writer* w)
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), encoderNice);
    std::vector<uint8_t> frame(outputFrameBytes(*w->output));
    bool ok = true;
    while (FrameSlot* s = takeFullSlot(&w->queue)) {
        if (ok && !writeSlot(w, s, &frame)) {
            ok = false;
            failFrameQueue(&w->queue);
        }
        if (s->buffer >= 0)
            headlessReleaseReadback(s->buffer);
        s->buffer = -1;
        releaseSlot(&w->queue, s);
    }
}

} // namespace

void startWriter(Writer* w, Output* output, size_t soundBytes)
{
    w->output = output;
    // One slot more than read-back buffers: a buffer can come back before its slot does.
    initFrameQueue(&w->queue, readbackBuffers + 1, soundBytes);
    w->thread = std::thread(writeFrames, w);
}

void stopWriter(Writer* w)
{
    closeFrameQueue(&w->queue);
    w->thread.join();
}
