// The tests' stand-in window manager (StandInWindowManager.cpp) against a
// plain Xlib client on an Xvfb of its own: what the program's rows rely on it
// for, every time, without the program.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.width << " x " << b.height << " at (" << b.x << ", " << b.y << ")";
}

// Where a window of the tests stands and what it carries.
struct Seen {
  Box box;
  bool fullScreenState = false;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.box << (s.fullScreenState ? " with" : " without") << " the full-screen state";
}

constexpr Box kWindowed{50, 60, 300, 200};

class StandInWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    XWindowAttributes root;
    ASSERT_TRUE(XGetWindowAttributes(display_, root_, &root));
    screen_ = Box{0, 0, root.width, root.height};
    state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    fullScreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    frameExtents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    check_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  }

  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    for (pid_t pid : {manager_, second_}) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Polls for at most 30 s.
  static ::testing::AssertionResult Eventually(const std::string& what, const std::function<bool()>& check) {
    const auto deadline = Clock::now() + 30s;
    while (!check()) {
      if (Clock::now() > deadline) return ::testing::AssertionFailure() << "waited 30 s for " << what;
      std::this_thread::sleep_for(10ms);
    }
    return ::testing::AssertionSuccess();
  }

  // A property's 32-bit items; nothing where the window has none.
  std::optional<std::vector<long>> Property(Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<long>> items;
    if (XGetWindowProperty(display_, w, property, 0, 64, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        type != None) {
      items.emplace();
      if (format == 32 && data)
        items->assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    }
    if (data) XFree(data);
    return items;
  }

  bool RootNamesAManager() {
    const auto check = Property(root_, check_);
    return check && check->size() == 1;
  }

  // One that ended before leaves its name on the root.
  void StartStandIn(const char* mode, const std::vector<std::string>& more = {}) {
    XDeleteProperty(display_, root_, check_);
    XSync(display_, False);
    std::vector<std::string> arguments = {mode};
    arguments.insert(arguments.end(), more.begin(), more.end());
    manager_ =
        testsupport::StartBundleProgram(DUVUVU_STAND_IN_WINDOW_MANAGER, home_.path(), {}, log_, {}, arguments);
    ASSERT_GT(manager_, 0);
    ASSERT_TRUE(Eventually("the stand-in to name itself", [&] {
      return RootNamesAManager() || waitpid(manager_, nullptr, WNOHANG) != 0;
    }));
    if (waitpid(manager_, nullptr, WNOHANG) != 0) {
      manager_ = -1;
      FAIL() << "the stand-in ended: " << testsupport::ReadFile(log_);
    }
  }

  Window NewWindow(const Box& at) {
    const Window w = XCreateSimpleWindow(display_, root_, at.x, at.y, static_cast<unsigned>(at.width),
                                         static_cast<unsigned>(at.height), 0, 0, 0);
    XSelectInput(display_, w, StructureNotifyMask | PropertyChangeMask);
    XFlush(display_);
    return w;
  }

  int MapState(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, w, &a) ? a.map_state : -1;
  }

  Seen Look(Window w) {
    Seen s;
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, w, &a)) s.box = Box{a.x, a.y, a.width, a.height};
    const auto states = Property(w, state_);
    s.fullScreenState = states && std::find(states->begin(), states->end(), static_cast<long>(fullScreen_)) !=
                                      states->end();
    return s;
  }

  void Map(Window w) {
    XMapWindow(display_, w);
    XFlush(display_);
    ASSERT_TRUE(Eventually("the window mapped", [&] { return MapState(w) == IsViewable; }))
        << testsupport::ReadFile(log_);
  }

  // As SDL hides a window: unmapped, and the synthetic unmap to the root.
  void Withdraw(Window w) {
    XWithdrawWindow(display_, w, DefaultScreen(display_));
    XFlush(display_);
    ASSERT_TRUE(Eventually("the window unmapped", [&] { return MapState(w) == IsUnmapped; }));
  }

  void WriteState(Window w, bool fullScreen) {
    std::vector<Atom> atoms;
    if (fullScreen) atoms.push_back(fullScreen_);
    XChangeProperty(display_, w, state_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  }

  void Place(Window w, const Box& b) {
    XMoveResizeWindow(display_, w, b.x, b.y, static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
  }

  // action: 0 remove, 1 add, 2 toggle.
  void SendState(Window w, long action) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = state_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = action;
    e.xclient.data.l[1] = static_cast<long>(fullScreen_);
    e.xclient.data.l[3] = 1;
    XSendEvent(display_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(display_);
  }

  // Once this returns, the stand-in has handled every request sent before
  // it: it handles them in order, and answers this one with a property.
  void Handled(Window w) {
    XDeleteProperty(display_, w, frameExtents_);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(display_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XSync(display_, False);
    ASSERT_TRUE(Eventually("the stand-in to answer", [&] { return Property(w, frameExtents_).has_value(); }));
  }

  // The window once it shows `wanted`, or as it stands after 30 s.
  Seen WaitFor(Window w, const Seen& wanted) {
    Seen s = Look(w);
    const auto deadline = Clock::now() + 30s;
    while (!(s == wanted) && Clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
      s = Look(w);
    }
    return s;
  }

  // As the game asks for full screen or leaves it while shown: withdrawn,
  // placed (over the screen for full screen), the state written, mapped. At
  // once: all of it under a grab of the server, so that the stand-in meets
  // the withdraw only after the write (the order kwin_x11 lost the state in).
  void MapAgain(Window w, bool fullScreen, const Box& windowed, bool atOnce = false) {
    if (atOnce) {
      XGrabServer(display_);
      XWithdrawWindow(display_, w, DefaultScreen(display_));
    } else {
      ASSERT_NO_FATAL_FAILURE(Withdraw(w));
    }
    Place(w, fullScreen ? screen_ : windowed);
    WriteState(w, fullScreen);
    if (atOnce) XUngrabServer(display_);
    ASSERT_NO_FATAL_FAILURE(Map(w));
  }

  std::string Log() { return "\nthe stand-in:\n" + testsupport::ReadFile(log_); }

  testsupport::TempDir home_;
  const std::string log_ = home_ / "stand-in.log";
  pid_t manager_ = -1, second_ = -1;
  Display* display_ = nullptr;
  Window root_ = 0;
  Box screen_;
  Atom state_ = None, fullScreen_ = None, frameExtents_ = None, check_ = None;
};

// The state written after a withdraw is the next map's, however the client's
// requests and the stand-in's handling of the withdraw interleave; a
// withdraw with nothing written after it deletes the state.
TEST_F(StandInWindowManagerTest, AStateWrittenAfterAWithdrawHoldsForTheNextMap) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("honour"));
  const Window w = NewWindow(kWindowed);
  ASSERT_NO_FATAL_FAILURE(Map(w));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool fullScreen = round % 2 == 0, atOnce = round % 4 < 2;
    ASSERT_NO_FATAL_FAILURE(MapAgain(w, fullScreen, kWindowed, atOnce));
    const Seen wanted{fullScreen ? screen_ : kWindowed, fullScreen};
    ASSERT_EQ(WaitFor(w, wanted), wanted) << Log();
  }
  ASSERT_NO_FATAL_FAILURE(MapAgain(w, true, kWindowed));
  ASSERT_NO_FATAL_FAILURE(Withdraw(w));
  ASSERT_NO_FATAL_FAILURE(Handled(w));
  EXPECT_FALSE(Property(w, state_).has_value()) << Log();
}

