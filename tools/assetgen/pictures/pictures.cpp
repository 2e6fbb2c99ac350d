// qorvelint-assetgen-pictures OUTDIR: writes the show's ten pictures (nine files) as GIF89a,
// the Windows executables' icon (qorvelint.ico) drawn like one of them, and the same icon as
// PNG files for Linux desktops (icons/qorvelint-SIZE.png).
// Everything is computed from fixed numbers and the DejaVu typefaces, so every run writes
// the same bytes.
#include "gif_writer.h"
#include "png_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/text.h"

namespace {

const char* const fontDir = "/usr/share/fonts/truetype/dejavu/";

// A grey picture with values 0 to 1.
struct Canvas {
    int width;
    int height;
    std::vector<double> v;
    Canvas(int w, int h) : width(w), height(h), v(size_t(w) * h, 0.0) { }
    double& at(int x, int y) { return v[size_t(y) * width + x]; }
};

std::vector<uint8_t> greyPalette(int entries)
{
    std::vector<uint8_t> p;
    for (int i = 0; i < entries; ++i)
        for (int c = 0; c < 3; ++c)
            p.push_back(uint8_t((i * 255 + (entries - 1) / 2) / (entries - 1)));
    return p;
}

// Quantises to levels greys; with dither, a 4 x 4 ordered dither hides the banding of
// smooth gradients (and tiles, because 4 divides every picture size).
std::vector<uint8_t> quantise(const Canvas& c, int levels, bool dither)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> out(c.v.size());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const double offset = dither ? (bayer[y & 3][x & 3] + 0.5) / 16.0 : 0.5;
            const double scaled = std::clamp(c.v[size_t(y) * c.width + x], 0.0, 1.0) * (levels - 1);
            out[size_t(y) * c.width + x] = uint8_t(std::min(levels - 1, int(std::floor(scaled + offset))));
        }
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void save(const std::string& dir, const char* name, int w, int h, int entries, const std::vector<uint8_t>& palette,
          const std::vector<uint8_t>& indices)
{
    writeFile(dir + "/" + name, writeGif(w, h, palette, entries, indices));
}

// ---- text with FreeType ----

FT_Library freetype;

FT_Face openFace(const char* file)
{
    FT_Face face;
    const std::string path = std::string(fontDir) + file;
    if (FT_New_Face(freetype, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "cannot open %s (Debian package fonts-dejavu-core / -extra)\n", path.c_str());
        std::exit(1);
    }
    return face;
}

void renderGlyph(FT_Face face, unsigned ch)
{
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
        std::fprintf(stderr, "no glyph for '%c'\n", ch);
        std::exit(1);
    }
}

// Horizontal extent in pixels of text set at this size, from pen start.
int textWidth(FT_Face face, const std::string& text)
{
    int pen = 0;
    int right = 0;
    for (unsigned char ch : text) {
        renderGlyph(face, ch);
        right = std::max(right, pen + face->glyph->bitmap_left + int(face->glyph->bitmap.width));
        pen += int(face->glyph->advance.x >> 6);
    }
    return right;
}

// Adds the coverage of text to the canvas, the baseline at row baseline, starting at x.
void drawString(Canvas& c, FT_Face face, const std::string& text, int x, int baseline)
{
    int pen = x;
    for (unsigned char ch : text) {
        renderGlyph(face, ch);
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = pen + g->bitmap_left + int(col);
                const int py = baseline - g->bitmap_top + int(row);
                if (px < 0 || py < 0 || px >= c.width || py >= c.height)
                    continue;
                c.at(px, py) =
                    std::min(1.0, c.at(px, py) + g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col] / 255.0);
            }
        pen += int(g->advance.x >> 6);
    }
}

// A line of text centred horizontally, its capitals centred on row centreY; set at
// pixelSize, or smaller where needed to leave 8 pixels free at each side.
void drawCentred(Canvas& c, const char* fontFile, int pixelSize, const std::string& text, double centreY)
{
    FT_Face face = openFace(fontFile);
    int w = 0;
    for (;; --pixelSize) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
        w = textWidth(face, text);
        if (w <= c.width - 16)
            break;
    }
    renderGlyph(face, 'H');
    const int capHeight = face->glyph->bitmap_top;
    drawString(c, face, text, (c.width - w) / 2, int(std::lround(centreY + capHeight / 2.0)));
    FT_Done_Face(face);
}

// ---- the pictures ----

