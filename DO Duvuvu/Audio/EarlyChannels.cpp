#include "EarlyChannels.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Clocks.h"
#include "CommandQueue.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "SourcePool.h"
#include "SoundData.h"
#include "System.h"

namespace {

UInt8 gEarlyStarted;
EarlySoundChannel* gEarlyList;
SInt32 gLastPumpTick = -1;
SInt16 gEarlyExpansion[1024];

constexpr ALsizei kEarlyBufferBytes = 2048;

void Unlink(EarlySoundChannel* chan) {
  for (EarlySoundChannel** link = &gEarlyList; *link; link = &(*link)->next) {
    if (*link == chan) {
      *link = chan->next;
      return;
    }
  }
}

UInt32 Read32(const UInt8* p) {
  UInt32 v;
  std::memcpy(&v, p, 4);
  return v;
}

UInt16 Read16(const UInt8* p) {
  UInt16 v;
  std::memcpy(&v, p, 2);
  return v;
}

// What a buffer command plays: 16-bit samples in 1 or 2 channels after the
// packed header.
struct EarlySamples {
  const UInt8* data;
  UInt32 channels;
  UInt64 bytes;
};

// False for a command without a header or with samples of another size or
// channel count: this layer cannot play them, and uploaded as they are they
// would be heard as noise.
bool ReadEarlySamples(const SoundCommand& cmd, EarlySamples* samples) {
  const auto* header = reinterpret_cast<const UInt8*>(cmd.param2);
  if (!header) return false;
  const UInt32 channels = Read32(header + 4);
  if ((channels != 1 && channels != 2) || Read16(header + kEarlyHeaderSampleSize) != 16) return false;
  *samples = {header + kEarlySoundHeaderSize, channels,
              static_cast<UInt64>(Read32(header + kEarlyHeaderFrames)) * channels * 2};
  return true;
}

void EndEarlyCommand(EarlySoundChannel* chan) {
  chan->source->readPosition = 0;
  chan->current.code = 0;
}

// Copies the next piece of the samples into one buffer and queues it; the
// command ends with its last piece. Mono is widened so every buffer of the
// source stays STEREO16.
void FillEarlyBuffer(EarlySoundChannel* chan, const EarlySamples& samples, ALuint buffer) {
  EarlyChannelSource* cs = chan->source;
  const UInt8* data = samples.data + cs->readPosition;
  const UInt64 remaining = samples.bytes - cs->readPosition;
  UInt32 taken;
  if (samples.channels == 1) {
    taken = static_cast<UInt32>(std::min<UInt64>(remaining, kEarlyBufferBytes / 2)) & ~1u;
    for (UInt32 i = 0; i < taken / 2; ++i) {
      SInt16 s;
      std::memcpy(&s, data + 2 * i, 2);
      gEarlyExpansion[2 * i] = s;
      gEarlyExpansion[2 * i + 1] = s;
    }
    alBufferData(buffer, AL_FORMAT_STEREO16, gEarlyExpansion, static_cast<ALsizei>(taken * 2), 44100);
  } else {
    taken = static_cast<UInt32>(std::min<UInt64>(remaining, kEarlyBufferBytes)) & ~3u;
    alBufferData(buffer, AL_FORMAT_STEREO16, data, static_cast<ALsizei>(taken), 44100);
  }
  alSourceQueueBuffers(cs->source, 1, &buffer);
  cs->readPosition += taken;
  if (cs->readPosition >= samples.bytes || taken == 0) EndEarlyCommand(chan);
}

// Stops the source and takes every buffer back: what it held has played or
// was quieted.
void ReclaimEarlyBuffers(EarlyChannelSource* cs) {
  alSourceStop(cs->source);
  ALint queuedCount = 0;
  alGetSourcei(cs->source, AL_BUFFERS_QUEUED, &queuedCount);
  for (ALint i = 0; i < queuedCount; ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(cs->source, 1, &b);
  }
  alGetError();
}

// Quiet and flush end the current command too, whatever it was.
void QuietEarlyChannel(EarlySoundChannel* chan) {
  EndEarlyCommand(chan);
  ReclaimEarlyBuffers(chan->source);
}

void FlushEarlyChannel(EarlySoundChannel* chan) {
  EndEarlyCommand(chan);
  chan->head = -1;
}

// A count or the state of a source.
ALint SourceValue(ALuint source, ALenum what) {
  ALint count = 0;
  alGetSourcei(source, what, &count);
  return count;
}

// Takes count buffers off the front of the source's queue when all of them
// have been processed. Their names go behind the others, so the front of the
// names keeps mirroring the queue, in order. False when OpenAL refused.
bool UnqueueFront(EarlyChannelSource* cs, ALint count) {
  if (count <= 0) return true;
  ALuint taken[kChannelStreamBuffers];
  alGetError();
  alSourceUnqueueBuffers(cs->source, count, taken);
  if (alGetError() != AL_NO_ERROR) return false;
  UInt32* const end = cs->buffers + kChannelStreamBuffers;
  for (ALint i = 0; i < count; ++i) {
    UInt32* const at = std::find(cs->buffers, end, taken[i]);
    if (at != end) std::rotate(at, at + 1, end);
  }
  return true;
}

// The buffer to fill next. The names after the queue's are the buffers out
// of it: those are filled first, so a sound that left some unused does not
// keep them out of the rotation. Then the oldest played buffer is taken off
// the front and goes to the back. 0 when none is free.
ALuint NextEarlyBuffer(EarlyChannelSource* cs) {
  const ALint queued = SourceValue(cs->source, AL_BUFFERS_QUEUED);
  if (queued >= 0 && queued < kChannelStreamBuffers) return cs->buffers[queued];
  // A queued buffer cannot take new data.
  if (!UnqueueFront(cs, 1)) return 0;
  return cs->buffers[kChannelStreamBuffers - 1];
}

// Asked right after a buffer is queued on a source that was playing: found
// stopped, it ran dry before that buffer came, so all ahead of it has played
// and comes off the front (a stopped source would play its whole queue again
// from there). The source is then started once the pump has queued all it
// will. (A source that played the new buffer too and stopped between the
// queue call and this question, in a stall or a mixing step, cannot be told
// apart: a stopped source counts every buffer as processed and keeps no
// offset.)
bool RanDryBeforeLastBuffer(EarlyChannelSource* cs) {
  if (SourceValue(cs->source, AL_SOURCE_STATE) == AL_PLAYING) return false;
  UnqueueFront(cs, SourceValue(cs->source, AL_BUFFERS_QUEUED) - 1);
  return true;
}

bool SameCommand(const SoundCommand& a, const SoundCommand& b) {
  return a.code == b.code && a.param1 == b.param1 && a.param2 == b.param2;
}

void PumpEarlyChannel(EarlySoundChannel* chan) {
  EarlyChannelSource* cs = chan->source;
  ALint state = 0;
  alGetSourcei(cs->source, AL_SOURCE_STATE, &state);
  // A buffer is queued again only with new data in it, so nothing stale
  // plays ahead of the next sound.
  if (state != AL_PLAYING) ReclaimEarlyBuffers(cs);
  // A source not playing is started only after the pump: started on its
  // first buffer, it could run dry in a mixing step while the next ones are
  // queued, and OpenAL shows such a stop late, after the next question.
  bool live = state == AL_PLAYING;
  const ALint steps = kChannelStreamBuffers - SourceValue(cs->source, AL_BUFFERS_QUEUED) +
                      SourceValue(cs->source, AL_BUFFERS_PROCESSED);
  // A callback may pause the channel: what follows waits for the resume.
  for (ALint i = 0; i < steps && !chan->paused; ++i) {
    if (chan->current.code == 0) {
      if (chan->head == -1) break;
      TakeQueuedCommand(chan);
    }
    switch (chan->current.code) {
      case kQuietCmd:
        QuietEarlyChannel(chan);
        live = false;
        break;
      case kFlushCmd:
        FlushEarlyChannel(chan);
        break;
      case kCallBackCmd: {
        // A command the callback does at once on this channel becomes
        // current in its place and runs next, so it is not ended with the
        // callback (one the same as the callback's own counts as that one).
        const SoundCommand callback = chan->current;
        RunChannelCallback(chan);
        if (SameCommand(chan->current, callback)) chan->current.code = 0;
        break;
      }
      case kGetClockCmd:
        if (chan->current.param2) {
          const UInt32 zero = 0;
          std::memcpy(reinterpret_cast<void*>(chan->current.param2), &zero, 4);
        }
        chan->current.code = 0;
        break;
      case kBufferCmd: {
        EarlySamples samples;
        // A device that has gone hears nothing either.
        if (IsSoundDeviceGone() || !ReadEarlySamples(chan->current, &samples) || cs->readPosition >= samples.bytes) {
          EndEarlyCommand(chan);  // nothing (more) to hear
        } else if (const ALuint buffer = NextEarlyBuffer(cs)) {
          FillEarlyBuffer(chan, samples, buffer);
          if (live && RanDryBeforeLastBuffer(cs)) live = false;
        }
        break;
      }
      default:
        chan->current.code = 0;
        break;
    }
  }
  // A live source that stopped since the last question played all it held:
  // the next pump takes it back. (Played again, it would start from the
  // front of its queue.)
  if (!live && SourceValue(cs->source, AL_BUFFERS_QUEUED) > 0 && SourceValue(cs->source, AL_SOURCE_STATE) != AL_PLAYING)
    alSourcePlay(cs->source);
}

OSErr ReturnZero() { return 0; }

}  // namespace

