// Runs with OpenAL Soft's wave backend writing to /dev/full: its first write
// fails, and the backend marks the device disconnected, as it does when a
// headset is unplugged or the sound server goes. OpenAL then stops every
// source at once, and one it is asked to play stops again at once. This
// program stands in front of some OpenAL calls (the real ones found with
// dlsym(RTLD_NEXT)): they count the uploads and plays the layers ask for, and
// one can hide the disconnect, as an OpenAL without ALC_EXT_disconnect would.
// Each case runs in a child: a pass that never ends would hang the test.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "AudioTestSupport.h"
#include "ChannelSounds.h"
#include "EarlyChannels.h"
#include "EarlySounds.h"
#include "Memory.h"
#include "Music.h"
#include "SoundChannels.h"
#include "SoundData.h"
#include "SoundEffects.h"
#include "SourcePool.h"
#include "TestSupport.h"

namespace {

bool gHideDisconnect = false;
int gUploads = 0;
int gPlays = 0;

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* values) {
  static const auto real = Real<void (*)(ALCdevice*, ALCenum, ALCsizei, ALCint*)>("alcGetIntegerv");
  real(device, param, size, values);
  if (gHideDisconnect && param == ALC_CONNECTED && size > 0 && values) values[0] = ALC_TRUE;
}

void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq) {
  static const auto real = Real<void (*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei)>("alBufferData");
  ++gUploads;
  real(buffer, format, data, size, freq);
}

void alSourcePlay(ALuint source) {
  static const auto real = Real<void (*)(ALuint)>("alSourcePlay");
  ++gPlays;
  real(source);
}

}  // extern "C"

namespace {

using audiotest::AudioTest;

int gCallbacks = 0;
void CountCallback(SoundChannel*, SoundCommand*) { ++gCallbacks; }
void CountEarlyCallback(EarlySoundChannel*, SoundCommand*) { ++gCallbacks; }

class DeviceGone : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    ogg = dir / "loop.ogg";
    audiotest::WriteOgg(ogg, 2, 44100, 44100);
  }

  // Starts OpenAL and waits until its device has gone.
  static void StartGoneDevice() {
    StartOpenAL();
    ASSERT_GT(CreateSourcePool(), 0u);
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    ALCint connected = ALC_TRUE;
    for (int i = 0; i < 1000 && connected; ++i) {
      alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
      if (connected) usleep(10000);
    }
    ASSERT_EQ(connected, ALC_FALSE) << "the device still plays after 10 s of writes to /dev/full";
  }

  // Runs body in a child; its failures, or a child that does not end, fail
  // the test.
  static void InChild(const std::function<void()>& body) {
    const testsupport::ChildResult child = testsupport::RunInChild(
        [&] {
          body();
          std::fflush(nullptr);
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        120000);
    EXPECT_TRUE(child.exited && child.exitStatus == 0)
        << (child.timedOut ? "still running after 120 s" : "the child failed") << "\n"
        << child.stdoutText << child.stderrText;
  }

  testsupport::TempDir dir;
  std::string ogg;
};

// Looping music on a device that has gone: Play returns, passes decode and
// upload nothing, and the player still pauses, resumes and stops as the game
// asks. It once decoded the piece again and again inside Play, for ever.
TEST_F(DeviceGone, LoopingMusicPlaysOnSilentlyAndDecodesNothing) {
  InChild([&] {
    StartGoneDevice();
    if (::testing::Test::HasFatalFailure()) return;
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, ogg.c_str()), 0);
    player.loop = 1;
    gUploads = 0;
    MusicPlayer::Play(&player);
    for (int pass = 0; pass < 20; ++pass) {
      ServiceMusicPlayers();
      ServiceSoundChannels();
    }
    EXPECT_EQ(player.stream.Tell(), 0) << "decoded for a device that has gone";
    EXPECT_EQ(gUploads, 0);
    EXPECT_TRUE(StreamPlayer::IsPlaying(&player.streamPlayer));
    MusicPlayer::Pause(&player);
    EXPECT_TRUE(StreamPlayer::IsPaused(&player.streamPlayer));
    MusicPlayer::Resume(&player);
    EXPECT_TRUE(StreamPlayer::IsPlaying(&player.streamPlayer));
    MusicPlayer::Stop(&player);
    EXPECT_TRUE(StreamPlayer::IsStopped(&player.streamPlayer));
    MusicPlayer::Close(&player);
  });
}

