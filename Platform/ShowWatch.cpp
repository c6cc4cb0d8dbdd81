#include "ShowWatch.h"

void ShowWatch::Shown(uint32_t now) {
  mapWatched_ = true;
  maps_ = 0;
  mappedAtMs_ = now;
  checkAtMs_ = now + kCheckMs;
}

void ShowWatch::Placed(uint32_t now, const PlatformRect& asked) {
  placeWatched_ = true;
  places_ = 0;
  asked_ = asked;
  looked_ = false;
  standingSinceMs_ = now;
  checkAtMs_ = now + kCheckMs;
}

ShowWatch::Action ShowWatch::Check(uint32_t now, const Seen& seen) {
  if (!Watching()) return Action::Nothing;
  checkAtMs_ = now + kCheckMs;
  if (!seen.mapped) {
    // Unmapped while the manager names a state: the desktop keeps it out
    // of sight, and it comes back when the player does. Unmapped and let
    // go: the manager dropped the map, and nothing else will make it.
    if (seen.managed || seen.held) {
      standingSinceMs_ = now;
      return Action::Nothing;
    }
    if (!mapWatched_) {
      // Not shown by a request watched here: nothing to place it on.
      *this = ShowWatch();
      return Action::Nothing;
    }
    if (!Reached(now, mappedAtMs_ + kStandingMs)) return Action::Nothing;
    if (maps_ == kRequests) {
      *this = ShowWatch();
      return Action::Nothing;
    }
    ++maps_;
    mappedAtMs_ = now;
    standingSinceMs_ = now;
    looked_ = false;
    return Action::MapAgain;
  }
  mapWatched_ = false;
  if (!placeWatched_) return Action::Nothing;
  if (seen.placedSince) {
    // It stood where asked: where it stands now is the player's.
    placeWatched_ = false;
    return Action::Nothing;
  }
  if (seen.away || seen.held || seen.fullScreen) {
    // Looked at once back in sight, once the manager has taken it, or once
    // out of full screen: a place asked then would undo the player's own.
    standingSinceMs_ = now;
    looked_ = false;
    return Action::Nothing;
  }
  if (seen.rect == asked_) {
    // Where it was asked: what comes later is the player's.
    placeWatched_ = false;
    return Action::Nothing;
  }
  if (!looked_ || !(seen.rect == seenRect_)) {
    // Still moving: a manager working through its requests.
    if (looked_) standingSinceMs_ = now;
    looked_ = true;
    seenRect_ = seen.rect;
  }
  if (!Reached(now, standingSinceMs_ + kStandingMs)) return Action::Nothing;
  if (places_ == kRequests) {
    placeWatched_ = false;
    return Action::Nothing;
  }
  ++places_;
  standingSinceMs_ = now;
  return Action::PlaceAgain;
}
