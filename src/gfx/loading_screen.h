#pragma once
// The loading screen: title, "laddar lite skit.." and a row of progress squares.

void drawLoadingScreen(int step, int total);
void drawProgressSquare(float x, float y, int state);
