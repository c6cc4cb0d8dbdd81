#include "FullScreenWatch.h"

void FullScreenWatch::Start(uint32_t now) {
  *this = FullScreenWatch();
  watching_ = true;
  checkAtMs_ = now + kCheckMs;
  standingSinceMs_ = now;
}

FullScreenWatch::Action FullScreenWatch::Check(uint32_t now, const Seen& seen) {
  if (!watching_) return Action::Nothing;
  if (withdrawn_) {
    // The manager has let the window go once it took the state away or
    // calls it withdrawn: mapped again before, it may drop the state.
    if (seen.state && !seen.withdrawn && !Reached(now, withdrawnAtMs_ + kLetGoMs)) return Action::Nothing;
    withdrawn_ = false;
    checkAtMs_ = now + kCheckMs;
    standingSinceMs_ = now;
    return Action::ShowAgain;
  }
  checkAtMs_ = now + kCheckMs;
  if (seen.away) {
    // Looked at again once back in sight.
    standingSinceMs_ = now;
    return Action::Nothing;
  }
  if (!seen.managerHandles) {
    watching_ = false;
    return seen.covers ? Action::Nothing : Action::Cover;
  }
  if (!looked_ || !(seen.rect == seenRect_) || seen.state != seenState_) {
    // A manager still working through a backlog of requests. The first look
    // shows the window as it has stood since the request, for all we know.
    if (looked_) standingSinceMs_ = now;
    looked_ = true;
    seenRect_ = seen.rect;
    seenState_ = seen.state;
  }
  if ((seen.state && seen.covers) || seen.coveredSince) {
    watching_ = false;
    return Action::Stood;
  }
  const bool allAsked = requests_ == kRequests;
  if (!Reached(now, standingSinceMs_ + (allAsked ? kGiveUpMs : kStandingMs))) return Action::Nothing;
  if (allAsked) {
    watching_ = false;
    return seen.state ? Action::Nothing : Action::Windowed;
  }
  ++requests_;
  standingSinceMs_ = now;
  if (!seen.state) return Action::AskAgain;
  if (requests_ == 2) {
    withdrawn_ = true;
    withdrawnAtMs_ = now;
    return Action::Withdraw;
  }
  return Action::TakeAwayAndAskAgain;
}
