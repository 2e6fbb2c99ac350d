#pragma once
// Tiny modules for the player's tests, described in code and written by the song
// generator's XM writer, and loaded through the player's in-memory path. The tests look
// inside the player (its records, voices, channels and output state), so they include its
// internal headers on purpose (qv_music_internal).
#include "music/internal/mixer.h"
#include "music/internal/module.h"
#include "music/internal/output.h"
#include "music/internal/replayer.h"
#include "music/internal/stream.h"
#include "music/music.h"
#include "xm_writer.h"

#include <cstdint>
#include <vector>

// A forward-looping square-ish sample instrument that maps every note to sample 0.
XmInstrument simpleInstrument(int frames = 64, uint8_t loopType = 1);

inline Module* loadXmBytes(const std::vector<uint8_t>& bytes)
{
    return loadModuleFromMemory(bytes.data(), bytes.size());
}
