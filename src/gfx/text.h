#pragma once
// The bitmap font (the texture in fontSlot) and textured quads.

// The characters of the font's cells, in cell order.
extern const char fontCharset[];

void drawQuad(float cx, float cy, float z, float hw, float hh, float s0, float t0, float s1, float t1);
void drawRotatedQuad(float cx, float cy, float z, float angle, float hw, float hh, float s0, float t0, float s1,
                     float t1);
void drawChar(float x, float y, float z, float hw, float hh, char ch);
void drawText(float x, float y, float z, float hw, float hh, float advance, const char* text);
