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

// Appends a command, pumping the channels while the ring is full (unless
// noWait, or the channel is paused and would never drain); then pumps once.
// -205 for a damaged ring, -203 for a full one that may not wait.
template <typename Channel>
OSErr QueueChannelCommand(Channel* chan, const SoundCommand* cmd, UInt8 noWait, void (*service)()) {
  const SInt16 length = RingLength(chan);
  if (length < 1 || (chan->head != -1 && (chan->head < 0 || chan->head >= length)) || chan->tail < 0 ||
      chan->tail >= length)
    return kErrBadChannel;
  if (chan->head == chan->tail) {
    // A paused channel is never pumped, so waiting would never end.
    if (noWait || chan->paused) return kErrQueueFull;
    while (chan->head == chan->tail) service();
  }
  if (chan->head == -1) chan->head = chan->tail;
  chan->queue[chan->tail] = *cmd;
  chan->tail = static_cast<SInt16>((chan->tail + 1) % length);
  service();
  return 0;
}

// Makes the command at the ring's head current and moves the head on; the
// caller has seen that the ring is not empty.
template <typename Channel>
void TakeQueuedCommand(Channel* chan) {
  chan->current = chan->queue[chan->head];
  chan->head = static_cast<SInt16>((chan->head + 1) % RingLength(chan));
  if (chan->head == chan->tail) chan->head = -1;
}
