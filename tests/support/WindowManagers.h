// Real window managers on the test's X display, each as a player runs it:
// with a panel that reserves a strip of the screen, a number of desktops, and
// no one's settings but its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

enum class WindowManagerKind { Openbox, Mutter, Fluxbox, IceWM, Metacity, Xfwm4, KWin, I3 };

// Rows of a table name their window manager by its program's name.
const char* WindowManagerName(WindowManagerKind kind);

struct WindowManagerSettings {
  // As many as the manager's settings give, for 0. i3 makes its workspaces
  // as they are used: only 0 for it.
  int desktops = 2;
  // tint2 along the foot of the screen, kPanelHeight rows high. i3 keeps
  // its windows off the panel's strut but names no work area: there the
  // strut is in its workspace's rectangle.
  bool panel = true;
  // The one CPU the window manager runs on once it is ready, when not
  // negative, and its niceness.
  int cpu = -1;
  int niceness = 0;
};

// The panel's strut: the work area is the screen less these rows at its foot.
constexpr int kPanelHeight = 30;

class WindowManager {
 public:
  explicit WindowManager(WindowManagerKind kind);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  const char* name() const { return WindowManagerName(kind_); }
  // Why it cannot run here, for a skip; empty when it can.
  std::string Missing() const;
  // Started on $DISPLAY and ready: it names itself on the root window, the
  // panel's strut is in the work area and the desktops are as many as asked.
  // A failure tells what never came, with what it wrote.
  ::testing::AssertionResult Start(const WindowManagerSettings& settings = {});
  // Kills every process it started, its helpers too, and reaps them.
  void Stop();
  // Holds the window manager, as a machine that gives it no time would, or
  // lets it go on: what it is asked meanwhile waits for it.
  void Hold(bool held);
  // Whether the window manager itself still runs.
  bool Running();
  // What the window manager and the panel wrote.
  std::string Log() const;
  // The player takes the window ("0x..." as xwininfo names it) into full
  // screen or out of it by the manager's own command, as its key does: i3's
  // toggle through its IPC socket, the others' the request wmctrl sends.
  ::testing::AssertionResult PlayersFullScreen(const std::string& window, bool on);
  // The player moves the window (its frame's corner to x, y) through the
  // manager: i3's own command, as its keys give it, and the request wmctrl
  // sends for the others, as a pager does, with the window's size as it
  // stands (fluxbox answers one that names none with the height its title
  // bar adds).
  ::testing::AssertionResult PlayersMove(const std::string& window, int x, int y, int width, int height);
  // Whether the manager floats the window ("0x..."): a tiling manager (i3)
  // floats a window of a fixed size, and decides so as it takes the window
  // on; a tiled one would come back filling the screen when the player
  // leaves full screen. Every other manager floats every window.
  ::testing::AssertionResult Floats(const std::string& window);

 private:
  pid_t Spawn(const std::vector<std::string>& argv, const std::string& log);
  ::testing::AssertionResult WaitFor(const char* what, const std::function<bool()>& ready);
  void WriteSettings(int desktops);
  // i3's own IPC socket, in the test's home.
  std::string I3Socket() const { return home_ / "run/i3-ipc.sock"; }
  // What i3-msg answers, through that socket; empty where it failed.
  std::string I3Message(const std::vector<std::string>& arguments) const;

  WindowManagerKind kind_;
  TempDir home_;
  pid_t windowManager_ = -1;
  // Each process started leads a process group of its own, with whatever it
  // starts in turn.
  std::vector<pid_t> groups_;
};

// The first CPU this process may run on, counting from the one its id picks:
// tests that pin their programs spread over the machine.
int SomeAllowedCpu();

}  // namespace testsupport
