// The GIF decoder: header, colour tables, extensions skipped, the first image's LZW data
// unpacked into palette indices in stored order. Needs only the bytes; every read is checked
// against their end and each way a file can be damaged has its own GifStatus. Limits: the
// first image only, interlacing ignored, at most 4,096 x 4,096 pixels, LZW minimum code size
// 2 to 9; the picture is the caller's to free (freeGifPicture).
#include "gfx/gif.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t codeMask[13] = {0, 1, 3, 7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr size_t maxPixels = size_t(4096) * 4096;

// Loads the next data sub-block into block; false (and the data ended) on a zero length
// byte or when the input ends before the sub-block does.
bool startSubBlock(LzwDecoder* lzw, GifSource* src)
{
    lzw->blockPos = 0;
    lzw->bytesLeft = 0;
    if (src->pos >= src->end) {
        lzw->dataEnded = true;
        return false;
    }
    const int length = *src->pos++;
    if (length == 0 || src->end - src->pos < length) {
        lzw->dataEnded = true;
        return false;
    }
    std::memcpy(lzw->block, src->pos, size_t(length));
    src->pos += length;
    lzw->bytesLeft = int16_t(length);
    return true;
}

bool nextDataByte(LzwDecoder* lzw, GifSource* src)
{
    if (lzw->bytesLeft <= 0 && !startSubBlock(lzw, src))
        return false;
    lzw->currentByte = lzw->block[lzw->blockPos++];
    lzw->bytesLeft--;
    return true;
}

bool readColourTable(GifSource* src, int entries, uint8_t* palette)
{
    const size_t bytes = size_t(entries) * 3;
    if (size_t(src->end - src->pos) < bytes)
        return false;
    std::memcpy(palette, src->pos, bytes);
    src->pos += bytes;
    return true;
}

// Follows the extension's sub-blocks by their length bytes up to its terminator.
bool skipExtension(GifSource* src)
{
    if (src->pos >= src->end)
        return false;
    src->pos++; // label
    for (;;) {
        if (src->pos >= src->end)
            return false;
        const size_t length = *src->pos++;
        if (length == 0)
            return true;
        if (size_t(src->end - src->pos) < length)
            return false;
        src->pos += length;
    }
}

} // namespace

const char* gifStatusText(GifStatus status)
{
    switch (status) {
    case GifStatus::ok: return "ok";
    case GifStatus::notGif: return "not a GIF file";
    case GifStatus::truncated: return "file ends early";
    case GifStatus::noImage: return "no image in the file";
    case GifStatus::emptyImage: return "image has no pixels";
    case GifStatus::tooLarge: return "image too large";
    case GifStatus::badCodeSize: return "LZW code size out of range";
    case GifStatus::dataTruncated: return "image data ends early";
    case GifStatus::dataShort: return "image data has too few pixels";
    case GifStatus::outOfMemory: return "no memory for the picture";
    }
    return "unknown error";
}

void lzwInit(LzwDecoder* lzw, int minCodeSize)
{
    lzw->codeSize = int16_t(minCodeSize + 1);
    lzw->topSlot = int16_t(1 << lzw->codeSize);
    lzw->clearCode = int16_t(1 << minCodeSize);
    lzw->endCode = int16_t(lzw->clearCode + 1);
    lzw->firstFree = lzw->nextSlot = int16_t(lzw->endCode + 1);
    lzw->bitsLeft = lzw->bytesLeft = 0;
    lzw->blockPos = 0;
    lzw->dataEnded = false;
}

int lzwNextCode(LzwDecoder* lzw, GifSource* src)
{
    if (lzw->dataEnded)
        return -1;
    if (lzw->bitsLeft == 0) {
        if (!nextDataByte(lzw, src))
            return -1;
        lzw->bitsLeft = 8;
    }
    int code = lzw->currentByte >> (8 - lzw->bitsLeft);
    while (lzw->codeSize > lzw->bitsLeft) {
        if (!nextDataByte(lzw, src))
            return -1;
        code |= lzw->currentByte << lzw->bitsLeft;
        lzw->bitsLeft = int16_t(lzw->bitsLeft + 8);
    }
    lzw->bitsLeft = int16_t(lzw->bitsLeft - lzw->codeSize);
    return code & codeMask[lzw->codeSize];
}

