// The end of one pass through the song: a tick handler that notes every row start and the
// frame at which a row already played comes round again.
#include "internal/song_end.h"
#include "internal/module.h"
#include "internal/replayer.h"

#include <atomic>
#include <vector>

SongEndWatch songEndWatch;

namespace {
int32_t rowsOf(const Module* m, int32_t order)
{
    const int32_t p = m->orderTable[order & 255];
    return p < m->patternCount ? m->patterns[p].rows : 0;
}

void watchingTick(Module* m)
{
    SongEndWatch& w = songEndWatch;
    if (m->tick == 0) {
        const int32_t order = (m->nextOrder >= 0 ? m->nextOrder : m->orderPosition) & 255;
        int32_t row = m->nextRow >= 0 ? m->nextRow : m->row;
        if (row >= rowsOf(m, order))
            row = 0;
        uint8_t& seen = w.visited[size_t(order) * 256 + (row & 255)];
        if (seen && w.endFrame.load(std::memory_order_relaxed) < 0)
            w.endFrame.store(w.framesBeforeTick, std::memory_order_release);
        seen = 1;
        playTick(m);
        // A pattern loop (E6y) jumps back inside its order without naming the next order:
        // those rows are meant to be played again.
        if (m->nextOrder == -1 && m->nextRow >= 0 && m->nextRow <= row)
            for (int32_t r = m->nextRow; r <= row; ++r)
                w.visited[size_t(order) * 256 + (r & 255)] = 0;
    } else {
        playTick(m);
    }
    w.framesBeforeTick += m->framesPerTick > 0 ? m->framesPerTick : 1;
}
}

void watchSongEnd(Module* m)
{
    songEndWatch.visited.assign(size_t(256) * 256, 0);
    songEndWatch.framesBeforeTick = 0;
    songEndWatch.endFrame.store(-1, std::memory_order_release);
    m->tickHandler = watchingTick;
}

int64_t songEndFrame() { return songEndWatch.endFrame.load(std::memory_order_acquire); }
