// Music from Ogg files at any rate, heard through OpenAL Soft's wave backend:
// each piece once, whole and in order, at its own speed and pitches, also when
// the rate changes from one piece to the next (the pieces glide in pitch, so
// the judge hears where in a piece each part comes from). Each case plays in
// a forked child with a config and a wave file of its own in its own folder;
// this process never starts OpenAL.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "HeardMusic.h"
#include "Music.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;
using audiotest::kHeardRate;
using audiotest::Stretch;
using audiotest::Stretches;
using Piece = audiotest::MusicPiece;

std::string WritePiece(const testsupport::TempDir& dir, const std::string& name, const Piece& piece) {
  const std::string path = dir / name;
  audiotest::WriteMusicPiece(path, piece);
  return path;
}

bool PlayerDone(MusicPlayer* player) {
  const StreamPlayer* sp = &player->streamPlayer;
  if (!StreamPlayer::IsStopped(sp) || !sp->channel) return StreamPlayer::IsStopped(sp);
  const SoundChannel* chan = sp->channel;
  ALint state = 0;
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  return chan->current.code == 0 && chan->head == -1 && state != AL_PLAYING;
}

void PumpMusic() {
  ServiceMusicPlayers();
  ServiceSoundChannels();
}

// Pumps as the game's timer task does, until the player has stopped and its
// channel played out, or for at most seconds; answers whether it got there.
// A watch, given one, follows the pumps by the device's clock.
bool PumpUntilDone(MusicPlayer* player, double seconds, audiotest::PumpWatch* watch = nullptr) {
  for (int i = 0; i < seconds * 100; ++i) {
    usleep(10000);
    if (watch)
      watch->Pump(PumpMusic);
    else
      PumpMusic();
    if (PlayerDone(player)) return true;
  }
  return false;
}

// Pumps as the game's timer task does while the device plays seconds of
// sound by its own clock: a busy machine slows the pumps, not the device.
void PumpFor(double seconds, audiotest::PumpWatch* watch = nullptr) {
  const audiotest::RenderedFrames rendered;
  ASSERT_TRUE(rendered.available());
  const int64_t until = rendered() + std::llround(seconds * kHeardRate);
  while (rendered() < until) {
    usleep(10000);
    if (watch)
      watch->Pump(PumpMusic);
    else
      PumpMusic();
  }
}

// The heard frames the source holds at least just after a pump: its buffers,
// a chunk each, less the one playing and a short one that ends a pass (a
// read stops within 1 KB of a whole chunk).
double HeldAfterAPump(const Piece& piece) {
  return (kChannelStreamBuffers - 2) * (OggStream::kChunkSize - 1024) / (2.0 * piece.channels) * kHeardRate /
         piece.rate;
}

// One stretch on each side that is the piece, whole, in order, at its pitches.
void ExpectHeardAs(const std::vector<int16_t>& heard, const Stretch& left, const Stretch& right, const Piece& piece,
                   const std::string& what) {
  EXPECT_EQ(audiotest::JudgeHeardPiece(heard, piece, {left}, {right}), "") << what;
}

class MusicHeardInChild : public AudioTest {
 protected:
  testsupport::TempDir dir;
};

struct RateCase {
  long rate;
  int channels;
};

void PrintTo(const RateCase& row, std::ostream* out) {
  *out << (row.channels == 2 ? "stereo" : "mono") << " at " << row.rate << " Hz";
}

class MusicRateHeard : public MusicHeardInChild, public ::testing::WithParamInterface<RateCase> {};

// A piece plays once, whole, in order, at its own speed and pitch, whatever
// its rate: in one stretch, unless the machine held the pumps back longer
// than the source's buffers last (it then ran dry, and the stretches together
// are the piece). Near half the piece's rate the resampler's images move a
// tone's zero crossings, so at the lowest rates the tone is lower.
TEST_P(MusicRateHeard, PieceIsHeardAtItsPitchAndLength) {
  const Piece piece{GetParam().rate, GetParam().channels, std::min(440.0, GetParam().rate * 0.08), 0.8, 0.0};
  const std::string path = WritePiece(dir, "piece.ogg", piece);
  const std::string heldFile = dir / "held";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, path.c_str()), 0);
    const audiotest::RenderedFrames rendered;
    ASSERT_TRUE(rendered.available());
    audiotest::PumpWatch watch(rendered);
    MusicPlayer::Play(&player);
    EXPECT_TRUE(PumpUntilDone(&player, 4.0, &watch)) << "still playing after 4 s";
    std::ofstream(heldFile) << watch.longestBetween();
  });
  int64_t held = 0;
  ASSERT_TRUE(std::ifstream(heldFile) >> held);
  const std::vector<Stretch> left = Stretches(heard, 0), right = Stretches(heard, 1);
  const double lasts = HeldAfterAPump(piece);
  if (held <= lasts) {
    EXPECT_EQ(left.size(), 1u) << "left: " << Describe(left);
    EXPECT_EQ(right.size(), 1u) << "right: " << Describe(right);
  } else {
    std::printf("the pumps were held back %.3f s, past the %.3f s the buffers last: %s\n", held / kHeardRate,
                lasts / kHeardRate, Describe(left).c_str());
  }
  EXPECT_EQ(audiotest::JudgeHeardPiece(heard, piece, left, right), "");
}

