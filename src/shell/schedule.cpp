// Registers the show's schedule (schedule.h) with the timeline, entry by entry in the
// table's order. Needs an empty timeline (the run sequence clears it while loading);
// registers the 35 entries and nothing else.
#include "shell/schedule.h"
#include "shell/shell.h"
#include "timeline/timeline.h"

void registerShowSchedule()
{
    for (const ScheduleEntry& e : schedule::entries)
        addTimelineEntry(e.start, e.end, e.effect, e.parameter);
}
