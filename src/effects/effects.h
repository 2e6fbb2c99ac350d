#pragma once
// Every scene and overlay of the show, as timeline effects, and the builders that the
// run sequence calls while the loading screen advances.
#include "timeline/timeline.h"

// Screen overlays.
void flashEffect(const EffectArgs* args);
void fadeToBlackEffect(const EffectArgs* args);
void cloudVeilEffect(const EffectArgs* args);
void countdownEffect(const EffectArgs* args);
void titleBannerEffect(const EffectArgs* args);
void pulsingBannerEffect(const EffectArgs* args);

// Scenes.
void buildTentacleList(); // display list 82
void tentacleBallEffect(const EffectArgs* args);
void tunnelEffect(const EffectArgs* args);
void buildFlakeList(); // display list 232
void textFallEffect(const EffectArgs* args);
void mirrorFloorEffect(const EffectArgs* args);
void crystalTrioEffect(const EffectArgs* args);
void buildCubeList(); // display list 20
void cubeLatticeEffect(const EffectArgs* args);
void endSceneEffect(const EffectArgs* args);
void twistingColumnEffect(const EffectArgs* args);
void wobblingSphereEffect(const EffectArgs* args);

// The end scene's three work buffers (heights, texture columns, texture rows), each
// 24,000 bytes; the run sequence allocates them once right after the window opens.
constexpr int endSceneBufferBytes = 24000;
extern float* endSceneHeights;
extern float* endSceneColumns;
extern float* endSceneRows;
void allocateEndSceneBuffers();
