// Command-driven sound channels over OpenAL: each channel owns one source
// with 8 stream buffers, and a pump on the main thread turns queued commands
// into OpenAL calls. There is no audio thread.
#pragma once

#include <cstdint>

#include "MacTypes.h"

// Command codes.
enum : UInt16 {
  kQuietCmd = 3,
  kFlushCmd = 4,
  kPauseCmd = 11,
  kResumeCmd = 12,
  kCallBackCmd = 13,
  kVolumeCmd = 46,
  kClockCmd = 50,
  kGetClockCmd = 51,
  kPlaySampleCmd = 80,
  kBufferCmd = 81,
};

// param2 is pointer-sized: it carries sound headers and the clock word.
struct SoundCommand {
  UInt16 code;
  SInt16 param1;
  uintptr_t param2;
};

struct SoundChannel;
using SoundChannelCallback = void (*)(SoundChannel* chan, SoundCommand* cmd);

constexpr int kChannelStreamBuffers = 8;
constexpr int kChannelQueueSize = 128;

// The OpenAL side of a channel.
struct ChannelSource {
  UInt32 source;
  UInt32 rate;  // Hz for a header that states no rate; 44100 unless the owner sets it
  float gain;
  UInt32 readPosition;  // bytes of the current buffer command already queued
  UInt32 buffersUsed;   // stream buffers in the source's queue: the front of buffers, in queue order
  UInt32 buffers[kChannelStreamBuffers];
  UInt32 queuedRate;  // Hz of the buffers in the source's queue
};

struct SoundChannel {
  SoundChannel* next;
  ChannelSource* source;
  SoundChannelCallback callback;
  UInt16 reserved[2];
  UInt8 paused;
  SoundCommand current;
  UInt16 inCommand;
  SInt16 queueLength;
  SInt16 head;  // -1 = empty
  SInt16 tail;
  SInt16 placedLength;  // the length the waiting commands were placed with
  UInt32 ringDrops;     // times a pump dropped the waiting commands: their length no longer held them
  SoundCommand queue[kChannelQueueSize];
};

// Pumps every channel; nothing until OpenAL has been started. Called by the
// event poll, the flush-to-screen wait and the game's audio timer task.
void ServiceSoundChannels();
void ServiceSoundChannel(SoundChannel* chan);

// 0, -1 (synth other than 5) or -201 (OpenAL refused). init is not used.
OSErr NewSoundChannel(SoundChannel** chan, SInt16 synth, UInt32 init, SoundChannelCallback callback);
// 0, -1 (OpenAL not started) or -2..-4 (OpenAL errors while disposing).
OSErr DisposeSoundChannel(SoundChannel* chan);
// 0, -203 (full and noWait, or full and paused, also when paused while it
// waited), -205 (corrupt indices, or a queue length that no longer holds the
// waiting commands, also when changed while it waited; the next pump drops
// them, or the wait's pump did). A length that ends just after the last
// waiting command holds them; an empty queue takes commands at any length of
// 1 or more. Called from a callback it places the command and returns at
// once, never pumping or waiting (-203 when full): the command runs after
// those already waiting, in the pump running the callback or the next.
OSErr QueueSoundCommand(SoundChannel* chan, const SoundCommand* cmd, UInt8 noWait);
// Runs one command at once, ahead of the queue; always 0. On a paused channel
// a buffer command becomes current and waits for the resume; any other takes
// effect at once.
OSErr DoSoundCommand(SoundChannel* chan, const SoundCommand* cmd);
// What FillChannelBuffer did with its buffer: queued it, queued the last of
// the command's data, could not queue it (the buffer stays free and the read
// position where it was), or found nothing it could queue: a header of no
// samples, or counts past what a read position holds (the command ends and
// the buffer stays free).
enum : UInt8 { kFillQueued = 0, kFillEnded = 1, kFillRefused = 2, kFillDropped = 3 };
// Uploads the current buffer command's next piece at its header's rate (the
// channel's rate when the header states none) and queues it.
UInt8 FillChannelBuffer(SoundChannel* chan, UInt32 alBuffer);
OSErr GetChannelInfo(SoundChannel* chan, OSType selector, void* out);

struct SoundChannelStatus {
  UInt32 times[3];
  UInt8 busy;
  UInt8 reserved1;
  UInt8 paused;
  UInt8 reserved2[9];
};
static_assert(sizeof(SoundChannelStatus) == 24);
OSErr GetChannelStatus(SoundChannel* chan, UInt32 size, SoundChannelStatus* status);

// Opens a channel briefly to learn the output format; its answers are fixed.
OSErr QueryOutputDevice(UInt16* channels, UInt16* sampleSize, UInt32* rate);

// Routine descriptors are plain routine addresses here.
SoundChannelCallback MakeChannelCallback(SoundChannelCallback routine);
SoundChannelCallback MakeChannelCallbackTwin(SoundChannelCallback routine);

// The head of the channel list (tests look at it).
SoundChannel* GetSoundChannelList();
