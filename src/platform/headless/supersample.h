#pragma once
// Supersampling for the capture tool, on the desktop GL half (headless.cpp): the show draws into
// a framebuffer object K times the window's size each way, and before a read-back the picture is
// averaged down, K x K samples to a pixel (a box filter, in a fragment shader), onto the pbuffer,
// which keeps the window's size. So what is read back and written is the window's size at any K.
//
// The show asks for the picture's size only for its viewport (platformPictureSize), which is the
// framebuffer's; everything it draws is in the viewport's units, so at any K it covers the same
// part of the picture, and its fades blend over its own last picture as at K = 1.

// The factor is the controls' (headlessSetSupersample in headless.h).
// The largest side, in pixels, of the picture the show can draw into at factor k on the current
// context: the pbuffer's limit for k = 1, the framebuffer object's (its texture, renderbuffer and
// viewport limits) for k > 1. 0 without a context.
int headlessLargestPicture(int k);

// For the backend: called by headlessInitGl with the pbuffer current; false when the framebuffer
// object cannot be had (nothing is left behind then).
bool headlessSupersampleOpen(int width, int height);
// Deletes the framebuffer object, the texture and the shader; the context must still be current.
void headlessSupersampleClose();
// Averages the framebuffer object's picture onto the pbuffer and leaves the pbuffer bound for
// reading (its back buffer); nothing when not supersampling. headlessSupersampleDone binds the
// framebuffer object for reading again.
void headlessSupersampleResolve();
void headlessSupersampleDone();
