// One frame of the loading screen: the frame cleared, the title and "laddar lite skit.." in
// the font, a row of total + 1 progress squares (red before step, white at it, dark red after),
// presented at once. Needs a current GL context and the font in fontSlot; draws no trails
// (the frame is cleared, not faded), and a total of 0 draws its one square at the left.
#include "gfx/loading_screen.h"

#include "gfx/text.h"
#include "gfx/texture_bank.h"
#include "window/window.h"

#include <GL/gl.h>

void drawLoadingScreen(int step, int total)
{
    fadeFrame(0);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    bindTexture(fontSlot);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    glColor3f(0.66f, 0.66f, 0.66f);
    drawText(0, -0.05f, 0, 0.05f, 0.05f, 0.05f, "qorvelint");
    glColor3f(0.8f, 0.8f, 0.8f);
    drawText(0, 0.35f, 0, 0.05f, 0.05f, 0.1f, "laddar lite skit..");
    glEnd();
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i <= total; ++i) {
        // A total of 0 would divide by zero; its one square stands at the left end.
        const double x = total > 0 ? double(float(i)) * 1.6 / double(float(total)) - 0.8 : -0.8;
        drawProgressSquare(float(x), -0.72f, step - i);
    }
    presentFrame();
}

void drawProgressSquare(float x, float y, int state)
{
    glBegin(GL_QUADS);
    if (state > 0)
        glColor3f(1, 0, 0);
    else if (state == 0)
        glColor3f(1, 1, 1);
    else
        glColor3f(0.4f, 0, 0);
    glVertex3f(x - 0.035f, y - 0.035f, 0);
    glVertex3f(x + 0.035f, y - 0.035f, 0);
    glVertex3f(x + 0.035f, y + 0.035f, 0);
    glVertex3f(x - 0.035f, y + 0.035f, 0);
    glEnd();
}
