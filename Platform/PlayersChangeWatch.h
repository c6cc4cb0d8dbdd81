// Tells the player's own full-screen change, made through the window manager
// (its key or menu), from a request of the program's still on its way. A
// manager carries out a request a moment later: a state that differs from
// the program's is taken for the program's request until the window has once
// agreed with the program since, and for a bounded moment at most. Past
// either, a difference is the player's, however soon after the program's
// request it came. The window may have agreed between two looks: the
// full-screen watch tells so (Stood). The decisions only: the backend reads
// the window and follows the player.
#pragma once

#include <cstdint>

class PlayersChangeWatch {
 public:
  // The window at a look.
  struct Seen {
    // Shown, managed and in sight: what the manager says of it counts.
    bool readable = false;
    bool state = false;  // the manager's full-screen state
  };

  // Times in milliseconds of a clock that wraps (SDL_GetTicks).
  static constexpr uint32_t kLookMs = 250;  // between two looks
  // The longest a differing state is taken for the program's own request,
  // from the request; and at least a look after the first that can read the
  // window, as a manager slow to set its states may set one before another.
  static constexpr uint32_t kPendingMs = 1000;

  // The program asked the manager for a state, or showed or hid the window.
  void Requested(uint32_t now) {
    agreed_ = false;
    readSince_ = false;
    requestedAtMs_ = now;
  }
  // The window stood as the program asked at some moment since its request,
  // though a look may find it otherwise now.
  void Stood() { agreed_ = true; }
  // Whether a look is due at this pump.
  bool Due(uint32_t now) const { return !looked_ || Reached(now, lookAtMs_); }
  // True where the manager's state is the player's change, which the
  // program then takes for its own.
  bool PlayersChange(uint32_t now, bool programs, const Seen& seen);

  static bool Reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

 private:
  // The window has agreed with the program since its last request; so it
  // has before any, with nothing of the program's on its way.
  bool agreed_ = true;
  bool readSince_ = false;  // the window has been read since that request
  uint32_t requestedAtMs_ = 0;
  uint32_t pendingUntilMs_ = 0;
  bool looked_ = false;  // lookAtMs_ holds the next look
  uint32_t lookAtMs_ = 0;
};
