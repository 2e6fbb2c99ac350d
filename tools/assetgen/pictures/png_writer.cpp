// The PNG writer for the desktop icons: signature, IHDR, one IDAT (each row with the filter
// that leaves the smallest sum of differences, compressed by zlib at its highest level with
// fixed settings), IEND, each chunk with its CRC. Needs zlib; 8-bit RGBA only, and the same
// pixels always give the same bytes.
#include "png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Length, type, data and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

[[noreturn]] void zlibFailed(const char* what)
{
    std::fprintf(stderr, "zlib: %s failed\n", what);
    std::exit(1);
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

std::vector<uint8_t> writePng(int width, int height, const std::vector<uint8_t>& rgba)
{
    const size_t stride = size_t(width) * 4;
    // Each row with the filter that leaves the smallest sum of absolute differences (the
    // usual choice; it depends on the pixels only).
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * height);
    std::vector<uint8_t> row(stride);
    std::vector<uint8_t> best(stride);
    for (int y = 0; y < height; ++y) {
        const uint8_t* cur = rgba.data() + y * stride;
        const uint8_t* prev = y > 0 ? cur - stride : nullptr;
        long bestCost = -1;
        uint8_t bestType = 0;
        for (uint8_t type = 0; type < 5; ++type) {
            long cost = 0;
            for (size_t i = 0; i < stride; ++i) {
                const int a = i >= 4 ? cur[i - 4] : 0;
                const int b = prev ? prev[i] : 0;
                const int c = prev && i >= 4 ? prev[i - 4] : 0;
                const int predicted = type == 0   ? 0
                                      : type == 1 ? a
                                      : type == 2 ? b
                                      : type == 3 ? (a + b) / 2
                                                  : paeth(a, b, c);
                row[i] = uint8_t(cur[i] - predicted);
                cost += std::abs(int(int8_t(row[i])));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = type;
                best.swap(row);
            }
        }
        filtered.push_back(bestType);
        filtered.insert(filtered.end(), best.begin(), best.end());
    }

    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        zlibFailed("deflateInit2");
    std::vector<uint8_t> idat(deflateBound(&z, uLong(filtered.size())));
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = idat.data();
    z.avail_out = uInt(idat.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        zlibFailed("deflate");
    idat.resize(z.total_out);
    deflateEnd(&z);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}