// A shown window's state messages, and a configure request while in full
// screen, which leaves the window over the screen.
TEST_F(StandInWindowManagerTest, StateMessagesAddRemoveAndToggleFullScreen) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("honour"));
  const Window w = NewWindow(kWindowed);
  ASSERT_NO_FATAL_FAILURE(Map(w));
  const struct {
    long action;
    bool fullScreen;
  } steps[] = {{0, false}, {1, true}, {1, true}, {0, false}, {2, true}, {2, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE("action " + std::to_string(step.action));
    SendState(w, step.action);
    ASSERT_NO_FATAL_FAILURE(Handled(w));
    const Seen wanted{step.fullScreen ? screen_ : kWindowed, step.fullScreen};
    EXPECT_EQ(Look(w), wanted) << Log();
    if (step.fullScreen) {
      Place(w, Box{10, 10, 100, 100});
      ASSERT_NO_FATAL_FAILURE(Handled(w));
      EXPECT_EQ(Look(w), wanted) << "a configure request in full screen" << Log();
    }
  }
}

// ICCCM: a configure request is answered with a synthetic ConfigureNotify
// telling where the window then stands.
TEST_F(StandInWindowManagerTest, AConfigureRequestIsAppliedAndAnswered) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("ignore"));
  const Window w = NewWindow(kWindowed);
  ASSERT_NO_FATAL_FAILURE(Map(w));
  XSync(display_, True);
  const Box moved{100, 110, 400, 300};
  Place(w, moved);
  XFlush(display_);
  XEvent e = {};
  ASSERT_TRUE(Eventually("a synthetic ConfigureNotify", [&] {
    while (XCheckTypedWindowEvent(display_, w, ConfigureNotify, &e))
      if (e.xconfigure.send_event) return true;
    return false;
  }));
  EXPECT_EQ((Box{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height}), moved);
  EXPECT_EQ(Look(w), (Seen{moved, false}));
}

