/*
 * Keeps streamed music sounding: each ServiceMusicPlayers call steps the fades and tops up the
 * channels of the listed stream players with decoded chunks. MusicPlayer applies the music
 * preferences and remembers a wish to play, then passes control down to its StreamPlayer, which
 * reads the OggStream and sends the channel commands. Init must have made a channel before
 * playing, stopping or volume calls on a StreamPlayer have any effect. Two global lists, made on
 * first use and deleted when empty, let servicing, volume changes and pause-all reach the players.
 */
#include "Music.h"

#include <algorithm>
#include <cstring>

#include "AudioPrefs.h"
#include "Clocks.h"
#include "Lists.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "SourcePool.h"

namespace {

PtrList<MusicPlayer>* gMusicPlayers;
PtrList<StreamPlayer>* gStreamPlayers;
// One flag per music player, matched by position in gMusicPlayers, so the flags fit only while
// that list keeps its order.
UInt8* gPauseFlags;
UInt32 gPauseFlagCount;
UInt8 gPausedAll;
SInt32 (*gTickSource)();

constexpr SInt32 kChunkBytes = OggStream::kChunkSize;
constexpr SInt32 kBufferStride = kExtSoundHeaderSize + kChunkBytes;

// Takes the pointer by reference so that the global itself becomes nil, which the other functions
// read as "no players".
template <typename T>
void ReleaseEmptyList(PtrList<T>*& list) {
  if (list && list->Count() == 0) {
    delete list;
    list = nullptr;
  }
}

SoundHeader* BufferHeader(StreamPlayer* p, UInt32 index) {
  return reinterpret_cast<SoundHeader*>(p->bufferMemory + static_cast<size_t>(index) * kBufferStride);
}

// The level fills both 16-bit halves of the word, one for each stereo side: 256 becomes
// 0x01000100.
void SendLevel(StreamPlayer* p, SInt32 level) {
  const UInt32 word = static_cast<UInt32>(level) << 16 | (static_cast<UInt32>(level) & 0xFFFF);
  const SoundCommand cmd{kVolumeCmd, 0, word};
  DoSoundCommand(p->channel, &cmd);
}

void SendCommand(StreamPlayer* p, UInt16 code, SInt16 param1 = 0, uintptr_t param2 = 0) {
  const SoundCommand cmd{code, param1, param2};
  DoSoundCommand(p->channel, &cmd);
}

// Lets go of the channel and the buffers, and leaves the stream-player list.
void ReleaseStreamPlayer(StreamPlayer* p) {
  if (gStreamPlayers) {
    gStreamPlayers->RemoveValue(p);
    ReleaseEmptyList(gStreamPlayers);
  }
  // The channel goes before the memory, because its queued commands hold addresses inside
  // bufferMemory.
  if (p->channel && IsOpenALStarted()) DisposeSoundChannel(p->channel);
  p->channel = nullptr;
  DisposePtrBlock_Audio(p->bufferMemory);
  p->bufferMemory = nullptr;
  p->playState = StreamPlayer::kStopped;
  p->filled = 0;
}

}  // namespace

double GetSecondsNow() { return (gTickSource ? gTickSource() : GetTicks()) / 60.0; }

void SetAudioTickSourceForTesting(SInt32 (*source)()) { gTickSource = source; }

// StreamPlayer --------------------------------------------------------------------

