#include "SoundChannels.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "Clocks.h"
#include "CommandQueue.h"
#include "ResultCodes.h"
#include "SoundData.h"
#include "SourcePool.h"

namespace {

SoundChannel* gChannelList;
// Mono and 8-bit chunks are widened to 16-bit stereo here before upload.
SInt16 gStereoExpansion[32768];

constexpr SInt16 kOpenALSynth = 5;
constexpr int kChannelSourceAttempts = 10;
constexpr SInt32 kMaxFillBytes = 65536;
constexpr ALsizei kSilenceBytes = 2048;

void LinkChannel(SoundChannel* chan) {
  chan->next = gChannelList;
  gChannelList = chan;
}

void UnlinkChannel(SoundChannel* chan) {
  for (SoundChannel** link = &gChannelList; *link; link = &(*link)->next) {
    if (*link == chan) {
      *link = chan->next;
      return;
    }
  }
}

ALuint MakeChannelSource() {
  if (!alcGetCurrentContext()) return 0;
  for (int attempt = 0; attempt < kChannelSourceAttempts; ++attempt) {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    const ALenum error = alGetError();
    DelayTicks(2);
    if (error == AL_NO_ERROR) return source;
  }
  return 0;
}

float LevelsToGain(uintptr_t param2) {
  const UInt32 levels = static_cast<UInt32>(param2);
  const SInt32 left = static_cast<SInt16>(levels >> 16);
  const SInt32 right = static_cast<SInt32>(levels & 0xFFFF);
  const float gain = static_cast<float>(left + right) * 0.5f * (1.0f / 256.0f);
  return gain < 0.0f ? 0.0f : gain;
}

ALint SourceValue(ALuint source, ALenum what) {
  ALint value = 0;
  alGetSourcei(source, what, &value);
  return value;
}

// The buffers keep the source's queue at their front, in queue order
// (buffersUsed of them); the ones after it are free.

// A buffer just queued moves from the free ones to the back of the queue.
void MarkQueued(ChannelSource* cs, ALuint buffer) {
  UInt32* const used = cs->buffers + cs->buffersUsed;
  UInt32* const end = cs->buffers + kChannelStreamBuffers;
  UInt32* const at = std::find(used, end, buffer);
  if (at == end) return;
  std::rotate(used, at, at + 1);
  ++cs->buffersUsed;
}

// Unqueues count buffers from the front of the source's queue; each goes back
// among the free ones.
void TakeBack(ChannelSource* cs, ALint count) {
  for (ALint i = 0; i < count; ++i) {
    ALuint buffer = 0;
    alGetError();
    alSourceUnqueueBuffers(cs->source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) return;
    UInt32* const used = cs->buffers + cs->buffersUsed;
    UInt32* const at = std::find(cs->buffers, used, buffer);
    if (at == used) continue;
    std::rotate(at, at + 1, used);
    --cs->buffersUsed;
  }
}

// Takes back what the source has played, never more: a playing one tells
// how many; a stopped one has played all it holds (and counts them all as
// processed); one never started holds none played. Played buffers left in the
// queue would be heard again when the source starts, from its queue's front.
// Answers the state the source was found in.
ALint TakeBackPlayed(ChannelSource* cs) {
  const ALint state = SourceValue(cs->source, AL_SOURCE_STATE);
  if (state == AL_STOPPED)
    TakeBack(cs, SourceValue(cs->source, AL_BUFFERS_QUEUED));
  else if (state != AL_INITIAL)
    TakeBack(cs, SourceValue(cs->source, AL_BUFFERS_PROCESSED));
  return state;
}

// Stops the source and lets go of its whole queue, played or not: rewound to
// the initial state, a source takes an empty buffer list (it reports nothing
// processed, so its buffers cannot be unqueued).
void ReleaseQueue(ChannelSource* cs) {
  alSourceRewind(cs->source);
  alSourcei(cs->source, AL_BUFFER, 0);
  alGetError();
  cs->buffersUsed = 0;
}

// Uploads hold whole 16-bit stereo frames: each is one mono sample, or two
// samples of any other channel count.
SInt32 UploadUnit(SInt32 channels, SInt32 sampleBytes) { return (channels == 1 ? 1 : 2) * sampleBytes; }

// 8-bit samples are offset binary; any other size is read as 16-bit.
SInt32 SampleBytes(const SoundHeader* header) { return GetSoundHeaderSampleSize(header) == 8 ? 1 : 2; }

// The bytes of the current buffer command's samples that go up, in whole
// uploads; 0 when it has none, -1 when its header's counts are damaged past
// what a read position holds (they are never wrapped round).
SInt64 PlayableBytes(const SoundChannel* chan) {
  const auto* header = reinterpret_cast<const SoundHeader*>(chan->current.param2);
  const SInt32 channels = GetSoundHeaderChannels(header);
  if (channels < 1) return -1;
  const SInt32 sampleBytes = SampleBytes(header);
  const unsigned __int128 total =
      static_cast<unsigned __int128>(GetSoundHeaderFrames(header)) * static_cast<UInt32>(channels) * sampleBytes;
  if (total > UINT32_MAX) return -1;
  const SInt64 bytes = static_cast<SInt64>(total);
  return bytes - bytes % UploadUnit(channels, sampleBytes);
}

// The current buffer command is done with.
void EndBufferCommand(SoundChannel* chan) {
  chan->source->readPosition = 0;
  chan->current.code = 0;
}

// The rate the current buffer command's samples play at: its header's, else
// the channel's.
ALsizei CommandRate(const SoundChannel* chan) {
  const UInt32 stated = GetSoundHeaderRate(reinterpret_cast<const SoundHeader*>(chan->current.param2)) >> 16;
  const UInt32 rate = stated ? stated : chan->source->rate;
  return rate ? static_cast<ALsizei>(std::min<UInt32>(rate, INT32_MAX)) : static_cast<ALsizei>(kRate44100 >> 16);
}

// OpenAL refuses to queue a buffer beside buffers of another rate, played or
// not. A command at a new rate waits until the source has played what it
// holds (the next step then takes it all back); a source holding buffers it
// was never started on is started, so they are heard rather than lost.
// Answers whether the command may queue now.
bool ReadyForRate(ChannelSource* cs, ALsizei rate, ALint state) {
  if (static_cast<ALsizei>(cs->queuedRate) == rate || SourceValue(cs->source, AL_BUFFERS_QUEUED) == 0) return true;
  if (state != AL_PLAYING) alSourcePlay(cs->source);
  return false;
}

// The buffer step of code 81. Answers whether the pass goes on.
bool BufferStep(SoundChannel* chan) {
  ChannelSource* cs = chan->source;
  // A device that has gone plays nothing: the command counts as played, one
  // a pass, so waits on the queue end and the commands after it still run.
  if (IsSoundDeviceGone()) {
    EndBufferCommand(chan);
    return false;
  }
  const ALint state = TakeBackPlayed(cs);
  if (PlayableBytes(chan) <= 0) {
    EndBufferCommand(chan);
    return true;
  }
  if (!ReadyForRate(cs, CommandRate(chan), state)) return false;
  // A playing source may run dry while buffers are queued. Asked after each
  // queue call, it tells: found stopped, it played everything queued before
  // that buffer; still playing, it will play that buffer too. What it cannot
  // tell is a stop after the queue call that played that buffer as well (a
  // mixing update that ran between the call and the question and got through
  // it): that buffer is then heard twice. OpenAL resets a stopped source's
  // offset and counts all its buffers as processed, so nothing shows it.
  bool live = state == AL_PLAYING;
  bool ended = false;
  bool refused = false;
  bool queued = false;
  while (cs->buffersUsed < kChannelStreamBuffers) {
    const UInt8 fill = FillChannelBuffer(chan, cs->buffers[cs->buffersUsed]);
    if (fill == kFillRefused) {
      refused = true;
      break;
    }
    if (fill == kFillDropped) {
      ended = true;
      break;
    }
    queued = true;
    if (live && SourceValue(cs->source, AL_SOURCE_STATE) == AL_STOPPED) {
      // Only this buffer may not have played: it stays, on a rewound source.
      TakeBack(cs, static_cast<ALint>(cs->buffersUsed) - 1);
      alSourceRewind(cs->source);
      live = false;
    }
    if (fill == kFillEnded) {
      ended = true;
      break;
    }
  }
  if (queued) {
    const ALint now = SourceValue(cs->source, AL_SOURCE_STATE);
    if (live && now == AL_STOPPED) {
      // It ran dry after the last question, so it played all it held.
      TakeBack(cs, SourceValue(cs->source, AL_BUFFERS_QUEUED));
    } else if (now != AL_PLAYING) {
      alSourcePlay(cs->source);
    }
  }
  return !ended && !refused && queued;
}

}  // namespace

