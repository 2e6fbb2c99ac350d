#pragma once
// giflib as the outside reference: the first image of a GIF in memory, in stored order.
#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceGif {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette; // RGB triples of the colour table in effect
    std::vector<uint8_t> indices;
};

ReferenceGif decodeWithGiflib(const uint8_t* bytes, size_t size);