// Slot 106: 64 cells of 16 x 16, the characters of fontCharset as white italic capitals
// standing in rows 0 to 14 of their cells; row 15 and the cells after the charset black.
void makeFont(const std::string& dir)
{
    Canvas c(16, 1024);
    FT_Face face = openFace("DejaVuSans-BoldOblique.ttf");
    FT_Set_Pixel_Sizes(face, 0, 14);
    const int baseline = 12; // capitals fill rows 2 to 11; descenders of , ( ) _ reach row 14
    const int cells = int(std::strlen(fontCharset));
    for (int k = 0; k < cells; ++k) {
        char ch = fontCharset[k];
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        renderGlyph(face, static_cast<unsigned char>(ch));
        const FT_GlyphSlot g = face->glyph;
        const int w = int(g->bitmap.width);
        const int h = int(g->bitmap.rows);
        int top = baseline - g->bitmap_top;
        // Keep every glyph inside the cell's sampled rows 0 to 14.
        top = std::clamp(top, 0, std::max(0, 15 - h));
        const int left = (16 - w) / 2;
        if (w > 16 || h > 15) {
            std::fprintf(stderr, "glyph '%c' is %d x %d, larger than its cell\n", ch, w, h);
            std::exit(1);
        }
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                c.at(left + col, 16 * k + top + row) = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0;
    }
    FT_Done_Face(face);
    save(dir, "font.gif", 16, 1024, 8, greyPalette(8), quantise(c, 8, false));
}

// Small integer hash for repeatable noise.
uint32_t hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

double lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (hash(uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed) & 0xFFFF) / 65535.0;
}

// Value noise on a lattice that repeats every period cells: smooth and seamless.
double periodicNoise(double x, double y, int period, uint32_t seed)
{
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    double fx = x - x0;
    double fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const double a = lattice(x0, y0, period, seed) * (1 - fx) + lattice(x0 + 1, y0, period, seed) * fx;
    const double b = lattice(x0, y0 + 1, period, seed) * (1 - fx) + lattice(x0 + 1, y0 + 1, period, seed) * fx;
    return a * (1 - fy) + b * fy;
}

// Slot 111: soft grey clouds that tile in both directions.
void makeClouds(const std::string& dir)
{
    const int size = 64;
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum = 0;
            double weight = 0;
            double amp = 1;
            for (int octave = 0; octave < 4; ++octave) {
                const int period = 4 << octave; // lattice cells across the picture
                const double scale = double(period) / size;
                sum += amp * periodicNoise(x * scale, y * scale, period, 101u + uint32_t(octave));
                weight += amp;
                amp *= 0.5;
            }
            const double v = sum / weight; // about 0.2 to 0.8
            c.at(x, y) = std::clamp((v - 0.25) * 1.8, 0.0, 1.0);
        }
    save(dir, "clouds.gif", size, size, 16, greyPalette(16), quantise(c, 16, true));
}

// Slot 109: grey pixel noise; independent pixels tile trivially.
void makeNoise(const std::string& dir)
{
    const int size = 32;
    std::vector<uint8_t> indices(size_t(size) * size);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(hash(uint32_t(i) + 909u) % 8);
    save(dir, "noise.gif", size, size, 8, greyPalette(8), indices);
}

// Slot 105: a grey square with a light frame and a darker, soft centre.
void makeFrame(const std::string& dir)
{
    const int size = 64;
    Canvas c(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size - 0.5;
            const double dy = (y + 0.5) / size - 0.5;
            const int edge = std::min(std::min(x, y), std::min(size - 1 - x, size - 1 - y));
            double v;
            if (edge < 3)
                v = 14 / 15.0; // the light frame
            else if (edge < 5)
                v = 11 / 15.0;
            else {
                const double r = std::sqrt(dx * dx + dy * dy) / 0.5; // 0 at the centre
                v = 0.25 + 0.35 * std::min(1.0, r * r);
            }
            c.at(x, y) = v;
        }
    save(dir, "frame.gif", size, size, 16, greyPalette(16), quantise(c, 16, true));
}