UInt32 StreamPlayer::Init(StreamPlayer* p) {
  // An existing channel makes a repeated call harmless, which MusicPlayer::Open relies on.
  if (p->channel) return 1;
  Handle scratch = NewHandleBlockClear_Audio(100);
  if (!scratch) return 1;
  if (NewSoundChannel(&p->channel, 5, 0, nullptr) == 0) {
    UInt8* memory = reinterpret_cast<UInt8*>(NewPtrBlockClear_Audio(kStreamBuffers * kBufferStride));
    UInt16 dataStart = 0;
    if (!memory) {
      DisposeSoundChannel(p->channel);
      p->channel = nullptr;
    } else {
      // The queue is shorter than the ring of 16, so it refuses a command before the ring can come
      // round to a buffer still waiting in it.
      p->channel->queueLength = kStreamQueueLength;
      SetupSoundHeader(scratch, 2, kRate44100, 16, FOUR_CHAR_CODE("NONE"), 60, kChunkBytes, &dataStart);
      p->dataOffset = kExtSoundHeaderSize;
      p->bufferMemory = memory;
      // The extended header ends where the sample data starts, so stepping back its size from
      // dataStart finds it. Service later overwrites the channels, rate and frame count in each
      // copy.
      const UInt8* templateHeader = reinterpret_cast<const UInt8*>(*scratch) + dataStart - kExtSoundHeaderSize;
      for (UInt32 k = 0; k < kStreamBuffers; ++k) {
        std::memcpy(BufferHeader(p, k), templateHeader, kExtSoundHeaderSize);
        p->bufferCommands[k] = {kBufferCmd, 0, reinterpret_cast<uintptr_t>(BufferHeader(p, k))};
      }
      p->bufferIndex = 0;
      p->filled = 0;
      SendCommand(p, kClockCmd, 1, 0);
      SendCommand(p, kGetClockCmd, 0, reinterpret_cast<uintptr_t>(&p->clockWord));
      if (!gStreamPlayers) gStreamPlayers = new PtrList<StreamPlayer>();
      if (!gStreamPlayers->FindValue(p)) gStreamPlayers->AddValue(p);
    }
  }
  DisposeHandleBlock_Audio(scratch);
  return 1;
}

// A nil stream continues the current one. With restart, or with no current stream, the given one
// takes over at once; otherwise it waits in next until the current one runs dry. The closing
// Service call fills the queue without waiting for the next round.
void StreamPlayer::Play(StreamPlayer* p, OggStream* stream, UInt8 restart) {
  if (!p->channel) return;
  if (restart && stream && p->playState == kPlaying) Stop(p);
  OggStream* toPlay = stream;
  if (!stream) {
    toPlay = p->current;
  } else if (restart || !p->current) {
    p->current = stream;
  } else {
    p->next = stream;
  }
  if (toPlay && toPlay->GetState() == OggStream::kOpen) {
    SendCommand(p, kResumeCmd);
    p->playState = kPlaying;
    Service(p);
  }
}

// Flushing comes before quieting, since otherwise a waiting buffer could start as soon as the
// sounding one is cut. The closing Service call can only step a fade, because its feeding loop
// needs kPlaying.
void StreamPlayer::Stop(StreamPlayer* p) {
  if (!p->channel || !p->current) return;
  SendCommand(p, kFlushCmd);
  SendCommand(p, kQuietCmd);
  p->current->Rewind();
  p->filled = 0;
  p->playState = kStopped;
  Service(p);
}

void StreamPlayer::Pause(StreamPlayer* p) {
  if (!p->channel || !p->current || p->playState != kPlaying) return;
  SendCommand(p, kPauseCmd);
  p->playState = kPaused;
}

// With a nil stream the restart flag has no effect, so playback goes on from the chunks already
// queued.
void StreamPlayer::Resume(StreamPlayer* p) {
  if (p->playState == kPaused) Play(p, nullptr, 1);
}

void StreamPlayer::Service(StreamPlayer* p) {
  if (!p->channel) return;
  UpdateFade(p);
  // Checked after the fade step, so a fade keeps to its clock even without a device.
  if (IsSoundDeviceGone()) return;
  // One pass fills each buffer at most once. A source that stops at once,
  // as every source of a device that has gone does, drains the channel as
  // fast as it is fed: its queue never refuses, and looping music would be
  // decoded for ever.
  for (int queued = 0; p->playState == kPlaying && queued < kStreamBuffers;) {
    if (!p->current || p->current->GetState() != OggStream::kOpen) return;
    UpdateFade(p);
    // A chunk that the queue refused last time is still marked filled and is offered again without
    // decoding, so no audio is skipped.
    if (!p->filled) {
      SoundHeader* header = BufferHeader(p, p->bufferIndex);
      bool rewound = false;
      for (;;) {
        const SInt32 n = p->current->Read(reinterpret_cast<UInt8*>(header) + p->dataOffset, kChunkBytes);
        if (n >= 1) {
          const SInt32 channels = p->current->Channels();
          soundheader::Set32(header, soundheader::kChannels, static_cast<UInt32>(channels));
          soundheader::Set32(header, soundheader::kRate, p->current->Rate());
          // Samples are 16-bit, so 4096 bytes of stereo give 4096 / 2 / 2 = 1024 frames.
          soundheader::Set32(header, soundheader::kFrames, static_cast<UInt32>(n / channels / 2));
          p->filled = 1;
          break;
        }
        // A stream that yields nothing even from its start would loop here
        // for ever: it stops instead, as does one that cannot rewind.
        if (rewound) {
          p->playState = kStopped;
          return;
        }
        if (p->next) {
          p->current = p->next;
          p->next = nullptr;
        }
        // Rewinding comes before the loop test so that a piece played once is back at its start
        // for the next Play. Stopping here sends no flush, so buffers already queued still play
        // out.
        if (p->current->Rewind() != 0) {
          p->playState = kStopped;
          return;
        }
        if (!p->loop) {
          p->playState = kStopped;
          return;
        }
        rewound = true;
        if (p->current->GetState() != OggStream::kOpen) break;
      }
    }
    if (!p->filled) continue;
    if (QueueSoundCommand(p->channel, &p->bufferCommands[p->bufferIndex], 1) != 0) return;
    p->bufferIndex = (p->bufferIndex + 1) % kStreamBuffers;
    p->filled = 0;
    ++queued;
  }
}

