// The X connection under SDL's video. Xlib's own handlers end the program
// with status 1 and nothing saved when another client destroys our window or
// the connection dies; these save the preferences (SetDisplayLostSave) and
// end it with status 0, at the first failed request about our window.
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_SysWMmsg;
struct _XDisplay;

// The X window behind an SDL window; false when it is not on X.
bool XWindowOf(SDL_Window* window, _XDisplay** display, unsigned long* id);
// Puts the handlers in (once SDL's video is up, after its own) and counts the
// window as ours. Nothing when the window is not on X.
void WatchXWindow(SDL_Window* window);
// Before the program destroys a window of its own.
void UnwatchXWindow(SDL_Window* window);
// Before SDL's video starts: puts the I/O handler in, so that a connection a
// shutdown signal's grace cut (DisplayLoss.h), one still being opened too,
// ends the program as a lost display.
void CatchCutXConnections();
// Before SDL's video goes down: the I/O handler goes back to the one it
// replaced (SDL puts its error handler back itself), and the grace no longer
// looks for the display's connections.
void StopWatchingXConnection();
// A connection of the program's own beside SDL's (XScreens.cpp): its loss
// ends the program as the loss of SDL's does. Puts the handlers in.
void WatchOwnXConnection(_XDisplay* display);
// Before the program closes it.
void UnwatchOwnXConnection(_XDisplay* display);
// Moves and sizes the X window itself: SDL leaves a full-screen window's
// geometry to the window manager, and without one nothing would change it.
void PlaceXWindow(SDL_Window* window, int x, int y, int width, int height);
// Asks for a fixed-size window's place and size, naming the size as its
// least and most, as SDL does, but without raising the window or waiting for
// the answer. The place is the frame's corner where the window manager
// frames it, or with ownPlace the window's own, whatever frame the manager
// puts round it (StaticGravity). False when the window is not on X.
bool AskXWindowPlace(SDL_Window* window, int x, int y, int width, int height, bool ownPlace);
// Names the size as the window's least and most again, leaving its place:
// taken out of full screen by the window manager, at the player's command,
// a window whose limits were lifted for full screen could be resized by a
// drag of its border. False when the window is not on X.
bool FixXWindowSize(SDL_Window* window, int width, int height);
// Asks for the place and size the window is to have once out of full
// screen, while the window manager shows it in full screen, at the content's
// own place: a manager that took the window on in full screen never saw it
// windowed, and one (icewm) gave it back at the screen's corner when the
// player left full screen. The managers keep the full screen as it is.
// False when the window is not on X.
bool AskXWindowedPlace(SDL_Window* window, int x, int y, int width, int height);
// Asks the window manager to show the window full screen, or no longer
// (_NET_WM_STATE): at once where the window is mapped or `managed` (the
// program showed it and the desktop keeps it unmapped), else when it maps,
// its size still fixed for the map (LetXWindowCoverItsHead once mapped).
// SDL's own full screen takes the size and place of its display as SDL read
// it at its start, and holds the pointer within that size. False when the
// window is not on X.
bool RequestXFullScreen(SDL_Window* window, bool on, bool managed);

// Names no least and most size for the window, so that a window manager
// that gave it full screen at the player's command, or as it mapped it,
// sizes it over its head, as it does for the program's own request; with
// askAgain, full screen is asked once more, of a manager that gives it only
// to a window that can be resized (mutter). False when the window is not
// on X.
bool LetXWindowCoverItsHead(SDL_Window* window, bool askAgain = false);

// Asks a window manager that manages the window for full screen once more:
// with removeFirst, the state is taken away and given again, which some
// window managers need before they move a full-screen window they left
// elsewhere. False when the window is not on X.
bool AskXFullScreenAnew(SDL_Window* window, bool removeFirst);

// Where a window manager keeps the window in a frame of its own but names
// no frame on it (_NET_FRAME_EXTENTS; i3 names none): the window's offset
// in the frame, as the server has it. False where the window is not on X,
// not framed, or its frame is named.
bool XUnnamedFrameOffset(SDL_Window* window, int* top, int* left);

// Asks the window manager for its estimate of the frame it will put round
// the window (_NET_REQUEST_FRAME_EXTENTS, which i3 answers though it lists
// no frames) and waits for the answer, for at most limitMs of real time and
// no longer once a shutdown signal has come. The answer is taken off the
// window once read: a manager that names no frame otherwise never keeps it
// up to date. False where it did not come, or the window is not on X.
bool EstimateXFrame(SDL_Window* window, uint32_t limitMs, int* top, int* left);

// The content's place and size on the root window, as a window manager told
// it of the window in a synthetic ConfigureNotify, the X event SDL hands on
// (SDL_SYSWMEVENT): a manager that moves its frame tells the window so, and
// SDL reports no move where the place is the one it last had. False for any
// other event, or another window's.
bool XPlaceTold(const SDL_SysWMmsg* message, SDL_Window* window, int* x, int* y, int* width, int* height);

enum class XMapState { NotOnX, Unmapped, Unviewable, Viewable };
// As the server has it now, not as of SDL's last pump.
XMapState XMapStateOf(SDL_Window* window);
// Maps an unmapped window, raised, and waits until the server has mapped it,
// for at most limitMs of real time and no longer once a shutdown signal has
// come: SDL waits for that without a bound, and a window manager need never
// map a window (it keeps it on another desktop). The state it then has.
XMapState MapXWindow(SDL_Window* window, uint32_t limitMs);
// SDL's show for a window the server has mapped: SDL waits without a bound
// for the map of one it finds unmapped, and a manager may unmap the window
// between a look of ours and SDL's own (the player going to another desktop
// as it maps). The server is held from the look through SDL's show, so SDL
// finds the window as it was seen. Unmapped where it was found so, and not
// shown: SDL's own MapNotify marks it shown once mapped.
XMapState ShowXWindowIfMapped(SDL_Window* window);