SoundChannel* GetSoundChannelList() { return gChannelList; }

void ServiceSoundChannels() {
  if (!IsOpenALStarted()) return;
  SoundChannel* chan = gChannelList;
  while (chan) {
    SoundChannel* next = chan->next;
    ServiceSoundChannel(chan);
    chan = next;
  }
}

void ServiceSoundChannel(SoundChannel* chan) {
  if (!chan || !chan->source) return;
  ChannelSource* cs = chan->source;
  for (;;) {
    // Pause holds the queue and the buffer command (what OpenAL holds plays
    // on); any other command DoSoundCommand sends takes effect at once, so an
    // owner can quiet, flush or turn down a paused channel.
    if (chan->paused && (chan->current.code == 0 || chan->current.code == kBufferCmd)) return;
    if (chan->current.code == 0) {
      if (chan->head == -1) return;
      TakeQueuedCommand(chan);
    }
    bool goOn = true;
    switch (chan->current.code) {
      case kQuietCmd:
        cs->readPosition = 0;
        ReleaseQueue(cs);
        chan->current.code = 0;
        break;
      case kFlushCmd:
        chan->head = -1;
        chan->current.code = 0;
        break;
      case kCallBackCmd:
        RunChannelCallback(chan);
        chan->current.code = 0;
        break;
      case kVolumeCmd:
        cs->gain = LevelsToGain(chan->current.param2);
        alSourcef(cs->source, AL_GAIN, cs->gain);
        chan->current.code = 0;
        break;
      case kGetClockCmd:
        if (chan->current.param2) {
          const UInt32 zero = 0;
          std::memcpy(reinterpret_cast<void*>(chan->current.param2), &zero, sizeof zero);
        }
        chan->current.code = 0;
        break;
      case kBufferCmd:
        goOn = BufferStep(chan);
        break;
      default:  // clock and anything unknown
        chan->current.code = 0;
        break;
    }
    if (chan->inCommand || !goOn) return;
  }
}

