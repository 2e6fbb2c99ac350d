#pragma once
// The loader's view of the module source: the callbacks set with setModuleSource, wrapped.
#include "music/music.h"

#include <cstddef>
#include <cstdint>

// The callbacks setModuleSource stored and the song the in-memory callbacks serve. The player
// loads through one source at a time, so they are a single record.
struct SourceState {
    SourceOpenFn open;
    SourceCloseFn close;
    SourceReadFn read;
    SourceSeekFn seek;
    SourceTellFn tell;
    const uint8_t* memorySong; // the caller's bytes
    size_t memorySongSize;
};

extern SourceState sourceState;

struct ModuleStream;
ModuleStream* openStream(uint32_t name);
void closeStream(ModuleStream* stream);
uint32_t readStream(void* buffer, uint32_t count, ModuleStream* stream);
void seekStream(ModuleStream* stream, int32_t offset, int32_t origin);
int32_t tellStream(ModuleStream* stream);
bool moduleSourceReady();
