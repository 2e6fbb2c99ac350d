// The scheduler: which entries run, in what order, with what record, and what GL state
// survives an effect.
#include "platform/headless/headless.h"
#include "timeline/timeline.h"
#include "window/window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One effect invocation as the tests see it: the template id of the effect that ran and a copy of
// the EffectArgs it was handed.
struct Call {
    int id;
    EffectArgs args;
};
// This is shared by every test in the file, so SetUp clears it, and idsAt clears it again before
// each run; only the calls of one runTimeline pass remain.
std::vector<Call> calls;

// Each Id instantiates its own plain function, so entries registered with different ids can be
// told apart after a run.
template <int Id> void record(const EffectArgs* a) { calls.push_back({Id, *a}); }

class TimelineTest : public ::testing::Test {
protected:
    // The GL context is made once for the suite; the snapshot test reads and changes real GL state
    // through it.
    static void SetUpTestSuite() { ASSERT_TRUE(headlessInitGl(64, 64)); }
    void SetUp() override
    {
        // Each test starts with an empty timeline, no recorded calls and fresh frame state, so
        // entries from an earlier test cannot run here.
        freeTimeline();
        clearTimeline();
        calls.clear();
        resetFrameState();
    }
    // This returns the ids in call order, and the comparisons treat that order as significant.
    std::vector<int> idsAt(float t)
    {
        calls.clear();
        runTimeline(t, 0);
        std::vector<int> ids;
        for (const Call& c : calls)
            ids.push_back(c.id);
        return ids;
    }
};

