#pragma once
// GIF reader for the show's pictures: colour tables, extensions skipped, the first image
// only (stored order, interlacing ignored), LZW minimum code size 2 to 9. Every read is
// checked against the end of the input, so any byte string gives a picture or a failure.
#include <cstddef>
#include <cstdint>

enum class GifStatus {
    ok,
    notGif,        // no "GIF" signature
    truncated,     // the input ends inside a header, colour table or extension
    noImage,       // trailer before any image
    emptyImage,    // width or height 0
    tooLarge,      // more than 4096 * 4096 pixels
    badCodeSize,   // LZW minimum code size outside 2 to 9
    dataTruncated, // image data runs out before the last pixel
    dataShort,     // end code before the last pixel
    outOfMemory,   // no room for the picture's pixels
};

const char* gifStatusText(GifStatus status);

// The input still to be read.
struct GifSource {
    const uint8_t* pos;
    const uint8_t* end;
};

struct LzwDecoder {
    int16_t codeSize; // current width in bits, min + 1 up to 12
    int16_t clearCode;
    int16_t endCode;
    int16_t firstFree; // first entry a code can define
    int16_t nextSlot;  // next entry to define
    int16_t topSlot;   // 1 << codeSize: reaching it widens the code
    int16_t bitsLeft;  // unread bits of currentByte
    int16_t bytesLeft; // unread bytes of the current sub-block
    uint8_t currentByte;
    bool dataEnded;    // block terminator or end of input reached
    uint16_t blockPos; // next unread byte of block
    uint8_t block[255];
    uint8_t suffix[4096];
    uint16_t prefix[4096];
    uint8_t stack[4096];
};

void lzwInit(LzwDecoder* lzw, int minCodeSize);
// The next code, least significant bit first across sub-blocks; -1 once the data has ended
// (zero-length sub-block, or a sub-block or code cut off by the end of the input).
int lzwNextCode(LzwDecoder* lzw, GifSource* src);
// Reads the minimum code size byte and the data sub-blocks at src and writes exactly count
// indices to dest. Decoding stops as soon as count indices are written.
GifStatus lzwDecode(LzwDecoder* lzw, GifSource* src, uint8_t* dest, size_t count);

struct GifPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    int paletteEntries = 0;     // entries of the colour table in effect (0 if none)
    uint8_t* palette = nullptr; // 1024 bytes, RGB triples, unused entries black
    uint8_t* indices = nullptr; // width * height, rows top to bottom
};

// On success the picture owns both buffers (release with freeGifPicture); on failure
// nothing is left allocated.
GifStatus decodeGif(const uint8_t* bytes, size_t size, GifPicture* picture);
void freeGifPicture(GifPicture* picture);
