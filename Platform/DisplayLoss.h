// The display connection lost, on whichever video driver: the X server gone
// or our window destroyed from outside (XConnection.cpp), the Wayland
// compositor gone (WaylandConnection.cpp), or SDL's word that its
// connection failed. No normal shut-down can follow.
#pragma once

// Saves what SetDisplayLostSave named, once, and ends the program with
// status 0.
[[noreturn]] void EndForLostDisplay();