// Each window's first map in full-screen state shows it where it last stood
// while managed, the state deleted; later maps and messages are honoured.
TEST_F(StandInWindowManagerTest, DropFirstLosesEachWindowsFirstFullScreenMapOnly) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("drop-first"));
  const Box other{400, 300, 200, 100};
  for (const Box& windowed : {kWindowed, other}) {
    SCOPED_TRACE(::testing::PrintToString(windowed));
    const Window w = NewWindow(windowed);
    ASSERT_NO_FATAL_FAILURE(Map(w));
    ASSERT_NO_FATAL_FAILURE(MapAgain(w, true, windowed));
    ASSERT_EQ(WaitFor(w, Seen{windowed, false}), (Seen{windowed, false})) << "the first" << Log();
    SendState(w, 1);
    ASSERT_EQ(WaitFor(w, Seen{screen_, true}), (Seen{screen_, true})) << "a message after it" << Log();
    ASSERT_NO_FATAL_FAILURE(MapAgain(w, false, windowed));
    ASSERT_EQ(WaitFor(w, Seen{windowed, false}), (Seen{windowed, false})) << Log();
    ASSERT_NO_FATAL_FAILURE(MapAgain(w, true, windowed));
    ASSERT_EQ(WaitFor(w, Seen{screen_, true}), (Seen{screen_, true})) << "the second" << Log();
  }
}

// Full screen is named as supported and never granted, by map or message.
TEST_F(StandInWindowManagerTest, IgnoreNeverGrantsFullScreen) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("ignore"));
  const Window w = NewWindow(kWindowed);
  ASSERT_NO_FATAL_FAILURE(Map(w));
  for (int round = 0; round < 2; ++round) {
    ASSERT_NO_FATAL_FAILURE(MapAgain(w, true, kWindowed));
    ASSERT_EQ(WaitFor(w, Seen{kWindowed, false}), (Seen{kWindowed, false})) << Log();
    for (long action : {1, 2}) {
      SendState(w, action);
      ASSERT_NO_FATAL_FAILURE(Handled(w));
      EXPECT_EQ(Look(w), (Seen{kWindowed, false})) << "action " << action << Log();
    }
  }
}

