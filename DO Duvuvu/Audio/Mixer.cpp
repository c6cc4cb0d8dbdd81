/*
 * Mixes the playing voices in software into two buffers that one sound channel plays in turn.
 * MixerStart makes the voices, the channel and the blocks, then queues silence and a callback
 * command; from there each run of MixerDoubleBack puts the next buffer and another callback at the
 * front of the ring, so the cycle feeds itself. The PlaySample functions attach a sample to a
 * voice and count that use, and the next mix picks it up from the instance list. Nearly all state
 * sits in gMixer, whose blocks and channel exist only while running is set, while the two lists
 * last until ExitMixerLists.
 */
#include "Mixer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "AudioPrefs.h"
#include "CommandQueue.h"
#include "Lists.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "SoundData.h"

namespace {

struct MixerState {
  UInt8 running;
  SoundChannel* channel;
  UInt8 formatCode;
  void (*mix)(void* out);
  UInt8 divisor;  // 44100 / "Sample Rate"
  UInt32 frames;  // per output buffer
  SInt32* accumulation;
  UInt8* output[2];  // each a 68-byte header and its frames
  UInt8 ready[2];    // mixed and not yet handed to the channel
  SInt8 playing;     // the buffer whose command went out last, or kSilencePlaying
  UInt8* silence;    // header and 8192 silent bytes
  UInt8 busy;
  UInt8 cycle;
  MixerDelays delays;
  SoundInstance* voices[kMaxVoices];
  // A voice marked here is passed over by both FindIdleVoice and FindVoice.
  UInt8 voiceReserved[kMaxVoices];
  // The voice FindVoice took last when none was idle; the next such search begins after it.
  UInt8 voiceCursor;
};

MixerState gMixer;
PtrList<SoundInstance>* gInstanceList;
PtrList<MixerBuffer>* gBufferList;

constexpr UInt32 kSilenceBytes = 8192;
constexpr SInt8 kSilencePlaying = -1;

// Made at first use, so an instance can be created before InitMixerLists has run.
PtrList<SoundInstance>* InstanceList() {
  if (!gInstanceList) gInstanceList = new PtrList<SoundInstance>();
  return gInstanceList;
}

PtrList<MixerBuffer>* BufferList() {
  if (!gBufferList) gBufferList = new PtrList<MixerBuffer>();
  return gBufferList;
}

// Read from the preferences at each call, so it can differ from the number of voices the pool was
// made with. Code that indexes the pool with it must accept null entries.
UInt32 VoiceCount() { return std::clamp<UInt32>(gAudioPrefs.numChannels, 1, kMaxVoices); }

// The preference is 16.16 fixed point; this is its whole part in Hz.
UInt32 MixerRate() { return gAudioPrefs.sampleRate >> 16; }

// A sample size other than 8 counts as 16 bits, so a 16-bit stereo frame takes 4 bytes.
UInt32 FrameBytes(const SoundInstance* instance) {
  return (instance->stereo ? 2u : 1u) * (instance->sampleSize == 8 ? 1u : 2u);
}

// One channel's value of the instance's current frame, as 16-bit.
SInt32 InstanceSample(const SoundInstance* instance, int channel) {
  const UInt8* frame = instance->sampleStart + static_cast<size_t>(instance->readFrame) * FrameBytes(instance);
  // A mono sample gives its single value to both sides.
  const int c = instance->stereo ? channel : 0;
  // Stored 8-bit samples are signed, unlike the mixer's own 8-bit output: -128 becomes -32768.
  if (instance->sampleSize == 8) return static_cast<SInt32>(static_cast<SInt8>(frame[c])) << 8;
  SInt16 value;
  // Copied bytewise because the sample data need not be aligned for 16-bit reads.
  std::memcpy(&value, frame + 2 * c, 2);
  return value;
}

// Whether the instance's read frame lies inside its sample.
bool InstanceHasFrame(const SoundInstance* instance) {
  // A looping voice never runs out, because AdvanceInstance wraps its read frame back into the
  // loop. SetPointers marks a sample without a loop by making both loop ends equal.
  return instance->loopEnd > instance->loopStart || instance->readFrame < instance->endFrame;
}

// Steps the instance one output frame; false once it has ended.
bool AdvanceInstance(SoundInstance* instance) {
  // The step is 16.16 fixed point, added in 64 bits so a large step cannot overflow. With fraction
  // 0x8000 and step 0x18000 (1.5 frames) the sum is 0x20000: two frames on, fraction 0.
  const UInt64 position = static_cast<UInt64>(instance->readFraction) + instance->step;
  instance->readFrame += static_cast<UInt32>(position >> 16);
  instance->readFraction = static_cast<UInt32>(position & 0xFFFF);
  // The remainder handles steps longer than the loop itself. In a loop from 100 to 150, read frame
  // 265 becomes 100 + 165 % 50 = 115.
  if (instance->loopEnd > instance->loopStart && instance->readFrame >= instance->loopEnd)
    instance->readFrame =
        instance->loopStart + (instance->readFrame - instance->loopStart) % (instance->loopEnd - instance->loopStart);
  return InstanceHasFrame(instance);
}

// Sums every voice not on hold into the accumulation block (left, right).
void Accumulate(bool stereoOut) {
  const UInt32 frames = gMixer.frames;
  std::memset(gMixer.accumulation, 0, sizeof(SInt32) * 2 * frames);
  gMixer.cycle = static_cast<UInt8>((gMixer.cycle + 1) % 5);
  // The fade lasts 16 frames at 44100 Hz and scales with the rate, so 8 at 22050. It is at least 1
  // because the fade divides by it.
  const SInt32 rampLength = std::max<SInt32>(1, static_cast<SInt32>(MixerRate() * 16 / 44100));
  for (PtrNode<SoundInstance>* node = InstanceList()->First(); node; node = node->next) {
    SoundInstance* instance = node->value;
    if (instance->hold) continue;
    if (!instance->sample) {
      // A voice that ended ramps its last value down instead of clicking.
      if (gAudioPrefs.smoothing && instance->declick[2] > 0) {
        // declick holds the last left and right values, the frames still to fade and the full fade
        // length. A last value of 800 with length 16 gives 800, 750, 700 and so on down to 50. The
        // remaining count stays in the instance, so a fade can go on into the next buffer.
        for (UInt32 f = 0; f < frames && instance->declick[2] > 0; ++f, --instance->declick[2]) {
          for (int c = 0; c < 2; ++c)
            gMixer.accumulation[2 * f + c] += instance->declick[c] * instance->declick[2] / instance->declick[3];
        }
      }
      continue;
    }
    if (!InstanceHasFrame(instance)) {
      // A sample of no frames has nothing to read.
      ReleaseSoundInstance(instance);
      continue;
    }
    // Volumes are in 256ths. A side volume of 128 and an instance volume of 128 give 128 * 128 >>
    // 8 = 64, a quarter, so a sample value of 1000 adds 250. They are worked out once per buffer,
    // so a change made in between is heard from the next mix on.
    const SInt32 left = instance->leftVolume * instance->volume >> 8;
    const SInt32 right = instance->rightVolume * instance->volume >> 8;
    const SInt32 both = (instance->leftVolume + instance->rightVolume) / 2 * instance->volume >> 8;
    for (UInt32 f = 0; f < frames; ++f) {
      const SInt32 l = InstanceSample(instance, 0);
      const SInt32 r = InstanceSample(instance, 1);
      if (stereoOut) {
        // Sums are kept in 32 bits and may pass the 16-bit range here; MixInto clips them after
        // all voices are in.
        gMixer.accumulation[2 * f] += l * left >> 8;
        gMixer.accumulation[2 * f + 1] += r * right >> 8;
      } else {
        // Mono output uses only the even slots, the ones MixInto reads when it has one channel.
        gMixer.accumulation[2 * f] += (l + r) / 2 * both >> 8;
      }
      // Saved at every frame, since only the advance below tells whether this was the last one.
      instance->declick[0] = l * left >> 8;
      instance->declick[1] = r * right >> 8;
      if (!AdvanceInstance(instance)) {
        instance->declick[2] = instance->declick[3] = rampLength;
        // Clears the voice's sample but leaves the instance in the list, so the walk can go on
        // from its node.
        ReleaseSoundInstance(instance);
        break;
      }
    }
  }
}

// One body for the four output formats. It leaves the block untouched while the mixer is not
// running, which is why MixerStart sets running before its first mix.
template <bool Stereo, int Bits>
void MixInto(void* out) {
  if (!gMixer.running || !out) return;
  Accumulate(Stereo);
  auto* bytes = static_cast<UInt8*>(out);
  const int channels = Stereo ? 2 : 1;
  for (UInt32 f = 0; f < gMixer.frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const SInt32 value = std::clamp(gMixer.accumulation[2 * f + c], -32768, 32767);
      const size_t index = static_cast<size_t>(f) * channels + c;
      if constexpr (Bits == 8) {
        // 8-bit output is unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes
        // 255.
        bytes[index] = static_cast<UInt8>((value >> 8) + 128);
      } else {
        const SInt16 v = static_cast<SInt16>(value);
        std::memcpy(bytes + 2 * index, &v, 2);
      }
    }
  }
}

