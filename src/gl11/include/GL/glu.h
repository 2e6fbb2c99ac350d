#pragma once
// The two GLU calls the show makes, served by the gl11 library.
#include "gl.h"

#define gluPerspective glu11Perspective
#define gluLookAt glu11LookAt