// Slot 117: a vertical strip of four white rings with grey inner rings, one per 32 x 32
// square, so the strip repeats seamlessly top to bottom.
void makeRings(const std::string& dir)
{
    const int w = 32;
    const int h = 128;
    Canvas c(w, h);
    const int sub = 4; // supersampling per axis for smooth edges
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int sy = 0; sy < sub; ++sy)
                for (int sx = 0; sx < sub; ++sx) {
                    const double px = x + (sx + 0.5) / sub - 16.0;
                    const double py = std::fmod(y + (sy + 0.5) / sub, 32.0) - 16.0;
                    const double r = std::sqrt(px * px + py * py);
                    if (r > 10.5 && r < 14.0)
                        sum += 1.0; // white outer ring
                    else if (r > 5.0 && r < 7.5)
                        sum += 0.55; // grey inner ring
                }
            c.at(x, y) = sum / (sub * sub);
        }
    save(dir, "rings.gif", w, h, 8, greyPalette(8), quantise(c, 8, false));
}

// Slot 120: four white star outlines, one per 64 x 64 quarter, black elsewhere.
void makeFlakes(const std::string& dir)
{
    const int size = 128;
    std::vector<uint8_t> indices(size_t(size) * size, 0);
    struct Star {
        int points;
        double inner; // inner radius as a share of the outer
        double turn;  // rotation in radians
    };
    const Star stars[4] = {{6, 0.45, 0.0}, {5, 0.42, 0.3}, {8, 0.55, 0.2}, {6, 0.3, 0.52}};
    for (int q = 0; q < 4; ++q) {
        const double cx = 32 + 64 * (q % 2);
        const double cy = 32 + 64 * (q / 2);
        const Star& s = stars[q];
        const double outer = 27.0;
        std::vector<double> vx;
        std::vector<double> vy;
        for (int i = 0; i < 2 * s.points; ++i) {
            const double a = s.turn + i * 3.14159265358979 / s.points;
            const double r = (i % 2 == 0) ? outer : outer * s.inner;
            vx.push_back(cx + r * std::sin(a));
            vy.push_back(cy - r * std::cos(a));
        }
        // Pixels within 1.4 pixels of an edge of the star polygon are white.
        for (int y = int(cy) - 32; y < int(cy) + 32; ++y)
            for (int x = int(cx) - 32; x < int(cx) + 32; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                double best = 1e9;
                for (size_t i = 0; i < vx.size(); ++i) {
                    const size_t j = (i + 1) % vx.size();
                    const double ex = vx[j] - vx[i];
                    const double ey = vy[j] - vy[i];
                    const double t =
                        std::clamp(((px - vx[i]) * ex + (py - vy[i]) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                    const double dx = px - (vx[i] + t * ex);
                    const double dy = py - (vy[i] + t * ey);
                    best = std::min(best, dx * dx + dy * dy);
                }
                if (best < 1.4 * 1.4)
                    indices[size_t(y) * size + size_t(x)] = 1;
            }
    }
    save(dir, "flakes.gif", size, size, 2, {0, 0, 0, 255, 255, 255}, indices);
}

// The program's icon: the first flake of slot 120 (the six-pointed star) as a white outline
// over a dim fill on black, opaque, as size * size greys, top row first.
std::vector<uint8_t> iconPixels(int size)
{
    const double centre = size / 2.0;
    const double outer = size * 27.0 / 64.0;
    const double halfWidth = std::max(0.7, size * 1.4 / 64.0);
    std::vector<double> vx;
    std::vector<double> vy;
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265358979 / 6;
        const double r = (i % 2 == 0) ? outer : outer * 0.45;
        vx.push_back(centre + r * std::sin(a));
        vy.push_back(centre - r * std::cos(a));
    }
    // 4 x 4 samples a pixel: white on the outline, grey inside, black outside.
    auto sample = [&](double px, double py) {
        bool inside = false;
        double best = 1e9;
        for (size_t i = 0, j = vx.size() - 1; i < vx.size(); j = i++) {
            if ((vy[i] > py) != (vy[j] > py) && px < vx[i] + (py - vy[i]) * (vx[j] - vx[i]) / (vy[j] - vy[i]))
                inside = !inside;
            const double ex = vx[j] - vx[i];
            const double ey = vy[j] - vy[i];
            const double t = std::clamp(((px - vx[i]) * ex + (py - vy[i]) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            const double dx = px - (vx[i] + t * ex);
            const double dy = py - (vy[i] + t * ey);
            best = std::min(best, dx * dx + dy * dy);
        }
        return best < halfWidth * halfWidth ? 1.0 : inside ? 0.3 : 0.0;
    };
    std::vector<uint8_t> grey;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    sum += sample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            grey.push_back(uint8_t(std::lround(sum / 16 * 255)));
        }
    return grey;
}

std::vector<uint8_t> iconRgba(int size)
{
    std::vector<uint8_t> rgba;
    for (uint8_t v : iconPixels(size))
        rgba.insert(rgba.end(), {v, v, v, 255});
    return rgba;
}

// An icon image as the oldest readers take it: a 32-bit bitmap with its all-opaque mask.
std::vector<uint8_t> iconBitmap(int size)
{
    const std::vector<uint8_t> grey = iconPixels(size);
    const int rowMask = (size + 31) / 32 * 4;
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    };
    // BITMAPINFOHEADER: the height counts the colour rows and the mask's.
    put32(40);
    put32(uint32_t(size));
    put32(uint32_t(size * 2));
    put32(1 | (32 << 16));
    put32(0);
    put32(uint32_t(size * size * 4 + rowMask * size));
    for (int k = 0; k < 4; ++k)
        put32(0);
    for (int y = size - 1; y >= 0; --y) // bottom row first
        for (int x = 0; x < size; ++x) {
            const uint8_t v = grey[size_t(y) * size + x];
            out.insert(out.end(), {v, v, v, 255});
        }
    out.resize(out.size() + size_t(rowMask) * size, 0); // the mask: every pixel opaque
    return out;
}

// qorvelint.ico for the Windows executables: 16, 32 and 48 pixels as bitmaps, which every
// Windows reads, and 256 as PNG (Vista and later), which keeps it to a few kilobytes of the
// executable where its bitmap took a quarter of a megabyte.
void makeIcon(const std::string& dir)
{
    const int sizes[] = {16, 32, 48, 256};
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes)
        images.push_back(size < 256 ? iconBitmap(size) : writePng(size, size, iconRgba(size)));
    std::vector<uint8_t> ico = {0, 0, 1, 0, uint8_t(images.size()), 0};
    auto put = [&](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            ico.push_back(uint8_t(v >> (8 * k)));
    };
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        put(sizes[i] & 0xFF, 1); // 256 is written as 0
        put(sizes[i] & 0xFF, 1);
        put(0, 2);  // no palette
        put(1, 2);  // planes
        put(32, 2); // bits a pixel
        put(uint32_t(images[i].size()), 4);
        put(offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images)
        ico.insert(ico.end(), image.begin(), image.end());
    writeFile(dir + "/qorvelint.ico", ico);
}