// Makes one block of a sound header followed by its data, so a buffer command can point at the
// block itself. The frame count comes from the data size: 8192 bytes of 16-bit stereo are 2048
// frames. Null when there is no memory.
UInt8* NewMixerHeaderBlock(UInt32 dataBytes, UInt8 channels, UInt8 sampleSize, UInt8 fill) {
  Ptr block = NewPtrBlockClear_Audio(kExtSoundHeaderSize + dataBytes);
  if (!block) return nullptr;
  auto* header = reinterpret_cast<SoundHeader*>(block);
  reinterpret_cast<UInt8*>(block)[soundheader::kEncode] = kExtSoundHeader;
  soundheader::Set32(header, soundheader::kChannels, channels);
  soundheader::Set32(header, soundheader::kRate, gAudioPrefs.sampleRate);
  soundheader::Set32(header, soundheader::kFrames, dataBytes / channels / (sampleSize / 8));
  soundheader::Set16(header, soundheader::kSampleSize, sampleSize);
  std::memset(block + kExtSoundHeaderSize, fill, dataBytes);
  return reinterpret_cast<UInt8*>(block);
}

// Also undoes a start that got only some of its blocks. The pointers are cleared so none is
// released twice.
void ReleaseMixerBlocks() {
  DisposePtrBlock_Audio(gMixer.accumulation);
  DisposePtrBlock_Audio(gMixer.output[0]);
  DisposePtrBlock_Audio(gMixer.output[1]);
  DisposePtrBlock_Audio(gMixer.silence);
  gMixer.accumulation = nullptr;
  gMixer.output[0] = gMixer.output[1] = gMixer.silence = nullptr;
}

}  // namespace

