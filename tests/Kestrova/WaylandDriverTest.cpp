// The real program on SDL's Wayland driver, under weston and under mutter,
// each nested in a window of the test's own Xvfb
// (tests/support/WaylandCompositors.h): no X display for the game, Mesa's
// software GL, and the player's keys and clicks through the compositor. A
// row per start of the program: the compositor's end (a log-out, a crash)
// ends the game as a lost X display does, and the size button leaves the
// pointer free. Also the game through weston's Xwayland, as a Wayland
// desktop runs it by default. Under sway, a tiling compositor, the
// fixed-size window floats at each size, and sway's own full-screen command
// is the player's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BlockedFolders.h"
#include "BundleCopy.h"
#include "GameWindow.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "WaylandCompositors.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::CompositorKind;
using testsupport::Geometry;

// Smaller than the larger window with its 1024 x 768: the size button goes
// from the 640 x 480 window to full screen.
constexpr int kOutputWidth = 960;
constexpr int kOutputHeight = 720;

// Larger than the larger window: each size fits.
constexpr int kSwayWidth = 1200;
constexpr int kSwayHeight = 900;

enum class Screen { Main, Game, Paused };

// The game's window as sway has it (swaymsg -t get_tree): no borders, so its
// rectangle on the output is the content's.
struct SwayView {
  bool found = false;
  bool floating = false;
  bool fullScreen = false;
  Geometry rect;
  bool FloatingAt(int width, int height) const {
    return found && floating && !fullScreen && rect.width == width && rect.height == height;
  }
  bool FullScreen() const { return found && fullScreen && rect.width == kSwayWidth && rect.height == kSwayHeight; }
};

std::ostream& operator<<(std::ostream& out, const SwayView& v) {
  if (!v.found) return out << "no window in sway's tree";
  return out << (v.fullScreen ? "full screen" : v.floating ? "floating" : "tiled") << " at " << v.rect;
}

// The player's full-screen command through sway, into full screen from a
// 640 x 480 window or out of it; then the game ended, or the size button.
struct SwayPlayersCase {
  bool into;
  bool thenTheSizeButton;
};

struct EndCase {
  CompositorKind compositor;
  Screen screen;
};

