// Fixtures for the audio tests: Ogg files made with libvorbisenc, the wave
// backend's output read back with its device's clock, and a fixture that
// starts and closes audio.
#pragma once

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

// Writes an Ogg Vorbis file of frames frames; sample(frame, channel) gives
// values in -1..1. Without a sample function the file holds a 440 Hz tone.
// libvorbisenc 1.3.7 leaks its 5.1 set-up at 44.1 and 48 kHz, so a 6-channel
// file should use another rate.
void WriteOgg(const std::string& path, int channels, long rate, long frames,
              const std::function<float(long, int)>& sample = nullptr);

// The interleaved 16-bit samples of a WAVE file's data chunk.
std::vector<int16_t> ReadWaveData(const std::string& path);

double Rms(const std::vector<int16_t>& interleaved, int channel, int channels = 2);

// Default preferences and the library's globals; everything closed after.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Sets ALSOFT_CONF to a file holding text, kept for the process that wrote it.
std::string WriteOpenALConfig(const std::string& text);

// Runs body in a forked child whose OpenAL writes what it plays to a wave file
// in folder (44.1 kHz 16-bit stereo, no output limiter), closes audio there, and returns the
// file's samples; the child's failures fail the calling test. OpenAL Soft
// reads its configuration once per process, so the calling process must not
// have started OpenAL.
std::vector<int16_t> PlayInWaveChild(const std::string& folder, const std::function<void()>& body);

// The frames the current context's device has rendered, by its own clock; in
// the wave backend's file, the frame being written next. The backend renders
// in steps, so this moves in steps too.
class RenderedFrames {
 public:
  RenderedFrames();
  bool available() const { return get_ != nullptr; }
  int64_t operator()() const;
  // Returns just after the device has rendered its next step.
  void WaitForNextStep() const;

 private:
  ALCdevice* device_;
  LPALCGETINTEGER64VSOFT get_ = nullptr;
};

// Runs pumps and keeps, from the device's clock, the most sound rendered
// between one pump's end and the next one's start: how long the machine held
// the test back. Time spent inside a pump is the product's and never counts,
// so a judge that excuses this excuses nothing the product did.
class PumpWatch {
 public:
  explicit PumpWatch(const RenderedFrames& rendered) : rendered_(rendered) {}
  void Pump(const std::function<void()>& body);
  int64_t lastStart() const { return lastStart_; }
  int64_t longestBetween() const { return longestBetween_; }

 private:
  const RenderedFrames& rendered_;
  int64_t lastStart_ = -1;
  int64_t lastEnd_ = -1;
  int64_t longestBetween_ = 0;
};

}  // namespace audiotest