UInt8 IsMixerRunning() { return gMixer.running; }
UInt32 GetMixerFramesPerBuffer() { return gMixer.frames; }

void MixMono8(void* out) { MixInto<false, 8>(out); }
void MixStereo8(void* out) { MixInto<true, 8>(out); }
void MixMono16(void* out) { MixInto<false, 16>(out); }
void MixStereo16(void* out) { MixInto<true, 16>(out); }

void MixerStart() {
  // A running mixer is taken down first, because block sizes, rate and format are all fixed at
  // start; changed preferences take effect through this restart.
  MixerStop();
  if (!gAudioPrefs.soundOn || gMixer.running) return;
  CreateVoicePool();
  SoundChannel* chan = nullptr;
  if (NewSoundChannel(&chan, 5, 0, MixerDoubleBack) != 0) {
    DisposeVoicePool();
    return;
  }
  gMixer.channel = chan;
  const UInt8 channels = gAudioPrefs.stereo ? 2 : 1;
  const UInt8 size = gAudioPrefs.sampleSize == 8 ? 8 : 16;
  SetOutputFormatCode(&gAudioPrefs);
  gMixer.formatCode = gAudioPrefs.outputFormatCode;
  static void (*const routines[4])(void*) = {MixMono8, MixStereo8, MixMono16, MixStereo16};
  // The table's order follows the code's low two bits: bit 0 selects stereo and bit 1 selects
  // 16-bit, so 3 is MixStereo16.
  gMixer.mix = routines[gMixer.formatCode & 3];
  const UInt32 rate = std::max<UInt32>(1, MixerRate());
  // The voices step at this rate, so the channel plays the mix at it.
  chan->source->rate = rate;
  // At 22050 Hz the divisor is 2, which gives 4096 frames a buffer in stereo and 2048 in mono.
  // Rates above 44100 would divide to 0 and are held at 1.
  gMixer.divisor = static_cast<UInt8>(std::clamp<UInt32>(44100 / rate, 1, 255));
  gMixer.frames = 8192 / gMixer.divisor / (channels == 1 ? 2 : 1);
  const UInt32 bytes = gMixer.frames * channels * (size / 8);
  gMixer.accumulation = reinterpret_cast<SInt32*>(NewPtrBlockClear_Audio(gMixer.frames * 64));
  gMixer.output[0] = NewMixerHeaderBlock(bytes, channels, size, 0);
  gMixer.output[1] = NewMixerHeaderBlock(bytes, channels, size, 0);
  // Silence in unsigned 8-bit is 128, not 0. The two output blocks need no such fill, as they are
  // mixed before they are played.
  gMixer.silence = NewMixerHeaderBlock(kSilenceBytes, channels, size, size == 8 ? 128 : 0);
  if (!gMixer.accumulation || !gMixer.output[0] || !gMixer.output[1] || !gMixer.silence) {
    ReleaseMixerBlocks();
    DisposeSoundChannel(chan);
    gMixer.channel = nullptr;
    DisposeVoicePool();
    return;
  }
  // At low rates the whole silence block would play for seconds: it lasts
  // no longer than a mixed buffer.
  auto* silence = reinterpret_cast<SoundHeader*>(gMixer.silence);
  soundheader::Set32(silence, soundheader::kFrames,
                     std::min(gMixer.frames, soundheader::Get32(silence, soundheader::kFrames)));
  // Must come before the mixing and RescaleMixerDelays below; both do nothing while this is 0.
  gMixer.running = 1;
  // Both buffers start mixed, so the callbacks alternate between them.
  for (int i = 0; i < 2; ++i) {
    gMixer.mix(gMixer.output[i] + kExtSoundHeaderSize);
    gMixer.ready[i] = 1;
  }
  // Set before anything is queued, since MixerDoubleBack reads it as soon as the callback command
  // runs.
  gMixer.playing = kSilencePlaying;
  const SoundCommand play{kBufferCmd, 0, reinterpret_cast<uintptr_t>(gMixer.silence)};
  const SoundCommand callback{kCallBackCmd, 0, 0};
  QueueSoundCommand(chan, &play, 1);
  QueueSoundCommand(chan, &callback, 1);
  RescaleMixerDelays();
}

