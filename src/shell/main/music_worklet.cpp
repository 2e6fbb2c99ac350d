// The music player for the page's audio worklet: the song is rendered where the sound is
// consumed, on the browser's audio thread, so that nothing the main thread does (a long
// task, a hidden tab without frames) holds the music up or makes it repeat itself. This
// is a WebAssembly module of its own, the player's layer and these few calls, with no
// JavaScript runtime: the page hands it to the worklet, which instantiates it there. It is a
// program beside the show's main.cpp, on the null backend: the player's layer also holds the
// desktop's streaming output, which reaches for a sound device and a thread that the offline
// path never asks for.
//
// The worklet renders through the offline path (openOffline, startOffline, renderBlock),
// which gives the blocks exactly as the streaming thread of a desktop build would: the
// sound is the same sample for sample.
#include "music/music.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

namespace {
uint8_t* song = nullptr;
uint32_t songSize = 0;
Module* module = nullptr;
}

extern "C" {

// Room for the song's bytes in this module's memory; the worklet copies them in.
EMSCRIPTEN_KEEPALIVE uint8_t* qvmSongBuffer(uint32_t size)
{
    std::free(song);
    song = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    songSize = song ? size : 0;
    return song;
}

// Loads the song from the buffer and readies the player at its start: 1, or 0 when the
// song cannot be read or the buffers cannot be had.
EMSCRIPTEN_KEEPALIVE int qvmStart(uint32_t rate)
{
    if (module) {
        freeModule(module);
        module = nullptr;
    }
    if (!song || !openOffline(rate))
        return 0;
    module = loadModuleFromMemory(song, songSize);
    if (!module)
        return 0;
    if (!startOffline(module)) {
        freeModule(module);
        module = nullptr;
        return 0;
    }
    return 1;
}

// The next block of 16-bit stereo frames (qvmBlockFrames of them), or null when no song
// is playing.
EMSCRIPTEN_KEEPALIVE const int16_t* qvmRenderBlock() { return renderBlock(); }

EMSCRIPTEN_KEEPALIVE int qvmBlockFrames() { return outputBlockFrames(); }
}
