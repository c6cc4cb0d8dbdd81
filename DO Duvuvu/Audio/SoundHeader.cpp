/*
 * Finds, reads and builds the headers inside sound resources. A resource starts with counted lists
 * of synths and commands, and their counts decide where the header lies; GetSoundHeader works out
 * that offset and checks it against the block before handing out a pointer. The accessors then
 * look at the header's encode byte to tell the standard form from the extended one, and answer 0
 * or null for any other form or a null header. NewSoundHandle goes the other way and makes a
 * resource with an extended header, written by SetupSoundHeader.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Memory.h"
#include "ResultCodes.h"
#include "SoundData.h"

namespace {

// Made by the first GetSoundHeader call and reused by later ones until ReleaseSoundHeaderScratch.
Handle gHeaderScratch;
constexpr SInt32 kScratchBytes = 100;

const UInt8* Bytes(const SoundHeader* header) { return reinterpret_cast<const UInt8*>(header); }
UInt8* Bytes(SoundHeader* header) { return reinterpret_cast<UInt8*>(header); }

// Reads a u16 at offset of a block of size bytes; 0 past its end.
UInt16 BlockGet16(const UInt8* block, SInt32 size, SInt64 offset) {
  // The offset is 64 bits wide, so adding 2 cannot wrap.
  if (offset < 0 || offset + 2 > size) return 0;
  UInt16 value;
  std::memcpy(&value, block + offset, 2);
  return value;
}

}  // namespace

namespace soundheader {

// Fields are copied rather than read through a pointer because the header may be misaligned: with
// no synths and no commands it starts at byte 6. The caller must know that the field lies within
// the block.
UInt32 Get32(const SoundHeader* header, SInt32 offset) {
  UInt32 value;
  std::memcpy(&value, Bytes(header) + offset, 4);
  return value;
}

void Set32(SoundHeader* header, SInt32 offset, UInt32 value) { std::memcpy(Bytes(header) + offset, &value, 4); }

UInt16 Get16(const SoundHeader* header, SInt32 offset) {
  UInt16 value;
  std::memcpy(&value, Bytes(header) + offset, 2);
  return value;
}

void Set16(SoundHeader* header, SInt32 offset, UInt16 value) { std::memcpy(Bytes(header) + offset, &value, 2); }

UInt8 Encode(const SoundHeader* header) { return Bytes(header)[kEncode]; }

}  // namespace soundheader

using namespace soundheader;

// The rate comes back as stored, in 16.16 fixed point.
UInt32 GetSoundHeaderRate(const SoundHeader* header) {
  if (!header) return 0;
  const UInt8 encode = Encode(header);
  return encode == kStdSoundHeader || encode == kExtSoundHeader ? Get32(header, kRate) : 0;
}

SInt32 GetSoundHeaderSampleSize(const SoundHeader* header) {
  if (!header) return 0;
  switch (Encode(header)) {
    case kStdSoundHeader: return 8;
    // Passed on unchecked, so a damaged header can give a size other than 8 or 16; callers have to
    // test it.
    case kExtSoundHeader: return Get16(header, kSampleSize);
    default: return 0;
  }
}

SInt32 GetSoundHeaderChannels(const SoundHeader* header) {
  if (!header) return 0;
  switch (Encode(header)) {
    case kStdSoundHeader: return 1;
    // The stored count is unsigned, so a damaged one can come out negative here.
    case kExtSoundHeader: return static_cast<SInt32>(Get32(header, kChannels));
    default: return 0;
  }
}

SInt32 GetSoundHeaderSampleSizeForConvert(const SoundHeader* header) { return GetSoundHeaderSampleSize(header); }
SInt32 GetSoundHeaderChannelsForConvert(const SoundHeader* header) { return GetSoundHeaderChannels(header); }

UInt32 GetSoundHeaderFrames(const SoundHeader* header) {
  if (!header) return 0;
  switch (Encode(header)) {
    case kStdSoundHeader: return Get32(header, kLength);
    case kExtSoundHeader: return Get32(header, kFrames);
    default: return 0;
  }
}

SInt32 GetSoundHeaderDataOffset(const SoundHeader* header) {
  if (!header) return 0;
  switch (Encode(header)) {
    case kStdSoundHeader: return kStdSoundHeaderSize;
    case kExtSoundHeader: return kExtSoundHeaderSize;
    default: return 0;
  }
}

// An offset of 0 stands for an unknown form or a null header, and gives null instead of a pointer
// to the header itself.
UInt8* GetSoundHeaderData(SoundHeader* header) {
  const SInt32 offset = GetSoundHeaderDataOffset(header);
  return offset ? Bytes(header) + offset : nullptr;
}

// For 1000 frames of 16-bit stereo this is 1000 * 2 * 16 / 8 = 4000. The result can be negative
// when the channel count is.
SInt64 GetSoundHeaderDataBytes(const SoundHeader* header) {
  // A damaged header's counts multiply past 64 bits.
  const __int128 bytes = static_cast<__int128>(GetSoundHeaderFrames(header)) * GetSoundHeaderChannels(header) *
                         GetSoundHeaderSampleSize(header) / 8;
  return static_cast<SInt64>(std::clamp<__int128>(bytes, INT64_MIN, INT64_MAX));
}

// The command count follows the synth entries of 6 bytes each, and the header follows the commands
// of 8 bytes each. One synth and one command give 6 + 6 + 8 = 20, a zeroed block gives 6. Counts
// past the block's end read as 0, and the result is 0 in every case, so callers must check the
// offset against the block themselves.
OSErr GetSoundHeaderOffset(Handle resource, UInt32* out) {
  const SInt32 size = GetHandleBlockSize_Audio(resource);
  const UInt8* block = reinterpret_cast<const UInt8*>(*resource);
  const UInt32 synths = BlockGet16(block, size, 2);
  const UInt32 commands = BlockGet16(block, size, 4 + 6 * static_cast<SInt64>(synths));
  *out = 6 + 6 * synths + 8 * commands;
  return 0;
}

// The pointer returned leads into the resource's own block, not the scratch copy, and is good only
// while that block stays in place. Null means an empty handle, no memory for the scratch, or a
// header that does not fit.
SoundHeader* GetSoundHeader(Handle resource) {
  if (!resource || !*resource) return nullptr;
  if (!gHeaderScratch) {
    gHeaderScratch = NewHandleBlockClear_Audio(kScratchBytes);
    if (!gHeaderScratch) return nullptr;
  }
  const SInt32 size = GetHandleBlockSize_Audio(resource);
  // Short resources are copied only as far as they go.
  std::memset(*gHeaderScratch, 0, kScratchBytes);
  // The scratch was zeroed first, so counts left from an earlier resource cannot be taken for
  // those of a short one.
  std::memcpy(*gHeaderScratch, *resource, static_cast<size_t>(std::clamp(size, 0, kScratchBytes)));
  UInt32 offset = 0;
  GetSoundHeaderOffset(gHeaderScratch, &offset);
  // Measured against the real resource, not the scratch, and in 64 bits so that the sum cannot
  // wrap.
  if (static_cast<SInt64>(offset) + kStdSoundHeaderSize > size) return nullptr;
  auto* header = reinterpret_cast<SoundHeader*>(*resource + offset);
  // The extended form's accessors read up to its full length.
  if (Encode(header) == kExtSoundHeader && static_cast<SInt64>(offset) + kExtSoundHeaderSize > size) return nullptr;
  return header;
}

UInt8* GetSoundResourceData(Handle resource) { return GetSoundHeaderData(GetSoundHeader(resource)); }

void ReleaseSoundHeaderScratch() {
  if (gHeaderScratch) DisposeHandleBlock_Audio(gHeaderScratch);
  // Lets a later GetSoundHeader allocate the scratch again.
  gHeaderScratch = nullptr;
}

// Writes an extended header where the block's own counts place it, so those must be set, or
// zeroed, beforehand. The block needs room for the header; whether it also has room for the sample
// bytes is not checked.
OSErr SetupSoundHeader(Handle resource, SInt16 channels, UInt32 rate, SInt16 sampleSize, UInt32 /*compression*/,
                       SInt16 baseNote, UInt32 bytes, UInt16* outDataOffset) {
  if (channels < 1 || (sampleSize != 8 && sampleSize != 16)) return kErrParam;
  UInt32 offset = 0;
  GetSoundHeaderOffset(resource, &offset);
  if (static_cast<SInt64>(offset) + kExtSoundHeaderSize > GetHandleBlockSize_Audio(resource)) return kErrParam;
  auto* header = reinterpret_cast<SoundHeader*>(*resource + offset);
  // Fields not set below stay 0.
  std::memset(header, 0, kExtSoundHeaderSize);
  Set32(header, kChannels, static_cast<UInt32>(channels));
  Set32(header, kRate, rate);
  Bytes(header)[kEncode] = kExtSoundHeader;
  Bytes(header)[kBaseNote] = static_cast<UInt8>(baseNote);
  // Whole frames, any remainder dropped: 4000 bytes of 16-bit stereo are 4000 / 2 / 2 = 1000.
  Set32(header, kFrames, bytes / static_cast<UInt32>(channels) / static_cast<UInt32>(sampleSize / 8));
  Set16(header, kSampleSize, static_cast<UInt16>(sampleSize));
  if (outDataOffset) *outDataOffset = static_cast<UInt16>(offset + kExtSoundHeaderSize);
  return 0;
}

