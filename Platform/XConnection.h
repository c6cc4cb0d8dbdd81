// The X connection under SDL's video. Xlib's own handlers end the program
// with status 1 and nothing saved when another client destroys our window or
// the connection dies; these save the preferences (SetDisplayLostSave) and
// end it with status 0, at the first failed request about our window.
#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;

// Puts the handlers in (once SDL's video is up, after its own) and counts the
// window as ours; the root window's changes of size are reported from then on
// (see ReadScreenChange). Nothing when the window is not on X.
void WatchXWindow(SDL_Window* window);
// Before the program destroys a window of its own.
void UnwatchXWindow(SDL_Window* window);
// Before SDL's video goes down: the I/O handler goes back to the one it
// replaced (SDL puts its error handler back itself).
void StopWatchingXConnection();
// What an X event that SDL passed on (SDL_SYSWMEVENT) tells of the screen:
// true when the root window changed size (width and height then set to its
// new size) or the desktop named a new work area (both left 0).
bool ReadScreenChange(const SDL_SysWMmsg& message, int& width, int& height);
// Moves and sizes the X window itself: SDL leaves a full-screen window's
// geometry to the window manager, and without one nothing would change it.
void PlaceXWindow(SDL_Window* window, int x, int y, int width, int height);
