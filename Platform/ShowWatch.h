// Follows a window the program showed, or placed as a window, until the
// window manager has carried it out: the window mapped, and standing where it
// was asked to. A manager still letting go of a window the program hid a
// moment ago drops a map or a place asked meanwhile (icewm, starved of the
// processor); one may also apply the size a window names in its hints and
// keep its old corner. Nothing tells when a manager has acted, so the window
// is looked at now and then at the backend's pumps, never waited on, and
// asked again a few times where it stands wrong. Once the window has stood
// where asked, the place has had its moment: a move from then on is the
// player's, never placed back. The decisions only: the backend reads the
// window and carries out the actions.
#pragma once

#include <cstdint>

#include "Backend.h"

class ShowWatch {
 public:
  enum class Action : uint8_t {
    Nothing,
    MapAgain,    // mapped once more, at the place asked: no manager holds it, yet it is unmapped
    PlaceAgain,  // the place asked for once more
  };

  // The window at a look.
  struct Seen {
    bool mapped = false;   // by the server (viewable or not)
    bool managed = false;  // the manager names a state for it (WM_STATE Normal or Iconic)
    bool held = false;     // unmanaged, but still inside a frame of the manager's
    bool away = false;     // the desktop keeps it out of sight
    // In the manager's full-screen state: the player's own command, or one
    // of ours the manager has yet to undo. Placed once it leaves it.
    bool fullScreen = false;
    PlatformRect rect;  // as the server has it
    // It stood where asked at some moment since the place was asked (a read
    // between looks, or the server's events), though it may not now: a
    // change since is the player's.
    bool placedSince = false;
  };

  // Times in milliseconds of a clock that wraps (SDL_GetTicks).
  static constexpr uint32_t kCheckMs = 250;      // between two looks
  static constexpr uint32_t kStandingMs = 1000;  // unmapped or wrong that long, it is asked again
  static constexpr int kRequests = 3;            // of each kind

  // The program mapped the window.
  void Shown(uint32_t now);
  // The program asked for a windowed place, shown or not.
  void Placed(uint32_t now, const PlatformRect& asked);
  // The program hid the window, or took it to full screen.
  void Stop() { *this = ShowWatch(); }
  bool Watching() const { return mapWatched_ || placeWatched_; }
  bool PlaceWatched() const { return placeWatched_; }
  bool Due(uint32_t now) const { return Watching() && Reached(now, checkAtMs_); }
  Action Check(uint32_t now, const Seen& seen);
  const PlatformRect& Asked() const { return asked_; }

  static bool Reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

 private:
  bool mapWatched_ = false;
  int maps_ = 0;
  uint32_t mappedAtMs_ = 0;  // the last map asked
  bool placeWatched_ = false;
  int places_ = 0;
  PlatformRect asked_;
  bool looked_ = false;  // seenRect_ holds the last look in view
  PlatformRect seenRect_;
  uint32_t standingSinceMs_ = 0;
  uint32_t checkAtMs_ = 0;
};
