// The end of the song: a tick handler that notes every row start and the frame at which a row
// already played comes round again (after the passes asked for), or at which pattern loops
// bring the song back to a state it was in, which it can then never leave.
#include "internal/song_end.h"
#include "internal/module.h"
#include "internal/replayer.h"

#include <algorithm>
#include <atomic>
#include <vector>

SongEndWatch songEndWatch;

namespace {
int32_t rowsOf(const Module* m, int32_t order)
{
    const int32_t p = m->orderTable[order & 255];
    return p < m->patternCount ? m->patterns[p].rows : 0;
}

void endAt(SongEndWatch& w)
{
    if (w.endFrame.load(std::memory_order_relaxed) < 0)
        w.endFrame.store(w.framesBeforeTick, std::memory_order_release);
}

void watchingTick(Module* m)
{
    SongEndWatch& w = songEndWatch;
    if (m->tick == 0) {
        const int32_t order = (m->nextOrder >= 0 ? m->nextOrder : m->orderPosition) & 255;
        int32_t row = m->nextRow >= 0 ? m->nextRow : m->row;
        if (row >= rowsOf(m, order))
            row = 0;
        const size_t at = size_t(order) * 256 + (row & 255);
        if (w.looped[at]) {
            std::vector<int32_t> state = {order, row};
            for (int32_t c = 0; c < m->channelCount && c < channelTableSize; ++c) {
                state.push_back(replayState.channels[c].loopRow);
                state.push_back(replayState.channels[c].loopCount);
            }
            if (!w.loopStates.insert(std::move(state)).second) {
                w.neverEnds.store(true, std::memory_order_relaxed);
                endAt(w);
            }
        }
        if (w.visited[at]) {
            // One more pass through the song: from here the next one starts.
            if (++w.passesDone >= w.passesWanted)
                endAt(w);
            std::fill(w.visited.begin(), w.visited.end(), uint8_t(0));
            std::fill(w.looped.begin(), w.looped.end(), uint8_t(0));
            w.loopStates.clear();
        }
        w.visited[at] = 1;
        playTick(m);
        // A pattern loop (E6y) jumps back inside its order without naming the next order:
        // those rows are meant to be played again.
        if (m->nextOrder == -1 && m->nextRow >= 0 && m->nextRow <= row)
            for (int32_t r = m->nextRow; r <= row; ++r) {
                w.visited[size_t(order) * 256 + (r & 255)] = 0;
                w.looped[size_t(order) * 256 + (r & 255)] = 1;
            }
    } else {
        playTick(m);
    }
    w.framesBeforeTick += m->framesPerTick > 0 ? m->framesPerTick : 1;
}
}

void watchSongEnd(Module* m, int32_t passes)
{
    SongEndWatch& w = songEndWatch;
    w.visited.assign(size_t(256) * 256, 0);
    w.looped.assign(size_t(256) * 256, 0);
    w.loopStates.clear();
    w.passesWanted = std::max(passes, 1);
    w.passesDone = 0;
    w.framesBeforeTick = 0;
    w.endFrame.store(-1, std::memory_order_release);
    w.neverEnds.store(false, std::memory_order_release);
    m->tickHandler = watchingTick;
}

int64_t songEndFrame() { return songEndWatch.endFrame.load(std::memory_order_acquire); }

bool songNeverEnds() { return songEndWatch.neverEnds.load(std::memory_order_acquire); }

void forgetLoopStates()
{
    SongEndWatch& w = songEndWatch;
    std::fill(w.looped.begin(), w.looped.end(), uint8_t(0));
    w.loopStates.clear();
    w.neverEnds.store(false, std::memory_order_release);
}

std::vector<int8_t> sampleFinetunes(const Module* m)
{
    std::vector<int8_t> finetunes;
    for (int32_t i = 0; i < m->instrumentCount; ++i)
        for (int32_t j = 0; j < m->instruments[i].sampleCount; ++j)
            finetunes.push_back(m->instruments[i].samples[j]->finetune);
    return finetunes;
}

void restoreFinetunes(Module* m, const std::vector<int8_t>& finetunes)
{
    size_t k = 0;
    for (int32_t i = 0; i < m->instrumentCount; ++i)
        for (int32_t j = 0; j < m->instruments[i].sampleCount && k < finetunes.size(); ++j)
            m->instruments[i].samples[j]->finetune = finetunes[k++];
}

SongLength scanSongLength(Module* m, uint32_t rate, int32_t passes, int64_t maxFrames, int32_t startOrder)
{
    SongLength length = {-1, false, false};
    // The replayer alone, from where the render starts: the ticks fall on the same frames, so
    // the end found here is the render's to the frame. A later order is landed on as the
    // render lands there, from the map of a pass.
    if (!m || !openOffline(rate))
        return length;
    if (startOrder > 0)
        mapSong(m);
    if (!startOffline(m))
        return length;
    const std::vector<int8_t> finetunes = sampleFinetunes(m);
    watchSongEnd(m, passes);
    if (startOrder > 0 && !startAtOrder(m, startOrder)) {
        stop(m);
        return length;
    }
    SongEndWatch& w = songEndWatch;
    while (songEndFrame() < 0 && w.framesBeforeTick < maxFrames)
        m->tickHandler(m);
    stop(m);
    restoreFinetunes(m, finetunes);
    const int64_t end = songEndFrame();
    length.ended = end >= 0 && end <= maxFrames;
    length.frames = length.ended ? end : maxFrames;
    length.neverEnds = length.ended && songNeverEnds();
    return length;
}
