#pragma once
// Scaled full screen for the desktop backends (SDL, Win32): when the display has no mode of
// the chosen size, the show draws into a framebuffer object of that size and, at every swap,
// the picture is copied onto the window as large as fits with its own shape, centred between
// black bars. The browser scales its canvas itself and does not use this.
//
// The box, in whole pixels: the side that limits the scale fills the screen; along the other
// side the bars are the exact (fractional) margin halved and rounded up, the same number of
// pixels on both sides, and the picture takes what is left between them. So the box
//   - never leaves the screen and is never wider or taller than the exact scaled picture, so
//     the picture is never stretched past its shape, only ever less than two pixels short;
//   - is centred exactly: left bar = right bar, top bar = bottom bar, so it does not matter
//     whether rows are counted from the top (the screen) or from the bottom (GL).
// Rounding the size down and halving the rest leaves an odd margin one pixel heavier on one
// side, and which side depends on the direction rows are counted in; rounding to nearest can
// make the box a pixel larger than the exact picture. Example: a 4:3 picture on 1280 x 800 is
// exactly 1066.67 wide; the margin 213.33 halves to 106.67, bars of 107, a box of 1066.

// A rectangle on the screen; y is the bar above (= the bar below) the picture.
struct ScaledBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The box a width x height picture gets on a screenWidth x screenHeight screen. Any size that
// is zero or negative gives an empty box.
ScaledBox scaledBox(int screenWidth, int screenHeight, int pictureWidth, int pictureHeight);

// How a backend looks up a GL entry point by name in the current context (null: none).
using GlEntryLoader = void* (*)(const char* name);

// Makes the framebuffer of the picture's size (colour RGBA8, depth 16) and binds it, so that
// the show draws into it from now on. Needs GL 3.0, or GL_ARB_framebuffer_object, or
// GL_EXT_framebuffer_object with GL_EXT_framebuffer_blit; each entry point is looked up by
// its core name, then with "EXT" added. False, with nothing left behind, when any of that is
// missing or the framebuffer is incomplete. A GL context must be current.
bool scalerOpen(GlEntryLoader load, int pictureWidth, int pictureHeight);

// Whether the show is drawing into the scaler's framebuffer.
bool scalerActive();

// Copies the picture onto the window's framebuffer, screenWidth x screenHeight, into
// scaledBox(); the bars are cleared to black. The show's clear colour, colour mask and
// scissor test are left as they were, and its framebuffer is bound again, so it goes on
// drawing over its own last picture. The caller swaps the window's buffers afterwards.
void scalerPresent(int screenWidth, int screenHeight);

// Deletes the framebuffer and binds the window's own again; nothing when none is open.
void scalerClose();
