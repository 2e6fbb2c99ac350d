// The GIF89a writer for the generated pictures: the header, the global colour table, a
// graphic control extension, one image and its LZW data with its own encoder (one clear code
// first, codes widened as the table grows, the table kept as it is once full). Needs
// nothing; the same input always gives the same bytes, which the tests compare with the
// committed files.
#include "gif_writer.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int count = 0;

    void put(int code, int bits)
    {
        acc |= uint32_t(code) << count;
        count += bits;
        while (count >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            count -= 8;
        }
    }
    void flush()
    {
        if (count > 0)
            bytes.push_back(uint8_t(acc));
        acc = 0;
        count = 0;
    }
};

// Classic GIF LZW: one clear code at the start; once the table holds 4096 entries it is
// kept as it is (no further clear), which every GIF decoder reads.
std::vector<uint8_t> lzwEncode(int minCodeSize, const std::vector<uint8_t>& indices)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    int next = endCode + 1;
    int width = minCodeSize + 1;
    std::vector<int16_t> table(size_t(4096) * 256, -1); // (prefix code, pixel) -> code
    BitWriter out;
    out.put(clearCode, width);
    int current = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const int pixel = indices[i];
        const int16_t found = table[size_t(current) * 256 + size_t(pixel)];
        if (found >= 0) {
            current = found;
            continue;
        }
        out.put(current, width);
        if (next < 4096) {
            table[size_t(current) * 256 + size_t(pixel)] = int16_t(next);
            if (next >= (1 << width) && width < 12)
                ++width;
            ++next;
        }
        current = pixel;
    }
    out.put(current, width);
    // The decoder defines one more entry on reading that last code and may widen with it.
    if (next < 4096 && next >= (1 << width) && width < 12)
        ++width;
    out.put(endCode, width);
    out.flush();
    return out.bytes;
}

void put16(std::vector<uint8_t>& f, int v)
{
    f.push_back(uint8_t(v & 0xFF));
    f.push_back(uint8_t(v >> 8));
}

} // namespace

std::vector<uint8_t> writeGif(int width, int height, const std::vector<uint8_t>& palette, int tableEntries,
                              const std::vector<uint8_t>& indices)
{
    int bits = 1;
    while ((1 << bits) < tableEntries)
        ++bits;
    if ((1 << bits) != tableEntries || bits > 8 || palette.size() != size_t(tableEntries) * 3 ||
        indices.size() != size_t(width) * height) {
        std::fprintf(stderr, "writeGif: inconsistent picture\n");
        std::exit(1);
    }
    for (uint8_t v : indices)
        if (v >= tableEntries) {
            std::fprintf(stderr, "writeGif: index %d outside the colour table\n", v);
            std::exit(1);
        }

    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    put16(f, width);
    put16(f, height);
    f.push_back(uint8_t(0x80 | (bits - 1) << 4 | (bits - 1))); // global table, colour resolution
    f.push_back(0);                                            // background
    f.push_back(0);                                            // aspect
    f.insert(f.end(), palette.begin(), palette.end());
    for (uint8_t v : {0x21, 0xF9, 4, 0, 0, 0, 0, 0}) // graphic control extension, all zero
        f.push_back(v);
    f.push_back(0x2C);
    put16(f, 0);
    put16(f, 0);
    put16(f, width);
    put16(f, height);
    f.push_back(0); // no local table, not interlaced
    const int minCodeSize = bits < 2 ? 2 : bits;
    f.push_back(uint8_t(minCodeSize));
    const std::vector<uint8_t> data = lzwEncode(minCodeSize, indices);
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = data.size() - i < 255 ? data.size() - i : 255;
        f.push_back(uint8_t(n));
        f.insert(f.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    f.push_back(0);
    f.push_back(0x3B);
    return f;
}
