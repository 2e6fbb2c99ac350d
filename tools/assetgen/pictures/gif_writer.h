#pragma once
// A GIF89a writer for the show's pictures: global colour table, a graphic control extension
// with zero fields, one image, LZW data. The same input always gives the same bytes.
#include <cstdint>
#include <vector>

// palette holds tableEntries RGB triples (a power of two from 2 to 256); indices holds
// width * height values below tableEntries.
std::vector<uint8_t> writeGif(int width, int height, const std::vector<uint8_t>& palette, int tableEntries,
                              const std::vector<uint8_t>& indices);