// Zero seconds sets the volume now and cancels any fade, as equal start and end times mean none is
// running. Otherwise only the fade's ends are recorded and UpdateFade does the work. The stored
// volume leaves out the preference: 128 with musicVolume 128 sends level 64.
void StreamPlayer::SetVolume(StreamPlayer* p, SInt16 volume, float seconds) {
  if (!p->channel) return;
  if (seconds == 0.0f) {
    p->volume = volume;
    const SInt16 level = static_cast<SInt16>(volume * gAudioPrefs.musicVolume / 256);
    SendLevel(p, level);
    p->fadeStartVolume = 0;
    p->fadeTarget = 0;
    p->fadeStart = 0.0;
    p->fadeEnd = 0.0;
    return;
  }
  p->fadeStartVolume = p->volume;
  p->fadeTarget = volume;
  p->fadeStart = GetSecondsNow();
  p->fadeEnd = p->fadeStart + seconds;
}

// Interpolates linearly by elapsed time, so irregular calls don't change a fade's length. Fading
// 256 to 0 over 2 seconds, at 0.5 seconds t is 0.25 and the volume 192. Storing each step lets a
// new fade start from the volume reached, and the last step goes through SetVolume to land exactly
// on the target.
void StreamPlayer::UpdateFade(StreamPlayer* p) {
  if (!p->channel || !(p->fadeEnd - p->fadeStart > 0.0)) return;
  const double t = (GetSecondsNow() - p->fadeStart) / (p->fadeEnd - p->fadeStart);
  if (t < 1.0) {
    const double v = t * (p->fadeTarget - p->fadeStartVolume) + p->fadeStartVolume;
    p->volume = static_cast<SInt16>(v);
    SendLevel(p, static_cast<SInt32>(v * gAudioPrefs.musicVolume * (1.0 / 256.0)));
  } else {
    SetVolume(p, p->fadeTarget, 0.0f);
  }
}

void StreamPlayer::SetLatency(StreamPlayer* p, float milliseconds) {
  SInt32 channels = p->current ? p->current->Channels() : 2;
  // A closed stream reports 0 channels, which would divide by zero below. The limit comes to 1486
  // for stereo and 2972 for mono.
  if (channels < 1) channels = 2;
  const float limit = static_cast<float>(131072000 / channels / 44100);
  p->latencyLimit = std::min(milliseconds, limit);
}

// MusicPlayer ---------------------------------------------------------------------

MusicPlayer::MusicPlayer() { RegisterMusicPlayer(this); }

// The body runs before the members are destroyed, so the stream player leaves the service list
// while its OggStream still exists.
MusicPlayer::~MusicPlayer() {
  UnregisterMusicPlayer(this);
  // The channel would otherwise read buffers that are gone.
  ReleaseStreamPlayer(&streamPlayer);
}

SInt32 MusicPlayer::Open(MusicPlayer* player, const char* path) {
  StreamPlayer::Init(&player->streamPlayer);
  // Must precede opening, which closes the old file that the stream player may still be reading.
  Stop(player);
  if (!player->stream.Open(path)) return kErrFailed;
  player->fileName = path;
  player->wantsToPlay = 0;
  StreamPlayer::SetVolume(&player->streamPlayer, 256, 0.0f);
  return 0;
}

