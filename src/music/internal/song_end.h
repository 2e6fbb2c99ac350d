#pragma once
// The song-end watch: the tick handler watchSongEnd installs and what it notes.
#include <atomic>
#include <cstdint>
#include <vector>

// One watch, for the one module playing: a single record. Reset by watchSongEnd; written by
// the tick handler, on the streaming thread when there is one; endFrame is read from any.
struct SongEndWatch {
    // One pass through the order list: rows already started, per order (256 x 256).
    std::vector<uint8_t> visited;
    int64_t framesBeforeTick = 0;
    std::atomic<int64_t> endFrame{-1};
};

extern SongEndWatch songEndWatch;
