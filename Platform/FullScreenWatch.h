// Follows a full-screen request until the window manager has carried it
// out: the window covers its head and holds the manager's full-screen state.
// Once it has stood so, at a look or by the server's events between looks,
// the request has had its moment: what the manager does to the window from
// then on is the player's own command, which the program follows
// (PlayersChangeWatch) and never asks back.
// Nothing tells when a manager has acted on a request (one starved of the
// processor answers a show seconds late, one may drop the state, or leave
// the window on a head gone or with the offset of a frame), so the window is
// looked at for a while at the backend's pumps, never waited on, and asked
// again a few times where it stands wrong. The decisions only: the backend
// reads the window and carries out the actions.
#pragma once

#include <cstdint>

#include "Backend.h"

class FullScreenWatch {
 public:
  // Each is carried out by the backend at once.
  enum class Action : uint8_t {
    Nothing,
    AskAgain,             // the state asked for once more
    TakeAwayAndAskAgain,  // the state removed and asked for again: moves a window some leave on a head gone
    Withdraw,             // withdrawn, to be shown anew (ShowAgain) once the manager has let it go
    ShowAgain,            // mapped again with the state: mends a frame some keep from a show answered late
    Cover,                // no manager: the program places the window over its head itself
    Windowed,             // the manager leaves the window windowed: it counts so from now on
    Stood,                // it stood as asked: a change from now on is the player's
  };

  // The window at a check. While withdrawn, only state and withdrawn count.
  struct Seen {
    bool away = false;            // the desktop keeps it out of sight
    bool managerHandles = false;  // a window manager that handles full screen runs
    PlatformRect rect;            // as the server has it
    bool covers = false;          // rect is its head
    bool state = false;           // the manager's full-screen state
    bool withdrawn = false;       // the manager calls it withdrawn (WM_STATE)
    // The server's events told of the window over a head since the
    // request, though it may stand otherwise now: the player can leave full
    // screen between two looks.
    bool coveredSince = false;
  };

  // Times in milliseconds of a clock that wraps (SDL_GetTicks).
  // Between two looks: the player may leave full screen soon after it
  // stands, and a look that finds it so ends the request's moment.
  static constexpr uint32_t kCheckMs = 100;
  static constexpr uint32_t kStandingMs = 1000;  // standing wrong that long, it is asked again
  static constexpr uint32_t kGiveUpMs = 3000;    // after the last request, for this long
  static constexpr uint32_t kLetGoMs = 1000;     // the longest a withdrawn window waits to be shown again
  static constexpr int kRequests = 3;

  // Full screen asked (or asked again, or the window shown in full screen).
  void Start(uint32_t now);
  // The program hid the window, or took it out of full screen.
  void Stop() { *this = FullScreenWatch(); }
  bool Watching() const { return watching_; }
  bool Withdrawn() const { return withdrawn_; }
  // Whether Check should be called at this pump.
  bool Due(uint32_t now) const { return watching_ && (withdrawn_ || Reached(now, checkAtMs_)); }
  Action Check(uint32_t now, const Seen& seen);

  static bool Reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

 private:
  bool watching_ = false;
  bool withdrawn_ = false;
  int requests_ = 0;
  uint32_t checkAtMs_ = 0;
  uint32_t standingSinceMs_ = 0;  // since the window last changed, or was last asked
  uint32_t withdrawnAtMs_ = 0;
  bool looked_ = false;  // seenRect_ and seenState_ hold the last look
  PlatformRect seenRect_;
  bool seenState_ = false;
};
