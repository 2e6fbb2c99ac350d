// Text drawing, recorded through GL feedback: which font cell each character shows, where
// its quad stands, and how a line is placed around its centre.
#include "gfx/text.h"
#include "support/feedback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr float eps = 2e-4f;

// Expects the quad of cell k centred on (x, y) with half sizes hw, hh: lower edge showing
// the cell's row 15 end, upper edge its top row.
void expectCell(const FeedbackQuad& q, int k, float x, float y, float hw, float hh)
{
    ASSERT_EQ(q.size(), 4u);
    const float top = k / 64.0f;
    const float bottom = top + 15 / 1024.0f;
    const float xs[4] = {x - hw, x + hw, x + hw, x - hw};
    const float ys[4] = {y - hh, y - hh, y + hh, y + hh};
    const float ss[4] = {0, 1, 1, 0};
    const float ts[4] = {bottom, bottom, top, top};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        EXPECT_NEAR(q[size_t(i)].x, xs[i], eps);
        EXPECT_NEAR(q[size_t(i)].y, ys[i], eps);
        EXPECT_NEAR(q[size_t(i)].s, ss[i], 1e-6f);
        EXPECT_NEAR(q[size_t(i)].t, ts[i], 1e-6f);
    }
}

TEST(Text, CharsetOrder)
{
    EXPECT_EQ(std::strlen(fontCharset), 49u);
    EXPECT_STREQ(fontCharset, "abcdefghijklmnopqrstuvwxyz0123456789!?@\"':,.-/()_");
}

TEST(Text, DrawCharCells)
{
    const struct {
        char ch;
        int cell;
    } cases[] = {{'a', 0},   {'q', 16}, {'z', 25}, {'0', 26}, {'9', 35}, {'!', 36}, {'?', 37}, {'@', 38}, {'"', 39},
                 {'\'', 40}, {':', 41}, {',', 42}, {'.', 43}, {'-', 44}, {'/', 45}, {'(', 46}, {')', 47}, {'_', 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("character ") + c.ch);
        const auto quads = recordQuads([&] { drawChar(0.25f, -0.5f, 0.5f, 0.1f, 0.2f, c.ch); });
        ASSERT_EQ(quads.size(), 1u);
        expectCell(quads[0], c.cell, 0.25f, -0.5f, 0.1f, 0.2f);
        EXPECT_NEAR(quads[0][0].z, 0.5f, eps);
    }
}

TEST(Text, DrawCharDrawsNothing)
{
    const struct {
        const char* why;
        char ch;
        float hw, hh;
    } cases[] = {{"space", ' ', 0.1f, 0.1f},      {"capital", 'A', 0.1f, 0.1f},   {"not in the font", '#', 0.1f, 0.1f},
                 {"zero byte", '\0', 0.1f, 0.1f}, {"half width 0", 'a', 0, 0.1f}, {"half height 0", 'a', 0.1f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(recordQuads([&] { drawChar(0, 0, 0, c.hw, c.hh, c.ch); }).empty());
    }
}

TEST(Text, DrawTextPlacesGlyphsAroundX)
{
    // "3..." at x 0.2 with advance 0.1: centres from 0.2 - 4 * 0.05 = 0 in steps of 0.1.
    auto quads = recordQuads([] { drawText(0.2f, 0.3f, 0, 0.05f, 0.04f, 0.1f, "3..."); });
    ASSERT_EQ(quads.size(), 4u);
    const int cells[4] = {29, 43, 43, 43};
    for (int i = 0; i < 4; ++i)
        expectCell(quads[size_t(i)], cells[i], 0.1f * i, 0.3f, 0.05f, 0.04f);

    // Skipped characters keep their place: "a B c" draws cells 0 and 2 at positions 0 and 4.
    quads = recordQuads([] { drawText(0, 0, 0, 0.05f, 0.05f, 0.2f, "a B c"); });
    ASSERT_EQ(quads.size(), 2u);
    expectCell(quads[0], 0, -0.5f, 0, 0.05f, 0.05f);
    expectCell(quads[1], 2, 0.3f, 0, 0.05f, 0.05f);

    EXPECT_TRUE(recordQuads([] { drawText(0, 0, 0, 0.05f, 0.05f, 0.1f, ""); }).empty());
    EXPECT_TRUE(recordQuads([] { drawText(0, 0, 0, 0, 0.05f, 0.1f, "abc"); }).empty());
}

TEST(Text, RotatedQuad)
{
    const auto plain = recordQuads([] { drawQuad(0.1f, 0.2f, 0, 0.3f, 0.2f, 0.25f, 0.75f, 0.5f, 0.125f); });
    const auto turned0 = recordQuads([] { drawRotatedQuad(0.1f, 0.2f, 0, 0, 0.3f, 0.2f, 0.25f, 0.75f, 0.5f, 0.125f); });
    const auto turned90 =
        recordQuads([] { drawRotatedQuad(0.1f, 0.2f, 0, 90, 0.3f, 0.2f, 0.25f, 0.75f, 0.5f, 0.125f); });
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(turned0.size(), 1u);
    ASSERT_EQ(turned90.size(), 1u);
    // Offsets (lx, ly) become (lx cos + ly sin, -lx sin + ly cos): at 90 degrees (ly, -lx).
    const float lx[4] = {-0.3f, 0.3f, 0.3f, -0.3f};
    const float ly[4] = {-0.2f, -0.2f, 0.2f, 0.2f};
    const float s[4] = {0.25f, 0.5f, 0.5f, 0.25f};
    const float t[4] = {0.75f, 0.75f, 0.125f, 0.125f};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(plain[0][i].x, 0.1f + lx[i], eps);
        EXPECT_NEAR(plain[0][i].y, 0.2f + ly[i], eps);
        EXPECT_FLOAT_EQ(plain[0][i].s, s[i]);
        EXPECT_FLOAT_EQ(plain[0][i].t, t[i]);
        EXPECT_NEAR(turned0[0][i].x, plain[0][i].x, 1e-6f);
        EXPECT_NEAR(turned0[0][i].y, plain[0][i].y, 1e-6f);
        EXPECT_NEAR(turned90[0][i].x, 0.1f + ly[i], eps);
        EXPECT_NEAR(turned90[0][i].y, 0.2f - lx[i], eps);
        EXPECT_FLOAT_EQ(turned90[0][i].s, s[i]);
        EXPECT_FLOAT_EQ(turned90[0][i].t, t[i]);
    }
}

} // namespace
