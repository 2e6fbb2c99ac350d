#pragma once
// Textures named by fixed slot numbers: 105, 106 (the font), 109, 111, 112, 113, 115,
// 116, 117, 120.
#include <cstddef>
#include <cstdint>

// Decodes the GIF, makes pixels whose colour equals colourKey (r + g*256 + b*65536)
// transparent, and uploads the result into the slot. False when the picture is damaged.
bool loadGifTexture(int slot, const uint8_t* gif, size_t gifSize, uint32_t colourKey);
void uploadTexture(int slot, const uint8_t* rgba, int width, int height);
// Enables GL_TEXTURE_2D and binds the slot's texture.
void bindTexture(int slot);
// Loads the nine scene slots (everything but the font).
bool loadSceneTextures();
// Loads the font into slot 106.
bool loadFontTexture();
// After a load returned false: what failed, e.g. "Couldn't load picture font.gif: image
// data ends early".
const char* textureLoadError();
// The GL texture name in a slot (0 when never loaded).
unsigned textureName(int slot);