// running is cleared last because StopMixerSounds returns at once without it, and the blocks go
// only after the channel whose commands point into them.
void MixerStop() {
  if (!gMixer.running) return;
  StopMixerSounds();
  DisposeVoicePool();
  const SoundCommand quiet{kQuietCmd, 0, 0};
  DoMixerChannelCommand(gMixer.channel, &quiet);
  DisposeSoundChannel(gMixer.channel);
  gMixer.channel = nullptr;
  ReleaseMixerBlocks();
  gMixer.running = 0;
}

void StopMixerSounds() {
  if (!gMixer.running) return;
  // Covers every instance in the list, also those made outside the voice pool.
  for (PtrNode<SoundInstance>* node = InstanceList()->First(); node; node = node->next)
    ReleaseSoundInstance(node->value);
}

// After the start playing is -1, so the first callback sends buffer 0. The second finds 0
// finished, sends 1 and mixes 0 again; the third sends 0 and mixes 1.
void MixerDoubleBack(SoundChannel* chan, SoundCommand* /*cmd*/) {
  if (!gMixer.running || !chan) return;
  // The command before this callback has handed the finished buffer's frames
  // to OpenAL, so it is free to be mixed again.
  const SInt8 finished = gMixer.playing;
  if (finished != kSilencePlaying) gMixer.ready[finished] = 0;
  const UInt8 other = finished == kSilencePlaying ? 0 : static_cast<UInt8>(1 - finished);
  // Silence keeps the cycle alive when the other buffer is not ready; without some buffer and
  // callback the channel would stop asking.
  const UInt8* next = gMixer.silence;
  gMixer.playing = kSilencePlaying;
  if (gMixer.ready[other]) {
    next = gMixer.output[other];
    gMixer.playing = static_cast<SInt8>(other);
  }
  // No other thread fills buffers, so the finished one is mixed at once.
  if (finished != kSilencePlaying) {
    gMixer.mix(gMixer.output[finished] + kExtSoundHeaderSize);
    gMixer.ready[finished] = 1;
  }
  const SoundCommand callback{kCallBackCmd, 0, 0};
  const SoundCommand play{kBufferCmd, 0, reinterpret_cast<uintptr_t>(next)};
  // Each push goes before the head, so the callback is pushed first to end up behind its buffer.
  // Commands already waiting stay after both.
  PushSoundCommandFront(chan, &callback);
  PushSoundCommandFront(chan, &play);
}

