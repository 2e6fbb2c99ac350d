// Interactive playback: jumps to an order taken by the streaming thread between blocks, the
// song's end looping or falling silent, channel mutes and meters, and a map of one pass
// through the song worked out tick by tick without mixing (the time of every row, and the
// speed, tempo and global volume a jump to an order starts with).
#include "internal/live.h"
#include "internal/mixer.h"
#include "internal/module.h"
#include "internal/output.h"
#include "internal/replayer.h"
#include "internal/song_end.h"
#include "music/music.h"

#include <algorithm>
#include <cstdlib>

LiveState liveState;

namespace {
constexpr int32_t mapHours = 1; // a pass that has not ended by then is taken as endless

// From the row just started on: a new pass, as the song-end watch sees it.
void restartWatch(const Module* m)
{
    SongEndWatch& w = songEndWatch;
    std::fill(w.visited.begin(), w.visited.end(), uint8_t(0));
    if (!w.visited.empty())
        w.visited[size_t(m->orderPosition & 255) * 256 + (m->row & 255)] = 1;
    forgetLoopStates();
    w.passesDone = 0;
    w.endFrame.store(-1, std::memory_order_release);
}

// Over the song-end watch: every time the song comes round to a row it has played, one more
// end; with looping off the voices fade out over a ramp and the song stays there.
void liveTick(Module* m)
{
    LiveState& l = liveState;
    if (l.ended.load(std::memory_order_relaxed))
        return;
    l.innerTick(m);
    if (songEndWatch.endFrame.load(std::memory_order_relaxed) < 0)
        return;
    l.songEnds.fetch_add(1, std::memory_order_release);
    if (l.looping.load(std::memory_order_acquire)) {
        restartWatch(m);
        return;
    }
    l.ended.store(true, std::memory_order_release);
    for (int i = 0; i < mixedVoiceCount; ++i) {
        mixerState.voices[i].volumeLeft = 0;
        mixerState.voices[i].volumeRight = 0;
    }
}

// The song-end watch as if the song had played from its start to the order: the rows a pass
// plays before it count as played, so that the song still ends where a pass from the start
// does, not after going round through the orders before this one.
void watchFrom(const Module* m, int32_t order)
{
    SongEndWatch& w = songEndWatch;
    if (w.visited.empty())
        return;
    const LiveState& l = liveState;
    int64_t reached = -1;
    if (l.mapped == m)
        for (int32_t row = 0; row < 256; ++row) {
            const int64_t at = l.rowFrames[size_t(order & 255) * 256 + size_t(row)];
            if (at >= 0 && (reached < 0 || at < reached))
                reached = at;
        }
    for (size_t i = 0; i < w.visited.size(); ++i)
        w.visited[i] = reached >= 0 && l.rowFrames[i] >= 0 && l.rowFrames[i] < reached;
    forgetLoopStates();
    w.endFrame.store(-1, std::memory_order_release);
}

void landOnOrder(Module* m, int32_t order)
{
    // Where the next tick goes, and already where the module says it is.
    m->orderPosition = order;
    m->row = 0;
    m->nextOrder = order;
    m->nextRow = 0;
    m->tick = 0;
    m->patternDelayTicks = 0;
    m->framesLeftInTick = 0;
    const OrderEntry& e = liveState.orders[order & 255];
    if (liveState.mapped == m && e.reached) {
        m->speed = e.speed;
        setBpm(m, e.bpm);
        if (m->framesPerTick <= 0)
            m->framesPerTick = 1;
        m->globalVolume = e.globalVolume;
    }
    // A pattern loop's start belongs to the pattern it was set in.
    for (Channel& c : replayState.channels) {
        c.loopRow = 0;
        c.loopCount = 0;
    }
    watchFrom(m, order);
}
}

bool takeOrderRequest(Module* m)
{
    LiveState& l = liveState;
    const int32_t order = l.requestedOrder.exchange(-1, std::memory_order_acq_rel);
    if (order < 0 || !m || order >= m->songLength)
        return false;
    landOnOrder(m, order);
    return true;
}

