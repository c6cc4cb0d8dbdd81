/*
 * Turns converted samples into OpenAL buffers and plays those buffers on sources at a position
 * worked out from screen coordinates. LoadSample reads a sample's header, brings the data to
 * 16-bit mono and hands it to SetData or to the caller's routine. The play functions all end in
 * PlayBufferOnSource, which records in gSourcePool which buffer a source holds. DeleteBuffer
 * depends on that record to detach a buffer before deleting it. Sounds that own a buffer are kept
 * in gLoadedSounds, so that a shutdown can find them.
 */
#include "SoundEffects.h"

#include <AL/al.h>

#include <cstring>
#include <vector>

#include "AudioPrefs.h"
#include "Lists.h"
#include "SoundData.h"

namespace {

// Sounds holding buffers, so the test-only shutdown can delete them.
PtrList<ALSound>* gLoadedSounds;

// The list is made on first use, and a sound that fills its second slot is not entered twice.
void NoteLoaded(ALSound* sound) {
  if (!gLoadedSounds) gLoadedSounds = new PtrList<ALSound>();
  if (!gLoadedSounds->FindValue(sound)) gLoadedSounds->AddValue(sound);
}

// A sound stays listed while either slot still has a buffer. The list itself is deleted with its
// last entry, and the null pointer this leaves is what ends the loop in DeleteAllSoundBuffers.
void NoteEmptied(ALSound* sound) {
  if (!gLoadedSounds || sound->buffer[0] || sound->buffer[1]) return;
  gLoadedSounds->RemoveValue(sound);
  if (gLoadedSounds->Count() == 0) {
    delete gLoadedSounds;
    gLoadedSounds = nullptr;
  }
}

// Copies the bytes because p need not be aligned for a 16-bit read; the value is taken in the
// machine's own byte order.
SInt16 Read16(const UInt8* p) {
  SInt16 value;
  std::memcpy(&value, p, 2);
  return value;
}

}  // namespace

// For a sound that never got a buffer this makes no OpenAL call, since both slots are 0.
ALSound::~ALSound() { DeleteBuffer(this, -1); }

UInt32 ALSound::SetData(ALSound* sound, SInt32 format, const void* data, SInt32 bytes, SInt32 rate, UInt32 slot) {
  if (!sound || slot > 1) return 0;
  // A slot that already has a buffer keeps its name and just gets new data.
  if (!sound->buffer[slot]) {
    ALuint name = 0;
    // Clears any older error, so that the check below reports on this call alone.
    alGetError();
    alGenBuffers(1, &name);
    if (alGetError() != AL_NO_ERROR) {
      sound->buffer[slot] = 0;
      return 0;
    }
    sound->buffer[slot] = name;
    NoteLoaded(sound);
  }
  alGetError();
  alBufferData(sound->buffer[slot], format, data, bytes, rate);
  if (alGetError() == AL_NO_ERROR) return 1;
  // The failed upload is replaced by one of zero bytes. The slot keeps its buffer name and the
  // sound stays listed, so a later SetData can reuse it.
  alBufferData(sound->buffer[slot], format, data, 0, rate);
  alGetError();
  return 0;
}

// The sound must not be null here; PlayInRect checks that before it calls.
UInt32 ALSound::GetBuffer(const ALSound* sound, SInt32 index) {
  return sound->buffer[index == 0 || index == 1 ? index : 0];
}

UInt8 ALSound::LoadSample(ALSound* sound, SoundSample* sample, SInt32 slot, UploadRoutine upload) {
  SoundHeader* header = sample ? sample->Header() : nullptr;
  if (!sound || !header) return 0;
  // The header's own form says where the data lie and how wide they are.
  const SInt32 channels = GetSoundHeaderChannels(header);
  const SInt32 sampleSize = GetSoundHeaderSampleSize(header);
  if ((channels != 1 && channels != 2) || (sampleSize != 8 && sampleSize != 16)) return 0;
  const UInt32 frames = GetSoundHeaderFrames(header);
  // The rate is 16.16 fixed point and the fraction is dropped: 0x56220000 becomes 22050.
  const SInt32 rate = static_cast<SInt32>(GetSoundHeaderRate(header) >> 16);
  const UInt8* data = GetSoundHeaderData(header);
  // Two bytes a frame whatever the source was, because the upload is 16-bit mono.
  const SInt32 bytes = static_cast<SInt32>(frames * 2);

  // Declared outside the conversion block because upload16 may point into it until the upload call
  // has returned.
  std::vector<SInt16> mono;
  const void* upload16 = data;
  // Data that are 16-bit mono already skip this and are uploaded from the sample's own block.
  if (channels == 2 || sampleSize == 8) {
    mono.resize(frames);
    // Bytes from one frame to the next: 4 for 16-bit stereo, 1 for 8-bit mono.
    const size_t step = static_cast<size_t>(channels) * (sampleSize / 8);
    for (UInt32 f = 0; f < frames; ++f) {
      const UInt8* frame = data + f * step;
      SInt32 left, right;
      if (sampleSize == 16) {
        left = Read16(frame);
        right = channels == 2 ? Read16(frame + 2) : left;
      } else {
        // Bytes are read as signed and scaled to 16 bits: -128 becomes -32768 and 127 becomes
        // 32512.
        left = static_cast<SInt8>(frame[0]) * 256;
        right = channels == 2 ? static_cast<SInt8>(frame[1]) * 256 : left;
      }
      // The sum is formed in 32 bits, so two samples of 32767 add up to 65534 and halve to 32767
      // without wrapping.
      mono[f] = static_cast<SInt16>(channels == 2 ? (left + right) >> 1 : left);
    }
    upload16 = mono.data();
  }
  // The result is cut to its low 8 bits, so a routine must report success in those.
  if (upload) return static_cast<UInt8>(upload(sound, static_cast<UInt32>(slot), AL_FORMAT_MONO16, upload16, bytes, rate));
  return static_cast<UInt8>(SetData(sound, AL_FORMAT_MONO16, upload16, bytes, rate, static_cast<UInt32>(slot)));
}

