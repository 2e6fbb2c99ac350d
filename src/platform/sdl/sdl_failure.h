#pragma once
// Between the SDL backend's files: SDL's words for the failure a call is about to report,
// kept for platformLastErrorText (sdl_system.cpp).
void sdlClearFailure();
// Copies SDL_GetError() as the reason.
void sdlRecordFailure();
