#include "SourcePool.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Clocks.h"
#include "EarlyChannels.h"
#include "Music.h"
#include "SoundChannels.h"
#include "SoundEffects.h"
#include "Sys.h"

SourcePool gSourcePool;

namespace {

UInt8 gOpenALStarted;
UInt8 gDeviceGone;
UInt8 gDeviceOpened;  // opened or given up on, until CloseOpenAL
constexpr int kSourceAttempts = 10;
// How often a wait that heeds the shutdown signal looks at it.
constexpr unsigned kSignalLookMilliseconds = 20;
// Threads left running inside OpenAL by a wait that gave up on them.
std::atomic<int> gThreadsLeftInOpenAL{0};

void CloseDevice() {
  ALCcontext* context = alcGetCurrentContext();
  if (!context) return;
  ALCdevice* device = alcGetContextsDevice(context);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

void ClearStartedFlags() {
  gOpenALStarted = 0;
  gDeviceGone = 0;
  gDeviceOpened = 0;
  ClearEarlyOpenALStarted();
}

// Runs work on a thread of its own and waits for it at most `milliseconds`
// (with heedSignal, no longer once a shutdown signal has come): false when it
// has not ended by then, or no thread could be made. A thread given up on is
// left running: its work may ask whether it is still wanted, and leftover,
// when given, runs after that work, for what it made that nobody will use.
using Wanted = std::function<bool()>;
bool RunWithin(const std::function<void(const Wanted&)>& work, unsigned milliseconds, bool heedSignal,
               const std::function<void()>& leftover = nullptr) {
  struct Done {
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    bool givenUp = false;
  };
  const auto done = std::make_shared<Done>();
  std::thread worker;
  try {
    worker = std::thread([work, leftover, done] {
      work([done] {
        const std::lock_guard<std::mutex> hold(done->lock);
        return !done->givenUp;
      });
      std::unique_lock<std::mutex> hold(done->lock);
      done->finished = true;
      done->ended.notify_all();
      if (!done->givenUp) return;
      hold.unlock();
      if (leftover) leftover();
      --gThreadsLeftInOpenAL;
    });
  } catch (const std::system_error&) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const auto slice = heedSignal ? std::chrono::milliseconds(kSignalLookMilliseconds)
                                : std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> hold(done->lock);
  while (!done->finished && !(heedSignal && ShutdownSignal() != 0)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    done->ended.wait_for(hold, std::min<std::chrono::steady_clock::duration>(slice, deadline - now));
  }
  if (!done->finished) {
    done->givenUp = true;
    ++gThreadsLeftInOpenAL;
    hold.unlock();
    worker.detach();
    return false;
  }
  hold.unlock();
  worker.join();
  return true;
}

}  // namespace

// A server that takes the connection and never answers holds the open for as
// long as it likes, so the open runs on a thread of its own; that thread
// closes what it opens late, unused: only the caller makes a context current.
void OpenDefaultDevice() {
  if (gDeviceOpened) return;
  gDeviceOpened = 1;
  struct Opened {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
  };
  const auto opened = std::make_shared<Opened>();
  // A device that answers after the wait has ended gets no context: it never plays.
  const auto openDevice = [opened](const Wanted& wanted) {
    opened->device = alcOpenDevice(nullptr);
    if (opened->device && wanted()) opened->context = alcCreateContext(opened->device, nullptr);
  };
  const auto unused = [opened] {
    if (opened->context) alcDestroyContext(opened->context);
    if (opened->device) alcCloseDevice(opened->device);
  };
  if (!RunWithin(openDevice, kOpenOpenALMilliseconds, true, unused)) return;
  if (opened->context && alcMakeContextCurrent(opened->context)) return;
  unused();
}

void PlaceDefaultListener() {
  const ALfloat position[3] = {0.0f, 0.0f, 1.0f};
  const ALfloat velocity[3] = {0.0f, 0.0f, 0.0f};
  const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
  alListenerfv(AL_POSITION, position);
  alListenerfv(AL_VELOCITY, velocity);
  alListenerfv(AL_ORIENTATION, orientation);
}

void StartOpenAL() {
  if (gOpenALStarted) return;
  OpenDefaultDevice();
  PlaceDefaultListener();
  gOpenALStarted = 1;
}

UInt8 IsOpenALStarted() { return gOpenALStarted; }

UInt8 IsSoundDeviceGone() {
  if (gDeviceGone) return 1;
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
  if (!device || !alcIsExtensionPresent(device, "ALC_EXT_disconnect")) return 0;
  ALCint connected = ALC_TRUE;
  alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
  gDeviceGone = connected == ALC_FALSE;
  return gDeviceGone;
}

UInt32 CreateSourcePool() {
  if (gSourcePool.count != 0) return static_cast<UInt32>(gSourcePool.count);
  gSourcePool.count = 0;
  // Without a context nothing can change between attempts, so none waits.
  const bool haveContext = alcGetCurrentContext() != nullptr;
  for (int index = 0; index < kMaxPoolSources; ++index) {
    ALuint source = 0;
    for (int attempt = 0; haveContext && attempt < kSourceAttempts; ++attempt) {
      source = 0;
      alGetError();
      alGenSources(1, &source);
      if (alGetError() == AL_NO_ERROR) break;
      source = 0;
      DelayTicks(1);
    }
    gSourcePool.sources[index] = source;
    gSourcePool.reserved[index] = 0;
    if (source == 0) break;
    gSourcePool.count = index + 1;
  }
  return static_cast<UInt32>(gSourcePool.count);
}

UInt32 GetSourceCount() { return static_cast<UInt32>(gSourcePool.count); }

void StopSource(UInt32 source) { alSourceStop(source); }

void StopAllSources() {
  for (SInt32 i = 0; i < gSourcePool.count; ++i) alSourceStop(gSourcePool.sources[i]);
}

void DeleteSourcePool() {
  for (SInt32 i = gSourcePool.count - 1; i >= 0; --i) {
    alSourceStop(gSourcePool.sources[i]);
    alDeleteSources(1, &gSourcePool.sources[i]);
  }
  gSourcePool.count = 0;
}

void SetSourceReserved(UInt32 index, UInt8 flag) {
  if (index < static_cast<UInt32>(gSourcePool.count)) gSourcePool.reserved[index] = flag;
}

UInt8 IsSourceReserved(UInt32 index) {
  return index < static_cast<UInt32>(gSourcePool.count) ? gSourcePool.reserved[index] : 0;
}

UInt32 FindIdleSource() {
  const SInt32 n = gSourcePool.count;
  if (n < 1) return 0;
  for (SInt32 i = 1; i <= n; ++i) {
    const SInt32 k = (gSourcePool.lastPicked + i) % n;
    if (gSourcePool.reserved[k]) continue;
    ALint state = 0;
    alGetSourcei(gSourcePool.sources[k], AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
      gSourcePool.lastPicked = k;
      return gSourcePool.sources[k];
    }
  }
  return 0;
}

UInt32 PickSoundSource(UInt8 preferFree) {
  if (preferFree) {
    const UInt32 idle = FindIdleSource();
    if (idle) return idle;
  }
  const SInt32 n = gSourcePool.count;
  if (n < 1) return 0;
  for (SInt32 i = 1; i <= n; ++i) {
    const SInt32 k = (gSourcePool.lastPicked + i) % n;
    if (gSourcePool.reserved[k]) continue;
    gSourcePool.lastPicked = k;
    return gSourcePool.sources[k];
  }
  return 0;
}

void SetSoundFieldRect(const Rect* rect) { gSourcePool.soundField = *rect; }

void CloseOpenAL() {
  if (!gOpenALStarted && !IsEarlyOpenALStarted()) return;
  // OpenAL's teardown waits for its mixer thread, which a device that blocks
  // (a sound server that stopped reading) holds in a write for ever, past
  // any signal. So at the process's exit the teardown alone runs on a thread
  // of its own, in a game that is otherwise one thread: the exit, whose files
  // are saved by now, then ends without it. A shutdown the process outlives
  // (a test's) waits for it.
  // An open the start gave up on is still inside OpenAL too, so the exit
  // does not wait for it either.
  if (!IsProcessEnding())
    CloseDevice();
  else if (gThreadsLeftInOpenAL > 0 || !RunWithin([](const Wanted&) { CloseDevice(); }, kCloseOpenALMilliseconds, false))
    AbandonExit();
  ClearStartedFlags();
}

void ShutdownAudioForTesting() {
  DeleteSourcePool();
  for (int i = 0; i < kMaxPoolSources; ++i) {
    gSourcePool.sources[i] = 0;
    gSourcePool.currentBuffer[i] = 0;
    gSourcePool.reserved[i] = 0;
  }
  gSourcePool.lastPicked = 0;
  ReleaseStreamPlayersForTesting();
  // A failed dispose still unlinks, except when OpenAL never started.
  while (SoundChannel* chan = GetSoundChannelList()) {
    DisposeSoundChannel(chan);
    if (GetSoundChannelList() == chan) break;
  }
  DisposeAllEarlyChannels();
  DeleteAllSoundBuffers();
  CloseOpenAL();
}