// Never waits or pumps, so it can be used from inside a callback.
OSErr PushSoundCommandFront(SoundChannel* chan, const SoundCommand* cmd) {
  if (!RingInOrder(chan)) return kErrBadChannel;
  if (chan->head == -1) {
    PlaceAtTail(chan, cmd);
    return 0;
  }
  // An empty ring was dealt with above, so equal head and tail mean a full one here.
  if (chan->head == chan->tail) return kErrQueueFull;
  PlaceBeforeHead(chan, cmd);
  return 0;
}

OSErr DoMixerChannelCommand(SoundChannel* chan, const SoundCommand* cmd) {
  if (!chan) return kErrFailed;
  // Quiet and flush are answered with success but not carried out on the mixer's own channel: they
  // would drop the buffer and callback that keep the cycle going.
  if ((cmd->code == kQuietCmd || cmd->code == kFlushCmd) && chan->callback == MixerDoubleBack) return 0;
  return DoSoundCommand(chan, cmd);
}

// Every instance joins the list at once, and that alone makes Accumulate mix it. On failure the
// caller's pointer is set to null.
OSErr NewSoundInstance(SoundInstance** out) {
  auto* instance = new (std::nothrow) SoundInstance{};
  *out = instance;
  if (!instance) return kErrFailed;
  InstanceList()->AddValue(instance);
  return 0;
}

OSErr DisposeSoundInstance(SoundInstance* instance) {
  if (!instance) return 1;
  ReleaseSoundInstance(instance);
  // Must leave the list before it is deleted, or the next mix would walk into freed memory.
  InstanceList()->RemoveValue(instance);
  delete instance;
  return 0;
}

