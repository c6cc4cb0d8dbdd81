// The heads of the X server that SDL's video runs on, and the desktop's work
// area, read over a connection of our own whenever asked: SDL reads its
// displays once, at its start, and never sees a screen grow, a head move or
// one go.
#pragma once

#include "ScreenLayout.h"

// Opens the connection to the server DISPLAY names and asks for the root
// window's changes; false where none answers.
bool OpenXScreens();
void CloseXScreens();
// The heads as Xinerama lists them (RandR's list puts the primary first),
// else the root window as one head, and the current desktop's work area, as
// the server has them now; false without the connection.
bool ReadXScreens(ScreenLayout& out);
// True when the events since the last call tell of a change: the root
// window's size, RandR's screen, CRTCs or outputs, the work area or the
// current desktop.
bool TakeXScreenChange();
