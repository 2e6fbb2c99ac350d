// Module source callbacks, the loader's stream wrapper and the in-memory source.
#include "internal/stream.h"
#include "music/music.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Starts zeroed, so every callback is null and moduleSourceReady is false until setModuleSource
// receives a full set; the memory song starts empty.
SourceState sourceState = {};

namespace {
struct MemorySource {
    int64_t position;
    const uint8_t* base;
    size_t size;
};
}

struct ModuleStream {
    void* handle;
};

// All or nothing: if any one callback is null, all five are cleared, so the stream functions below
// never see a partial set.
void setModuleSource(SourceOpenFn open, SourceCloseFn close, SourceReadFn read, SourceSeekFn seek, SourceTellFn tell)
{
    const bool complete = open && close && read && seek && tell;
    SourceState& s = sourceState;
    s.open = complete ? open : nullptr;
    s.close = complete ? close : nullptr;
    s.read = complete ? read : nullptr;
    s.seek = complete ? seek : nullptr;
    s.tell = complete ? tell : nullptr;
}

bool moduleSourceReady()
{
    const SourceState& s = sourceState;
    return s.open && s.close && s.read && s.seek && s.tell;
}

ModuleStream* openStream(uint32_t name)
{
    if (!sourceState.open)
        return nullptr;
    // The wrapper is allocated before the callback opens the source; if open yields null the
    // wrapper is freed and null returned, so a non-null stream always holds a handle.
    auto* stream = static_cast<ModuleStream*>(std::calloc(1, sizeof(ModuleStream)));
    if (!stream)
        return nullptr;
    stream->handle = sourceState.open(name);
    if (!stream->handle) {
        std::free(stream);
        return nullptr;
    }
    return stream;
}

void closeStream(ModuleStream* stream)
{
    if (!stream)
        return;
    if (sourceState.close)
        sourceState.close(stream->handle);
    std::free(stream);
}

uint32_t readStream(void* buffer, uint32_t count, ModuleStream* stream)
{
    if (!stream || !sourceState.read)
        return 0;
    return sourceState.read(buffer, count, stream->handle);
}

void seekStream(ModuleStream* stream, int32_t offset, int32_t origin)
{
    if (!stream || !sourceState.seek)
        return;
    sourceState.seek(stream->handle, offset, origin);
}

int32_t tellStream(ModuleStream* stream)
{
    if (!stream || !sourceState.tell)
        return 0;
    return sourceState.tell(stream->handle);
}

// A null pointer forces the size to 0, so a later open never sees a length without data.
void setMemorySong(const uint8_t* data, size_t size)
{
    sourceState.memorySong = data;
    sourceState.memorySongSize = data ? size : 0;
}

// The name is ignored; base and size are copied at open time, so a later setMemorySong leaves
// handles already open unchanged.
void* memorySourceOpen(uint32_t)
{
    auto* source = static_cast<MemorySource*>(std::calloc(1, sizeof(MemorySource)));
    if (!source)
        return nullptr;
    source->position = 0;
    source->base = sourceState.memorySong;
    source->size = sourceState.memorySongSize;
    return source;
}

void memorySourceClose(void* handle) { std::free(handle); }

uint32_t memorySourceRead(void* buffer, uint32_t count, void* handle)
{
    auto* source = static_cast<MemorySource*>(handle);
    if (!source || count == 0)
        return 0;
    // A read past the end copies what is there; the position still moves by the whole
    // count, as a plain copy would have moved it.
    uint32_t copied = 0;
    // Example: size 100, position 90, count 16 copies 10 bytes, sets the position to 106 and
    // returns 10; the next read copies nothing and returns 0.
    if (source->position >= 0 && static_cast<uint64_t>(source->position) < source->size) {
        const uint64_t available = source->size - static_cast<uint64_t>(source->position);
        copied = static_cast<uint32_t>(std::min<uint64_t>(count, available));
        std::memcpy(buffer, source->base + source->position, copied);
    }
    source->position += count;
    return copied;
}

void memorySourceSeek(void* handle, int32_t offset, int32_t origin)
{
    auto* source = static_cast<MemorySource*>(handle);
    if (!source)
        return;
    // Only the low byte of origin counts: 0 sets the position, 1 moves it by offset, any other
    // origin leaves it unchanged.
    switch (origin & 0xFF) {
    case 0: source->position = offset; break;
    case 1: source->position += offset; break;
    default: break;
    }
}

int32_t memorySourceTell(void* handle)
{
    auto* source = static_cast<MemorySource*>(handle);
    if (!source)
        return 0;
    // Positions beyond what 32 bits hold cannot come from a song that fits in memory here.
    return static_cast<int32_t>(std::clamp<int64_t>(source->position, INT32_MIN, INT32_MAX));
}
