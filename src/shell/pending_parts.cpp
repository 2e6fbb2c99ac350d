// Stand-ins for parts of the show that are not built yet, so that the run sequence links
// and runs from the start. Each is weak: the real definition replaces it.
#include "effects/effects.h"
#include "timeline/timeline.h"

#include <cstdlib>

#define QV_PENDING __attribute__((weak))

QV_PENDING void buildFlakeList() {}
QV_PENDING void buildTentacleList() {}

// The schedule names these; each draws nothing until its scene is built.
QV_PENDING void flashEffect(const EffectArgs*) {}
QV_PENDING void fadeToBlackEffect(const EffectArgs*) {}
QV_PENDING void cloudVeilEffect(const EffectArgs*) {}
QV_PENDING void countdownEffect(const EffectArgs*) {}
QV_PENDING void titleBannerEffect(const EffectArgs*) {}
QV_PENDING void pulsingBannerEffect(const EffectArgs*) {}
QV_PENDING void tentacleBallEffect(const EffectArgs*) {}
QV_PENDING void tunnelEffect(const EffectArgs*) {}
QV_PENDING void textFallEffect(const EffectArgs*) {}
QV_PENDING void mirrorFloorEffect(const EffectArgs*) {}

