// Kestrova: brings the engine and the game up, shows the logo, runs the
// fixed-step loop until a quit, and shuts down.
#include <cstdio>

#include "GameStartup.h"
#include "GraphicsStartup.h"
#include "MainLoop.h"
#include "Screens/QVLogoScreen.h"
#include "SpritesStartup.h"
#include "StartupPhases.h"
#include "Startup.h"
#include "Sys.h"

namespace {

// What the program holds open at once, with room to spare: the display's
// connections, the GL and sound devices, music streams, a file read or
// saved, the trace, and a pipe the sanitizers' checks make. Short of them the
// start failed at whichever open came first, with that step's message.
constexpr int kOpenFilesNeeded = 32;

}  // namespace

int main() {
  MarkStartupPhase("main");
  if (const int room = MakeRoomForOpenFiles(kOpenFilesNeeded); room < kOpenFilesNeeded) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Kestrova needs room for %d open files; the limit of open files (ulimit -n) leaves room for %d.",
                  kOpenFilesNeeded, room);
    ShowMessageBox("Too few open files", text);
    ExitProcess(1);
  }
  // Log-out, Ctrl+C and kill end through the normal shut-down, which saves
  // the preferences.
  CatchShutdownSignals();
  RegisterCoreStartup();
  RegisterShellStartup();
  RegisterBlitterStartup();
  RegisterGraphicsStartup();
  RegisterSpritesStartup();
  RegisterAudioStartup();
  RegisterAdditionsStartup();
  RegisterGameStartup();
  SetStartupObserver(EndStartupPhase);
  RunStartup();
  SetStartupObserver(nullptr);

  StartKestrova();
  QVLogoScreen::Open(gQVLogoScreen.Pointer());
  EndStartupPhase("logo screen");
  ResetFrameTimer();

  RunMainLoop();
  ShutDownKestrova();
}
