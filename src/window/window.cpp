#include "window/window.h"

#include "platform/platform.h"

#include <GL/gl.h>

#include <cstdio>

namespace {
bool windowOpen = false;
int quitFlag = 0;
}

void openShowWindow(bool fullscreen, int width, int height)
{
    switch (platformOpenWindow(fullscreen, width, height)) {
    case PlatformWindowResult::classFailed: fatalError("Couldn't Register Window Class");
    case PlatformWindowResult::contextFailed: fatalError("Failed to Create OpenGL Rendering Context.");
    case PlatformWindowResult::ok: break;
    }
    windowOpen = true;
    platformPictureSize(&width, &height);
    glViewport(0, 0, width, height);
}

void closeShowWindow()
{
    if (!windowOpen)
        return;
    platformCloseWindow();
    windowOpen = false;
}

void presentFrame()
{
    if (!windowOpen)
        return;
    glFinish();
    glFlush();
    platformSwapBuffers();
    // One event at most: a burst of input waits for later frames.
    switch (platformPollEvent()) {
    case PlatformEvent::keyDown:
    case PlatformEvent::closeRequested: // closing the window ends the show too
        quitFlag = 1;
        break;
    case PlatformEvent::contextLost:
        // Every texture and list went with the context, and the show builds them only while it
        // loads: it cannot go on.
        fatalError("Lost the OpenGL Rendering Context.");
    default: break;
    }
}

void resetFrameState()
{
    glClearColor(0, 0, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The texture matrix stays current: the timeline's push and pop act on it.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
}

void fadeFrame(float alpha)
{
    if (!(alpha > 0)) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, alpha);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glPopMatrix();
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
}

int quitRequested() { return quitFlag; }

void fatalError(const char* message)
{
    char text[1024];
    const int code = platformLastError();
    const int used = std::snprintf(text, sizeof text, "error %d (lasterror)\n%s\n", code, message);
    // The platform's own reason, when it has one, on a line of its own under ours.
    const char* reason = platformLastErrorText();
    if (reason && *reason && used > 0 && static_cast<size_t>(used) < sizeof text)
        std::snprintf(text + used, sizeof text - used, "%s\n", reason);
    platformErrorBox("ERROR", text);
    // A failure must not look like success to whoever started us.
    platformExit(1);
}
