/*
 * Judges one look at the window and sets the time of the next, even when the window cannot be
 * read.
 */
#include "PlayersChangeWatch.h"

bool PlayersChangeWatch::PlayersChange(uint32_t now, bool programs, const Seen& seen) {
  looked_ = true;
  lookAtMs_ = now + kLookMs;
  if (!seen.readable) return false;
  if (!readSince_) {
    readSince_ = true;
    const uint32_t fromRequest = requestedAtMs_ + kPendingMs;
    // The later of the two holds: requested at 0 and first read at 900, the wait ends at 1150, not
    // 1000.
    pendingUntilMs_ = Reached(now + kLookMs, fromRequest) ? now + kLookMs : fromRequest;
  }
  if (seen.state == programs) {
    agreed_ = true;
    return false;
  }
  return agreed_ || Reached(now, pendingUntilMs_);
}
