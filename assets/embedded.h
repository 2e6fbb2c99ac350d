#pragma once
// The pictures and the song, linked into every executable as constant data.
#include <cstddef>
#include <cstdint>

struct EmbeddedAsset {
    const char* name; // file name in assets/, e.g. "font.gif"
    const uint8_t* data;
    size_t size;
};

// Null-terminated table of every embedded file.
extern const EmbeddedAsset embeddedAssetTable[];

// The asset of that file name, or null when no such file was embedded.
const EmbeddedAsset* embeddedAsset(const char* name);
