// The texture bank on headless GL: the embedded pictures in their slots with the sizes,
// texels and parameters the effects rely on, the colour key, and damaged pictures.
#include "gfx/gif.h"
#include "gfx/texture_bank.h"

#include "embedded.h"
#include "platform/headless/headless.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Level-0 size of a slot's texture and its texels read back as RGBA bytes, four per texel, row
// after row with no padding.
struct TextureInfo {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Binds through bindTexture, so an empty slot reads whatever that call binds for it. The width and
// height queried from level 0 size the buffer before the read.
TextureInfo readTexture(int slot)
{
    TextureInfo info;
    bindTexture(slot);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &info.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &info.height);
    info.rgba.resize(size_t(info.width) * info.height * 4);
    // Pack alignment 1 makes glGetTexImage write rows tightly, matching the width * height * 4
    // bytes reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, info.rgba.data());
    return info;
}

// The texels a picture should give: palette colours, opaque.
std::vector<uint8_t> expectedTexels(const char* name)
{
    // Decodes the embedded picture independently of the bank and looks each index up in the
    // palette, three bytes per entry, with alpha 255. No colour key is applied, so a texel the
    // bank made transparent would not match.
    const EmbeddedAsset* a = embeddedAsset(name);
    GifPicture pic;
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_EQ(decodeGif(a->data, a->size, &pic), GifStatus::ok);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size_t(pic.width) * pic.height; ++i) {
        const uint8_t* c = pic.palette + pic.indices[i] * 3;
        out.insert(out.end(), {c[0], c[1], c[2], 255});
    }
    freeGifPicture(&pic);
    return out;
}

class TextureBank : public ::testing::Test {
protected:
    // Each test gets a fresh 64 x 64 headless context; a failed ASSERT in SetUp stops the test
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(headlessInitGl(64, 64)); }
};

TEST_F(TextureBank, LoadsEveryPictureIntoItsSlot)
{
    // After the font upload the test checks the GL state the upload leaves: unpack alignment 1,
    // smooth shading, modulate texture environment, the font texture bound and 2D texturing still
    // off.
    ASSERT_TRUE(loadFontTexture()) << textureLoadError();
    GLint unpack = 0;
    GLint shade = 0;
    GLfloat envMode = 0;
    GLint bound = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unpack, 1);
    EXPECT_EQ(shade, GL_SMOOTH);
    EXPECT_EQ(GLenum(envMode), GLenum(GL_MODULATE));
    EXPECT_EQ(GLuint(bound), textureName(fontSlot)) << "the upload leaves its texture bound";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "an upload does not enable texturing";

    // Each slot's expected size and source picture. title2.gif appears twice, so two slots are
    // filled from one picture.
    ASSERT_TRUE(loadSceneTextures()) << textureLoadError();
    const struct {
        int slot;
        const char* name;
        int width, height;
    } table[] = {{fontSlot, "font.gif", 16, 1024},    {frameSlot, "frame.gif", 64, 64},
                 {noiseSlot, "noise.gif", 32, 32},    {cloudsSlot, "clouds.gif", 64, 64},
                 {logoSlot, "logo.gif", 256, 64},     {title1Slot, "title1.gif", 256, 64},
                 {ringsSlot, "rings.gif", 32, 128},   {flakesSlot, "flakes.gif", 128, 128},
                 {title2Slot, "title2.gif", 256, 64}, {title2BoardSlot, "title2.gif", 256, 64}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.slot);
        // A slot with no name would read back as the default texture, so the size and texel checks
        // after it would mean nothing.
        ASSERT_NE(textureName(t.slot), 0u);
        const TextureInfo info = readTexture(t.slot);
        EXPECT_EQ(info.width, t.width);
        EXPECT_EQ(info.height, t.height);
        EXPECT_TRUE(info.rgba == expectedTexels(t.name)) << "texels differ from " << t.name;
        GLint value = 0;
        // Every loaded slot must repeat in both directions and filter linearly for minification
        // and magnification.
        for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
            glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
            EXPECT_EQ(value, GL_REPEAT);
        }
        for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER}) {
            glGetTexParameteriv(GL_TEXTURE_2D, p, &value);
            EXPECT_EQ(value, GL_LINEAR);
        }
    }
    EXPECT_NE(textureName(title2Slot), textureName(title2BoardSlot)) << "the board's slot is a texture of its own";
}

TEST_F(TextureBank, BindingAnEmptySlotBindsTheDefaultTexture)
{
    // Texturing is turned off first, so finding it on afterwards shows that bindTexture enables it
    // even for slot 500, where nothing is loaded.
    glDisable(GL_TEXTURE_2D);
    bindTexture(500);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// A 2 x 1 picture: index 0 is (1, 0, 0), the colour key 1; index 1 is (9, 8, 7).
std::vector<uint8_t> keyedGif()
{
    return {
        'G', 'I', 'F',  '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 1, 0,    0,    9,
        8,   7,   0x2C, 0,   0,   0,   0, 2, 0, 1, 0,    0, 2, 2, 0x44, 0x0A, 0, // codes clear, 0, 1, end (3 bits each)
        0x3B};
}

TEST_F(TextureBank, ColourKeyMakesTransparentBlack)
{
    const auto gif = keyedGif();
    // The key packs a colour as r + g * 256 + b * 65536, so key 1 is (1, 0, 0), index 0, which
    // turns into 0, 0, 0, 0.
    ASSERT_TRUE(loadGifTexture(300, gif.data(), gif.size(), 1)) << textureLoadError();
    EXPECT_EQ(readTexture(300).rgba, (std::vector<uint8_t>{0, 0, 0, 0, 9, 8, 7, 255}));
    // 9 + 8 * 256 + 7 * 65536 = 460809 keys (9, 8, 7), index 1; index 0 keeps its colour, opaque.
    ASSERT_TRUE(loadGifTexture(301, gif.data(), gif.size(), 9 + 8 * 256 + 7 * 65536));
    EXPECT_EQ(readTexture(301).rgba, (std::vector<uint8_t>{1, 0, 0, 255, 0, 0, 0, 0}));
}

TEST_F(TextureBank, DamagedPictureIsReported)
{
    auto gif = keyedGif();
    gif.resize(gif.size() - 4); // cut inside the image data
    EXPECT_FALSE(loadGifTexture(302, gif.data(), gif.size(), 1));
    // A failed load leaves the slot without a texture name. The error text is the decoder's text
    // for truncated data.
    EXPECT_EQ(textureName(302), 0u);
    EXPECT_STREQ(textureLoadError(), gifStatusText(GifStatus::dataTruncated));
    EXPECT_FALSE(loadGifTexture(1000, keyedGif().data(), keyedGif().size(), 1)) << "slot out of range";
}

} // namespace
