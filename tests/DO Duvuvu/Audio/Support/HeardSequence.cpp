/*
 * Checks a recording against the sounds it should hold, in order. Verdict first makes sure that
 * each level belongs to one sound, then cuts the recording into runs, walks them from start to end
 * crediting frames to sounds, and at last compares the credits with what was due. The steps share
 * the owners, runs, credits and faults kept in the Judge and each builds on the ones before, so a
 * Judge serves for one verdict.
 */
#include "HeardSequence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace audiotest {

namespace {

enum class Kind { kSilence, kSound, kOther };

// Frames alike in what they are: silence, one sound at one sign (relative to
// the sign it starts with), or frames at no sound's level.
struct Run {
  Kind kind;
  // The sound's index in the list given; -1, with a sign of 0, for silence and other frames.
  int sound;
  int sign;
  size_t first;
  size_t count;
  size_t Last() const { return first + count - 1; }
};

// What the walk through the recording credits to one sound: its frames at
// its levels, and the ramps, fades and short silences inside or at its edges.
struct Credit {
  double frames = 0;
  // These starting values let the first credited frames set both ends through min and max.
  size_t first = SIZE_MAX;
  size_t last = 0;
  // Counted once for each break between two runs of this sound that holds a silence longer than a
  // ramp.
  size_t gaps = 0;
  double unsure = 0;  // frames of a fade across its edge with another sound
  // Only the first wrong sign is kept, since one slip would put the later changes of sign off as
  // well.
  std::string signFault;
};

constexpr size_t kFaultsShown = 6;
constexpr size_t kMapShown = 40;

// A frame of the recording, and its time: the time matches what a child's
// log says of the device clock.
std::string At(size_t frame) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(frame) / 44100.0);
  return "frame " + std::to_string(frame) + " (" + seconds + " s)";
}

std::string Describe(const HeardSound& sound, size_t index) {
  std::string text = "sound " + std::to_string(index) + " (level";
  for (int level : sound.levels) text += " " + std::to_string(level);
  text += ", " + std::to_string(std::lround(sound.frames)) + " frames" + (sound.mayBeCut ? ", may be cut)" : ")");
  return text;
}

class Judge {
 public:
  Judge(const std::vector<int16_t>& interleaved, const std::vector<HeardSound>& sounds, const HeardRules& rules)
      : samples_(interleaved), sounds_(sounds), rules_(rules), credits_(sounds.size()) {}

  std::string Verdict() {
    // When levels clash no run could be given to a sound, so that fault is returned alone, without
    // a map.
    if (!OwnLevels()) return faults_.front();
    SplitIntoRuns();
    Walk();
    CheckEachSound();
    if (faults_.empty()) return "";
    std::string text;
    for (size_t i = 0; i < faults_.size() && i < kFaultsShown; ++i) text += faults_[i] + "\n";
    if (faults_.size() > kFaultsShown) text += std::to_string(faults_.size() - kFaultsShown) + " more faults\n";
    return text + Map();
  }

 private:
  size_t FrameCount() const { return samples_.size() / 2; }
  int Left(size_t f) const { return samples_[2 * f]; }
  int Right(size_t f) const { return samples_[2 * f + 1]; }

  // Fills owner_, from level to sound. A sound that changes sign owns both signs: one at 2304 also
  // takes -2304, and another sound listing either is refused. Repeating a level within one sound
  // is fine, but 0 is refused because it would read as silence.
  bool OwnLevels() {
    for (size_t s = 0; s < sounds_.size(); ++s) {
      for (int level : sounds_[s].levels) {
        std::vector<int> keys{level};
        if (sounds_[s].flipEvery > 0) keys.push_back(-level);
        for (int key : keys) {
          const auto [at, added] = owner_.emplace(key, static_cast<int>(s));
          if (key == 0 || (!added && at->second != static_cast<int>(s))) {
            faults_.push_back("the sounds cannot be told apart: " + Describe(sounds_[s], s) + " has level " +
                              std::to_string(key) +
                              (key == 0 ? "" : ", as has " + Describe(sounds_[at->second], at->second)));
            return false;
          }
        }
      }
    }
    return true;
  }