class WaylandDriverTest : public ::testing::Test {
 public:
  void TheCompositorsEndEndsTheGameSaved(const EndCase& c);
  void TheSizeButtonLeavesThePointerFree(const CompositorKind& compositor);
  void ThroughXwaylandTheGamePlaysAndEndsWithTheCompositor(const Screen& screen);
  void SwaysFullScreenIsThePlayers(const SwayPlayersCase& c);

 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display to nest the compositor in";
  }

  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    compositor_.reset();
  }

  void StartCompositor(CompositorKind kind, bool xwayland = false, int width = kOutputWidth,
                       int height = kOutputHeight) {
    compositor_.emplace(kind);
    if (const std::string missing = compositor_->Missing(); !missing.empty()) GTEST_SKIP() << missing;
    if (xwayland && access("/usr/bin/Xwayland", X_OK) != 0)
      GTEST_SKIP() << "no /usr/bin/Xwayland (scripts/install-deps installs it)";
    ASSERT_TRUE(compositor_->Start(width, height, xwayland));
    player_.SetWindow(compositor_->Window());
  }

  // In full screen over the compositor's output, which is then the game's
  // window as the player's clicks aim at it. The preferences read, their
  // file goes: what is there at the end the game saved. On SDL's Wayland
  // driver with no X display, or through the compositor's Xwayland.
  // As the compositor's user, whom its runtime folder belongs to: from a
  // copy of the bundle that user can reach, with the test's folder his.
  void StartGame(const std::vector<std::string>& extra = {}, bool xwayland = false,
                 const std::string& preferences = testsupport::kFullScreenPreferences) {
    std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    ASSERT_TRUE(testsupport::WriteFile(prefs_, preferences));
    std::vector<std::string> env;
    std::function<void()> asTheUser;
    if (compositor_->User() != geteuid()) {
      const testsupport::BundleCopy copy = testsupport::CopyBundleFor(DUVUVU_BUNDLE_DIR, home_ / "bundle");
      ASSERT_FALSE(copy.program.empty());
      program = copy.program;
      env = copy.environment;
      env.push_back("TMPDIR=" + home_.path());
      std::error_code error;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path(), error))
        ASSERT_EQ(chown(entry.path().c_str(), compositor_->User(), compositor_->User()), 0) << entry.path();
      ASSERT_FALSE(error) << error.message();
      ASSERT_EQ(chown(home_.path().c_str(), compositor_->User(), compositor_->User()), 0);
      asTheUser = testsupport::EnterAsNobody;
    }
    std::string options;
    for (const std::string& entry : env)
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0) options = entry.substr(13);
    if (const char* own = std::getenv("ASAN_OPTIONS"); options.empty() && own) options = own;
    env.insert(env.end(), {"KESTROVA_TRACE=" + trace_, xwayland ? "SDL_VIDEODRIVER" : "SDL_VIDEODRIVER=wayland",
                           xwayland ? "DISPLAY=" + compositor_->XDisplay() : "DISPLAY", "LIBGL_ALWAYS_SOFTWARE=1",
                           "ASAN_OPTIONS=" + (options.empty() ? "" : options + ":") + "detect_leaks=0"});
    for (const std::string& entry : compositor_->ClientEnvironment()) env.push_back(entry);
    env.insert(env.end(), extra.begin(), extra.end());
    child_ = testsupport::StartBundleProgram(program, home_.path(), env, stderr_, asTheUser);
    ASSERT_GT(child_, 0);
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child_, trace_, stderr_));
    ASSERT_EQ(unlink(prefs_.c_str()), 0);
    // (The click lands on the logo, which it may end.)
    ASSERT_TRUE(compositor_->BringPointerIn());
  }

  // The key pressed and released, each polled, until the trace's last step
  // holds `field`.
  void PressUntil(const char* key, const char* what, const std::string& field) {
    const auto deadline = Clock::now() + 30s;
    while (testsupport::LastStep(trace_).find(field) == std::string::npos) {
      ASSERT_LT(Clock::now(), deadline) << "no " << what << "; last step: " << testsupport::LastStep(trace_);
      ASSERT_TRUE(testsupport::RunXdotool(std::string("keydown ") + key));
      ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
      ASSERT_TRUE(testsupport::RunXdotool(std::string("keyup ") + key));
      ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(10));
    }
  }

  // Play clicked until a game is on (nested mutter may miss the pointer's
  // first moves on a busy machine), and Escape until it pauses (a game takes
  // no pause while it fades in).
  void GoTo(Screen screen) {
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
    if (screen == Screen::Main) return;
    const Geometry output = testsupport::ReadGeometry(compositor_->Window());
    const auto deadline = Clock::now() + 60s;
    while (testsupport::LastStep(trace_).find(" game=1 ") == std::string::npos) {
      ASSERT_LT(Clock::now(), deadline) << "no game; last step: " << testsupport::LastStep(trace_);
      // Off Play first: a move that waits never ends where the pointer already is.
      ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(output.x + output.width / 2) + " " +
                                          std::to_string(output.y + output.height / 2)));
      ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(output, 112, 125));
      ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(10));
    }
    if (screen == Screen::Game) return;
    ASSERT_NO_FATAL_FAILURE(PressUntil("Escape", "pause", " paused=1 "));
  }

  void ExpectTheGameToEndWithTheCompositor();

  // What SDL asked of the compositor and heard from it (WAYLAND_DEBUG).
  std::string Protocol() const { return testsupport::ReadFile(stderr_); }

  // Until the protocol has a line with `text` after offset `from`; its offset.
  size_t WaitForProtocol(const char* what, const std::string& text, size_t from) {
    const auto deadline = Clock::now() + 30s;
    for (;;) {
      const size_t at = Protocol().find(text, from);
      if (at != std::string::npos) return at;
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "no " << what << " in 30 s";
        return std::string::npos;
      }
      if (waitpid(child_, nullptr, WNOHANG) != 0) {
        ADD_FAILURE() << "the program ended before " << what;
        return std::string::npos;
      }
      std::this_thread::sleep_for(50ms);
    }
  }

  // sway and the game on SDL's Wayland driver, at the main screen, with
  // those preferences.
  void StartUnderSway(const std::string& preferences) {
    ASSERT_NO_FATAL_FAILURE(StartCompositor(CompositorKind::Sway, false, kSwayWidth, kSwayHeight));
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StartGame({}, false, preferences));
    ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  }

  SwayView LookInSway() {
    SwayView view;
    const std::string tree = compositor_->SwayMessage("-t get_tree");
    const std::string path = home_ / "tree.json";
    if (tree.empty() || !testsupport::WriteFile(path, tree)) return view;
    // The game's window, by its app_id, and whether it lies among its
    // workspace's floating windows.
    static const char kFind[] =
        "import json, sys\n"
        "def find(node, floating):\n"
        "    if node.get('app_id') == 'Kestrova':\n"
        "        r = node['rect']\n"
        "        print(int(floating), int(node.get('fullscreen_mode', 0) != 0), r['x'], r['y'], r['width'],"
        " r['height'])\n"
        "        return True\n"
        "    return any(find(n, False) for n in node.get('nodes', [])) or "
        "any(find(n, True) for n in node.get('floating_nodes', []))\n"
        "find(json.load(open(sys.argv[1])), False)\n";
    const testsupport::ToolResult found = testsupport::RunTool({testsupport::Python3(), "-c", kFind, path}, 20s);
    int floating = 0, fullScreen = 0;
    Geometry& r = view.rect;
    view.found = found.status == 0 && std::sscanf(found.out.c_str(), "%d %d %d %d %d %d", &floating, &fullScreen,
                                                  &r.x, &r.y, &r.width, &r.height) == 6;
    view.floating = floating != 0;
    view.fullScreen = fullScreen != 0;
    return view;
  }

  // Until the window stands so in sway, for 60 s at most; as it last stood.
  SwayView WaitInSway(const std::function<bool(const SwayView&)>& standing) {
    const auto deadline = Clock::now() + 60s;
    SwayView view = LookInSway();
    while (!standing(view) && Clock::now() < deadline && waitpid(child_, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(100ms);
      view = LookInSway();
    }
    return view;
  }

  // The size button, clicked where it is drawn in the window as sway has it.
  void ClickTheSizeButton(const SwayView& view) {
    const Geometry output = testsupport::ReadGeometry(compositor_->Window());
    ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(
        Geometry{output.x + view.rect.x, output.y + view.rect.y, view.rect.width, view.rect.height}, 625, 29));
  }

  testsupport::TempDir home_;
  const std::string trace_ = home_ / "trace.txt";
  const std::string prefs_ = home_ / "Kestrova Preferences.plist";
  const std::string stderr_ = home_ / "stderr.txt";
  pid_t child_ = -1;
  std::optional<testsupport::NestedCompositor> compositor_;
  testsupport::PlayerAtTheScreen player_{child_, trace_, home_.path()};
};