void CreateVoicePool() {
  // The first voice stands for the whole pool, so a second call keeps the existing one.
  if (gMixer.voices[0]) return;
  for (UInt32 i = 0; i < VoiceCount(); ++i) {
    NewSoundInstance(&gMixer.voices[i]);
    gMixer.voiceReserved[i] = 0;
  }
  gMixer.voiceCursor = 0;
}

void DisposeVoicePool() {
  // Goes over all places rather than VoiceCount, because the preference may have been lowered
  // since the pool was made. Unfilled places are null, which DisposeSoundInstance accepts.
  for (SoundInstance*& voice : gMixer.voices) {
    DisposeSoundInstance(voice);
    voice = nullptr;
  }
}

SoundInstance* GetVoice(UInt32 index) { return index < kMaxVoices ? gMixer.voices[index] : nullptr; }

void SetVoiceReserved(UInt32 index, UInt8 flag) {
  if (index < kMaxVoices) gMixer.voiceReserved[index] = flag;
}

// Searches from the last voice down, so voice 0 is the last to be given out.
SoundInstance* FindIdleVoice() {
  for (SInt32 i = static_cast<SInt32>(VoiceCount()) - 1; i >= 0; --i) {
    SoundInstance* voice = gMixer.voices[i];
    if (voice && !gMixer.voiceReserved[i] && !voice->sample) return voice;
  }
  return nullptr;
}

// With no idle voice it takes over a playing one, in turn after the cursor: with 4 voices and the
// cursor at 3 it tries 0, 1, 2, then 3. The old sound goes on until Start replaces it. Null when
// every voice is reserved.
SoundInstance* FindVoice() {
  if (SoundInstance* idle = FindIdleVoice()) return idle;
  const UInt32 count = VoiceCount();
  for (UInt32 i = 1; i <= count; ++i) {
    const UInt32 k = (gMixer.voiceCursor + i) % count;
    if (gMixer.voiceReserved[k] || !gMixer.voices[k]) continue;
    gMixer.voiceCursor = static_cast<UInt8>(k);
    return gMixer.voices[k];
  }
  return nullptr;
}

// Clearing the sample makes a second call do nothing, so one start lowers the use count once at
// most.
void ReleaseSoundInstance(SoundInstance* instance) {
  if (!instance || !instance->sample) return;
  if (instance->sample->useCount) --instance->sample->useCount;
  instance->sample = nullptr;
}

void SoundInstance::SetPointers(SoundInstance* instance, SoundHeader* header) {
  instance->sampleStart = GetSoundHeaderData(header);
  instance->sampleSize = static_cast<UInt8>(GetSoundHeaderSampleSize(header));
  instance->stereo = GetSoundHeaderChannels(header) == 2;
  instance->endFrame = GetSoundHeaderFrames(header);
  instance->readFrame = 0;
  instance->readFraction = 0;
  const UInt32 loopStart = header ? soundheader::Get32(header, soundheader::kLoopStart) : 0;
  const UInt32 loopEnd = header ? soundheader::Get32(header, soundheader::kLoopEnd) : 0;
  // A loop is used only when it is not empty and ends inside the sample. With 400 frames, a loop
  // from 0 to 500 is dropped and the sample plays once.
  if (loopEnd > loopStart && loopEnd <= instance->endFrame) {
    instance->loopStart = loopStart;
    instance->loopEnd = loopEnd;
  } else {
    instance->loopStart = instance->loopEnd = instance->endFrame;
  }
}