  // Zero frames are silence at any length; hold applies only to a sound's level. Sides that
  // differ, a level nobody owns or one held too briefly all make kOther.
  Run Classify(size_t first, size_t count) const {
    const int left = Left(first), right = Right(first);
    if (left == 0 && right == 0) return {Kind::kSilence, -1, 0, first, count};
    const auto at = owner_.find(left);
    if (left != right || at == owner_.end() || count < rules_.hold) return {Kind::kOther, -1, 0, first, count};
    const HeardSound& sound = sounds_[at->second];
    const int startSign = sound.levels.front() < 0 ? -1 : 1;
    // The sign is relative to the sound's start: for a first level of -2304, hearing -2304 gives 1
    // and hearing 2304 gives -1.
    return {Kind::kSound, at->second, (left < 0 ? -1 : 1) * startSign, first, count};
  }

  // Runs of identical frames, classified, with neighbours of one kind merged.
  void SplitIntoRuns() {
    const size_t n = FrameCount();
    for (size_t f = 0; f < n;) {
      size_t g = f + 1;
      while (g < n && Left(g) == Left(f) && Right(g) == Right(f)) ++g;
      // Classified before merging, so hold measures frames at one exact value. Merging then joins
      // a ramp's differing frames into one kOther run, and a sound's levels at several gains into
      // one run if their sign agrees.
      const Run run = Classify(f, g - f);
      Run* back = runs_.empty() ? nullptr : &runs_.back();
      if (back && back->kind == run.kind && back->sound == run.sound && back->sign == run.sign)
        back->count += run.count;
      else
        runs_.push_back(run);
      f = g;
    }
  }

  void Fault(const std::string& text) { faults_.push_back(text); }

  // Frames of a ramp, a fade or a short silence that belong to a sound.
  void CreditFrames(int s, size_t first, size_t count) {
    // A sound of -1 stands for an end of the recording, where there is nobody to credit.
    if (s < 0 || count == 0) return;
    Credit& c = credits_[s];
    c.frames += static_cast<double>(count);
    c.first = std::min(c.first, first);
    c.last = std::max(c.last, first + count - 1);
  }

  // How far the sound may be off, growing as gaps and unsure fades are credited. With slack 1,
  // ramp 4 and two gaps it is 1 + 2 x 4 x 2 = 17 frames. The sign check sees the gaps so far, the
  // final check all of them.
  double Tolerance(int s) const { return sounds_[s].slack + 2.0 * rules_.ramp * credits_[s].gaps + credits_[s].unsure; }

  // A run heard at one of the sound's levels: its signs must follow the
  // sound's own frames, counted from its start.
  void CreditSoundRun(const Run& run) {
    const HeardSound& sound = sounds_[run.sound];
    Credit& c = credits_[run.sound];
    if (sound.flipEvery > 0 && c.signFault.empty()) {
      const double tolerance = Tolerance(run.sound) + rules_.ramp;
      for (size_t k = 0; k < run.count; ++k) {
        // Counts from the frames credited before this run, so a part skipped or heard twice shifts
        // all that follows against the expected signs.
        const double position = c.frames + static_cast<double>(k);
        const long half = static_cast<long>(std::floor(position / sound.flipEvery));
        const int expected = half % 2 == 0 ? 1 : -1;
        if (expected == run.sign) continue;
        const double boundary = std::round(position / sound.flipEvery) * sound.flipEvery;
        // A wrong sign is let pass near a change of sign. With changes every 100 frames and a
        // tolerance of 4, position 98 is 2 from the change at 100 and passes, while position 150
        // is 50 from one and does not. The sound's start is no change, so a wrong sign at position
        // 2 is a fault.
        if (boundary > 0 && std::abs(position - boundary) <= tolerance) continue;
        c.signFault = Describe(sound, run.sound) + " has the wrong sign at " + At(run.first + k) +
                      ", its own frame " + std::to_string(std::lround(position)) +
                      ": a part of it was heard twice or skipped";
        break;
      }
    }
    // Must follow the loop, which takes c.frames as the count before this run.
    CreditFrames(run.sound, run.first, run.count);
  }

