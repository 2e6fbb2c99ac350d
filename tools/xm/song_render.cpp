#include "song_render.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// One pass through the order list: rows already started, per order.
std::vector<uint8_t> visited;
int64_t framesBeforeTick = 0;
std::atomic<int64_t> endFrame{-1};

int32_t rowsOf(const Module* m, int32_t order)
{
    const int32_t p = m->orderTable[order & 255];
    return p < m->patternCount ? m->patterns[p].rows : 0;
}

void watchingTick(Module* m)
{
    if (m->tick == 0) {
        const int32_t order = (m->nextOrder >= 0 ? m->nextOrder : m->orderPosition) & 255;
        int32_t row = m->nextRow >= 0 ? m->nextRow : m->row;
        if (row >= rowsOf(m, order))
            row = 0;
        uint8_t& seen = visited[size_t(order) * 256 + (row & 255)];
        if (seen && endFrame.load(std::memory_order_relaxed) < 0)
            endFrame.store(framesBeforeTick, std::memory_order_release);
        seen = 1;
        playTick(m);
        // A pattern loop (E6y) jumps back inside its order without naming the next order:
        // those rows are meant to be played again.
        if (m->nextOrder == -1 && m->nextRow >= 0 && m->nextRow <= row)
            for (int32_t r = m->nextRow; r <= row; ++r)
                visited[size_t(order) * 256 + (r & 255)] = 0;
    } else {
        playTick(m);
    }
    framesBeforeTick += m->framesPerTick > 0 ? m->framesPerTick : 1;
}
}

bool readSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

void watchSongEnd(Module* m)
{
    visited.assign(size_t(256) * 256, 0);
    framesBeforeTick = 0;
    endFrame.store(-1, std::memory_order_release);
    m->tickHandler = watchingTick;
}

int64_t songEndFrame() { return endFrame.load(std::memory_order_acquire); }

int64_t renderSong(Module* m, uint32_t rate, int64_t maxFrames, bool untilEnd,
                   const std::function<void(const int16_t*, int32_t)>& sink)
{
    if (!openOffline(rate))
        return -1;
    watchSongEnd(m);
    startOffline(m);
    int64_t produced = 0;
    while (produced < maxFrames) {
        const int16_t* block = renderBlock();
        if (!block)
            break;
        int64_t limit = maxFrames;
        if (untilEnd && songEndFrame() >= 0 && songEndFrame() < limit)
            limit = songEndFrame();
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(blockFrames, limit - produced));
        if (n > 0)
            sink(block, n);
        produced += std::max(n, 0);
        if (produced >= limit)
            break;
    }
    stop(m);
    return produced;
}