void SoundInstance::Start(SoundInstance* instance, SoundSample* sample, UInt32 rate, UInt16 left, UInt16 right,
                          SInt16 note) {
  // Comes before the checks, so starting with a null sample, or one without a header, just stops
  // the voice.
  ReleaseSoundInstance(instance);
  if (!sample || !sample->Header() || !instance) return;
  ++sample->useCount;
  instance->sample = sample;
  SetPointers(instance, sample->Header());
  instance->leftVolume = left;
  instance->rightVolume = right;
  instance->volume = 256;
  instance->isNew = 1;
  const UInt64 headerRate = GetSoundHeaderRate(sample->Header());
  // Both rates are 16.16, so their quotient shifted by 16 is a 16.16 step: a 22050 Hz sample at
  // 44100 gives 0x8000, half a frame per output frame.
  instance->baseStep = rate ? static_cast<UInt32>((headerRate << 16) / rate) : 0;
  instance->step = instance->baseStep;
  const UInt32 mixerRate = MixerRate();
  // Note 60 is the sample's own pitch. Other notes scale the step by NoteToRate over the mixer
  // rate, so note 72 doubles it.
  if (note != 60 && mixerRate) {
    const UInt64 step = static_cast<UInt64>(instance->baseStep) * static_cast<UInt64>(NoteToRate(note)) / mixerRate;
    instance->step = static_cast<UInt32>(std::min<UInt64>(step, UINT32_MAX));
  }
}

// Sets only the pointer; no sample's use count changes, unlike in Start.
void SoundInstance::SetSample(SoundInstance* instance, SoundSample* sample) { instance->sample = sample; }

void SoundInstance::ClearDeclick(SoundInstance* instance) {
  std::memset(instance->declick, 0, sizeof instance->declick);
}

void PlaySampleAtVolume(SoundInstance* instance, SoundSample* sample, UInt16 left, UInt16 right) {
  if (!gMixer.running) return;
  SoundInstance::Start(instance, sample, gAudioPrefs.sampleRate, left, right, 60);
}

void PlaySampleAtNote(SoundInstance* instance, SoundSample* sample, SInt16 note, UInt16 left, UInt16 right) {
  if (!gMixer.running) return;
  SoundInstance::Start(instance, sample, gAudioPrefs.sampleRate, left, right, note);
}

void PlaySampleAtOctave(SoundInstance* instance, SoundSample* sample, SInt16 octave, UInt16 left, UInt16 right) {
  // A higher octave number sounds lower: 1 is note 60, the sample's own pitch, 0 is an octave up
  // and 2 an octave down.
  PlaySampleAtNote(instance, sample, static_cast<SInt16>(72 - 12 * octave), left, right);
}

void SetInstancePan(SoundInstance* instance, UInt16 left, UInt16 right) {
  instance->leftVolume = left;
  instance->rightVolume = right;
}

void SetInstanceVolume(SoundInstance* instance, SInt32 volume) {
  // 256 is full volume, the value Start sets.
  instance->volume = static_cast<UInt16>(std::clamp(volume, 0, 256));
}

// A held voice is skipped by the mix but keeps its sample and read position, so it still counts as
// active and is not idle to FindIdleVoice.
void SetInstanceHold(SoundInstance* instance, UInt8 hold) { instance->hold = hold; }
UInt8 IsInstanceActive(const SoundInstance* instance) { return instance && instance->sample; }
SoundSample* GetInstanceSample(const SoundInstance* instance) { return instance ? instance->sample : nullptr; }

void SetMixerDelayLevels(UInt32 delay, SInt8 level, UInt32 delay2, SInt8 level2) {
  gMixer.delays.delay[0] = delay;
  gMixer.delays.level[0] = level;
  gMixer.delays.delay[1] = delay2;
  gMixer.delays.level[1] = level2;
  // With the mixer stopped this does nothing; the values are kept and MixerStart scales them.
  RescaleMixerDelays();
}

void RescaleMixerDelays() {
  if (!gMixer.running) return;
  for (int i = 0; i < 2; ++i) {
    gMixer.delays.scaledDelay[i] = gMixer.delays.delay[i] / std::max<UInt8>(1, gMixer.divisor);
    // Levels are percentages turned into 256ths, so 50 becomes 128.
    gMixer.delays.scaledLevel[i] = gMixer.delays.level[i] * 256 / 100;
  }
}

MixerDelays GetMixerDelays() { return gMixer.delays; }

