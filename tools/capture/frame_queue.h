#pragma once
// The frames on their way from the renderer to the writer thread: each holds a read-back buffer
// and the sound that goes with it. There are a few, reused, so memory stays at a few frames
// however long the capture, and a slow pipe holds the renderer up only once every read-back
// buffer is waiting to be written.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct FrameSlot {
    const uint8_t* bottomUpBgra = nullptr; // the read-back buffer, until it is given back
    int buffer = -1;
    std::vector<uint8_t> audio; // 16-bit stereo sound written before the picture
    int64_t number = 0;         // among the frames written, from 0
};

struct FrameQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<FrameSlot> slots;
    std::deque<FrameSlot*> free;
    std::deque<FrameSlot*> full;
    bool closed = false; // the renderer sends no more
    bool failed = false; // the writer cannot write any more
};

inline void initFrameQueue(FrameQueue* q, int count, size_t audioBytes)
{
    for (int i = 0; i < count; ++i) {
        FrameSlot& s = q->slots.emplace_back();
        s.audio.reserve(audioBytes);
        q->free.push_back(&s);
    }
}

// Renderer side: a buffer to fill, waiting while all are full; null once the writer failed.
inline FrameSlot* takeFreeSlot(FrameQueue* q)
{
    std::unique_lock<std::mutex> hold(q->lock);
    q->changed.wait(hold, [q] { return q->failed || !q->free.empty(); });
    if (q->failed)
        return nullptr;
    FrameSlot* s = q->free.front();
    q->free.pop_front();
    return s;
}

inline void submitSlot(FrameQueue* q, FrameSlot* s)
{
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->full.push_back(s);
    }
    q->changed.notify_all();
}

inline void closeFrameQueue(FrameQueue* q)
{
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->closed = true;
    }
    q->changed.notify_all();
}

// Writer side: the next buffer in order, or null once the renderer closed the queue and all are written.
inline FrameSlot* takeFullSlot(FrameQueue* q)
{
    std::unique_lock<std::mutex> hold(q->lock);
    q->changed.wait(hold, [q] { return q->closed || !q->full.empty(); });
    if (q->full.empty())
        return nullptr;
    FrameSlot* s = q->full.front();
    q->full.pop_front();
    return s;
}

inline void releaseSlot(FrameQueue* q, FrameSlot* s)
{
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->free.push_back(s);
    }
    q->changed.notify_all();
}

// The writer gives up: the renderer's next takeFreeSlot returns null instead of waiting for ever.
inline void failFrameQueue(FrameQueue* q)
{
    {
        std::lock_guard<std::mutex> hold(q->lock);
        q->failed = true;
    }
    q->changed.notify_all();
}
