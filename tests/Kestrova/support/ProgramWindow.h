// The real program's window on an X server of the test's own: started from
// the bundle, clicked with xdotool, read back with xwininfo, xprop and the
// screen's pixels, and ended as a shutdown signal ends it; beside it, where a
// test asks for one, a window manager.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace gametest {

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g);

// Bounded, so a hung X client fails the test instead of hanging it.
Geometry ReadGeometry(const char* window = "-name Kestrova");

// Every window on the display, for a failure's message.
std::string Windows();

// The last "step=" line of the program's trace.
std::string LastStep(const std::string& path);

// The 640 x 480 picture as the frame draws it in a window: as large as the
// window holds, centred.
struct Letterbox {
  explicit Letterbox(const Geometry& g);
  double scale, left, top;
};

extern const char kFullScreenPreferences[];
// Windowed preferences at that size.
std::string WindowedAt(int width, int height);

class ProgramWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Windowed preferences, so the program opens its 640 x 480 window; with
  // none, it opens with those the last run saved (a first start, in a fresh
  // home).
  void Start(const std::string& preferences = "<dict><key>Full Screen</key><false/></dict>");

  // The logo leaves by itself 5 s after it opens, and a key still held as
  // the title opens ends that at once: on a loaded machine either can come
  // and go between two looks at the trace. So a key goes whenever one of
  // them is up, until the main screen stands at full brightness; the clicks
  // wait for that, as a screen drops the input queued while it opens. The
  // keys go to the window under the pointer, which may lie on any head.
  void WaitForTheMainScreen();

  // Until the trace shows that many steps more. Each step polls the input:
  // of two steps that end after an event was sent, the second began after
  // it, and so met it.
  static constexpr int kStepsThatPoll = 2;
  void WaitForSteps(int steps);

  // The pointer's move, the press and the release each meet a poll of their
  // own: a press and its release polled together make no click. The click
  // has acted once this returns: where the window looks the same either way
  // (a 640 x 480 screen with no window manager), nothing else tells.
  void ClickAt(int x, int y);

  // A shutdown signal ends the program as Quit does, saving the preferences.
  void Stop();

  // The window once it stands where wanted (a resize may come in parts), or
  // as it stands after 30 s.
  static Geometry WaitForGeometry(const Geometry& wanted);

  // The window's content as it stands once two looks some steps apart
  // agree, the first being `seen`; as it stands after 30 s otherwise. A
  // click waits for this: the program takes a new size or place in at its
  // steps, and a window manager may still move a window it has just resized.
  Geometry Settled(Geometry seen);

  // The button's logical point (625, 29) in the window once it has stopped
  // moving (openbox centres a window after it has seen it resized).
  void ClickTheButton(const Geometry& seen) { ClickPoint(Settled(seen), 625, 29); }

  // A logical point in the window as it stands, the letterbox as the frame
  // draws it.
  void ClickPoint(const Geometry& g, int h, int v);

  // Play, clicked where it is drawn in the window as it stands, starts a game.
  void ExpectPlayToStartAGame();

  // The main screen's bright parts (its title, and the panels' edges that
  // reach nearly to its sides and foot) lie in the window's letterbox and
  // span most of it, and the bars beside it stay dark: a picture drawn for
  // another size than the window's falls elsewhere. Where a picture of the
  // same screen seen before is given, the two agree, cell by cell. Read until
  // the window shows it, as the first frames after a change may have the old
  // size, and the window manager may still move the window. What it showed,
  // as LetterboxCells gives it; empty when it did not.
  std::vector<double> ExpectThePictureInTheLetterbox(const std::vector<double>& before = {});

  // The saved preferences as plistlib reads them (the Python expression's text).
  std::string Saved(const std::string& expression);

  // A window manager, with a home of its own so that no one's settings reach
  // it, its stderr in wmLog_; ready once it has named itself on the root
  // window. Skipped where the program is not installed.
  void StartWindowManager(const std::string& program, const std::vector<std::string>& args = {});

  testsupport::TempDir home_;
  std::string trace_;
  pid_t child_ = -1;
  testsupport::TempDir wmHome_;
  const std::string wmLog_ = wmHome_ / "window-manager.log";
  pid_t windowManager_ = -1;
};

}  // namespace gametest