OSErr NewSoundChannel(SoundChannel** chan, SInt16 synth, UInt32 /*init*/, SoundChannelCallback callback) {
  if (!IsOpenALStarted()) StartOpenAL();
  if (*chan) DisposeSoundChannel(*chan);
  *chan = nullptr;
  auto* c = new (std::nothrow) SoundChannel{};
  if (!c) return kErrMemFull;
  if (synth != kOpenALSynth) {
    delete c;
    return kErrFailed;
  }
  LinkChannel(c);
  c->callback = callback;
  c->queueLength = kChannelQueueSize;
  c->head = -1;
  c->tail = 0;

  auto* cs = new (std::nothrow) ChannelSource{};
  ALuint source = cs ? MakeChannelSource() : 0;
  if (source) {
    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcefv(source, AL_POSITION, zero);
    alSourcefv(source, AL_VELOCITY, zero);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    cs->source = source;
    alGetError();
    alGenBuffers(kChannelStreamBuffers, cs->buffers);
    if (alGetError() == AL_NO_ERROR) {
      cs->rate = 44100;
      cs->gain = 1.0f;
      cs->readPosition = 0;
      static const UInt8 silence[kSilenceBytes] = {};
      bool ok = true;
      for (int i = 0; i < kChannelStreamBuffers && ok; ++i) {
        alBufferData(cs->buffers[i], AL_FORMAT_STEREO16, silence, kSilenceBytes, 44100);
        ok = alGetError() == AL_NO_ERROR;
      }
      if (ok) {
        cs->buffersUsed = 0;
        c->source = cs;
        *chan = c;
        return 0;
      }
      alDeleteBuffers(kChannelStreamBuffers, cs->buffers);
    }
    alDeleteSources(1, &source);
    alGetError();
  }
  delete cs;
  UnlinkChannel(c);
  delete c;
  return kErrNotEnoughHardware;
}