// OpenAL refuses to delete a buffer that a source still holds, and refuses to change the buffer of
// a playing source. Hence the order: stop, detach, delete.
void ALSound::DeleteBuffer(ALSound* sound, SInt32 slot) {
  if (!sound) return;
  if (slot < 0) {
    DeleteBuffer(sound, 0);
    DeleteBuffer(sound, 1);
    return;
  }
  if (slot > 1 || !sound->buffer[slot]) return;
  const UInt32 buffer = sound->buffer[slot];
  for (int i = 0; i < kMaxPoolSources; ++i) {
    if (gSourcePool.currentBuffer[i] != buffer) continue;
    alSourceStop(gSourcePool.sources[i]);
    alSourcei(gSourcePool.sources[i], AL_BUFFER, 0);
    gSourcePool.currentBuffer[i] = 0;
  }
  alDeleteBuffers(1, &sound->buffer[slot]);
  sound->buffer[slot] = 0;
  NoteEmptied(sound);
}

void ALSound::PlayInRect(ALSound* sound, UInt32 source, const Rect* rect, float gain, float pitch, UInt8 loop) {
  if (!sound) return;
  // Halves are cut off: a top of 10 and a bottom of 21 give 11 / 2 + 10 = 15.
  const Point centre{static_cast<SInt16>((rect->bottom - rect->top) / 2 + rect->top),
                     static_cast<SInt16>((rect->right - rect->left) / 2 + rect->left)};
  PlaySoundAtPoint(GetBuffer(sound, 0), source, &centre, gain, pitch, loop);
}

// Restarts the source with the buffer, cutting off whatever it was playing. Nothing happens when
// sound is off, the device is gone or the source is 0, which is what the pool's pickers return
// when they find none.
void PlayBufferOnSource(UInt32 buffer, UInt32 source, SInt32 h, SInt32 v, float gain, float pitch, UInt8 loop) {
  if (!gAudioPrefs.soundOn || IsSoundDeviceGone()) return;
  // The volume preference scales the gain, 255 leaving it as it was.
  gain = static_cast<float>(gain * gAudioPrefs.soundVolume / 255.0);
  // The second test catches NaN, which is unequal to itself.
  if (gain < 0.0f || gain != gain) gain = 0.0f;
  if (source == 0) return;
  const Rect& field = gSourcePool.soundField;
  const SInt32 width = field.right - field.left;
  const SInt32 height = field.bottom - field.top;
  ALfloat position[3] = {0.0f, 0.0f, 0.0f};
  // Without a field (or a zero-wide one) effects play at the listener.
  if (width != 0) {
    // Both axes are divided by half the width, which keeps the field's proportions. In a field of
    // 640 by 480, h = 640 gives 1.0 and v = 480 gives (480 - 240) / 320 = 0.75.
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const SInt32 cx = static_cast<SInt32>(width * 0.5);
    const SInt32 cy = static_cast<SInt32>(height * 0.5);
    position[0] = static_cast<float>(h - cx) / halfWidth;
    position[1] = static_cast<float>(v - cy) / halfWidth;
  }
  // Must come before the buffer is set, since a playing source does not accept another.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  for (int i = 0; i < kMaxPoolSources; ++i) {
    // Without this record DeleteBuffer would not find the source and could not free the buffer.
    if (gSourcePool.sources[i] == source) gSourcePool.currentBuffer[i] = buffer;
  }
  const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
  alSourcef(source, AL_PITCH, pitch);
  alSourcef(source, AL_GAIN, gain);
  alSourcefv(source, AL_POSITION, position);
  alSourcefv(source, AL_VELOCITY, zero);
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(source);
}

void PlaySoundAtPoint(UInt32 buffer, UInt32 source, const Point* pt, float gain, float pitch, UInt8 loop) {
  PlayBufferOnSource(buffer, source, pt->h, pt->v, gain, pitch, loop);
}

void PlaySoundInRect(UInt32 buffer, UInt32 source, const Rect* rect, float gain, float pitch, UInt8 loop) {
  const SInt32 h = rect->left + (static_cast<SInt32>(rect->right) - rect->left) / 2;
  const SInt32 v = rect->top + (static_cast<SInt32>(rect->bottom) - rect->top) / 2;
  PlayBufferOnSource(buffer, source, h, v, gain, pitch, loop);
}

// Each pass empties the first listed sound, which takes it off the list, so the loop moves on
// until the list is gone.
void DeleteAllSoundBuffers() {
  while (gLoadedSounds && gLoadedSounds->First()) ALSound::DeleteBuffer(gLoadedSounds->First()->value, -1);
}