const EarlySoundStub kEarlySoundStubs[kEarlySoundStubCount] = {
    ReturnZero, ReturnZero, ReturnZero, ReturnZero, ReturnZero, ReturnZero,
    ReturnZero, ReturnZero, ReturnZero, ReturnZero, ReturnZero, ReturnZero,
};

void StartEarlyOpenAL() {
  if (gEarlyStarted) return;
  // Opens nothing when the later layer has opened the device or given up on it.
  OpenDefaultDevice();
  PlaceDefaultListener();
  gEarlyStarted = 1;
}

UInt8 IsEarlyOpenALStarted() { return gEarlyStarted; }

void ClearEarlyOpenALStarted() {
  gEarlyStarted = 0;
  gLastPumpTick = -1;
}

EarlySoundChannel* GetEarlyChannelList() { return gEarlyList; }

OSErr EarlyNewSoundChannel(EarlySoundChannel** chan, SInt16 synth, UInt32 /*init*/, EarlyChannelCallback callback) {
  if (!gEarlyStarted) StartEarlyOpenAL();
  // A channel made over a live one replaces it, as the later layer does.
  if (*chan) EarlyDisposeSoundChannel(*chan);
  *chan = nullptr;
  auto* c = new (std::nothrow) EarlySoundChannel{};
  if (!c) return kErrMemFull;
  if (synth != 5) {
    delete c;
    return kErrFailed;
  }
  auto* cs = new (std::nothrow) EarlyChannelSource{};
  if (!cs) {
    delete c;
    return kErrMemFull;
  }
  ALuint source = 0;
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) source = 0;
  if (source) {
    alGenBuffers(kChannelStreamBuffers, cs->buffers);
    if (alGetError() == AL_NO_ERROR) {
      static const UInt8 silence[kEarlyBufferBytes] = {};
      for (UInt32 b : cs->buffers) alBufferData(b, AL_FORMAT_STEREO16, silence, kEarlyBufferBytes, 44100);
      alSourceQueueBuffers(source, kChannelStreamBuffers, cs->buffers);
      alSourcePlay(source);
      alSourceStop(source);
      if (alGetError() == AL_NO_ERROR) {
        cs->source = source;
        cs->rate = 44100;
        cs->gain = 1.0f;
        c->source = cs;
        c->callback = callback;
        c->queueLength = kChannelQueueSize;
        c->head = -1;
        c->next = gEarlyList;
        gEarlyList = c;
        *chan = c;
        return 0;
      }
      alDeleteSources(1, &source);
      alDeleteBuffers(kChannelStreamBuffers, cs->buffers);
    } else {
      alDeleteSources(1, &source);
    }
    alGetError();
  }
  delete cs;
  delete c;
  return kErrNotEnoughHardware;
}