std::vector<RateCase> RateCases() {
  std::vector<RateCase> rows;
  for (long rate : {2000L, 8000L, 11025L, 22050L, 32000L, 37800L, 44100L, 48000L, 65535L})
    for (int channels : {1, 2}) rows.push_back({rate, channels});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rates, MusicRateHeard, ::testing::ValuesIn(RateCases()),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return std::string(info.param.channels == 2 ? "Stereo" : "Mono") + "At" +
                                  std::to_string(info.param.rate);
                         });

// Two pieces at different rates one after the other on one player: as the
// next stream of a looping piece, or opened once the first has played out.
enum class Change { kNextStream, kNewOpen };

struct ChangeCase {
  const char* name;
  Change change;
  Piece first;
  Piece second;
};

void PrintTo(const ChangeCase& row, std::ostream* out) { *out << row.name; }

class MusicRateChangeHeard : public MusicHeardInChild, public ::testing::WithParamInterface<ChangeCase> {};

// Each piece ends in a tenth of a second of silence, so that what is heard
// splits into its passes whatever gap the change leaves.
TEST_P(MusicRateChangeHeard, BothPiecesAreHeardWholeAtTheirPitches) {
  const ChangeCase& row = GetParam();
  const std::string firstPath = WritePiece(dir, "first.ogg", row.first);
  const std::string secondPath = WritePiece(dir, "second.ogg", row.second);
  const std::string heldFile = dir / "held";
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    OggStream second;  // outlives the player that plays it
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, firstPath.c_str()), 0);
    if (row.change == Change::kNextStream) {
      ASSERT_EQ(second.Open(secondPath.c_str()), 1);
      player.loop = 1;
      // Queued before the piece starts: the reader runs up to 15 chunks ahead
      // and would loop a piece this short before a later Play could queue it.
      player.streamPlayer.next = &second;
      const audiotest::RenderedFrames rendered;
      ASSERT_TRUE(rendered.available());
      audiotest::PumpWatch watch(rendered);
      MusicPlayer::Play(&player);
      // The first piece, then the second looping: two passes and part of a third.
      PumpFor(row.first.Frames() / static_cast<double>(row.first.rate) +
                  2.5 * row.second.Frames() / static_cast<double>(row.second.rate),
              &watch);
      std::ofstream(heldFile) << watch.longestBetween();
      EXPECT_EQ(StreamPlayer::GetStream(&player.streamPlayer), &second);
      MusicPlayer::Stop(&player);
    } else {
      MusicPlayer::Play(&player);
      ASSERT_TRUE(PumpUntilDone(&player, 4.0)) << "the first piece still plays after 4 s";
      ASSERT_EQ(MusicPlayer::Open(&player, secondPath.c_str()), 0);
      MusicPlayer::Play(&player);
      EXPECT_TRUE(PumpUntilDone(&player, 4.0)) << "the second piece still plays after 4 s";
    }
  });
  const std::vector<Stretch> left = Stretches(heard, 0), right = Stretches(heard, 1);
  const size_t wanted = row.change == Change::kNextStream ? 3 : 2;
  ASSERT_GE(left.size(), wanted) << "left: " << Describe(left);
  ASSERT_EQ(right.size(), left.size()) << "right: " << Describe(right) << "; left: " << Describe(left);
  ExpectHeardAs(heard, left[0], right[0], row.first, "the first piece");
  ExpectHeardAs(heard, left[1], right[1], row.second, "the second piece");
  if (row.change == Change::kNewOpen) {
    EXPECT_EQ(left.size(), 2u) << Describe(left);
    return;
  }
  // The whole first piece, its silence too, comes before the second; the
  // gap the change leaves is short. The new rate waits for the source to
  // play out, and the next pump starts it: where the machine held the test
  // back between pumps the gap is as much longer, by the device's clock, and
  // a mixing update (1024 frames) more. A pump the product itself makes slow
  // is never excused.
  int64_t held = 0;
  ASSERT_TRUE(std::ifstream(heldFile) >> held);
  const double gap = std::max(0.15, (static_cast<double>(held) + 1024) / kHeardRate);
  const double firstSeconds = row.first.Seconds();
  const double between = (left[1].first - left[0].first) / kHeardRate;
  EXPECT_GE(between, firstSeconds * 0.99) << "the second piece starts early: " << Describe(left);
  EXPECT_LE(between, firstSeconds * 1.01 + gap)
      << "a long gap between the pieces, the machine held the test back at most " << held / kHeardRate
      << " s between pumps: " << Describe(left);
  // Then it loops without a gap, unless the machine held the pumps back
  // longer than the source's buffers last. Where a pass ends tells, since
  // the lapping seek of the loop softens the start of the next; the next pass
  // is placed from its end too.
  const double ranDry = std::max(0.0, held + 1024 - HeldAfterAPump(row.second)) / kHeardRate;
  const double secondSeconds = row.second.Seconds();
  const double pass = (left[2].last - left[1].last) / kHeardRate;
  EXPECT_GE(pass, secondSeconds * 0.99 - 0.002) << Describe(left);
  EXPECT_LE(pass, secondSeconds * 1.01 + 0.002 + ranDry)
      << "the machine held the test back at most " << held / kHeardRate << " s between pumps: " << Describe(left);
  EXPECT_EQ(audiotest::JudgeHeardPiece(heard, row.second, {left[2]}, {right[2]}, audiotest::HeardAs::kLoopPass), "")
      << "the second pass of the second piece";
}