void MusicPlayer::Play(MusicPlayer* player) {
  // Noted before the preference test, so a looping piece requested while music is off can be
  // started later by Resume.
  if (player->loop) player->wantsToPlay = 1;
  if (!gAudioPrefs.musicOn) return;
  StreamPlayer::SetLoop(&player->streamPlayer, player->loop);
  StreamPlayer::Play(&player->streamPlayer, &player->stream, 1);
}

void MusicPlayer::Stop(MusicPlayer* player) { StreamPlayer::Stop(&player->streamPlayer); }

void MusicPlayer::Pause(MusicPlayer* player) { StreamPlayer::Pause(&player->streamPlayer); }

void MusicPlayer::Resume(MusicPlayer* player) {
  if (!gAudioPrefs.musicOn) return;
  if (StreamPlayer::IsPaused(&player->streamPlayer))
    StreamPlayer::Resume(&player->streamPlayer);
  else if (player->wantsToPlay)
    Play(player);
}

void MusicPlayer::SetVolume(MusicPlayer* player, SInt16 volume) {
  // Keeps the unscaled volume so that ApplyMusicVolumes can work from it again after a preference
  // change without compounding the scaling.
  player->streamPlayer.ownerVolume = volume;
  StreamPlayer::SetVolume(&player->streamPlayer, static_cast<SInt16>(volume * gAudioPrefs.musicVolume / 255),
                          0.0f);
}

void MusicPlayer::Close(MusicPlayer* player) {
  // Stopping rewinds the stream, so it has to happen while the file is still open.
  StreamPlayer::Stop(&player->streamPlayer);
  player->wantsToPlay = 0;
  player->stream.Close();
  player->fileName.clear();
}

void RegisterMusicPlayer(MusicPlayer* player) {
  if (!gMusicPlayers) gMusicPlayers = new PtrList<MusicPlayer>();
  gMusicPlayers->AddValue(player);
}

void UnregisterMusicPlayer(MusicPlayer* player) {
  if (!gMusicPlayers) return;
  gMusicPlayers->RemoveValue(player);
  ReleaseEmptyList(gMusicPlayers);
}

void ApplyMusicVolumes() {
  if (!gMusicPlayers) return;
  for (PtrNode<MusicPlayer>* node = gMusicPlayers->First(); node; node = node->next)
    MusicPlayer::SetVolume(node->value, node->value->streamPlayer.ownerVolume);
}

// Reads node->next after Service returns, so Service must not take a player off the list.
void ServiceMusicPlayers() {
  if (!gStreamPlayers) return;
  for (PtrNode<StreamPlayer>* node = gStreamPlayers->First(); node; node = node->next)
    StreamPlayer::Service(node->value);
}

// Stops the players rather than pausing them, so ResumeAllMusic starts pieces from the beginning.
// Each flag is read before Stop clears the playing state; a piece that was only paused gets 0 and
// stays silent.
void PauseAllMusic() {
  FreeMusicPauseFlags();
  if (!gMusicPlayers) return;
  gPauseFlagCount = gMusicPlayers->Count();
  gPauseFlags = new UInt8[gPauseFlagCount];
  UInt32 i = 0;
  for (PtrNode<MusicPlayer>* node = gMusicPlayers->First(); node; node = node->next, ++i) {
    gPauseFlags[i] = StreamPlayer::IsPlaying(&node->value->streamPlayer);
    MusicPlayer::Stop(node->value);
  }
  gPausedAll = 1;
}

void ResumeAllMusic() {
  if (!gPausedAll) return;
  if (gMusicPlayers && gPauseFlags) {
    UInt32 i = 0;
    // The count bound keeps players added since the pause from reading past the flags.
    for (PtrNode<MusicPlayer>* node = gMusicPlayers->First(); node && i < gPauseFlagCount; node = node->next, ++i) {
      if (gPauseFlags[i]) MusicPlayer::Play(node->value);
    }
  }
  gPausedAll = 0;
}

void FreeMusicPauseFlags() {
  delete[] gPauseFlags;
  gPauseFlags = nullptr;
  gPauseFlagCount = 0;
}

// Fetches the first node afresh each round, because releasing a player removes its node and, with
// the last one, deletes the list.
void ReleaseStreamPlayersForTesting() {
  while (gStreamPlayers && gStreamPlayers->First()) ReleaseStreamPlayer(gStreamPlayers->First()->value);
}
