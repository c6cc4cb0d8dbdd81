// The real program's window on the test's display, read back through X
// (xwininfo, xprop, the screen's pixels) and driven as a player drives it,
// with the program's trace telling what it took in.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
  bool Holds(const Geometry& g) const {
    return g.x >= x && g.y >= y && g.x + g.width <= x + width && g.y + g.height <= y + height;
  }
};

std::ostream& operator<<(std::ostream& out, const Geometry& g);

// The window xwininfo picks with `window` ("-name Kestrova", "-id 0x...",
// "-root"). Bounded, so a hung X client fails the test instead of hanging it.
Geometry ReadGeometry(const std::string& window = "-name Kestrova");

// The window's content, and round it the frame the window manager drew (as
// it names it on the window, or else the window's ancestor below the root;
// none without a manager, nor in full screen).
struct Place {
  Geometry content;
  Geometry frame;
};

std::ostream& operator<<(std::ostream& out, const Place& p);

Place ReadPlace(const std::string& window = "-name Kestrova");

// What is after the '=' of xprop's one-line answer; empty when unset.
std::string PropertyValue(const std::string& window, const std::string& property);

// The window as a window manager keeps it: where, whether X maps it, and
// what the manager says of it.
struct Seen {
  Place place;
  bool viewable = false;
  std::string wmState;      // WM_STATE: "Normal", "Iconic", or empty when unset
  std::string desktop;      // _NET_WM_DESKTOP's value
  bool minimized = false;   // _NET_WM_STATE_HIDDEN
  bool fullScreen = false;  // _NET_WM_STATE_FULLSCREEN
};

std::ostream& operator<<(std::ostream& out, const Seen& s);

Seen Look(const std::string& window);

// The id ("0x...") of the window with that name, as xwininfo finds it; empty
// when there is none.
std::string WindowIdNamed(const std::string& name);

// Every window on the display, for a failure's message.
std::string Windows();

// The trace's last step line.
std::string LastStep(const std::string& trace);

// Preferences that open the game in full screen, or windowed at a size.
extern const char kFullScreenPreferences[];
std::string WindowedAt(int width, int height);
// The saved preferences at the path as plistlib reads them: the Python
// expression's text, with the list as `d`.
std::string SavedPreferences(const std::string& path, const std::string& expression);

// The 640 x 480 picture as the frame draws it in a window: as large as the
// window holds, centred.
struct Letterbox {
  explicit Letterbox(const Geometry& g)
      : scale(std::min(g.width / 640.0, g.height / 480.0)),
        left((g.width - 640 * scale) / 2),
        top((g.height - 480 * scale) / 2) {}
  double scale, left, top;
};

// The mean brightness of each cell of a 32 x 24 grid over the logical
// picture, as it shows in the letterbox: the same screen gives nearly the
// same cells at any scale.
std::vector<double> LetterboxCells(const Picture& picture, const Letterbox& box);
double Correlation(const std::vector<double>& a, const std::vector<double>& b);

// The program has stepped `steps` more times (half a second's worth at
// first) and has not ended. (A show that waits on the window manager stops
// the steps within a few of a change.)
void ExpectStepsGoOn(pid_t program, const std::string& trace, int steps = 30);

// The program at that path, as a player starts it with the data folder
// `home`: its trace to `trace`, its stderr to `stderrPath`, on that CPU
// alone where one is given (not negative), and with the sanitizers' leak
// check left out, so that its end is its own time. Its id, or -1.
pid_t StartProgramToBeEnded(const std::string& program, const std::string& home, const std::string& trace,
                            const std::string& stderrPath, int cpu = -1);

// SIGTERM ends the program within 2 s, with status 0 and the preferences
// saved; the program is reaped (and its id set to -1) either way. A slow end
// is still waited for, so a failure tells slow from stuck. The leak check is
// for the program's start to leave out, so that the end is its own time.
void ExpectEndWithinTwoSecondsOfSigterm(pid_t& program, const std::string& preferences, const std::string& stderrPath);

// The program a test started, as a player at the screen drives it. It holds
// the test's own fields, read as they stand at each call.
class PlayerAtTheScreen {
 public:
  PlayerAtTheScreen(const pid_t& program, const std::string& trace, const std::string& folder)
      : program_(program), trace_(trace), folder_(folder) {}

  // The xwininfo selector of the program's window.
  void SetWindow(const std::string& window) { window_ = window; }

  // Until the trace shows that many steps more. Each step polls the input:
  // of two steps that end after an event was sent, the second began after
  // it, and so met it.
  static constexpr int kStepsThatPoll = 2;
  void WaitForSteps(int steps);

  // Keys past the logo and the title until the main screen stands at full
  // brightness.
  void WaitForTheMainScreen();

  // The pointer's move, the press and the release, each polled on its own.
  void ClickAt(int x, int y);
  // A logical point in the window as it stands, the letterbox as the frame
  // draws it.
  void ClickPoint(const Geometry& g, int h, int v);
  // Play, clicked where it is drawn in the window as it stands, starts a game.
  void ExpectPlayToStartAGame();

  // The main screen's picture lies in the window's letterbox; what it
  // showed, as LetterboxCells gives it, or empty when it did not.
  std::vector<double> ExpectThePictureInTheLetterbox(const std::vector<double>& before = {});

  // The window's content as it stands once two looks some steps apart
  // agree, the first being `seen`; as it stands after 30 s otherwise.
  Geometry Settled(Geometry seen);

 private:
  const pid_t& program_;
  const std::string& trace_;
  std::string folder_;
  std::string window_ = "-name Kestrova";
};

}  // namespace testsupport
