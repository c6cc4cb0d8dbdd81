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
// Safe in a signal handler: shuts each noted socket down both ways.
void CutDisplaySockets();
