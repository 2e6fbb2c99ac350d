#pragma once
// Between the headless backend's two halves: the caller-driven controls (controls.cpp, no GL)
// and the GL context each build of the backend makes (headless.cpp on desktop GL; the gl11
// tests make theirs on OpenGL ES).

// Called by headlessInitGl when a context is current: frames are counted from here.
void headlessWindowOpened();
