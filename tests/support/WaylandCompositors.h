// Wayland compositors nested in a window of the test's X display, each as a
// player's desktop runs it but with no one's settings, runtime folder or
// session bus but its own: the game reaches it on SDL's Wayland driver, and
// input reaches the game through it (xdotool on the outer display). sway,
// which refuses root, runs as nobody where the test runs as root.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

enum class CompositorKind { Weston, Mutter, Sway };

// Rows of a table name their compositor by its program's name.
const char* CompositorName(CompositorKind kind);

class NestedCompositor {
 public:
  explicit NestedCompositor(CompositorKind kind);
  ~NestedCompositor();
  NestedCompositor(const NestedCompositor&) = delete;
  NestedCompositor& operator=(const NestedCompositor&) = delete;

  const char* name() const { return CompositorName(kind_); }
  // Why it cannot run here, for a skip; empty when it can.
  std::string Missing() const;
  // Started on $DISPLAY with one output of that size, and ready: its socket
  // is there and its window shows at that size. With Xwayland (weston only),
  // its X display is named too. A failure tells what never came, with what
  // it wrote.
  ::testing::AssertionResult Start(int width, int height, bool xwayland = false);
  // Moves the pointer out past the window's corner and back to its middle,
  // and clicks there, as a player's hand comes to it: nested mutter follows
  // the pointer's moves only after an entry and a click it has seen with
  // its clients up. The screen must be the larger.
  bool BringPointerIn();
  // What a client needs to reach it: its runtime folder and socket.
  std::vector<std::string> ClientEnvironment() const;
  // The user it runs as, whom its runtime folder and home belong to.
  uid_t User() const;
  // sway's answer to a swaymsg command line (its words as SplitWords reads
  // them); empty when swaymsg fails.
  std::string SwayMessage(const std::string& arguments) const;
  // Its Xwayland's display (":N"), once started with one.
  const std::string& XDisplay() const { return xDisplay_; }
  // Its window on the X display, as xwininfo and xdotool take it ("-id 0x...").
  const std::string& Window() const { return window_; }
  // The compositor's own process (not a session runner in front of it), or
  // -1 before it started.
  pid_t Pid() const { return compositor_; }
  // Sends the signal to the compositor's own process (not to a session
  // runner in front of it); false when it is not running.
  bool Signal(int signal);
  // Whether the compositor itself still runs.
  bool Running();
  // Kills every process it started, its bus and shell too, and reaps them.
  void Stop();
  // What the compositor wrote.
  std::string Log() const;

 private:
  ::testing::AssertionResult WaitFor(const char* what, const std::function<bool()>& ready);
  // The compositor's process: the one started, or the child of the session
  // runner that runs it.
  pid_t CompositorProcess();

  CompositorKind kind_;
  TempDir home_;
  pid_t started_ = -1;
  pid_t compositor_ = -1;
  std::string window_;
  std::string xDisplay_;
  std::string socket_;     // its Wayland socket's name in the runtime folder
  std::string ipcSocket_;  // sway's command socket
  std::vector<pid_t> groups_;
};

}  // namespace testsupport