const ChangeCase kChangeCases[] = {
    {"NextStreamUp", Change::kNextStream, {22050, 1, 440.0, 0.5, 0.1}, {48000, 2, 660.0, 0.4, 0.1}},
    {"NextStreamDown", Change::kNextStream, {48000, 2, 440.0, 0.5, 0.1}, {11025, 1, 660.0, 0.4, 0.1}},
    {"NextStreamFrom44100", Change::kNextStream, {44100, 2, 440.0, 0.5, 0.1}, {32000, 2, 660.0, 0.4, 0.1}},
    {"NextStreamTo44100", Change::kNextStream, {37800, 1, 440.0, 0.5, 0.1}, {44100, 1, 660.0, 0.4, 0.1}},
    {"NewOpenUp", Change::kNewOpen, {8000, 1, 440.0, 0.5, 0.1}, {44100, 2, 660.0, 0.4, 0.1}},
    {"NewOpenDown", Change::kNewOpen, {44100, 2, 440.0, 0.5, 0.1}, {22050, 1, 660.0, 0.4, 0.1}},
};
INSTANTIATE_TEST_SUITE_P(Cases, MusicRateChangeHeard, ::testing::ValuesIn(kChangeCases),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// A piece played to its end and played again is heard twice, each time
// whole: what the channel played the first time never comes back.
TEST_F(MusicHeardInChild, PlayAfterTheEndHearsThePieceOnceMore) {
  const Piece piece{44100, 2, 440.0, 0.3, 0.0};
  const std::string path = WritePiece(dir, "piece.ogg", piece);
  const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, path.c_str()), 0);
    for (int pass = 0; pass < 2; ++pass) {
      MusicPlayer::Play(&player);
      EXPECT_TRUE(PumpUntilDone(&player, 4.0)) << "pass " << pass << " still plays after 4 s";
      usleep(100000);
    }
  });
  const std::vector<Stretch> left = Stretches(heard, 0), right = Stretches(heard, 1);
  ASSERT_EQ(left.size(), 2u) << Describe(left);
  ASSERT_EQ(right.size(), 2u) << Describe(right);
  for (size_t i = 0; i < 2; ++i) ExpectHeardAs(heard, left[i], right[i], piece, "pass " + std::to_string(i));
}

// A piece paused for longer than the channel's buffers hold, or whose pumps
// were held back that long, runs dry and goes on where it stopped: heard
// whole, once, in order, with a gap. It is long enough to be still playing when that
// happens (the channel and its queue of commands hold about 2 s).
TEST_F(MusicHeardInChild, PieceThatRanDryGoesOnWhereItStopped) {
  const Piece piece{44100, 2, 440.0, 3.0, 0.0};
  const std::string path = WritePiece(dir, "piece.ogg", piece);
  for (bool paused : {true, false}) {
    const std::string what = paused ? "paused for a second" : "pumps held back 1.2 s";
    const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
      MusicPlayer player;
      ASSERT_EQ(MusicPlayer::Open(&player, path.c_str()), 0);
      MusicPlayer::Play(&player);
      PumpFor(0.4);
      ASSERT_TRUE(StreamPlayer::IsPlaying(&player.streamPlayer)) << what;
      if (paused) {
        MusicPlayer::Pause(&player);
        PumpFor(1.0);
        MusicPlayer::Resume(&player);
      } else {
        usleep(1200000);
      }
      EXPECT_TRUE(PumpUntilDone(&player, 4.0)) << what << ": still playing after 4 s";
    });
    EXPECT_EQ(audiotest::JudgeHeardPiece(heard, piece, Stretches(heard, 0), Stretches(heard, 1)), "") << what;
  }
}