TEST_F(TimelineTest, HalfOpenWindowsRunInRegistrationOrder)
{
    addTimelineEntry(1.0f, 2.0f, record<1>, 0);
    addTimelineEntry(0.5f, 1.5f, record<2>, 0); // registered later, starts earlier
    addTimelineEntry(1.5f, 3.0f, record<3>, 0);
    addTimelineEntry(2.0f, 2.0f, record<4>, 0); // empty window
    addTimelineEntry(2.5f, 2.0f, record<5>, 0); // reversed window

    // Windows are half open, [start, end): at t = 1.5, entry 2 (0.5 to 1.5) has ended and entry 3
    // has begun. The empty and reversed windows match no t. NaN and minus infinity fail every
    // comparison, so nothing runs.
    const struct {
        float t;
        std::vector<int> ids;
    } cases[] = {
        {0.49f, {}},
        {0.5f, {2}},
        {1.0f, {1, 2}},
        {1.5f, {1, 3}}, // 2 ends at 1.5, 3 starts there
        {1.99f, {1, 3}},
        {2.0f, {3}},
        {2.99f, {3}},
        {3.0f, {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
        {-std::numeric_limits<float>::infinity(), {}},
    };
    // At t = 1.0, entry 1 comes before entry 2 even though 2 started earlier, because order
    // follows registration.
    for (const auto& c : cases)
        EXPECT_EQ(idsAt(c.t), c.ids) << "t = " << c.t;
}

// progress is sin(local * 3.142 / span), worked in double and then cast to float. At t = 11.75,
// local is 1.75, half of the 3.5 span, so the sine is near 1.
TEST_F(TimelineTest, RecordCarriesTimesParameterAndSineProgress)
{
    addTimelineEntry(10.0f, 13.5f, record<1>, 264);
    const float span = 13.5f - 10.0f;
    for (float t : {10.0f, 11.75f, 12.1f, 13.499f}) {
        calls.clear();
        // runArgument comes from runTimeline's second argument (7), while parameter is the entry's
        // own 264.
        runTimeline(t, 7);
        ASSERT_EQ(calls.size(), 1u);
        const EffectArgs& a = calls[0].args;
        const float local = t - 10.0f;
        EXPECT_EQ(a.time, t);
        EXPECT_EQ(a.localTime, local);
        EXPECT_EQ(a.runArgument, 7);
        EXPECT_EQ(a.zero, 0);
        EXPECT_EQ(a.parameter, 264);
        EXPECT_EQ(a.progress, static_cast<float>(std::sin(double(local) * 3.142 / span)));
    }
    // The record's start and middle.
    calls.clear();
    runTimeline(10.0f, 0);
    EXPECT_EQ(calls[0].args.localTime, 0.0f);
    EXPECT_EQ(calls[0].args.progress, 0.0f);
    calls.clear();
    runTimeline(11.75f, 0);
    EXPECT_NEAR(calls[0].args.progress, 1.0f, 1e-6);
}

TEST_F(TimelineTest, ProgressTurnsSlightlyNegativeJustBeforeTheEnd)
{
    // 3.142 exceeds pi, so the sine crosses zero shortly before the window closes.
    addTimelineEntry(0.0f, 1.0f, record<1>, 0);
    // Here 0.9999 * 3.142 = 3.14169, just past pi (3.14159), so the sine is about -9e-5. At 0.9998
    // the product is 3.14137, below pi, so the sine is positive.
    runTimeline(0.9999f, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LT(calls[0].args.progress, 0.0f);
    EXPECT_GT(calls[0].args.progress, -0.001f);
    calls.clear();
    runTimeline(0.9998f, 0);
    EXPECT_GT(calls[0].args.progress, 0.0f); // before span * pi / 3.142 = 0.99987...
}

TEST_F(TimelineTest, EntryAddedByAnEffectRunsInTheSamePass)
{
    // The flag is static because a captureless lambda cannot capture it. It guards against adding
    // a new entry on every call.
    static bool added = false;
    added = false;
    addTimelineEntry(
        0.0f, 1.0f,
        [](const EffectArgs* a) {
            calls.push_back({1, *a});
            if (!added) {
                added = true;
                addTimelineEntry(0.0f, 1.0f, record<2>, 0);
            }
        },
        0);
    // Entry 2, added while entry 1 runs, is called in the same pass, right after it.
    EXPECT_EQ(idsAt(0.5f), (std::vector<int>{1, 2}));
}

TEST_F(TimelineTest, CapacityIsEnforcedWithoutOverrun)
{
    // The loop fills exactly timelineCapacity entries; one more add returns nullptr, and the count
    // stays at capacity.
    for (int i = 0; i < timelineCapacity; ++i)
        ASSERT_NE(addTimelineEntry(0.0f, 1.0f, record<1>, i), nullptr);
    EXPECT_EQ(addTimelineEntry(0.0f, 1.0f, record<2>, 0), nullptr);
    EXPECT_EQ(timelineCount(), timelineCapacity);
}

// What one effect leaves behind: attributes and the texture matrix are restored,
// projection and modelview carry over to the next effect of the frame.
struct GlSnapshot {
    GLboolean blend, texture2d, depthTest;
    GLint binding, matrixMode, blendSrc;
    GLfloat colour[4];
    GLfloat projection[16], modelview[16], texture[16];
};

GlSnapshot snapshot()
{
    GlSnapshot s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.binding);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, s.texture);
    return s;
}

// messyEffect pushes the state it finds on entry; observingEffect pushes the state the next effect
// of the same pass sees.
std::vector<GlSnapshot> snapshots;

// This changes every field GlSnapshot holds, so each one shows whether it was restored or carried
// over.
void messyEffect(const EffectArgs*)
{
    snapshots.push_back(snapshot());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glEnable(GL_TEXTURE_2D);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(0.5f, 0.25f, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
}

void observingEffect(const EffectArgs*) { snapshots.push_back(snapshot()); }

TEST_F(TimelineTest, AttributesAndTextureMatrixRestoredProjectionAndModelviewCarryOver)
{
    snapshots.clear();
    // These set the colour and the binding to known values that differ from the ones messyEffect
    // sets.
    glColor4f(0, 0, 0, 0.5f);
    glBindTexture(GL_TEXTURE_2D, 0);
    addTimelineEntry(0.0f, 1.0f, messyEffect, 0);
    addTimelineEntry(0.0f, 1.0f, observingEffect, 0);
    runTimeline(0.5f, 0);
    ASSERT_EQ(snapshots.size(), 2u);
    const GlSnapshot& before = snapshots[0];
    const GlSnapshot& after = snapshots[1];

    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.texture2d, before.texture2d);
    // Depth test is expected to be on, although messyEffect disabled it.
    EXPECT_EQ(after.depthTest, GL_TRUE);
    EXPECT_EQ(after.binding, before.binding);
    EXPECT_EQ(after.blendSrc, before.blendSrc);
    // Matrix mode is expected to be GL_TEXTURE, not the mode the effect left (MODELVIEW) nor the
    // earlier one.
    EXPECT_EQ(after.matrixMode, GL_TEXTURE);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.colour[i], before.colour[i]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after.texture[i], before.texture[i]) << "texture matrix element " << i;

    // The expected matrices are built from identity with the same calls messyEffect makes. Push
    // and pop around each build leave the current matrices unchanged.
    GLfloat frustum[16], moved[16];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glGetFloatv(GL_PROJECTION_MATRIX, frustum);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glGetFloatv(GL_MODELVIEW_MATRIX, moved);
    glPopMatrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(after.projection[i], frustum[i]) << "projection element " << i;
        EXPECT_FLOAT_EQ(after.modelview[i], moved[i]) << "modelview element " << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); // balanced pushes and pops
}

} // namespace
