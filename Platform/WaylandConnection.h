// The Wayland connection under SDL's video. SDL learns that the compositor
// has gone only inside its pump, and tells it by an SDL_QUIT; libdecor, which
// SDL's pump runs first, can spin there for good on a connection that failed
// with events still queued. The hang-up is on the socket before that.
#pragma once

struct SDL_Window;

// Ends the program as a lost display does (DisplayLoss.h) when the
// compositor has closed the connection of the window, or a shutdown signal's
// grace cut it; nothing when the window is not on Wayland. Before each pump
// of SDL's; it notes the connection's socket for that grace.
void EndIfCompositorGone(SDL_Window* window);
// Before SDL's video goes down and closes the connection.
void ForgetWaylandConnection();
// Names the content size as the window's least and most, as the X path does:
// a tiling compositor then floats the window at that size instead of tiling
// it. SDL names one only through libdecor's frame, which names its own, or
// at a later change of the limits, then with the size the compositor last
// gave. Nothing when the window is not SDL's own xdg-shell toplevel. After
// each show, which makes a new toplevel, and at each size asked.
void NameFixedWaylandSize(SDL_Window* window, int width, int height);

// Whether the compositor has drawn the window since its last show. SDL's
// flags tell the compositor's states only from its configure at the map, which
// follows the first frame: a show slow to draw on a busy machine had them
// tell the state SDL kept before the request. Asked at each show (a frame
// callback on the surface, sent with its next commit); true when the window
// is not on Wayland, or not asked.
void AskWhenWaylandDrawn(SDL_Window* window);
bool WaylandDrawn(SDL_Window* window);
// Before the window is destroyed.
void ForgetWaylandWindow(SDL_Window* window);