void noteVoiceLevel(const Voice& v, int32_t channel)
{
    if (!v.sample || !v.sample->data || v.sample->length == 0)
        return;
    const int32_t gain = std::max(v.volumeLeft, v.volumeRight);
    if (gain <= 0)
        return;
    // The sample's amplitude over the last frames it read, times the voice's gain: a meter's
    // worth of accuracy for a few dozen reads.
    const uint32_t end = std::min(v.position, v.sample->length - 1);
    const uint32_t begin = end > 32 ? end - 32 : 0;
    int32_t peak = 0;
    for (uint32_t i = begin; i <= end; ++i)
        peak = std::max(peak, std::abs(int32_t(v.sample->data[i])));
    const float level = float(peak) * float(gain) / (255.0f * 32768.0f);
    float& kept = liveState.levels[channel & 31];
    kept = std::max(kept, level);
}

void setChannelMuted(int channel, bool muted)
{
    if (channel >= 0 && channel < 32)
        liveState.muted[channel].store(muted, std::memory_order_relaxed);
}

bool channelMuted(int channel)
{
    return channel >= 0 && channel < 32 && liveState.muted[channel].load(std::memory_order_relaxed);
}

void setPlaybackLead(int32_t milliseconds)
{
    const int32_t blocks = milliseconds <= 0 ? 0 : std::clamp((milliseconds + 19) / 20, 3, blockCount - 3);
    outputState.leadBlocks.store(blocks, std::memory_order_release);
}

void setPaused(bool paused) { outputState.paused.store(paused, std::memory_order_release); }

void setLooping(bool looping) { liveState.looping.store(looping, std::memory_order_release); }

void setMetering(bool on) { liveState.metering.store(on, std::memory_order_release); }

void requestOrder(int32_t order) { liveState.requestedOrder.store(order, std::memory_order_release); }

void watchLive(Module* m, int32_t passes)
{
    LiveState& l = liveState;
    watchSongEnd(m, passes);
    l.innerTick = m->tickHandler;
    l.requestedOrder.store(-1);
    l.ended.store(false);
    l.songEnds.store(0);
    m->tickHandler = liveTick;
}

bool startAtOrder(Module* m, int32_t order)
{
    if (!m || order < 0 || order >= m->songLength || outputState.current != m || outputState.thread)
        return false;
    landOnOrder(m, order);
    return true;
}

SongMap mapSong(Module* m)
{
    SongMap map;
    map.endFrame = -1;
    if (!m || outputState.current)
        return map;
    LiveState& l = liveState;
    l.mapped = nullptr;
    for (OrderEntry& e : l.orders)
        e = OrderEntry{};
    map.rowFrames.assign(size_t(256) * 256, -1);
    void (*const handler)(Module*) = m->tickHandler;
    const std::vector<int8_t> finetunes = sampleFinetunes(m);
    resetPlayState(m);
    watchSongEnd(m);
    const int64_t limit = int64_t(mapHours) * 3600 * outputState.mixRate;
    int64_t frame = 0;
    while (frame < limit && songEndFrame() < 0) {
        const bool rowStart = m->tick == 0;
        if (rowStart) {
            const int32_t order = (m->nextOrder >= 0 ? m->nextOrder : m->orderPosition) & 255;
            OrderEntry& e = l.orders[order];
            if (!e.reached)
                e = {true, m->speed, m->bpm, m->globalVolume};
        }
        m->tickHandler(m);
        if (rowStart) {
            int64_t& at = map.rowFrames[size_t(m->orderPosition & 255) * 256 + (m->row & 255)];
            if (at < 0)
                at = frame;
        }
        frame += m->framesPerTick > 0 ? m->framesPerTick : 1;
    }
    map.endFrame = songEndFrame();
    l.rowFrames = map.rowFrames;
    l.mapped = m;
    // Nothing of the pass may sound when the module is played.
    m->tickHandler = handler;
    restoreFinetunes(m, finetunes);
    resetPlayState(m);
    resetVoices();
    return map;
}
