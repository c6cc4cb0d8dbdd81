// Runs with the wave backend writing a file of its own: what was heard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AudioPrefs.h"
#include "AudioTestSupport.h"
#include "HeardMusic.h"
#include "Music.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "SoundEffects.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace {

using audiotest::AudioTest;

// One config per process: OpenAL Soft reads it once. Each case removes the
// file it read; one that failed before that leaves it to the exit.
const std::string& WavePath() {
  // The static's initialiser runs once, at the first call, which writes the config. That call must
  // come before OpenAL starts, so both fixtures make it first in SetUp.
  static const std::string path = [] {
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string wav = std::filesystem::temp_directory_path() / ("duvuvu-wave-" + std::to_string(getpid()) + ".wav");
    // Dither would add noise to silence and break the tests for exact zeros. Stereo int16 at 44100
    // Hz is also what the frame arithmetic below counts on.
    audiotest::WriteOpenALConfig("[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
                                 "hrtf = false\ndither = false\n[wave]\nfile = " + wav + "\n");
    std::atexit([] { std::remove(WavePath().c_str()); });
    return wav;
  }();
  return path;
}

class Heard : public AudioTest {
 protected:
  void SetUp() override {
    WavePath();
    AudioTest::SetUp();
    StartOpenAL();
    ASSERT_GT(CreateSourcePool(), 0u);
    // The field is 480 high and 640 wide, top and left first, so h = 0 is its left edge and h =
    // 320 its centre.
    const Rect field{0, 0, 480, 640};
    SetSoundFieldRect(&field);
    const std::string ogg = dir / "tone.ogg";
    // The tone is mono because OpenAL positions only mono buffers; a stereo one would sound the
    // same at any point.
    audiotest::WriteOgg(ogg, 1, 44100, 8820);
    SoundSample sample;
    ASSERT_EQ(LoadOggSound(&sample, ogg.c_str()), 0);
    ASSERT_EQ(ALSound::LoadSample(&sound, &sample, 0, nullptr), 1);
  }

  std::vector<int16_t> PlayAndRecord(SInt16 h) {
    const Point pt{240, h};
    // 0.4 s by the device's own clock, the tone's 0.2 s and as much again,
    // however long a busy machine holds its mixer back.
    const audiotest::RenderedFrames rendered;
    // 0.4 s * 44100 = 17640 frames, counted on from what the device has already rendered.
    const int64_t until = rendered() + 17640;
    PlaySoundAtPoint(ALSound::GetBuffer(&sound, 0), PickSoundSource(1), &pt, 1.0f, 1.0f, 0);
    // The wall clock only bounds the wait, so a stalled device fails the test instead of hanging
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rendered() < until && std::chrono::steady_clock::now() < deadline) usleep(10000);
    EXPECT_GE(rendered(), until) << "the device rendered less than 0.4 s in 60 s";
    // The buffer goes while OpenAL is still up, and the shutdown then closes the device, so the
    // wave file is complete before it is read.
    ALSound::DeleteBuffer(&sound, -1);
    ShutdownAudioForTesting();
    std::vector<int16_t> data = audiotest::ReadWaveData(WavePath());
    std::remove(WavePath().c_str());
    return data;
  }

  testsupport::TempDir dir;
  ALSound sound;
};

TEST_F(Heard, LeftEdgeIsHeardOnTheLeft) {
  const std::vector<int16_t> data = PlayAndRecord(0);
  ASSERT_FALSE(data.empty());
  const double left = audiotest::Rms(data, 0), right = audiotest::Rms(data, 1);
  // The floor is needed because two silent sides would pass the ratio test below as 0 >= 0.
  EXPECT_GT(left, 100.0);
  EXPECT_GE(left, 4 * right);
}

TEST_F(Heard, CentreIsHeardOnBothSides) {
  const std::vector<int16_t> data = PlayAndRecord(320);
  const double left = audiotest::Rms(data, 0), right = audiotest::Rms(data, 1);
  EXPECT_GT(left, 100.0);
  EXPECT_NEAR(left, right, 0.05 * std::max(left, right));
}

TEST_F(Heard, SoundOffIsSilent) {
  gAudioPrefs.soundOn = 0;
  const std::vector<int16_t> data = PlayAndRecord(320);
  // all_of is true for an empty range, so a recording with no samples has to be ruled out first.
  ASSERT_FALSE(data.empty());
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](int16_t s) { return s == 0; }));
}

class MusicHeard : public AudioTest {
 protected:
  void SetUp() override {
    WavePath();
    AudioTest::SetUp();
  }
  testsupport::TempDir dir;
};

// Pass after pass without a gap, and each pass whole and in order.
TEST_F(MusicHeard, LoopingPiecePlaysWithoutGaps) {
  const std::string ogg = dir / "loop.ogg";
  const audiotest::MusicPiece piece{44100, 2, 440.0, 0.3, 0.0};
  audiotest::WriteMusicPiece(ogg, piece);
  {
    // The inner block ends the player's life before the shutdown takes OpenAL away from under it.
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, ogg.c_str()), 0);
    player.loop = 1;
    MusicPlayer::Play(&player);
    for (int i = 0; i < 67; ++i) {  // 2 s in 30-ms steps
      usleep(30000);
      // Music is decoded first, so the channel pass right after it can queue the new buffers in
      // the same step.
      ServiceMusicPlayers();
      ServiceSoundChannels();
    }
    EXPECT_EQ(StreamPlayer::GetState(&player.streamPlayer), StreamPlayer::kPlaying);
    MusicPlayer::Stop(&player);
  }
  ShutdownAudioForTesting();
  const std::vector<int16_t> data = audiotest::ReadWaveData(WavePath());
  std::remove(WavePath().c_str());
  const size_t frames = data.size() / 2;
  // A frame is two interleaved samples and is silent only when both are zero.
  auto nonZero = [&](size_t f) { return data[2 * f] != 0 || data[2 * f + 1] != 0; };
  size_t first = 0;
  while (first < frames && !nonZero(first)) ++first;
  // last is one past the final sounding frame, so [first, last) leaves out the silence before the
  // start and after Stop.
  size_t last = frames;
  while (last > first && !nonZero(last - 1)) --last;
  // At least 1.5 s (66150 frames) of the 2 s must have been heard, so a piece that stopped after
  // one pass cannot get through.
  ASSERT_GT(last - first, 44100u * 3 / 2);
  size_t run = 0, longest = 0;
  // The first 4410 frames, 0.1 s, are left out of the gap search. After them no run of silent
  // frames may exceed 441, which is 10 ms.
  for (size_t f = first + 4410; f < last; ++f) {
    run = nonZero(f) ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 441u);
  EXPECT_EQ(audiotest::JudgeHeardPiece(data, piece, audiotest::Stretches(data, 0), audiotest::Stretches(data, 1),
                                       audiotest::HeardAs::kLooping),
            "");
}

}  // namespace
