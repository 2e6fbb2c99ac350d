// Stand-ins for parts of the show that are not built yet, so that the run sequence links
// and runs from the start. Each is weak: the real definition replaces it.
#include "effects/effects.h"
#include "timeline/timeline.h"

#include <cstdlib>

#define QV_PENDING __attribute__((weak))

QV_PENDING void buildCubeList() {}
QV_PENDING void registerShowSchedule() {}

float* endSceneHeights QV_PENDING = nullptr;
float* endSceneColumns QV_PENDING = nullptr;
float* endSceneRows QV_PENDING = nullptr;
QV_PENDING void allocateEndSceneBuffers() {}