// The compositor ends by SIGTERM, as a log-out or a crash ends it, under
// the game: the game ends within 2 s of it, status 0, its preferences saved.
void WaylandDriverTest::TheCompositorsEndEndsTheGameSaved(const EndCase& c) {
  ASSERT_NO_FATAL_FAILURE(StartCompositor(c.compositor));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_NO_FATAL_FAILURE(GoTo(c.screen));

  ASSERT_NO_FATAL_FAILURE(ExpectTheGameToEndWithTheCompositor());
}

// The compositor ended by SIGTERM: the game ends within 2 s of it, status 0,
// the full screen it stood in saved.
void WaylandDriverTest::ExpectTheGameToEndWithTheCompositor() {
  ASSERT_TRUE(compositor_->Signal(SIGTERM));
  std::optional<Clock::time_point> compositorEnded, gameEnded;
  int status = 0;
  const auto deadline = Clock::now() + 30s;
  while ((!compositorEnded || !gameEnded) && Clock::now() < deadline) {
    if (!compositorEnded && !compositor_->Running()) compositorEnded = Clock::now();
    if (!gameEnded && waitpid(child_, &status, WNOHANG) == child_) {
      gameEnded = Clock::now();
      child_ = -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(compositorEnded) << compositor_->name() << " did not end within 30 s of SIGTERM";
  ASSERT_TRUE(gameEnded) << "the game did not end within 30 s of SIGTERM to " << compositor_->name()
                         << "; its last step: " << testsupport::LastStep(trace_);
  const double took = std::chrono::duration<double>(*gameEnded - *compositorEnded).count();
  EXPECT_LE(took, 2.0) << "the game ended " << took << " s after the compositor";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << testsupport::ReadFile(stderr_);
  EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), "True");
}