  // The runs [from, to) between two sounds' runs (or an end of the recording):
  // ramps and fades at either edge go to the sound beside them, a short
  // silence inside one sound is part of it, and a longer one is a gap.
  void CreditBetween(size_t from, size_t to, int before, int after) {
    for (size_t r = from; r < to; ++r) {
      // This adds a fault but leaves the run in place; its frames are still shared out below.
      if (runs_[r].kind == Kind::kOther && runs_[r].count > rules_.fade)
        Fault(std::to_string(runs_[r].count) + " frames at no sound's level from " + At(runs_[r].first) +
              ", the first (" + std::to_string(Left(runs_[r].first)) + ", " +
              std::to_string(Right(runs_[r].first)) + ")");
    }
    // A silence no longer than a ramp counts as part of the ramp around it.
    auto isSilence = [&](size_t r) { return runs_[r].kind == Kind::kSilence && runs_[r].count > rules_.ramp; };
    size_t firstSilence = to, lastSilence = to;
    for (size_t r = from; r < to; ++r) {
      if (!isSilence(r)) continue;
      if (firstSilence == to) firstSilence = r;
      lastSilence = r;
    }
    auto span = [&](size_t a, size_t b) {
      size_t frames = 0;
      for (size_t r = a; r < b; ++r) frames += runs_[r].count;
      return frames;
    };
    // With no real silence, the whole span belongs to its neighbours: to the one sound on both
    // sides, or to the only one there is at an end of the recording.
    if (firstSilence == to) {
      if (from == to) return;
      const size_t first = runs_[from].first, frames = span(from, to);
      if (before == after || after < 0) {
        CreditFrames(before >= 0 ? before : after, first, frames);
      } else if (before < 0) {
        CreditFrames(after, first, frames);
      } else {
        // Where one ends in a gain fade longer than a ramp cannot be told.
        if (frames > rules_.ramp) {
          credits_[before].unsure += static_cast<double>(frames);
          credits_[after].unsure += static_cast<double>(frames);
        }
        // Between two sounds the span is split in half, the odd frame going to the later one. With
        // a ramp of 4, a span of 7 gives 3 and 4 frames, and both sounds become unsure by 7.
        CreditFrames(before, first, frames / 2);
        CreditFrames(after, first + frames / 2, frames - frames / 2);
      }
      return;
    }
    // What lies before the first real silence is the end of the earlier sound, and what lies after
    // the last one is the start of the later sound.
    if (from < firstSilence) CreditFrames(before, runs_[from].first, span(from, firstSilence));
    if (lastSilence + 1 < to) CreditFrames(after, runs_[lastSilence + 1].first, span(lastSilence + 1, to));
    size_t stray = 0, strayFirst = 0;
    // Frames between the first and last real silence touch no sound. They are added up, and only a
    // sum longer than a ramp is a fault.
    for (size_t r = firstSilence; r < lastSilence; ++r) {
      if (isSilence(r)) continue;
      if (stray == 0) strayFirst = runs_[r].first;
      stray += runs_[r].count;
    }
    if (stray > rules_.ramp)
      Fault(std::to_string(stray) + " frames of no sound between silences from " + At(strayFirst));
    // One gap however many silences the span holds, and only when the same sound goes on after it.
    if (before >= 0 && before == after) ++credits_[before].gaps;
  }

  // Takes the runs in order, handing each stretch between sound runs to CreditBetween with the
  // sounds on either side, -1 at an end of the recording. A sound left out is not noticed here;
  // its empty credit shows in CheckEachSound.
  void Walk() {
    int latest = -1;
    size_t latestFirst = 0;
    int before = -1;
    size_t r = 0;
    while (r < runs_.size()) {
      if (runs_[r].kind == Kind::kSound) {
        const Run& run = runs_[r];
        // latest is the highest sound begun and never goes back, so each later run of an earlier
        // sound is a fault. The run is still credited, and may make that sound too long as well.
        if (run.sound < latest) {
          Fault(Describe(sounds_[run.sound], run.sound) + " is heard again at " + At(run.first) + " for " +
                std::to_string(run.count) + " frames, after " + Describe(sounds_[latest], latest) + " began at " +
                At(latestFirst));
        } else if (run.sound > latest) {
          latest = run.sound;
          latestFirst = run.first;
        }
        CreditSoundRun(run);
        before = run.sound;
        ++r;
        continue;
      }
      size_t end = r;
      while (end < runs_.size() && runs_[end].kind != Kind::kSound) ++end;
      CreditBetween(r, end, before, end < runs_.size() ? runs_[end].sound : -1);
      r = end;
    }
  }

