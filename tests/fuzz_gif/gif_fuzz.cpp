// libFuzzer target for the GIF decoder: any input must give a picture or a clean failure,
// with no out-of-bounds access (built with AddressSanitizer and UBSan).
#include "gfx/gif.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GifPicture pic;
    if (decodeGif(data, size, &pic) == GifStatus::ok) {
        // Touch every pixel and palette byte so a short buffer shows up.
        unsigned sum = 0;
        for (size_t i = 0, n = size_t(pic.width) * pic.height; i < n; ++i)
            sum += pic.palette[pic.indices[i] * 3];
        if (sum == 0xFFFFFFFFu)
            std::abort();
        freeGifPicture(&pic);
    }
    return 0;
}
