// libFuzzer target: any bytes as an XM file; when they load, two seconds are rendered.
// Built with clang and -fsanitize=fuzzer,address,undefined, so every read and write the
// loader, the replayer and the mixer make is checked.
#include "music/music.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool opened = openOffline(44100);
    if (!opened)
        return 0;
    Module* m = loadModuleFromMemory(data, size);
    if (!m)
        return 0;
    resetVoices();
    startOffline(m);
    for (int block = 0; block < blockCount; ++block)
        renderBlock();
    freeModule(m);
    return 0;
}
