#pragma once
// Records what GL drawing emits, through GL's feedback mode on the headless context:
// the quads drawn, with object-space corners (identity matrices, viewport 100 x 100).
#include <functional>
#include <vector>

struct FeedbackVertex {
    float x, y, z; // object coordinates
    float s, t;
};

using FeedbackQuad = std::vector<FeedbackVertex>; // four corners in drawing order

// Runs draw inside glBegin(GL_QUADS) / glEnd in feedback mode and returns the quads.
std::vector<FeedbackQuad> recordQuads(const std::function<void()>& draw);