// Full screen left by the size button: SDL is asked for no pointer lock or
// confinement, the pointer's moves reach the game, and the next click on
// the button in the window, where the pointer now is, acts.
void WaylandDriverTest::TheSizeButtonLeavesThePointerFree(const CompositorKind& compositor) {
  ASSERT_NO_FATAL_FAILURE(StartCompositor(compositor));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(StartGame({"WAYLAND_DEBUG=1"}));
  ASSERT_NO_FATAL_FAILURE(player_.WaitForTheMainScreen());
  const Geometry output = testsupport::ReadGeometry(compositor_->Window());
  ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(output, 625, 29));
  const size_t windowed = WaitForProtocol("request to leave full screen", ".unset_fullscreen()", 0);
  ASSERT_NE(windowed, std::string::npos);
  // SDL asks for the lock as it leaves full screen, within the request.
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(30));

  // Over the middle of the output, which the 640 x 480 window covers
  // wherever the compositor put it: the pointer's place in the window, as
  // the compositor tells it, gives the window's.
  const int x = output.x + kOutputWidth / 2, y = output.y + kOutputHeight / 2;
  ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(x - 7) + " " + std::to_string(y - 5)));
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
  const size_t moved = Protocol().size();
  ASSERT_TRUE(testsupport::RunXdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
  const size_t first = WaitForProtocol("pointer motion after the change", ".motion(", moved);
  const std::string protocol = Protocol();
  for (const char* request : {"lock_pointer(", "confine_pointer("})
    EXPECT_EQ(protocol.find(request), std::string::npos) << "SDL asked the compositor to " << request << "...)";
  ASSERT_NE(first, std::string::npos);
  // The last motion is the pointer's at its place now.
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
  const size_t motion = Protocol().rfind(".motion(");
  double left = 0, top = 0;
  unsigned long time = 0;
  const std::string now = Protocol();
  ASSERT_EQ(std::sscanf(now.c_str() + now.find('(', motion), "(%lu, %lf, %lf)", &time, &left, &top), 3)
      << now.substr(motion, 80);
  const int windowX = x - static_cast<int>(left), windowY = y - static_cast<int>(top);

  ASSERT_NO_FATAL_FAILURE(player_.ClickPoint(Geometry{windowX, windowY, 640, 480}, 625, 29));
  EXPECT_NE(WaitForProtocol("request for full screen after the click in the window", ".set_fullscreen(", windowed),
            std::string::npos)
      << "the window stands at " << windowX << ", " << windowY << " on the X screen";
}

// Through weston's Xwayland, on X as the game knows it: in full screen over
// the output, Play clicked where it is drawn starts a game, and the
// compositor's end, which takes Xwayland with it, ends the game saved.
void WaylandDriverTest::ThroughXwaylandTheGamePlaysAndEndsWithTheCompositor(const Screen& screen) {
  ASSERT_NO_FATAL_FAILURE(StartCompositor(CompositorKind::Weston, true));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(StartGame({}, true));
  ASSERT_NO_FATAL_FAILURE(GoTo(screen));
  ASSERT_NO_FATAL_FAILURE(ExpectTheGameToEndWithTheCompositor());
}

// Under sway, which tiles a window that names no fixed size: a windowed
// start floats at the game's size, and each step of the size button shows,
// full screen last.
TEST_F(WaylandDriverTest, UnderSwayTheWindowFloatsAtEachSize) {
  ASSERT_NO_FATAL_FAILURE(StartUnderSway(testsupport::WindowedAt(640, 480)));
  if (IsSkipped()) return;
  SwayView view = WaitInSway([](const SwayView& v) { return v.FloatingAt(640, 480); });
  ASSERT_TRUE(view.FloatingAt(640, 480)) << view;
  ASSERT_NO_FATAL_FAILURE(ClickTheSizeButton(view));
  view = WaitInSway([](const SwayView& v) { return v.FloatingAt(1024, 768); });
  ASSERT_TRUE(view.FloatingAt(1024, 768)) << "after the first step: " << view;
  ASSERT_NO_FATAL_FAILURE(ClickTheSizeButton(view));
  view = WaitInSway([](const SwayView& v) { return v.FullScreen(); });
  ASSERT_TRUE(view.FullScreen()) << "after the second step: " << view;
  ASSERT_NO_FATAL_FAILURE(ClickTheSizeButton(view));
  view = WaitInSway([](const SwayView& v) { return v.FloatingAt(640, 480); });
  EXPECT_TRUE(view.FloatingAt(640, 480)) << "after the third step: " << view;
}