// Where OpenAL does not tell that the device has gone, its sources still
// stop at once and the channel never refuses a buffer: each pass, Play's
// too, fills each of the player's buffers at most once, and returns.
TEST_F(DeviceGone, EachMusicPassFillsItsBuffersAtMostOnceWhereTheLossIsNotTold) {
  InChild([&] {
    StartGoneDevice();
    if (::testing::Test::HasFatalFailure()) return;
    gHideDisconnect = true;
    MusicPlayer player;
    ASSERT_EQ(MusicPlayer::Open(&player, ogg.c_str()), 0);
    player.loop = 1;
    gUploads = 0;
    MusicPlayer::Play(&player);
    EXPECT_GT(gUploads, 0);
    EXPECT_LE(gUploads, kStreamBuffers) << "in Play";
    for (int pass = 0; pass < 5; ++pass) {
      gUploads = 0;
      ServiceMusicPlayers();
      EXPECT_GT(gUploads, 0) << "pass " << pass;
      EXPECT_LE(gUploads, kStreamBuffers) << "pass " << pass;
    }
    MusicPlayer::Close(&player);
  });
}

// Effects on a device that has gone start no source, and the pool still
// hands out sources, so the game's calls go on as before.
TEST_F(DeviceGone, EffectsPlayNothing) {
  InChild([&] {
    StartGoneDevice();
    if (::testing::Test::HasFatalFailure()) return;
    SoundSample sample;
    ASSERT_EQ(LoadOggSound(&sample, ogg.c_str()), 0);
    ALSound sound;
    ASSERT_EQ(ALSound::LoadSample(&sound, &sample, 0, nullptr), 1);
    const Point pt{240, 320};
    const Rect r{0, 0, 480, 640};
    gPlays = 0;
    for (UInt8 loop : {0, 1}) {
      const UInt32 source = PickSoundSource(1);
      ASSERT_NE(source, 0u);
      PlaySoundAtPoint(ALSound::GetBuffer(&sound, 0), source, &pt, 1.0f, 1.0f, loop);
      ALSound::PlayInRect(&sound, PickSoundSource(0), &r, 1.0f, 1.0f, loop);
    }
    EXPECT_EQ(gPlays, 0);
    ALSound::DeleteBuffer(&sound, -1);
  });
}

// Buffer commands on a device that has gone count as played, one a pass,
// with nothing uploaded, in both channel layers: a queue call that waits on
// a full ring returns, and the callback queued after them runs.
TEST_F(DeviceGone, ChannelBufferCommandsCountAsPlayedWithoutAnUpload) {
  constexpr int kSounds = 5;
  constexpr SInt16 kRingLength = 2;
  struct Layer {
    const char* name;
    std::function<void()> run;
  };
  const Layer layers[] = {
      {"sound channels",
       [] {
         SoundChannel* chan = nullptr;
         ASSERT_EQ(NewSoundChannel(&chan, 5, 0, CountCallback), 0);
         chan->queueLength = kRingLength;
         audiotest::LevelSound level;
         level.frames = 4410;
         Ptr block = level.Make();
         gUploads = 0;
         const SoundCommand play = audiotest::BufferCommand(block);
         for (int i = 0; i < kSounds; ++i) EXPECT_EQ(QueueSoundCommand(chan, &play, 0), 0);
         const SoundCommand callback{kCallBackCmd, 0, 0};
         EXPECT_EQ(QueueSoundCommand(chan, &callback, 0), 0);
         for (int pass = 0; pass < 2 * kSounds && gCallbacks == 0; ++pass) ServiceSoundChannels();
         EXPECT_EQ(chan->head, -1);
         EXPECT_EQ(DisposeSoundChannel(chan), 0);
         DisposePtrBlock_Audio(block);
       }},
      {"early channels",
       [] {
         EarlySoundChannel* chan = nullptr;
         ASSERT_EQ(EarlyNewSoundChannel(&chan, 5, 0, CountEarlyCallback), 0);
         chan->queueLength = kRingLength;
         Handle sound = audiotest::EarlyLevelSound(4410, 2, 1000, 1000);
         gUploads = 0;
         const SoundCommand play = audiotest::EarlyPlayCommand(sound);
         for (int i = 0; i < kSounds; ++i) EXPECT_EQ(EarlyQueueSoundCommand(chan, &play, 0), 0);
         const SoundCommand callback{kCallBackCmd, 0, 0};
         EXPECT_EQ(EarlyQueueSoundCommand(chan, &callback, 0), 0);
         // The layer pumps once a tick.
         for (int pass = 0; pass < 2 * kSounds && gCallbacks == 0; ++pass) {
           usleep(20000);
           EarlyServiceSoundChannels();
         }
         EXPECT_EQ(chan->head, -1);
         EXPECT_EQ(EarlyDisposeSoundChannel(chan), 0);
         DisposeHandleBlock_Audio(sound);
       }},
  };
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.name);
    InChild([&] {
      StartGoneDevice();
      if (::testing::Test::HasFatalFailure()) return;
      gCallbacks = 0;
      layer.run();
      EXPECT_EQ(gCallbacks, 1);
      EXPECT_EQ(gUploads, 0);
    });
  }
}

}  // namespace
