#pragma once
// What GL drawing emits, read back through GL's feedback mode: the quads drawn, with their
// corners' positions, colours and texture coordinates.
#include <functional>
#include <vector>

struct FeedbackVertex {
    float x, y, z; // window coordinates, or object coordinates from recordQuads
    float r, g, b, a;
    float s, t;
};

using FeedbackQuad = std::vector<FeedbackVertex>; // four corners in drawing order

// Runs draw in feedback mode under the current matrices and viewport and returns the quads
// it drew, corners in window coordinates (z from 0 to 1).
std::vector<FeedbackQuad> feedbackQuads(const std::function<void()>& draw);

// On a fresh 100 x 100 headless context with identity matrices: runs draw inside
// glBegin(GL_QUADS) / glEnd and returns the quads, corners in object coordinates.
std::vector<FeedbackQuad> recordQuads(const std::function<void()>& draw);
