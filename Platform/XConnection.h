// The X connection under SDL's video. Xlib's own handlers end the program
// with status 1 and nothing saved when another client destroys our window or
// the connection dies; these save the preferences (SetDisplayLostSave) and
// end it with status 0, at the first failed request about our window.
#pragma once

struct SDL_Window;
struct _XDisplay;

// Puts the handlers in (once SDL's video is up, after its own) and counts the
// window as ours. Nothing when the window is not on X.
void WatchXWindow(SDL_Window* window);
// Before the program destroys a window of its own.
void UnwatchXWindow(SDL_Window* window);
// Before SDL's video goes down: the I/O handler goes back to the one it
// replaced (SDL puts its error handler back itself).
void StopWatchingXConnection();
// A connection of the program's own beside SDL's (XScreens.cpp): its loss
// ends the program as the loss of SDL's does. Puts the handlers in.
void WatchOwnXConnection(_XDisplay* display);
// Before the program closes it.
void UnwatchOwnXConnection(_XDisplay* display);
// Moves and sizes the X window itself: SDL leaves a full-screen window's
// geometry to the window manager, and without one nothing would change it.
void PlaceXWindow(SDL_Window* window, int x, int y, int width, int height);
// Where the X window's top left stands on the root window: SDL answers a
// full-screen window's place from its display list of its start. False when
// the window is not on X.
bool ReadXWindowOrigin(SDL_Window* window, int& x, int& y);