OSErr DisposeSoundChannel(SoundChannel* chan) {
  if (!IsOpenALStarted() || !chan) return kErrFailed;
  UnlinkChannel(chan);
  ChannelSource* cs = chan->source;
  if (cs) {
    alGetError();
    alSourceStop(cs->source);
    if (alGetError() != AL_NO_ERROR) return kErrFailed;
    ALint processed = 0;
    alGetSourcei(cs->source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(cs->source, 1, &buffer);
    }
    if (alGetError() != AL_NO_ERROR) return kErrUnqueueFailed;
    alDeleteSources(1, &cs->source);
    if (alGetError() != AL_NO_ERROR) return kErrSourceNotDeleted;
    alDeleteBuffers(kChannelStreamBuffers, cs->buffers);
    if (alGetError() != AL_NO_ERROR) return kErrBuffersNotDeleted;
  }
  delete cs;
  delete chan;
  return 0;
}

OSErr QueueSoundCommand(SoundChannel* chan, const SoundCommand* cmd, UInt8 noWait) {
  return QueueChannelCommand(chan, cmd, noWait, ServiceSoundChannels);
}

OSErr DoSoundCommand(SoundChannel* chan, const SoundCommand* cmd) {
  if (cmd->code == kPauseCmd) chan->paused = 1;
  if (cmd->code == kResumeCmd) chan->paused = 0;
  if (cmd->code == kBufferCmd && chan->source) chan->source->readPosition = 0;
  const SoundCommand saved = chan->current;
  // A callback done at once may do another command at once on this channel:
  // that call must leave this pump stopping after this command.
  const UInt16 outer = chan->inCommand;
  chan->current = *cmd;
  chan->inCommand = 1;
  ServiceSoundChannel(chan);
  chan->inCommand = outer;
  if (cmd->code != kBufferCmd && cmd->code != kQuietCmd) chan->current = saved;
  return 0;
}

