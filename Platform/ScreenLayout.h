// The desktop's heads and the part of it that the desktop leaves free of its
// panels, as read from the display server, and what follows from them for
// the main display, its usable area and the head a window is on.
#pragma once

#include <vector>

#include "Backend.h"

struct ScreenLayout {
  // Desktop coordinates, the primary head first; heads may overlap (mirrored
  // outputs of different sizes).
  std::vector<PlatformRect> heads;
  // The desktop's work area, where it names one.
  bool hasWorkArea = false;
  PlatformRect workArea;
};

// The primary head; an empty rectangle where there is none.
PlatformRect MainHead(const ScreenLayout& layout);
// The work area within the main head; the whole head where no work area is
// named, or where it leaves nothing of the head.
PlatformRect MainUsableArea(const ScreenLayout& layout);
// The head that holds the most of the window (the earlier of two that hold
// as much); the main head where none holds any of it, its own head gone.
PlatformRect HeadOf(const ScreenLayout& layout, const PlatformRect& window);
// Whether the window lies wholly on the head.
bool LiesWithin(const PlatformRect& window, const PlatformRect& head);