// The desktop's icons on Linux (hicolor sizes), the same star as PNG files in icons/.
void makeDesktopIcons(const std::string& dir)
{
    std::filesystem::create_directories(dir + "/icons");
    for (int size : {16, 32, 48, 64, 128, 256})
        writeFile(dir + "/icons/qorvelint-" + std::to_string(size) + ".png", writePng(size, size, iconRgba(size)));
}

// Slot 112: the logo, white on black in two colours: the title and a second line.
void makeLogo(const std::string& dir)
{
    Canvas c(256, 64);
    drawCentred(c, "DejaVuSerif-BoldItalic.ttf", 40, "QORVELINT", 22);
    drawCentred(c, "DejaVuSans-Bold.ttf", 13, "THANKS FOR WATCHING", 51);
    std::vector<uint8_t> indices(c.v.size());
    for (size_t i = 0; i < c.v.size(); ++i)
        indices[i] = c.v[i] >= 0.5 ? 1 : 0;
    save(dir, "logo.gif", 256, 64, 2, {0, 0, 0, 255, 255, 255}, indices);
}

// Slots 113 and 115/116: black lettering on white in four greys, large enough to read on
// the banners and the mirror floor.
void makeTitle(const std::string& dir, const char* name, const std::string& text, int pixelSize)
{
    Canvas c(256, 64);
    drawCentred(c, "DejaVuSans-Bold.ttf", pixelSize, text, 32);
    for (double& v : c.v)
        v = 1.0 - v;
    save(dir, name, 256, 64, 4, greyPalette(4), quantise(c, 4, false));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (FT_Init_FreeType(&freetype) != 0) {
        std::fprintf(stderr, "FreeType did not start\n");
        return 1;
    }
    makeFont(dir);
    makeFrame(dir);
    makeNoise(dir);
    makeClouds(dir);
    makeLogo(dir);
    makeTitle(dir, "title1.gif", "QORVELINT", 44);
    makeRings(dir);
    makeFlakes(dir);
    makeTitle(dir, "title2.gif", "IN REALTIME", 36);
    makeIcon(dir);
    makeDesktopIcons(dir);
    FT_Done_FreeType(freetype);
    return 0;
}
