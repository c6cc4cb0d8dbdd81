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
