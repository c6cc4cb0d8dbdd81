// The output device's own clock, for heard tests whose checks depend on
// how much sound has been rendered rather than on the wall clock.
#pragma once

#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>

namespace audiotest {

// The frames (at 44.1 kHz) the current context's device has rendered: the
// wave backend renders in steps, so this moves in steps too.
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

}  // namespace audiotest
