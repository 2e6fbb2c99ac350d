// What GL draws, read back through its feedback mode: the quads emitted, with their corners'
// window coordinates, colours and texture coordinates, or (recordQuads) object coordinates
// on a 100 x 100 headless context with identity matrices. Needs the desktop GL's feedback mode
// (not in gl11); the buffer holds 2^18 values, and a draw that overflows it is a failure.
#include "support/feedback.h"

#include "platform/headless/headless.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

std::vector<FeedbackQuad> feedbackQuads(const std::function<void()>& draw)
{
    std::vector<FeedbackQuad> quads;
    static std::vector<GLfloat> buffer(1 << 18);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int n = glRenderMode(GL_RENDER);
    if (n < 0) {
        ADD_FAILURE() << "feedback buffer overflow";
        return quads;
    }
    // Each vertex: window x, y, z, colour RGBA, texture STRQ.
    std::vector<std::vector<FeedbackVertex>> polygons;
    for (int i = 0; i < n;) {
        if (GLint(buffer[size_t(i)]) != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[size_t(i)];
            return quads;
        }
        const int count = int(buffer[size_t(i) + 1]);
        i += 2;
        std::vector<FeedbackVertex> polygon;
        for (int v = 0; v < count; ++v, i += 11) {
            const GLfloat* f = &buffer[size_t(i)];
            polygon.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
        }
        polygons.push_back(polygon);
    }
    // Mesa hands a quad a b c d back as the triangles a b d and b c d.
    for (size_t p = 0; p < polygons.size(); ++p) {
        if (polygons[p].size() == 4) {
            quads.push_back(polygons[p]);
        } else if (polygons[p].size() == 3 && p + 1 < polygons.size() && polygons[p + 1].size() == 3) {
            const auto& a = polygons[p];
            const auto& b = polygons[p + 1];
            quads.push_back({a[0], a[1], b[1], a[2]});
            ++p;
        } else {
            ADD_FAILURE() << "a polygon that is not part of a quad";
        }
    }
    return quads;
}

std::vector<FeedbackQuad> recordQuads(const std::function<void()>& draw)
{
    if (!headlessInitGl(100, 100)) {
        ADD_FAILURE() << "no headless GL";
        return {};
    }
    glViewport(0, 0, 100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<FeedbackQuad> quads = feedbackQuads([&] {
        glBegin(GL_QUADS);
        draw();
        glEnd();
    });
    for (FeedbackQuad& quad : quads) {
        for (FeedbackVertex& v : quad) {
            v.x = v.x / 50 - 1;
            v.y = v.y / 50 - 1;
            v.z = v.z * 2 - 1;
        }
    }
    return quads;
}
