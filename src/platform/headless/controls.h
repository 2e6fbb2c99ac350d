#pragma once
// Between the headless backend's two halves, in one direction: the GL half (headless_gl.cpp on
// desktop GL, headless_gles.cpp on OpenGL ES for the gl11 tests) calls these in the controls
// (controls.cpp, no GL); the controls call nothing of either GL half.

// The size the show's window opens at: the one asked for, unless headlessSetWindowSize forced
// another.
void headlessWindowSize(int* width, int* height);
// The supersampling factor set by headlessSetSupersample (1 to 4).
int headlessSupersample();
// Called by headlessInitGl when a context is current: frames are counted from here.
void headlessWindowOpened();