UInt8 FillChannelBuffer(SoundChannel* chan, UInt32 alBuffer) {
  ChannelSource* cs = chan->source;
  auto* header = reinterpret_cast<SoundHeader*>(chan->current.param2);
  const UInt8* data = GetSoundHeaderData(header);
  const SInt64 total = PlayableBytes(chan);
  if (!data || total <= 0) {
    EndBufferCommand(chan);
    return kFillDropped;
  }
  const SInt32 channels = GetSoundHeaderChannels(header);
  const SInt32 sampleBytes = SampleBytes(header);
  const bool eightBit = sampleBytes == 1;
  const SInt32 unit = UploadUnit(channels, sampleBytes);
  SInt64 remaining = std::min<SInt64>(total - cs->readPosition, kMaxFillBytes);
  if (remaining < 0) remaining = 0;
  const UInt8* from = data + cs->readPosition;
  const ALsizei rate = CommandRate(chan);
  SInt32 taken = 0;
  alGetError();
  if (channels == 1 || eightBit) {
    // Every upload is 16-bit stereo, so one source never queues two formats:
    // mono samples are doubled and 8-bit ones widened in the expansion area.
    const SInt32 growth = (channels == 1 ? 2 : 1) * (2 / sampleBytes);
    taken = static_cast<SInt32>(std::min<SInt64>(remaining, kMaxFillBytes / growth));
    taken -= taken % unit;
    SInt32 out = 0;
    for (SInt32 i = 0; i < taken / sampleBytes; ++i) {
      SInt16 sample;
      if (eightBit) {
        sample = static_cast<SInt16>((from[i] - 128) * 256);
      } else {
        std::memcpy(&sample, from + 2 * i, 2);
      }
      gStereoExpansion[out++] = sample;
      if (channels == 1) gStereoExpansion[out++] = sample;
    }
    alBufferData(alBuffer, AL_FORMAT_STEREO16, gStereoExpansion, out * 2, rate);
  } else {
    taken = static_cast<SInt32>(remaining);
    alBufferData(alBuffer, AL_FORMAT_STEREO16, from, taken, rate);
  }
  if (alGetError() != AL_NO_ERROR) return kFillRefused;
  // A stopped source holds only what it played: it gives that back and is
  // rewound first, so whoever starts it next hears only the new buffers.
  if (SourceValue(cs->source, AL_SOURCE_STATE) == AL_STOPPED) {
    TakeBackPlayed(cs);
    alSourceRewind(cs->source);
  }
  alSourceQueueBuffers(cs->source, 1, &alBuffer);
  if (alGetError() != AL_NO_ERROR) return kFillRefused;
  MarkQueued(cs, alBuffer);
  cs->queuedRate = static_cast<UInt32>(rate);
  cs->readPosition += static_cast<UInt32>(taken);
  if (cs->readPosition < total && taken > 0) return kFillQueued;
  EndBufferCommand(chan);
  return kFillEnded;
}

OSErr GetChannelInfo(SoundChannel* /*chan*/, OSType selector, void* out) {
  if (selector == FOUR_CHAR_CODE("chan")) {
    const UInt16 value = 2;
    std::memcpy(out, &value, sizeof value);
  } else if (selector == FOUR_CHAR_CODE("ssiz")) {
    const UInt16 value = 16;
    std::memcpy(out, &value, sizeof value);
  } else if (selector == FOUR_CHAR_CODE("srat")) {
    const UInt32 value = kRate44100;
    std::memcpy(out, &value, sizeof value);
  }
  return 0;
}

OSErr GetChannelStatus(SoundChannel* chan, UInt32 size, SoundChannelStatus* status) {
  if (!chan || !chan->source || !status) return 0;
  ALint state = 0;
  alGetError();
  alGetSourcei(chan->source->source, AL_SOURCE_STATE, &state);
  if (alGetError() != AL_NO_ERROR) return 0;
  SoundChannelStatus answer{};
  answer.busy = state == AL_PLAYING || state == AL_PAUSED;
  answer.paused = state == AL_PAUSED;
  std::memcpy(status, &answer, std::min<UInt32>(size, sizeof answer));
  return 0;
}

OSErr QueryOutputDevice(UInt16* channels, UInt16* sampleSize, UInt32* rate) {
  SoundChannel* chan = nullptr;
  OSErr err = NewSoundChannel(&chan, kOpenALSynth, 48, nullptr);
  if (err) return err;
  err = GetChannelInfo(chan, FOUR_CHAR_CODE("chan"), channels);
  if (!err) err = GetChannelInfo(chan, FOUR_CHAR_CODE("ssiz"), sampleSize);
  if (!err) err = GetChannelInfo(chan, FOUR_CHAR_CODE("srat"), rate);
  if (err) return err;
  return DisposeSoundChannel(chan);
}

SoundChannelCallback MakeChannelCallback(SoundChannelCallback routine) { return routine; }
SoundChannelCallback MakeChannelCallbackTwin(SoundChannelCallback routine) { return routine; }
