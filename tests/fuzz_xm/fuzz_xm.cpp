// libFuzzer target: any bytes as an XM file; when they load, two seconds are rendered.
// Built with clang and -fsanitize=fuzzer,address,undefined, so every read and write the
// loader, the replayer and the mixer make is checked.
#include "music/music.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Opened afresh for every input: no voice is left over from the one before.
    if (!openOffline(44100))
        return 0;
    Module* m = loadModuleFromMemory(data, size);
    if (!m)
        return 0;
    startOffline(m);
    for (int32_t frames = 0; frames < 2 * 44100; frames += outputBlockFrames())
        renderBlock();
    freeModule(m);
    return 0;
}
