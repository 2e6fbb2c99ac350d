#pragma once
// The one EGL opener of the headless backend's GL halves (headless_gl.cpp on desktop GL,
// headless_gles.cpp on OpenGL ES 2.0): a pbuffer on Mesa's surfaceless platform (no X server),
// RGBA with a 16-bit depth buffer, its context current. It keeps what platformLastError,
// platformLastErrorText and platformPictureSize report, which it defines.

#include <cstdint>
#include <vector>

enum class HeadlessGlApi { desktop, es2 };

// Closes what was open, then opens a width x height pbuffer with a context of the API asked for
// and makes it current. False when GL cannot be had; the failure then names the Debian package
// that brings what is missing.
bool headlessEglOpen(HeadlessGlApi api, int width, int height);
// Whether a context is open (and current).
bool headlessEglIsOpen();
// Releases the context and the pbuffer; the display stays for the next open.
void headlessEglClose();
// The pbuffer's size: what is read back, whatever the show draws at.
void headlessEglSurfaceSize(int* width, int* height);
// platformPictureSize reports the pbuffer's size times k: the show draws into a picture that
// much larger (supersample.cpp); 1 from each open.
void headlessEglSetPictureScale(int k);
// The largest pbuffer side the open context's config allows.
int headlessEglLargestPbuffer();
// Rows as glReadPixels gives them (RGBA, bottom row first, no padding) turned into a picture
// as the tests and the capture store them: top row first, opaque (the alpha channel carries
// nothing the viewer sees).
std::vector<uint8_t> headlessPictureFromRows(const std::vector<uint8_t>& rows, int width, int height);
