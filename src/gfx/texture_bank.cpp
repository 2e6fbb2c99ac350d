// The texture bank: slots 0 to 999 of GL texture names, filled from GIF pictures (decoded,
// the colour-key colour made transparent, uploaded as RGBA with linear filtering and
// repeat) or from RGBA pixels, and bound by slot. Needs a current GL context. A slot out of
// range is refused with a reason (textureLoadError), ignored on upload and binds no texture;
// textures are never deleted: they live as long as the show.
#include "gfx/texture_bank.h"

#include "embedded.h"
#include "gfx/gif.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int slotCount = 1000;
// Static storage, so every slot holds 0 until it is uploaded.
GLuint textureBank[slotCount];
// Each failure overwrites it and a success never clears it, so it only means something right after
// a false return.
char loadError[160] = "";

bool validSlot(int slot) { return slot >= 0 && slot < slotCount; }

// A colour key of 1 makes only the colour r = 1, g = 0, b = 0 transparent.
bool loadEmbedded(int slot, const char* name)
{
    const EmbeddedAsset* asset = embeddedAsset(name);
    if (!asset) {
        std::snprintf(loadError, sizeof loadError, "Couldn't load picture %.40s: not embedded", name);
        return false;
    }
    if (!loadGifTexture(slot, asset->data, asset->size, 1)) {
        // The reason is copied out first because loadError is both the source and the destination
        // of the message. The name is cut at 40 characters and the reason at 63.
        char reason[64];
        std::snprintf(reason, sizeof reason, "%.63s", loadError);
        std::snprintf(loadError, sizeof loadError, "Couldn't load picture %.40s: %.63s", name, reason);
        return false;
    }
    return true;
}

} // namespace

bool loadGifTexture(int slot, const uint8_t* gif, size_t gifSize, uint32_t colourKey)
{
    if (!validSlot(slot)) {
        std::snprintf(loadError, sizeof loadError, "texture slot %d out of range", slot);
        return false;
    }
    GifPicture picture;
    const GifStatus status = decodeGif(gif, gifSize, &picture);
    if (status != GifStatus::ok) {
        std::snprintf(loadError, sizeof loadError, "%s", gifStatusText(status));
        return false;
    }
    // Width and height come from 16-bit fields and the decoder has capped their product at 4096 *
    // 4096, so count * 4 cannot overflow.
    const size_t count = size_t(picture.width) * picture.height;
    auto* texels = static_cast<uint8_t*>(std::malloc(count * 4));
    if (!texels) {
        std::snprintf(loadError, sizeof loadError, "no memory for a %d x %d texture", picture.width, picture.height);
        freeGifPicture(&picture);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // An index is at most 255 and the palette holds 1024 bytes, so the triple stays inside it.
        // Entries past the file's table are black.
        const uint8_t* rgb = picture.palette + picture.indices[i] * 3;
        const uint32_t packed = rgb[0] + rgb[1] * 256u + rgb[2] * 65536u;
        uint8_t* out = texels + i * 4;
        if (packed == colourKey) {
            // All four channels are zero, so the pixel adds nothing under additive blending.
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out[3] = 255;
        }
    }
    uploadTexture(slot, texels, picture.width, picture.height);
    std::free(texels);
    freeGifPicture(&picture);
    return true;
}

void uploadTexture(int slot, const uint8_t* rgba, int width, int height)
{
    if (!validSlot(slot))
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Each upload takes a fresh name and overwrites the one already in the slot.
    glGenTextures(1, &textureBank[slot]);
    glShadeModel(GL_SMOOTH);
    glBindTexture(GL_TEXTURE_2D, textureBank[slot]);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void bindTexture(int slot)
{
    glEnable(GL_TEXTURE_2D);
    // An invalid slot binds texture 0 while GL_TEXTURE_2D stays enabled.
    glBindTexture(GL_TEXTURE_2D, validSlot(slot) ? textureBank[slot] : 0);
}

bool loadFontTexture() { return loadEmbedded(fontSlot, "font.gif"); }

bool loadSceneTextures()
{
    // title2.gif appears twice, so two slots get separate textures holding the same pixels.
    static const struct {
        int slot;
        const char* name;
    } pictures[] = {
        {frameSlot, "frame.gif"},   {noiseSlot, "noise.gif"},   {cloudsSlot, "clouds.gif"},
        {logoSlot, "logo.gif"},     {title1Slot, "title1.gif"}, {ringsSlot, "rings.gif"},
        {flakesSlot, "flakes.gif"}, {title2Slot, "title2.gif"}, {title2BoardSlot, "title2.gif"},
    };
    // Loading stops at the first failure, and the slots loaded before it keep their textures.
    for (const auto& p : pictures)
        if (!loadEmbedded(p.slot, p.name))
            return false;
    return true;
}

const char* textureLoadError() { return loadError; }

unsigned textureName(int slot) { return validSlot(slot) ? textureBank[slot] : 0; }
