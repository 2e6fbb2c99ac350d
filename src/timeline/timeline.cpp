// The scheduler: a table of 1,024 entries, each allocated at registration, run in
// registration order every frame for the entries whose half-open window holds the time, each
// inside a matrix push and a push of every GL 1.1 attribute group. Needs a current GL context
// to run; refuses entries past its capacity instead of writing past the table, and never
// reorders or removes an entry until freeTimeline.
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

namespace {
// OpenGL 1.1's twenty attribute groups, GL_CURRENT_BIT to GL_SCISSOR_BIT (GL_ALL_ATTRIB_BITS adds multisample).
constexpr GLbitfield allGl11AttribBits = 0x000FFFFF;

TimelineEntry* entries[timelineCapacity];
int32_t entryCount = 0;
}

void clearTimeline()
{
    for (TimelineEntry*& e : entries)
        e = nullptr;
}

TimelineEntry* addTimelineEntry(float start, float end, EffectFn effect, int32_t parameter)
{
    // Past capacity there is nowhere to put the entry; dropping it beats writing past the table.
    if (entryCount >= timelineCapacity)
        return nullptr;
    auto* e = static_cast<TimelineEntry*>(std::malloc(sizeof(TimelineEntry)));
    if (!e)
        return nullptr;
    e->start = start;
    e->end = end;
    e->span = end - start;
    e->effect = effect;
    e->parameter = parameter;
    entries[entryCount++] = e;
    return e;
}

void runTimeline(float t, int32_t runArgument)
{
    if (entryCount <= 0)
        return;
    // The count is read on every step: an effect that registers an entry is seen this pass.
    for (int32_t i = 0; i < entryCount; ++i) {
        const TimelineEntry* e = entries[i];
        if (!e)
            continue;
        if (!(t >= e->start && t < e->end))
            continue;
        EffectArgs args;
        args.time = t;
        args.localTime = t - e->start;
        args.runArgument = runArgument;
        args.zero = 0;
        args.parameter = e->parameter;
        args.progress = static_cast<float>(std::sin(static_cast<double>(args.localTime) * 3.142 / e->span));
        // The matrix pushed is whichever mode is current: the texture matrix in the show.
        glPushMatrix();
        glPushAttrib(allGl11AttribBits);
        e->effect(&args);
        glPopAttrib();
        glPopMatrix();
    }
}

void freeTimeline()
{
    // Emptied as well as freed, so that nothing can reach a freed entry afterwards.
    for (TimelineEntry*& e : entries) {
        std::free(e);
        e = nullptr;
    }
    entryCount = 0;
}

int timelineCount() { return entryCount; }

const TimelineEntry* timelineEntry(int index) { return index >= 0 && index < entryCount ? entries[index] : nullptr; }