// sway's own full-screen command, in or out, is the player's: within 2 s the
// game counts it, asks nothing back, saves it, and its size button goes on
// from it: from full screen to the smallest window, from the 640 x 480
// window to the next size.
void WaylandDriverTest::SwaysFullScreenIsThePlayers(const SwayPlayersCase& c) {
  ASSERT_NO_FATAL_FAILURE(
      StartUnderSway(c.into ? testsupport::WindowedAt(640, 480) : testsupport::kFullScreenPreferences));
  if (IsSkipped()) return;
  const auto before = [&](const SwayView& v) { return c.into ? v.FloatingAt(640, 480) : v.FullScreen(); };
  const auto after = [&](const SwayView& v) { return c.into ? v.FullScreen() : v.FloatingAt(640, 480); };
  SwayView view = WaitInSway(before);
  ASSERT_TRUE(before(view)) << view;
  // Past the game's own moment for its show.
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(60));
  ASSERT_FALSE(
      compositor_->SwayMessage(std::string("[app_id=Kestrova] fullscreen ") + (c.into ? "enable" : "disable")).empty());
  const auto changed = Clock::now();
  view = WaitInSway(after);
  ASSERT_TRUE(after(view)) << view;
  // 2 s after the change, once the game has stepped since: it stands.
  std::this_thread::sleep_until(changed + 2s);
  ASSERT_NO_FATAL_FAILURE(player_.WaitForSteps(testsupport::PlayerAtTheScreen::kStepsThatPoll));
  view = LookInSway();
  ASSERT_TRUE(after(view)) << "the game changed the window back: " << view;
  if (!c.thenTheSizeButton) {
    testsupport::ExpectEndWithinTwoSecondsOfSigterm(child_, prefs_, stderr_);
    EXPECT_EQ(testsupport::SavedPreferences(prefs_, "d['Full Screen']"), c.into ? "True" : "False");
    return;
  }
  ASSERT_NO_FATAL_FAILURE(ClickTheSizeButton(view));
  const int width = c.into ? 640 : 1024, height = c.into ? 480 : 768;
  view = WaitInSway([&](const SwayView& v) { return v.FloatingAt(width, height); });
  EXPECT_TRUE(view.FloatingAt(width, height)) << "after the size button: " << view;
}

using enum CompositorKind;

[[maybe_unused]] const bool kEndRows = testsupport::RegisterRowCases<WaylandDriverTest, EndCase>(
    "WaylandDriverTest", "TheCompositorsEndEndsTheGameSaved",
    {{"weston, the main screen", {Weston, Screen::Main}},
     {"weston, a game", {Weston, Screen::Game}},
     {"weston, paused", {Weston, Screen::Paused}},
     {"mutter, the main screen", {Mutter, Screen::Main}},
     {"mutter, a game", {Mutter, Screen::Game}},
     {"mutter, paused", {Mutter, Screen::Paused}}},
    &WaylandDriverTest::TheCompositorsEndEndsTheGameSaved, __FILE__, __LINE__);

[[maybe_unused]] const bool kSizeButtonRows = testsupport::RegisterRowCases<WaylandDriverTest, CompositorKind>(
    "WaylandDriverTest", "TheSizeButtonLeavesThePointerFree", {{"weston", Weston}, {"mutter", Mutter}},
    &WaylandDriverTest::TheSizeButtonLeavesThePointerFree, __FILE__, __LINE__);

[[maybe_unused]] const bool kXwaylandRows = testsupport::RegisterRowCases<WaylandDriverTest, Screen>(
    "WaylandDriverTest", "ThroughXwaylandTheGamePlaysAndEndsWithTheCompositor",
    {{"weston, a game", Screen::Game}, {"weston, paused", Screen::Paused}},
    &WaylandDriverTest::ThroughXwaylandTheGamePlaysAndEndsWithTheCompositor, __FILE__, __LINE__);

[[maybe_unused]] const bool kSwayPlayersRows = testsupport::RegisterRowCases<WaylandDriverTest, SwayPlayersCase>(
    "WaylandDriverTest", "SwaysFullScreenIsThePlayers",
    {{"into full screen, then the end", {true, false}},
     {"into full screen, then the size button", {true, true}},
     {"out of full screen, then the end", {false, false}},
     {"out of full screen, then the size button", {false, true}}},
    &WaylandDriverTest::SwaysFullScreenIsThePlayers, __FILE__, __LINE__);

}  // namespace
