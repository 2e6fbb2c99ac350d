// The settings word decoded: the highest resolution bit set gives the size (640 x 480 when
// none), bit 0x2000 windowed and 0x8000 sound. Needs nothing; any word decodes to a size.
#include "shell/shell.h"

ShowSettings decodeOptionFlags(uint32_t f)
{
    ShowSettings s{640, 480, (f & 0x2000) == 0, (f & 0x8000) != 0};
    // Bit 4 (640 x 480) is the starting pair and is never tested; the highest set bit wins.
    static const struct {
        uint32_t bit;
        int w, h;
    } sizes[] = {
        {0x1, 160, 120},   {0x2, 320, 240},   {0x4, 400, 300},    {0x8, 512, 384},     {0x20, 800, 600},
        {0x40, 1024, 768}, {0x80, 1152, 864}, {0x100, 1280, 720}, {0x200, 1280, 1024}, {0x400, 1600, 1200},
    };
    for (const auto& size : sizes)
        if (f & size.bit) {
            s.width = size.w;
            s.height = size.h;
        }
    return s;
}
