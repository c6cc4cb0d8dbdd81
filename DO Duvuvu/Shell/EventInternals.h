// Shell-internal facts about the last receive.
#pragma once

// True when the last ReceiveNextEvent handed out a device-motion event.
bool LastEventWasDeviceMotion();
// True when it handed out a key down that the system repeated while the key
// stayed down.
bool LastEventWasKeyRepeat();
// Back to the state at start (tests only).
void ResetEventPollForTesting();
