#pragma once
// The song-end watch: the tick handler watchSongEnd installs and what it notes.
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

// One watch, for the one module playing: a single record. Reset by watchSongEnd; written by
// the tick handler, on the streaming thread when there is one; endFrame is read from any.
struct SongEndWatch {
    // One pass through the order list: rows already started, per order (256 x 256).
    std::vector<uint8_t> visited;
    // Rows a pattern loop has sent the song back to (256 x 256): there the position alone
    // does not say whether the song has been here before, the loops' counters do too.
    std::vector<uint8_t> looped;
    // The whole state (order, row, every channel's loop row and count) at each start of
    // such a row; meeting one again means the loops can never be left.
    std::set<std::vector<int32_t>> loopStates;
    int32_t passesWanted = 1;
    int32_t passesDone = 0;
    int64_t framesBeforeTick = 0;
    std::atomic<int64_t> endFrame{-1};
    std::atomic<bool> neverEnds{false};
};

extern SongEndWatch songEndWatch;

struct Module;
// The watch from the row just started on, as at the start of a pass: what it noted of the
// pass before (rows, loop states, passes counted when restarting) forgotten.
void forgetLoopStates();
// E5y sets a sample's finetune for good: a walk through the song that is not the render (a
// scan, a map) takes them first and puts them back after, so the render finds the song as
// it was loaded.
std::vector<int8_t> sampleFinetunes(const Module* module);
void restoreFinetunes(Module* module, const std::vector<int8_t>& finetunes);
