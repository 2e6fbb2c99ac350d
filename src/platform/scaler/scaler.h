#pragma once
// The show's own picture for the desktop backends (SDL, Win32), copied onto the window at
// every swap (see PictureTarget below), and the scaled full screen built on it: when the
// display has no mode of the chosen size, the framebuffer object's picture is copied onto
// the window as large as fits with its own shape, centred between black bars. The browser
// keeps its drawing buffer (preserveDrawingBuffer) and scales its canvas itself.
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

// Where the show draws. What a buffer swap leaves in the window's back buffer is undefined
// (a driver that flips leaves the frame before last, or nothing), and the show's trails
// blend over the last frame, so the desktop backends give it a picture of its own that no
// swap touches, and copy it onto the window at every swap:
//   framebuffer  a framebuffer object of the picture's size (colour RGBA8, depth with the
//                window's depth bits; on Mesa kept top row first, as it keeps a window, so
//                that it draws the same bits), blitted onto the window, scaled or not. Needs GL 3.0,
//                or GL_ARB_framebuffer_object, or GL_EXT_framebuffer_object with
//                GL_EXT_framebuffer_blit.
//   texture      for a bare GL 1.1 (Windows' own software GL): the show draws into the
//                window's back buffer as before, the finished frame is copied into textures
//                (glCopyTexSubImage2D) before the swap and drawn back 1:1 after it. Only the
//                colour is kept this way; the depth buffer is the window's. Cannot scale.
//   window       nothing owned (no GL context, or not even a texture could be made).
enum class PictureTarget { window, framebuffer, texture };

// Gives the show its own picture of that size: a framebuffer object where the GL has them
// (bound, so that the show draws into it from now on; its entry points are looked up by their
// core names, then with "EXT" added), else the texture copies, else nothing. The picture
// starts black with its depth cleared. A GL context must be current.
PictureTarget scalerOpen(GlEntryLoader load, int pictureWidth, int pictureHeight);

// What scalerOpen gave (window after scalerClose).
PictureTarget scalerTarget();

// Whether the show is drawing into the scaler's framebuffer, which can be scaled.
bool scalerActive();

// Before the swap. framebuffer: copies the picture onto the window's framebuffer,
// screenWidth x screenHeight, into scaledBox(); the bars are cleared to black; the show's
// clear colour, colour mask and scissor test are left as they were, and its framebuffer is
// bound again, so it goes on drawing over its own last picture. texture: copies the
// window's back buffer (the picture at its bottom-left) into the textures; the show's
// texture binding stays. The caller swaps the window's buffers afterwards.
void scalerPresent(int screenWidth, int screenHeight);

// After the swap. texture: draws the copy back into the window's back buffer, whatever the
// swap left there, so that the next frame fades the last one; the depth buffer is not
// touched and every state the show set (enables, bound texture, matrices and matrix mode,
// viewport, current colour, blending, masks) is as it was. framebuffer: nothing to do.
void scalerRestore();

// Deletes the framebuffer or the textures (and binds the window's framebuffer again);
// nothing when none is open.
void scalerClose();