OSErr EarlyDisposeSoundChannel(EarlySoundChannel* chan) {
  if (!chan) return 0;
  Unlink(chan);
  if (EarlyChannelSource* cs = chan->source) {
    alSourceStop(cs->source);
    ALuint buffers[kChannelStreamBuffers];
    alSourceUnqueueBuffers(cs->source, kChannelStreamBuffers, buffers);
    alDeleteSources(1, &cs->source);
    alDeleteBuffers(kChannelStreamBuffers, cs->buffers);
    alGetError();
    delete cs;
  }
  delete chan;
  return 0;
}

void DisposeAllEarlyChannels() {
  while (gEarlyList) EarlyDisposeSoundChannel(gEarlyList);
}

OSErr EarlyQueueSoundCommand(EarlySoundChannel* chan, const SoundCommand* cmd, UInt8 noWait) {
  return QueueChannelCommand(chan, cmd, noWait, EarlyServiceSoundChannels);
}

OSErr EarlyDoSoundCommand(EarlySoundChannel* chan, const SoundCommand* cmd) {
  switch (cmd->code) {
    case kVolumeCmd:
      break;
    case kPauseCmd:
      chan->paused = 1;
      break;
    case kResumeCmd:
      chan->paused = 0;
      break;
    // These need no buffer, so they act now: made current they would wait
    // for a pump (never while paused, the queued sound playing on), and a
    // command done at once before that pump would replace them.
    case kQuietCmd:
      if (chan->source) QuietEarlyChannel(chan);
      break;
    case kFlushCmd:
      if (chan->source) FlushEarlyChannel(chan);
      break;
    default:
      chan->current = *cmd;
      if (chan->source) chan->source->readPosition = 0;
      break;
  }
  return 0;
}

