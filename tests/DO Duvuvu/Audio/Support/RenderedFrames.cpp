/*
 * Tells how many frames the current context's device has rendered, from the clock of
 * ALC_SOFT_device_clock. The constructor finds the device and the function once, so the context
 * must be current by then.
 */
#include "RenderedFrames.h"

#include <unistd.h>

namespace audiotest {

RenderedFrames::RenderedFrames() : device_(alcGetContextsDevice(alcGetCurrentContext())) {
  if (device_ && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
    get_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
}

int64_t RenderedFrames::operator()() const {
  ALCint64SOFT nanoseconds = 0;
  get_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
  // Multiplying first keeps the precision: 10000000 ns give 441 frames, and parts of a frame are
  // dropped.
  return nanoseconds * 44100 / 1000000000;
}

void RenderedFrames::WaitForNextStep() const {
  const int64_t from = (*this)();
  while ((*this)() == from) usleep(500);
}

}  // namespace audiotest