// A window withdrawn is held a while: its map and its moves asked meanwhile
// are dropped, as icewm starved of the processor drops them; once let go, a
// map is honoured, the window sized by the least and most its hints name.
TEST_F(StandInWindowManagerTest, HoldDropsWhatComesBeforeItLetsAWithdrawnWindowGo) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("hold", {"1500"}));
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  const Window w = NewWindow(kWindowed);
  ASSERT_NO_FATAL_FAILURE(Map(w));
  EXPECT_EQ(Property(w, wmState).value_or(std::vector<long>{}).at(0), NormalState);

  const Box asked{400, 300, 200, 100};
  const auto withdrawn = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Withdraw(w));
  XSizeHints hints = {};
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = asked.width;
  hints.min_height = hints.max_height = asked.height;
  XSetWMNormalHints(display_, w, &hints);
  Place(w, asked);
  XMapWindow(display_, w);
  ASSERT_NO_FATAL_FAILURE(Handled(w));
  EXPECT_EQ(MapState(w), IsUnmapped) << Log();
  EXPECT_EQ(Look(w).box, kWindowed) << Log();
  ASSERT_TRUE(Eventually("the window let go", [&] {
    const auto state = Property(w, wmState);
    return state && !state->empty() && state->at(0) == WithdrawnState;
  })) << Log();
  EXPECT_GE(Clock::now() - withdrawn, 1500ms) << Log();
  EXPECT_EQ(MapState(w), IsUnmapped) << "a dropped map stays dropped" << Log();

  // Mapped again at the old corner: the size its hints name.
  ASSERT_NO_FATAL_FAILURE(Map(w));
  EXPECT_EQ(Look(w), (Seen{{kWindowed.x, kWindowed.y, asked.width, asked.height}, false})) << Log();
}

// A manager slow to set its states: a window is mapped at once, and a
// full-screen message places it at once, in and out; the states it sets
// come together, a while after the last thing it did to the window.
TEST_F(StandInWindowManagerTest, LateSetsItsStatesTogetherAWhileAfterItActs) {
  constexpr auto kLate = 800ms;
  ASSERT_NO_FATAL_FAILURE(StartStandIn("late", {"800"}));
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  const Window w = NewWindow(kWindowed);
  const auto normal = [&] {
    const auto state = Property(w, wmState);
    return state && !state->empty() && state->at(0) == NormalState;
  };
  ASSERT_NO_FATAL_FAILURE(Map(w));
  for (const bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "into full screen" : "out of full screen");
    const auto sent = Clock::now();
    SendState(w, fullScreen ? 1 : 0);
    ASSERT_NO_FATAL_FAILURE(Handled(w));
    const Box box = fullScreen ? screen_ : kWindowed;
    const Seen placed = Look(w);
    EXPECT_EQ(placed.box, box) << Log();
    if (Clock::now() - sent < kLate) {
      EXPECT_NE(placed.fullScreenState, fullScreen) << Log();
      if (fullScreen) {
        EXPECT_FALSE(normal()) << "WM_STATE before the full-screen state" << Log();
      }
    }
    ASSERT_EQ(WaitFor(w, Seen{box, fullScreen}), (Seen{box, fullScreen})) << Log();
    EXPECT_GE(Clock::now() - sent, kLate) << Log();
    EXPECT_TRUE(normal()) << Log();
  }
}

// A second window manager on the display says why it does not start; the
// first ends cleanly on SIGTERM.
TEST_F(StandInWindowManagerTest, ASecondManagerIsRefusedAndSigtermEndsTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StartStandIn("honour"));
  const std::string secondLog = home_ / "second.log";
  second_ = testsupport::StartBundleProgram(DUVUVU_STAND_IN_WINDOW_MANAGER, home_.path(), {}, secondLog, {}, {"honour"});
  ASSERT_GT(second_, 0);
  for (auto [pid, signal, status, log] :
       {std::tuple{&second_, 0, 1, secondLog}, std::tuple{&manager_, SIGTERM, 0, log_}}) {
    if (signal) {
      ASSERT_EQ(kill(*pid, signal), 0);
    }
    int ended = 0;
    ASSERT_TRUE(Eventually("the stand-in to end", [&] { return waitpid(*pid, &ended, WNOHANG) == *pid; }));
    *pid = -1;
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == status) << ended << "\n" << testsupport::ReadFile(log);
  }
  EXPECT_NE(testsupport::ReadFile(secondLog).find("another window manager runs on this display"), std::string::npos)
      << testsupport::ReadFile(secondLog);
}

}  // namespace
