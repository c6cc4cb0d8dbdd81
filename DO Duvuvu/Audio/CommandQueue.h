// The ring of sound commands both channel layers keep: one body for the
// channel record of either layer.
#pragma once

#include "MacTypes.h"
#include "ResultCodes.h"
#include "SoundChannels.h"

// The ring's length in use: an owner may lower queueLength, and a larger one
// than the ring's entries counts as all of them, never more.
template <typename Channel>
SInt16 RingLength(const Channel* chan) {
  return chan->queueLength < kChannelQueueSize ? chan->queueLength : static_cast<SInt16>(kChannelQueueSize);
}

// Whether the ring's places lie inside its length in use (head -1 is the
// empty ring). A length below 1 holds nothing. Commands that wrap round the
// end lie at places up to the length they were placed with: any other
// length would step past some of them, or into old ones beyond it. Commands
// that do not wrap are held by any length past their last place; one that
// ends just after it leaves the tail at the length's end, which goes round
// to 0 here, where a command placed with that length would have left it.
// So a tail of 0 never follows wrapped commands: theirs run from the head to
// the last place of the length they were placed with, and a longer length
// takes its tail back to just after that place.
// An empty ring holds nothing to lose, so any length of 1 or more suits it:
// its tail (left where the last command ran, or by a flush) only says where
// the next command goes, and is brought inside the length when one is
// placed. Every entry asks this before it steps or fills the ring.
template <typename Channel>
bool RingInOrder(Channel* chan) {
  const SInt16 length = RingLength(chan);
  if (length < 1 || chan->head < -1 || chan->head >= length || chan->tail < 0) return false;
  if (chan->head == -1) return true;
  if (chan->tail == 0 && chan->head < chan->placedLength && chan->placedLength < length) {
    chan->tail = chan->placedLength;
    chan->placedLength = length;
  }
  if (chan->head < chan->tail && chan->tail == length) {
    chan->tail = 0;
    chan->placedLength = length;
  }
  return chan->tail < length && (chan->head < chan->tail || chan->placedLength == length);
}

// Callbacks of either layer running now. A pump runs a callback with its
// command still current, so a pump started inside it would run it again.
inline int gChannelCallbacksRunning = 0;

template <typename Channel>
void RunChannelCallback(Channel* chan) {
  if (!chan->callback) return;
  ++gChannelCallbacksRunning;
  chan->callback(chan, &chan->current);
  --gChannelCallbacksRunning;
}

// Puts a command at the ring's tail, or before its head; the ring must be in
// order.
template <typename Channel>
void PlaceAtTail(Channel* chan, const SoundCommand* cmd) {
  const SInt16 length = RingLength(chan);
  chan->placedLength = length;
  if (chan->head == -1) {
    if (chan->tail >= length) chan->tail = 0;
    chan->head = chan->tail;
  }
  chan->queue[chan->tail] = *cmd;
  chan->tail = static_cast<SInt16>((chan->tail + 1) % length);
}

template <typename Channel>
void PlaceBeforeHead(Channel* chan, const SoundCommand* cmd) {
  const SInt16 length = RingLength(chan);
  chan->placedLength = length;
  chan->head = static_cast<SInt16>((chan->head - 1 + length) % length);
  chan->queue[chan->head] = *cmd;
}

// Appends a command, pumping the channels while the ring is full (unless
// noWait, or the channel is paused and would never drain); then pumps once.
// From inside a callback it only places the command: the pump running the
// callback goes on to it. -205 for a damaged ring, or one whose length no
// longer holds its waiting commands (also when the owner changed it during
// the wait, and the wait's pump dropped them); -203 for a full one that may
// not wait (from a callback none may), or that was paused during the wait.
template <typename Channel>
OSErr QueueChannelCommand(Channel* chan, const SoundCommand* cmd, UInt8 noWait, void (*service)()) {
  if (!RingInOrder(chan)) return kErrBadChannel;
  const bool inCallback = gChannelCallbacksRunning > 0;
  if (chan->head == chan->tail) {
    // A paused channel is never pumped, so waiting would never end.
    if (noWait || chan->paused || inCallback) return kErrQueueFull;
    // The pumps run the owners' callbacks, which may change this ring's
    // length or pause its channel: the ring is looked at again after each.
    const UInt32 drops = chan->ringDrops;
    do {
      service();
      if (chan->ringDrops != drops || !RingInOrder(chan)) return kErrBadChannel;
      if (chan->head == chan->tail && chan->paused) return kErrQueueFull;
    } while (chan->head == chan->tail);
  }
  PlaceAtTail(chan, cmd);
  if (!inCallback) service();
  return 0;
}

// Makes the command at the ring's head current and moves the head on. A ring
// whose owner changed its length so that it no longer holds the waiting
// commands' places (or lowered it below 1) is emptied instead, current left
// clear: stepping it would divide by nothing, skip waiting commands or circle
// past the tail, running old commands again.
template <typename Channel>
void TakeQueuedCommand(Channel* chan) {
  if (chan->head == -1) return;
  if (!RingInOrder(chan)) {
    chan->head = -1;
    chan->tail = 0;
    ++chan->ringDrops;
    return;
  }
  chan->current = chan->queue[chan->head];
  chan->head = static_cast<SInt16>((chan->head + 1) % RingLength(chan));
  if (chan->head == chan->tail) chan->head = -1;
}
