// OpenAL start-up and the pool of up to 16 sources on which sound effects
// play, with the sound-field rect that places them left or right.
#pragma once

#include "MacTypes.h"

constexpr int kMaxPoolSources = 16;

struct SourcePool {
  SInt32 count;
  SInt32 lastPicked;
  UInt8 reserved[kMaxPoolSources];
  UInt32 sources[kMaxPoolSources];
  UInt32 currentBuffer[kMaxPoolSources];  // last buffer the effect player attached
  Rect soundField;
};

extern SourcePool gSourcePool;

// Opens the default device once (OpenDefaultDevice) and sets the listener.
void StartOpenAL();
// Opens the default device and makes a context of it current, once until
// CloseOpenAL (both layers' starts call it). It waits for
// the device at most kOpenOpenALMilliseconds, and no longer once a shutdown
// signal has come (ShutdownSignal): a device that has not answered by then
// is never used in this run, and OpenAL goes on with no context, as with no
// device at all.
void OpenDefaultDevice();
// A healthy open takes a fraction of that, a sanitized one on a busy machine
// a second or two.
constexpr unsigned kOpenOpenALMilliseconds = 5000;
// The listener at (0, 0, 1) facing -z, up +y, at rest.
void PlaceDefaultListener();
UInt8 IsOpenALStarted();
// 1 once OpenAL Soft says the current device is gone (ALC_EXT_disconnect's
// ALC_CONNECTED: an unplugged headset, a sound server that went away). It
// never comes back in this run: OpenAL stops every source of it, and the
// sound layers stop asking it for work; the next start opens the device anew.
UInt8 IsSoundDeviceGone();
// Up to 16 sources; an existing non-zero count is returned unchanged.
UInt32 CreateSourcePool();
UInt32 GetSourceCount();
void StopSource(UInt32 source);
void StopAllSources();
void DeleteSourcePool();
void SetSourceReserved(UInt32 index, UInt8 flag);
UInt8 IsSourceReserved(UInt32 index);
// A source that is not playing, after the one handed out last; 0 for none.
UInt32 FindIdleSource();
// With preferFree an idle source first, else the next unreserved one.
UInt32 PickSoundSource(UInt8 preferFree);
void SetSoundFieldRect(const Rect* rect);

// Closes OpenAL. The library's exit entry: at the process's exit, a device
// that does not let go within kCloseOpenALMilliseconds, or an open that was
// given up on and has not yet returned, ends the process then, with the
// status it was ending with (AbandonExit).
void CloseOpenAL();
constexpr unsigned kCloseOpenALMilliseconds = 300;

// Tests only: stops and deletes the pool, the channels, the stream buffers and
// the effect buffers, closes the device (the wave backend writes its sizes
// then) and clears both started flags, so OpenAL can start again.
void ShutdownAudioForTesting();
