// Music for the heard tests whose every part can be placed: a tone whose
// pitch glides up and down, so that each moment of the piece has a pitch of
// its own, and a judge of what the wave backend wrote that finds where what
// was heard left the piece's own order (a chunk heard out of order, twice or
// not at all), whatever the rate the piece was written at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

constexpr double kHeardRate = 44100.0;  // the wave file's rate

// A tone of toneSeconds, then tailSeconds of silence. The left side's pitch
// glides between 0.8 and 1.25 times leftHz, up and back every 0.8 s; a
// stereo piece has 1.5 times that on the right.
struct MusicPiece {
  long rate;
  int channels;
  double leftHz;
  double toneSeconds;
  double tailSeconds;

  long ToneFrames() const;
  long Frames() const;
  double Seconds() const { return static_cast<double>(Frames()) / rate; }
  // The pitch the side plays at seconds into the piece.
  double HzAt(int side, double seconds) const;
};

std::string Describe(const MusicPiece& piece);

// Writes the piece as an Ogg Vorbis file at path.
void WriteMusicPiece(const std::string& path, const MusicPiece& piece);

// A stretch of sound on one side: frames louder than a threshold, with
// nothing quiet longer than a few milliseconds between them.
struct Stretch {
  size_t first;
  size_t last;
  double Seconds() const { return static_cast<double>(last - first + 1) / kHeardRate; }
};

// The stretches of one side (0 left, 1 right) of interleaved stereo.
std::vector<Stretch> Stretches(const std::vector<int16_t>& heard, int side);
std::string Describe(const std::vector<Stretch>& runs);
// The seconds of sound in all of them.
double HeardSeconds(const std::vector<Stretch>& runs);

// How the stretches stand for the piece. Whole: one after the other they are
// its tone (heard whole, or run dry or paused and gone on), placed from the
// first one's start. Cut: the same, ended early (stopped, closed or replaced).
// A loop's pass: one stretch, placed back from its end, since the lapping
// seek softens its start (its length is the caller's to judge). Looping: the
// piece pass after pass without a break, placed from the first stretch's
// start; the lapping seek blends the seams, which are not judged, and the
// length is the caller's.
enum class HeardAs { kWhole, kCut, kLoopPass, kLooping };

// "" when the stretches on each side are the piece's tone, once, in order:
// together as long as it (1 %, and 2 ms a stretch; a cut one no longer), at
// the pitch due at each place on either side (2.5 %, over a few cycles), and
// on average at its pitch (1 %). Otherwise what departs, with where in the
// piece and in the recording.
std::string JudgeHeardPiece(const std::vector<int16_t>& heard, const MusicPiece& piece,
                            const std::vector<Stretch>& left, const std::vector<Stretch>& right,
                            HeardAs as = HeardAs::kWhole);

}  // namespace audiotest