// On success the caller owns the handle in out; on failure out is null. Without data the sample
// area stays zeroed for the caller to fill, as LoadOggSound does.
OSErr NewSoundHandle(Handle* out, SInt16 channels, UInt32 rate, SInt16 sampleSize, SInt16 baseNote,
                     const void* data, SInt32 bytes) {
  *out = nullptr;
  if (bytes < 0) return kErrParam;
  // A small zeroed block is set up first, to test the arguments and learn the header's length
  // before the full allocation.
  Handle probe = NewHandleBlockClear_Audio(kScratchBytes);
  if (!probe) return GetMemoryError_Audio();
  UInt16 headerLength = 0;
  OSErr err = SetupSoundHeader(probe, channels, rate, sampleSize, 0, baseNote, 0, &headerLength);
  DisposeHandleBlock_Audio(probe);
  if (err) return err;
  // Keeps the sum in the next allocation within a signed 32-bit size.
  if (bytes > 0x7FFFFFFF - headerLength) return kErrMemFull;
  Handle resource = NewHandleBlockClear_Audio(headerLength + bytes);
  if (!resource) return GetMemoryError_Audio();
  // The result needs no check: the same format passed on the probe, and this block is zeroed too,
  // so the header lands at the same offset.
  SetupSoundHeader(resource, channels, rate, sampleSize, 0, baseNote, static_cast<UInt32>(bytes), nullptr);
  if (data && bytes > 0) {
    // Locked so that the block stays put during the copy.
    LockHandleBlock_Audio(resource);
    std::memcpy(*resource + headerLength, data, static_cast<size_t>(bytes));
    UnlockHandleBlock_Audio(resource);
  }
  *out = resource;
  return 0;
}
