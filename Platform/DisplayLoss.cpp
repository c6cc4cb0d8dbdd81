#include "DisplayLoss.h"

#include <unistd.h>

#include "Sys.h"

namespace {

void (*gDisplayLostSave)() = nullptr;

}  // namespace

void SetDisplayLostSave(void (*save)()) { gDisplayLostSave = save; }

// The save is a file operation, and _exit rather than exit, since atexit
// handlers and static destructors (SDL's, Mesa's) would talk to the display.
void EndForLostDisplay() {
  static bool saving = false;
  if (!saving && gDisplayLostSave) {
    saving = true;
    gDisplayLostSave();
  }
  FlushStandardStreams();
  _exit(0);
}
