#pragma once
// Shared by qorvelint-xm and its benchmark: reading a song file into memory and rendering
// it offline block by block exactly as the streaming thread would.
#include "music/music.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The whole file, or false with a message in error.
bool readSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Watches the song's row starts so that the frame where it first returns to a row it has
// already played is known: the end of one pass through the order list. Installs itself as
// the module's tick handler; works the same on the streaming thread.
void watchSongEnd(Module* module);
// The frame at which the song loops, or -1 while it has not.
int64_t songEndFrame();

// Renders offline at the rate; stops after maxFrames, or at the song's end when untilEnd.
// Each piece of interleaved stereo PCM goes to sink. Returns the frames produced.
int64_t renderSong(Module* module, uint32_t rate, int64_t maxFrames, bool untilEnd,
                   const std::function<void(const int16_t*, int32_t frames)>& sink);
