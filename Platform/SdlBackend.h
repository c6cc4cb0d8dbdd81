// The backend over SDL2's video, events and mouse.
#pragma once

#include "Backend.h"

// A new SDL backend; video starts with its InitVideo.
Backend* NewSdlBackend();

// Starts SDL's video subsystem on a real display, or on the driver that
// SDL_VIDEODRIVER asks for, trying a few times when a display is named; false
// (SDL's error set) when none opens.
bool StartSdlVideo();
// Takes SDL's video down, and the GL library the start loaded.
void StopSdlVideo();