GifStatus lzwDecode(LzwDecoder* lzw, GifSource* src, uint8_t* dest, size_t count)
{
    if (src->pos >= src->end)
        return GifStatus::dataTruncated;
    const int size = *src->pos++;
    if (size < 2 || size > 9)
        return GifStatus::badCodeSize;
    lzwInit(lzw, size);
    if (count == 0)
        return GifStatus::ok;

    size_t written = 0;
    int oldCode = 0;
    int firstChar = 0;
    int c = lzwNextCode(lzw, src);
    while (c != lzw->endCode) {
        if (c < 0)
            return GifStatus::dataTruncated;
        if (c == lzw->clearCode) {
            lzw->codeSize = int16_t(size + 1);
            lzw->nextSlot = lzw->firstFree;
            lzw->topSlot = int16_t(1 << lzw->codeSize);
            do
                c = lzwNextCode(lzw, src);
            while (c == lzw->clearCode);
            if (c < 0)
                return GifStatus::dataTruncated;
            if (c == lzw->endCode)
                break;
            if (c >= lzw->nextSlot)
                c = 0;
            oldCode = firstChar = c;
            dest[written++] = uint8_t(c);
            if (written == count)
                return GifStatus::ok;
        } else {
            int sp = 0;
            int code = c;
            if (code >= lzw->nextSlot) {
                // Not yet defined: the previous string plus its own first pixel, which is
                // exactly the entry about to be defined. A code further beyond is damage;
                // treating it as that entry too keeps every chain inside defined entries.
                lzw->stack[sp++] = uint8_t(firstChar);
                code = oldCode;
                c = lzw->nextSlot;
            }
            // Chains only lead to lower, defined entries, so they fit the stack; the
            // bound is a second line of defence.
            while (code >= lzw->firstFree && sp < 4095) {
                lzw->stack[sp++] = lzw->suffix[code];
                code = lzw->prefix[code];
            }
            lzw->stack[sp++] = uint8_t(code);
            if (lzw->nextSlot < lzw->topSlot) {
                lzw->suffix[lzw->nextSlot] = uint8_t(code);
                firstChar = code;
                lzw->prefix[lzw->nextSlot] = uint16_t(oldCode);
                lzw->nextSlot++;
                oldCode = c;
            }
            if (lzw->nextSlot >= lzw->topSlot && lzw->codeSize < 12) {
                lzw->topSlot = int16_t(lzw->topSlot << 1);
                lzw->codeSize++;
            }
            while (sp > 0) {
                dest[written++] = lzw->stack[--sp];
                if (written == count)
                    return GifStatus::ok;
            }
        }
        c = lzwNextCode(lzw, src);
    }
    return GifStatus::dataShort;
}

GifStatus decodeGif(const uint8_t* bytes, size_t size, GifPicture* picture)
{
    *picture = GifPicture{};
    if (!bytes || size < 3 || std::memcmp(bytes, "GIF", 3) != 0)
        return GifStatus::notGif;
    if (size < 13)
        return GifStatus::truncated;

    GifSource src{bytes + 13, bytes + size};
    uint8_t palette[1024] = {};
    int entries = 0;
    if (bytes[10] & 0x80) {
        entries = 2 << (bytes[10] & 7);
        if (!readColourTable(&src, entries, palette))
            return GifStatus::truncated;
    }

    for (;;) {
        if (src.pos >= src.end)
            return GifStatus::truncated;
        const uint8_t b = *src.pos++;
        if (b == 0x21) {
            if (!skipExtension(&src))
                return GifStatus::truncated;
        } else if (b == 0x3B) {
            return GifStatus::noImage;
        } else if (b == 0x2C) {
            break;
        }
        // Any other byte is skipped.
    }

    if (src.end - src.pos < 9)
        return GifStatus::truncated;
    const uint16_t width = uint16_t(src.pos[4] | src.pos[5] << 8);
    const uint16_t height = uint16_t(src.pos[6] | src.pos[7] << 8);
    const uint8_t packed = src.pos[8];
    src.pos += 9;
    if (packed & 0x80) {
        entries = 2 << (packed & 7);
        if (!readColourTable(&src, entries, palette))
            return GifStatus::truncated;
    }
    if (width == 0 || height == 0)
        return GifStatus::emptyImage;
    const size_t count = size_t(width) * height;
    if (count > maxPixels)
        return GifStatus::tooLarge;

    // A picture of 4,096 x 4,096 takes 16 MB: where there is no room for it, a failure like
    // any other, not a write through null.
    auto* indices = static_cast<uint8_t*>(std::malloc(count));
    auto* lzw = static_cast<LzwDecoder*>(std::malloc(sizeof(LzwDecoder)));
    auto* colours = static_cast<uint8_t*>(std::malloc(sizeof palette));
    if (!indices || !lzw || !colours) {
        std::free(indices);
        std::free(lzw);
        std::free(colours);
        return GifStatus::outOfMemory;
    }
    const GifStatus status = lzwDecode(lzw, &src, indices, count);
    std::free(lzw);
    if (status != GifStatus::ok) {
        std::free(indices);
        std::free(colours);
        return status;
    }
    picture->width = width;
    picture->height = height;
    picture->paletteEntries = entries;
    picture->palette = colours;
    std::memcpy(picture->palette, palette, sizeof palette);
    picture->indices = indices;
    return GifStatus::ok;
}

void freeGifPicture(GifPicture* picture)
{
    std::free(picture->palette);
    std::free(picture->indices);
    *picture = GifPicture{};
}
