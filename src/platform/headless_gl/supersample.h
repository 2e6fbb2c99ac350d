#pragma once
// Supersampling for the capture tool, on the desktop GL half (headless_gl.cpp): the show draws into
// a framebuffer object K times the window's size each way, and before a read-back the picture is
// averaged down, K x K samples to a pixel (a box filter, in a fragment shader), onto the pbuffer,
// which keeps the window's size. So what is read back and written is the window's size at any K.
//
// The show asks for the picture's size only for its viewport (platformPictureSize), which is the
// framebuffer's; everything it draws is in the viewport's units, so at any K it covers the same
// part of the picture, and its fades blend over its own last picture as at K = 1.

// At K = 4, where the context has 4-sample framebuffers and shades each sample on its own (GL
// 4.0's sample shading, as llvmpipe has), the framebuffer is twice the window's size each way
// with 4 samples to each of its pixels, in the context's rotated pattern: 16 samples to a pixel
// again, but at 8 positions across a pixel and 8 down instead of the grid's 4, which keeps thin
// lines and near-vertical edges smoother. K = 2 and 3, and K = 4 on other contexts, use the grid.

// The factor is the controls' (headlessSetSupersample in headless.h).
struct SupersampleLayout {
    int scale = 1;   // the framebuffer's size over the window's, each way
    int samples = 1; // to each of the framebuffer's pixels
};
// How the current context draws factor k (scale * scale * samples = k * k).
SupersampleLayout headlessSupersampleLayout(int k);
// The largest side, in pixels, of the picture the show can draw into at factor k on the current
// context: the pbuffer's limit for k = 1, the framebuffer object's (its texture, renderbuffer and
// viewport limits) for k > 1; the picture's side at factor k is the window's times the layout's
// scale. 0 without a context.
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
