/*
 * Writes gliding tones as Ogg files and judges recordings of them by pitch. A recording is first
 * cut into stretches of sound for each side; JudgeSide then measures the pitch in each stretch
 * from its zero crossings and compares it with what HzAt gives for that place in the piece. The
 * writer and the judge share HzAt, so a change to the glide reaches both alike. The verdict is a
 * text, empty when nothing departs.
 */
#include "HeardMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "AudioTestSupport.h"

namespace audiotest {

namespace {

// The glide is slow enough for a few cycles to show its pitch, and fast
// enough that the shortest chunk (16 KB of stereo at 65535 Hz, 59 ms) moves
// the pitch by 6 %: a chunk out of its place is heard off its pitch.
constexpr double kGlideSeconds = 0.4;  // each way
constexpr double kLowest = 0.8;
constexpr double kHighest = 1.25;

// Full tone peaks near 12288 of 32767, so this lies at about a fifth of it.
constexpr int kThreshold = 2500;  // the tone is 0.5 x 0.75 (music volume) of full scale
// In frames, about 4.5 ms: long enough that the quiet around each zero crossing of the tone does
// not end a stretch.
constexpr size_t kLongestQuiet = 200;

// Half-cycles on each side of the one judged, whose pitches are taken
// together: a splice between two parts of the piece upsets one or two.
constexpr size_t kNeighbours = 4;
constexpr double kPlaceTolerance = 0.025;
constexpr double kPitchTolerance = 0.01;
// How far on either side of a loop's seam the lapping seek blends the end of
// one pass into the start of the next.
constexpr double kSeamSeconds = 0.025;

double Glide(double seconds) {
  const double u = std::fmod(std::max(seconds, 0.0), 2 * kGlideSeconds) / kGlideSeconds;
  return kLowest * std::pow(kHighest / kLowest, u < 1.0 ? u : 2.0 - u);
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string Hz(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f Hz", hz);
  return text;
}

struct HalfCycle {
  double at;  // the frame at its middle
  double hz;
};

// The tone's half-cycles over a stretch, from where it crosses zero.
std::vector<HalfCycle> HalfCycles(const std::vector<int16_t>& heard, int side, const Stretch& run) {
  std::vector<double> crossings;
  size_t previous = SIZE_MAX;
  for (size_t f = run.first; f <= run.last; ++f) {
    const int value = heard[2 * f + side];
    // Samples of exactly zero are passed over, so a crossing that lands on one is found once,
    // between the nonzero samples on either side.
    if (value == 0) continue;
    if (previous != SIZE_MAX && (value > 0) != (heard[2 * previous + side] > 0)) {
      const double a = heard[2 * previous + side], b = value;
      // The crossing is placed on the straight line between the two samples: 300 at frame 10 and
      // -100 at frame 11 give 10 + 300 / 400 = 10.75. Whole frames would be too coarse for the
      // pitch tolerances.
      crossings.push_back(static_cast<double>(previous) + (f - previous) * a / (a - b));
    }
    previous = f;
  }
  std::vector<HalfCycle> cycles;
  // Two crossings lie half a cycle apart, so 50 frames between them make 44100 / 100 = 441 Hz.
  // Fewer than two crossings give no cycles.
  for (size_t i = 0; i + 1 < crossings.size(); ++i)
    cycles.push_back({(crossings[i] + crossings[i + 1]) / 2, kHeardRate / (2 * (crossings[i + 1] - crossings[i]))});
  return cycles;
}

// The range [from, to) must not be empty. Of the nine values JudgeSide asks for, the fifth in
// order is taken, so one or two upset ones barely move it.
double MedianHz(const std::vector<HalfCycle>& cycles, size_t from, size_t to) {
  std::vector<double> hz;
  for (size_t i = from; i < to; ++i) hz.push_back(cycles[i].hz);
  std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
  return hz[hz.size() / 2];
}

std::string JudgeSide(const std::vector<int16_t>& heard, const MusicPiece& piece, int side,
                      const std::vector<Stretch>& runs, HeardAs as) {
  const std::string name = side == 0 ? "left" : "right";
  if (runs.empty()) return name + ": never heard\n";
  std::string faults;
  const double seconds = HeardSeconds(runs);
  // Each stretch adds its own edges to the error: 3 s of tone heard in two stretches may be off by
  // 0.03 + 0.004 s.
  const double slack = piece.toneSeconds * 0.01 + 0.002 * runs.size();
  // Only a whole piece can be too short, and a cut one only too long; the two loop forms pass here
  // at any length.
  if ((as == HeardAs::kWhole && std::fabs(seconds - piece.toneSeconds) > slack) ||
      (as == HeardAs::kCut && seconds > piece.toneSeconds + slack))
    faults += name + ": heard for " + Seconds(seconds) + " where the tone lasts " + Seconds(piece.toneSeconds) + "\n";
  double before = 0;  // seconds of the piece heard in the stretches before
  double ratios = 0;
  size_t judged = 0, off = 0;
  std::string firstOff;
  for (const Stretch& run : runs) {
    const std::vector<HalfCycle> cycles = HalfCycles(heard, side, run);
    // The half-cycles at a stretch's ends lack neighbours and are not judged, so a stretch needs
    // at least nine to count. Adding on the left of the comparison keeps the unsigned sizes from
    // wrapping when there are few.
    for (size_t i = kNeighbours; i + kNeighbours < cycles.size(); ++i) {
      const double hz = MedianHz(cycles, i - kNeighbours, i + kNeighbours + 1);
      // A loop's pass is placed so that its last frame falls at the end of the tone. In the other
      // forms the sound of earlier stretches is added up, so the silence between stretches does
      // not move the place.
      double place = as == HeardAs::kLoopPass ? piece.toneSeconds - (run.last - cycles[i].at) / kHeardRate
                                              : before + (cycles[i].at - run.first) / kHeardRate;
      if (as == HeardAs::kLooping) {
        place = std::fmod(place, piece.toneSeconds);
        if (place < kSeamSeconds || place > piece.toneSeconds - kSeamSeconds) continue;
      }
      const double due = piece.HzAt(side, place);
      // Places that are off count towards the mean too; it is there to catch a small, steady error
      // that stays within the wider tolerance of each place.
      ratios += hz / due;
      ++judged;
      if (std::fabs(hz / due - 1) <= kPlaceTolerance) continue;
      if (off++ == 0)
        firstOff = " first at " + Seconds(place) + " into the piece (heard at " + Seconds(cycles[i].at / kHeardRate) +
                   "): " + Hz(hz) + " where " + Hz(due) + " is due";
    }
    before += run.Seconds();
  }
  if (off)
    faults += name + ": " + std::to_string(off) + " of " + std::to_string(judged) +
              " places heard off the pitch due there (a part out of order, twice or left out);" + firstOff + "\n";
  // Without this the mean below would divide by zero, and a stretch too short to measure would
  // pass unjudged.
  if (judged == 0) return faults + name + ": no pitch heard\n";
  const double mean = ratios / judged;
  if (std::fabs(mean - 1) > kPitchTolerance)
    faults += name + ": heard on average at " + std::to_string(mean) + " times the pitch due\n";
  return faults;
}

}  // namespace

long MusicPiece::ToneFrames() const { return std::lround(toneSeconds * rate); }

long MusicPiece::Frames() const { return ToneFrames() + std::lround(tailSeconds * rate); }

double MusicPiece::HzAt(int side, double seconds) const {
  // In a mono piece both sides are due the left pitch, since the recording is stereo whatever the
  // piece is.
  return (side == 1 && channels == 2 ? 1.5 : 1.0) * leftHz * Glide(seconds);
}

std::string Describe(const MusicPiece& piece) {
  return std::string(piece.channels == 2 ? "stereo" : "mono") + " at " + std::to_string(piece.rate) + " Hz";
}

void WriteMusicPiece(const std::string& path, const MusicPiece& piece) {
  const long toneFrames = piece.ToneFrames();
  std::vector<std::vector<float>> samples(piece.channels, std::vector<float>(piece.Frames(), 0.0f));
  for (int side = 0; side < piece.channels; ++side) {
    double phase = 0;
    for (long f = 0; f < toneFrames; ++f) {
      samples[side][f] = static_cast<float>(0.5 * std::sin(phase));
      // The phase is summed step by step because the pitch keeps changing; each step uses the
      // pitch at the middle of its frame. The tail keeps the zeros the samples were made with.
      phase += 2 * M_PI * piece.HzAt(side, (f + 0.5) / piece.rate) / piece.rate;
    }
  }
  WriteOgg(path, piece.channels, piece.rate, piece.Frames(), [&](long f, int side) { return samples[side][f]; });
}

// Samples at or below the threshold neither start nor extend a stretch, so each one begins and
// ends on a loud frame.
std::vector<Stretch> Stretches(const std::vector<int16_t>& heard, int side) {
  std::vector<Stretch> runs;
  for (size_t f = 0; 2 * f + 1 < heard.size(); ++f) {
    if (std::abs(heard[2 * f + side]) <= kThreshold) continue;
    if (!runs.empty() && f - runs.back().last <= kLongestQuiet)
      runs.back().last = f;
    else
      runs.push_back({f, f});
  }
  return runs;
}

std::string Describe(const std::vector<Stretch>& runs) {
  std::string text = std::to_string(runs.size()) + " stretches of sound:";
  for (size_t i = 0; i < runs.size() && i < 8; ++i)
    text += " " + Seconds(runs[i].Seconds()) + " from " + Seconds(runs[i].first / kHeardRate) + ";";
  return text;
}

double HeardSeconds(const std::vector<Stretch>& runs) {
  double seconds = 0;
  for (const Stretch& run : runs) seconds += run.Seconds();
  return seconds;
}

std::string JudgeHeardPiece(const std::vector<int16_t>& heard, const MusicPiece& piece,
                            const std::vector<Stretch>& left, const std::vector<Stretch>& right, HeardAs as) {
  const std::string faults = JudgeSide(heard, piece, 0, left, as) + JudgeSide(heard, piece, 1, right, as);
  if (faults.empty()) return "";
  return "the piece (" + Describe(piece) + ", " + Seconds(piece.toneSeconds) + " of tone):\n" + faults +
         "left: " + Describe(left) + "\nright: " + Describe(right);
}

}  // namespace audiotest