  void CheckEachSound() {
    for (size_t s = 0; s < sounds_.size(); ++s) {
      const HeardSound& sound = sounds_[s];
      const Credit& c = credits_[s];
      const double tolerance = Tolerance(static_cast<int>(s));
      const std::string heard = c.frames > 0 ? " is heard " + std::to_string(std::lround(c.frames)) +
                                                   " frames (from " + At(c.first) + " to " + At(c.last) + ", " +
                                                   std::to_string(c.gaps) + " gaps)"
                                             : " is never heard";
      // A sound that may be cut has no shortest length: it passes even if never heard, while a
      // whole one must reach its frames within the tolerance.
      if (!sound.mayBeCut && std::abs(c.frames - sound.frames) > tolerance) {
        Fault(Describe(sound, s) + heard + ", not " + std::to_string(std::lround(sound.frames)) + " give or take " +
              std::to_string(std::lround(tolerance)));
      } else if (sound.mayBeCut && c.frames > sound.frames + tolerance) {
        Fault(Describe(sound, s) + heard + ", more than all of it");
      }
      // The last frame includes credited ramps and fades, so silentAfter must leave room for them.
      // Its default can never be passed.
      if (sound.mayBeCut && c.frames > 0 && c.last > sound.silentAfter)
        Fault(Describe(sound, s) + heard + ": it should be silent after " + At(sound.silentAfter));
      if (!c.signFault.empty()) Fault(c.signFault);
    }
  }

  // The recording in runs, for the verdict; a sound's runs of either sign,
  // with the ramps between them, read as one stretch.
  std::string Map() const {
    std::string text = "heard " + std::to_string(FrameCount()) + " frames:";
    size_t shown = 0;
    size_t r = 0;
    for (; r < runs_.size() && shown < kMapShown; ++shown) {
      const Run& run = runs_[r];
      size_t last = run.Last();
      size_t next = r + 1;
      while (run.kind == Kind::kSound && next < runs_.size()) {
        // Up to 2 frames are joined even when the rules allow no ramp, which keeps the map short.
        const bool ramp = runs_[next].kind != Kind::kSound && runs_[next].count <= std::max<size_t>(rules_.ramp, 2);
        const size_t after = ramp ? next + 1 : next;
        // Stops at the end of the runs or at another sound, leaving the ramp to be shown as its
        // own entry.
        if (after >= runs_.size() || runs_[after].kind != Kind::kSound || runs_[after].sound != run.sound) break;
        last = runs_[after].Last();
        next = after + 1;
      }
      text += " " + std::to_string(run.first) + "-" + std::to_string(last) + " ";
      if (run.kind == Kind::kSilence) text += "silence;";
      if (run.kind == Kind::kOther)
        text += "(" + std::to_string(Left(run.first)) + ", " + std::to_string(Right(run.first)) + ")...;";
      if (run.kind == Kind::kSound) text += "sound " + std::to_string(run.sound) + ";";
      r = next;
    }
    if (r < runs_.size()) text += " ...";
    return text;
  }

  // The recording and the sounds are only referred to and must outlive the Judge; the rules are
  // copied.
  const std::vector<int16_t>& samples_;
  const std::vector<HeardSound>& sounds_;
  const HeardRules rules_;
  std::map<int, int> owner_;
  std::vector<Run> runs_;
  std::vector<Credit> credits_;
  std::vector<std::string> faults_;
};

}  // namespace

std::string JudgeHeardSequence(const std::vector<int16_t>& interleaved, const std::vector<HeardSound>& sounds,
                               const HeardRules& rules) {
  return Judge(interleaved, sounds, rules).Verdict();
}

}  // namespace audiotest
