// A judge of heard sound sequences: a recording of what a channel played
// (interleaved 16-bit stereo at 44100 Hz), checked against the sounds it was
// given. Each sound is told apart by its level, held alike on both sides; it
// may also change sign at fixed steps, so that a part of it heard twice or
// skipped moves the changes off their places. The judge needs nothing of the
// channel layer that played them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

struct HeardSound {
  // The levels it may be heard at, one for each gain it may play at. With
  // flipEvery, a level stands for both signs, and the first one's sign is the
  // sign the sound starts with.
  std::vector<int> levels;
  double frames = 0;              // output frames it lasts when heard whole
  double flipEvery = 0;           // output frames between its changes of sign; 0 keeps one sign
  double slack = 0;               // frames its length and its changes of sign may be off by
  bool mayBeCut = false;          // quieted, flushed or replaced: at most a prefix of it
  size_t silentAfter = SIZE_MAX;  // for a cut sound: no frame of it after this one
};

struct HeardRules {
  // Frames alike a level must hold to count as heard: a resampler's ramp or a
  // gain fade passes through other sounds' levels a frame or two at a time.
  size_t hold = 1;
  // Frames a resampler takes to step between levels. Silence up to this long
  // inside a sound is part of it; each longer gap (a source that ran dry)
  // allows this much more off in the sound's length and sign changes.
  size_t ramp = 0;
  // The longest run of frames at no sound's level: ramps, and gain fades
  // (OpenAL Soft fades a new gain in over one mixing update). Where a fade
  // runs from one sound into the next, where the first ends is unknown: both
  // may be off by the fade's length.
  size_t fade = 0;
};

// "" when every sound is heard once, in order, whole (a cut one: a prefix of
// it, ended by its silentAfter), with nothing else but silence and ramps
// between; otherwise what departs from that, with where, and a map of the
// recording.
std::string JudgeHeardSequence(const std::vector<int16_t>& interleaved, const std::vector<HeardSound>& sounds,
                               const HeardRules& rules);

}  // namespace audiotest
