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

// Renders offline at the rate from an order position (0: the song's start); stops after
// maxFrames, or at the song's end when untilEnd (from a later order: where a pass from the
// start ends). Each piece of interleaved stereo PCM goes to sink. Returns the frames produced.
int64_t renderSong(Module* module, uint32_t rate, int64_t maxFrames, bool untilEnd, int32_t startOrder,
                   const std::function<void(const int16_t*, int32_t frames)>& sink);