// What the owner sends a paused player takes effect at once: stopped,
// closed or opened again it is silent, and the next piece comes without the
// old one; turned down it is silent; opened again it plays at full volume.
TEST_F(MusicHeardInChild, WhatAPausedPlayerIsToldTakesEffect) {
  enum class Then { kStop, kClose, kOpen, kVolumeZero, kOpenAfterVolumeZero };
  struct Row {
    const char* name;
    Then then;
  };
  const std::vector<Row> rows = {{"stopped", Then::kStop},
                                 {"closed", Then::kClose},
                                 {"opened again", Then::kOpen},
                                 {"turned down", Then::kVolumeZero},
                                 {"turned down before it played, then opened again", Then::kOpenAfterVolumeZero}};
  const Piece first{44100, 2, 440.0, 3.0, 0.0};
  const Piece second{44100, 2, 660.0, 0.5, 0.0};
  const std::string firstPath = WritePiece(dir, "first.ogg", first);
  const std::string secondPath = WritePiece(dir, "second.ogg", second);
  const std::string toldFile = dir / "told";
  for (const Row& row : rows) {
    const std::vector<int16_t> heard = audiotest::PlayInWaveChild(dir.path(), [&] {
      MusicPlayer player;
      ASSERT_EQ(MusicPlayer::Open(&player, firstPath.c_str()), 0);
      if (row.then == Then::kOpenAfterVolumeZero) MusicPlayer::SetVolume(&player, 0);
      MusicPlayer::Play(&player);
      PumpFor(0.5);
      ASSERT_TRUE(StreamPlayer::IsPlaying(&player.streamPlayer)) << row.name;
      MusicPlayer::Pause(&player);
      const audiotest::RenderedFrames rendered;
      ASSERT_TRUE(rendered.available());
      switch (row.then) {
        case Then::kStop: MusicPlayer::Stop(&player); break;
        case Then::kClose: MusicPlayer::Close(&player); break;
        case Then::kOpen:
        case Then::kOpenAfterVolumeZero: ASSERT_EQ(MusicPlayer::Open(&player, secondPath.c_str()), 0); break;
        case Then::kVolumeZero:
          MusicPlayer::SetVolume(&player, 0);
          EXPECT_EQ(StreamPlayer::GetVolume(&player.streamPlayer), 0);
          break;
      }
      std::ofstream(toldFile) << rendered() << "\n";
      if (row.then == Then::kVolumeZero) {
        MusicPlayer::Resume(&player);
        PumpFor(1.0);
        return;
      }
      EXPECT_TRUE(StreamPlayer::IsStopped(&player.streamPlayer)) << row.name;
      PumpFor(0.7);
      if (row.then == Then::kStop || row.then == Then::kClose) {
        ASSERT_EQ(MusicPlayer::Open(&player, secondPath.c_str()), 0);
      }
      MusicPlayer::Play(&player);
      EXPECT_TRUE(PumpUntilDone(&player, 4.0)) << row.name << ": the next piece still plays after 4 s";
    });
    int64_t told = 0;
    ASSERT_TRUE(std::ifstream(toldFile) >> told) << row.name;
    // One mixing update may have been under way when the player was told.
    const size_t quietFrom = static_cast<size_t>(told) + 1024;
    const std::vector<Stretch> left = Stretches(heard, 0), right = Stretches(heard, 1);
    ASSERT_FALSE(left.empty()) << row.name;
    ASSERT_FALSE(right.empty()) << row.name;
    if (row.then != Then::kOpenAfterVolumeZero) {
      EXPECT_LE(left.front().last, quietFrom) << row.name << ": the first piece goes on; " << Describe(left);
      // What was heard of it is its start, in order.
      EXPECT_EQ(audiotest::JudgeHeardPiece(heard, first, {left.front()}, {right.front()}, audiotest::HeardAs::kCut), "")
          << row.name << ", the first piece";
    }
    if (row.then == Then::kVolumeZero) {
      EXPECT_EQ(left.size(), 1u) << row.name << ": " << Describe(left);
      continue;
    }
    // The next piece alone after the quiet, whole.
    const size_t next = row.then == Then::kOpenAfterVolumeZero ? 0 : 1;
    ASSERT_EQ(left.size(), next + 1) << row.name << ": " << Describe(left);
    ASSERT_EQ(right.size(), next + 1) << row.name << ": " << Describe(right);
    ExpectHeardAs(heard, left[next], right[next], second, std::string(row.name) + ", the next piece");
  }
}

}  // namespace