void EarlyServiceSoundChannels() {
  if (!gEarlyStarted) return;
  const SInt32 tick = GetTicks();
  if (tick == gLastPumpTick) return;
  gLastPumpTick = tick;
  for (EarlySoundChannel* chan = gEarlyList; chan;) {
    EarlySoundChannel* next = chan->next;
    if (!chan->paused && chan->source) PumpEarlyChannel(chan);
    chan = next;
  }
}

OSErr EarlyGetChannelStatus(EarlySoundChannel* chan, UInt32 size, SoundChannelStatus* status) {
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

OSErr EarlyGetChannelInfo(EarlySoundChannel* /*chan*/, OSType selector, void* out) {
  return GetChannelInfo(nullptr, selector, out);
}

OSErr EarlyGetSoundHeaderOffset(Handle resource, UInt32* out) { return GetSoundHeaderOffset(resource, out); }

OSErr EarlySetupSoundHeader(Handle resource, SInt16 channels, UInt32 rate, SInt16 sampleSize, UInt32 /*compression*/,
                            SInt16 baseNote, UInt32 bytes, UInt16* outDataOffset) {
  if (channels < 1 || (sampleSize != 8 && sampleSize != 16)) return kErrParam;
  UInt32 offset = 0;
  GetSoundHeaderOffset(resource, &offset);
  if (static_cast<SInt64>(offset) + kEarlySoundHeaderSize > GetHandleBlockSize_Audio(resource)) return kErrParam;
  UInt8* header = reinterpret_cast<UInt8*>(*resource) + offset;
  std::memset(header, 0, kEarlySoundHeaderSize);
  const UInt32 ch = static_cast<UInt32>(channels);
  const UInt32 frames = bytes / ch / static_cast<UInt32>(sampleSize / 8);
  const UInt16 size = static_cast<UInt16>(sampleSize);
  std::memcpy(header + 4, &ch, 4);
  std::memcpy(header + 8, &rate, 4);
  header[20] = kExtSoundHeader;
  header[21] = static_cast<UInt8>(baseNote);
  std::memcpy(header + kEarlyHeaderFrames, &frames, 4);
  std::memcpy(header + kEarlyHeaderSampleSize, &size, 2);
  if (outDataOffset) *outDataOffset = static_cast<UInt16>(offset + kEarlySoundHeaderSize);
  return 0;
}

void EarlySoundBeep() { SystemBeep(); }

UInt32 EarlySoundVersion() { return 0x03800000; }
