#pragma once
// Textures named by fixed slot numbers.
#include <cstddef>
#include <cstdint>

// The show's ten slots, named after their pictures.
constexpr int frameSlot = 105;       // frame.gif: the mirror floor's tiles
constexpr int fontSlot = 106;        // font.gif: the bitmap font
constexpr int noiseSlot = 109;       // noise.gif
constexpr int cloudsSlot = 111;      // clouds.gif
constexpr int logoSlot = 112;        // logo.gif: the end scene's banner
constexpr int title1Slot = 113;      // title1.gif: the title banner
constexpr int title2Slot = 115;      // title2.gif: the pulsing banner and the glow panels
constexpr int title2BoardSlot = 116; // title2.gif again, a texture of its own: the mirror floor's board
constexpr int ringsSlot = 117;       // rings.gif: the twisting column
constexpr int flakesSlot = 120;      // flakes.gif: the text fall's flakes

// Decodes the GIF, makes pixels whose colour equals colourKey (r + g*256 + b*65536)
// transparent, and uploads the result into the slot. False when the picture is damaged.
bool loadGifTexture(int slot, const uint8_t* gif, size_t gifSize, uint32_t colourKey);
void uploadTexture(int slot, const uint8_t* rgba, int width, int height);
// Enables GL_TEXTURE_2D and binds the slot's texture.
void bindTexture(int slot);
// Loads the nine scene slots (everything but the font).
bool loadSceneTextures();
// Loads the font into fontSlot.
bool loadFontTexture();
// After a load returned false: what failed, e.g. "Couldn't load picture font.gif: image
// data ends early".
const char* textureLoadError();
// The GL texture name in a slot (0 when never loaded).
unsigned textureName(int slot);
