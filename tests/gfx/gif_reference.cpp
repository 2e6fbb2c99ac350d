// giflib as the outside reference for the GIF tests: the first image of a GIF in memory,
// read through giflib's own reader callback, its indices in stored order and its colour table.
// Needs Debian's libgif; used only to compare, never as code to follow.
#include "gif_reference.h"

#include <gif_lib.h>

#include <cstring>

namespace {

struct MemoryReader {
    const uint8_t* bytes;
    size_t size;
    size_t pos;
};

int readMemory(GifFileType* file, GifByteType* out, int length)
{
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    const size_t n = std::min(size_t(length), reader->size - reader->pos);
    std::memcpy(out, reader->bytes + reader->pos, n);
    reader->pos += n;
    return int(n);
}

} // namespace

ReferenceGif decodeWithGiflib(const uint8_t* bytes, size_t size)
{
    ReferenceGif result;
    MemoryReader reader{bytes, size, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readMemory, &error);
    if (!file)
        return result;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(file, &type) == GIF_ERROR)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(file, &code, &ext) == GIF_ERROR)
                break;
            while (ext)
                if (DGifGetExtensionNext(file, &ext) == GIF_ERROR)
                    break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        if (DGifGetImageDesc(file) == GIF_ERROR)
            break;
        result.width = file->Image.Width;
        result.height = file->Image.Height;
        const ColorMapObject* map = file->Image.ColorMap ? file->Image.ColorMap : file->SColorMap;
        if (map)
            for (int i = 0; i < map->ColorCount; ++i) {
                result.palette.push_back(map->Colors[i].Red);
                result.palette.push_back(map->Colors[i].Green);
                result.palette.push_back(map->Colors[i].Blue);
            }
        // Line by line gives the order the rows are stored in, interlaced or not.
        result.indices.resize(size_t(result.width) * result.height);
        bool good = true;
        for (int y = 0; y < result.height && good; ++y)
            good = DGifGetLine(file, result.indices.data() + size_t(y) * result.width, result.width) != GIF_ERROR;
        result.ok = good;
        break;
    }
    DGifCloseFile(file, &error);
    return result;
}
