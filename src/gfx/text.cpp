// The bitmap font and textured quads: each character is a cell of the font texture, one row
// of 1/64 of its height per entry of fontCharset, drawn centred on a point. Needs the caller
// to have bound the font and opened glBegin(GL_QUADS); characters not in the font and
// spaces draw nothing, and nothing here checks the text's length.
#include "gfx/text.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

const char fontCharset[] = "abcdefghijklmnopqrstuvwxyz0123456789!?@\"':,.-/()_";

void drawQuad(float cx, float cy, float z, float hw, float hh, float s0, float t0, float s1, float t1)
{
    glTexCoord2f(s0, t0);
    glVertex3f(cx - hw, cy - hh, z);
    glTexCoord2f(s1, t0);
    glVertex3f(cx + hw, cy - hh, z);
    glTexCoord2f(s1, t1);
    glVertex3f(cx + hw, cy + hh, z);
    glTexCoord2f(s0, t1);
    glVertex3f(cx - hw, cy + hh, z);
}

void drawRotatedQuad(float cx, float cy, float z, float angle, float hw, float hh, float s0, float t0, float s1,
                     float t1)
{
    const double theta = angle * 0.017453292;
    const float c = float(std::cos(theta));
    const float s = float(std::sin(theta));
    auto corner = [&](float lx, float ly, float u, float v) {
        glTexCoord2f(u, v);
        glVertex3f(float(cx + double(lx) * c + double(ly) * s), float(cy - double(lx) * s + double(ly) * c), z);
    };
    corner(-hw, -hh, s0, t0);
    corner(hw, -hh, s1, t0);
    corner(hw, hh, s1, t1);
    corner(-hw, hh, s0, t1);
}

void drawChar(float x, float y, float z, float hw, float hh, char ch)
{
    if (ch == ' ' || hh == 0 || hw == 0 || fontCharset[0] == '\0')
        return;
    // Of several matches the last counts.
    int cell = -1;
    for (int i = 0; fontCharset[i]; ++i)
        if (fontCharset[i] == ch)
            cell = i;
    if (cell < 0)
        return;
    const float top = float(cell * 0.015625);
    const float bottom = float(double(top) + 0.0146484375);
    drawQuad(x, y, z, hw, hh, 0, bottom, 1, top);
}

void drawText(float x, float y, float z, float hw, float hh, float advance, const char* text)
{
    const size_t n = std::strlen(text);
    const float first = float(x - double(n) * advance * 0.5);
    for (size_t i = 0; i < n; ++i)
        drawChar(float(first + double(i) * advance), y, z, hw, hh, text[i]);
}
