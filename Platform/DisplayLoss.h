// The display connection lost, on whichever video driver: the X server gone
// or our window destroyed from outside (XConnection.cpp), the Wayland
// compositor gone (WaylandConnection.cpp), or SDL's word that its
// connection failed. No normal shut-down can follow.
#pragma once

// Saves what SetDisplayLostSave named, unless an end saved it already, and
// ends the program with status 0.
[[noreturn]] void EndForLostDisplay();

// The display connections' sockets, which a shutdown signal's grace cuts
// (ShutdownSignals.cpp): a wait on a display that no longer answers then
// fails, and whoever waited takes the lost-display end above, on the main
// thread. Noted only while that end is in place for the connection; -1
// forgets.
enum class DisplaySocket { SdlX, OwnX, Wayland, Count };
void NoteDisplaySocket(DisplaySocket which, int fd);
// While on, the cut also finds the display's connections no one has noted,
// those still being opened among them: the process's sockets whose far end
// is the display DISPLAY and WAYLAND_DISPLAY name now. On only while a cut
// connection ends the program as a lost display (for X, once the I/O error
// handler is ours).
void SearchDisplaySockets(bool on);
// Safe in a signal handler: shuts each noted socket down both ways, and each
// one the search finds.
void CutDisplaySockets();
// Around SDL's start of video, where a display that does not answer holds
// it in its first exchange: SDL's Wayland driver goes on past a connection
// cut there and crashes. The grace then ends the program itself where
// nothing is named to save yet (ShutdownSignals.cpp): status 0, nothing
// written, as the start's other ends before the preferences are read.
void MarkVideoStarting(bool starting);
// Safe in a signal handler: nothing is left to save, as SDL's video starts
// before anything is named to save, or once the end's save is made. A
// signal's end still running then is in its teardown (the GL driver's, the
// libraries' exit work), seconds of processor on a busy machine, with no
// display left to restore once the grace cuts: the grace ends it instead.
bool GraceEndsAtOnce();
// Around SDL's show of a window on Wayland, which waits for the compositor's
// first configure and, its connection cut, never stops waiting: it tries the
// dead connection again and again. No end on the main thread comes after
// that, so the grace's next round, on the main thread, ends the program
// there itself as a lost display does, saved (ShutdownSignals.cpp). SDL's
// loop takes no lock a save needs.
void MarkShowWaitsOnCompositor(bool waiting);
// Safe in a signal handler: true once a cut was made while the show waited.
bool HeldInACutShow();