void RecycleMixerBuffer(SoundChannel* /*chan*/, SoundCommand* cmd) {
  if (!gMixer.running || !cmd) return;
  for (PtrNode<MixerBuffer>* node = BufferList()->First(); node; node = node->next) {
    // Entries are matched by the header address that GetMixerBuffer put into the command.
    if (node->value->command.param2 == cmd->param2) node->value->sample = nullptr;
  }
  gMixer.busy = 0;
}

// Gives the sample's existing entry or makes one. The list owns it, so callers must not delete it,
// and it does not raise the sample's use count.
MixerBuffer* GetMixerBuffer(SoundSample* sample) {
  if (!gMixer.running || !sample || !sample->Header()) return nullptr;
  for (PtrNode<MixerBuffer>* node = BufferList()->First(); node; node = node->next) {
    if (node->value->sample == sample) return node->value;
  }
  auto* buffer = new (std::nothrow) MixerBuffer{};
  if (!buffer) return nullptr;
  buffer->sample = sample;
  buffer->command = {kBufferCmd, 0, reinterpret_cast<uintptr_t>(sample->Header())};
  BufferList()->AddValue(buffer);
  return buffer;
}

// The tables hold the semitone ratios of the octave below note 60 and the one from it. Other notes
// are moved into 48 to 71 while octave doubles: at 44100, note 36 becomes 48 with octave 2, so
// 44100 * 0.5 / 2 = 11025.
SInt32 NoteToRate(SInt16 note) {
  static const double kBelow[12] = {0.5,    0.5297, 0.5612, 0.5946, 0.63,   0.6674,
                                    0.7071, 0.7491, 0.7937, 0.8409, 0.8909, 0.9439};
  static const double kAbove[12] = {1.0,    1.0595, 1.1224, 1.1892, 1.2599, 1.3348,
                                    1.4142, 1.4983, 1.5874, 1.6818, 1.7818, 1.8877};
  const double base = MixerRate();
  if (base == 0) return 0;
  SInt32 n = note;
  double octave = 1.0;
  while (n > 71) {
    n -= 12;
    octave *= 2.0;
  }
  while (n < 48) {
    n += 12;
    octave *= 2.0;
  }
  const double rate = n < 60 ? base * kBelow[n - 48] / octave : base * kAbove[n - 60] * octave;
  // High notes double past what 32 bits hold.
  return rate >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<SInt32>(rate);
}

void ReleaseMixerInstancesOf(SoundSample* sample) {
  // Asks the pointer directly so that no list is made just to be searched.
  if (!gInstanceList) return;
  for (PtrNode<SoundInstance>* node = gInstanceList->First(); node; node = node->next) {
    if (node->value->sample == sample) ReleaseSoundInstance(node->value);
  }
}

// Looks only at the pool's voices, where ReleaseMixerInstancesOf goes through every instance.
void ReleaseMixerVoicesOf(SoundSample* sample) {
  for (SoundInstance* voice : gMixer.voices) {
    if (voice && voice->sample == sample) ReleaseSoundInstance(voice);
  }
}

void InitMixerLists() {
  InstanceList();
  BufferList();
}

void ExitMixerLists() {
  MixerStop();
  // MixerStop returns early when the mixer is not running, but a pool may still exist. It has to
  // go before the list, which would otherwise delete the same voices.
  DisposeVoicePool();
  if (gBufferList) {
    while (PtrNode<MixerBuffer>* node = gBufferList->RemoveFirst()) {
      delete node->value;
      delete node;
    }
    delete gBufferList;
    gBufferList = nullptr;
  }
  if (gInstanceList) {
    while (PtrNode<SoundInstance>* node = gInstanceList->RemoveFirst()) {
      // Still lowers the sample's use count, so samples in use must outlive this call.
      ReleaseSoundInstance(node->value);
      delete node->value;
      delete node;
    }
    delete gInstanceList;
    gInstanceList = nullptr;
  }
}
