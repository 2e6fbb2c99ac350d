// Stand-ins for parts of the show that are not built yet, so that the run sequence links
// and runs from the start. Each is weak: the real definition replaces it.
#include "effects/effects.h"
#include "timeline/timeline.h"

#include <cstdlib>

#define QV_PENDING __attribute__((weak))
