/*
 * Checks how quitting, the close button, suspension and menu commands reach the game. Commands
 * arrive as MenuDispatchFlags, set by a test or raised from a pushed window event, and
 * HandleAppEvent turns them into QuitRequested or, during a game, into the confirm screen. The
 * driver's step returns false once the loop has ended. A last test starts the built program as a
 * child process and closes its window for real.
 */
#include "AppEvents.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Controls.h"
#include "EventPoll.h"
#include "GLImage.h"
#include "GameDriver.h"
#include "GameGlobals.h"
#include "MainLoop.h"
#include "Menus.h"
#include "ProgramRun.h"
#include "ScreenList.h"
#include "Screens/AboutScreen.h"
#include "Screens/ConfirmScreen.h"
#include "TestSupport.h"
#include "TextField.h"
#include "Windows.h"

namespace {

using gametest::GameDriver;
using gametest::StepInput;

constexpr UInt8 kReturnKey = 36;
constexpr UInt8 kSpaceKey = 49;

int ShipsFlying() {
  int n = 0;
  for (int p = 0; p < kPlayerCount; ++p) n += gPlayers[p].active ? 1 : 0;
  return n;
}

class AppEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { driver_ = std::make_unique<GameDriver>(7); }
  // The flags are global, so a command left pending by one test would otherwise act in the next.
  void TearDown() override { MenuDispatchFlags = MenuDispatchFlagsRecord{}; }

  GameDriver& driver() { return *driver_; }
  // Holding fire for one step brings a ship into the game. A failed assertion here leaves only
  // this helper, not the test that called it.
  void StartPlaying() {
    driver().startGame();
    driver().steps(26);
    StepInput fire;
    fire.held = {kSpaceKey};
    driver().step(fire);
    driver().steps(3);
    ASSERT_EQ(GameFlags.gameOn, 1);
    ASSERT_GT(ShipsFlying(), 0);
  }
  void PushClose() { driver().backend().PushClose(WindowId(gMainWindow)); }
  // The poll takes one event a step: what was pushed is seen a step later.
  // The step that ended the loop, counting from 1; 0 when it goes on.
  int StepsUntilTheLoopEnds(const StepInput& first = {}) {
    // Only the first step gets the caller's input; the rest run with none. Four steps leave time
    // for a pushed event to be polled and acted on.
    for (int i = 1; i <= 4; ++i)
      if (!driver().step(i == 1 ? first : StepInput{})) return i;
    return 0;
  }

  std::unique_ptr<GameDriver> driver_;
};

TEST_F(AppEventsTest, QuitWithNoGameEndsTheLoopAndAbandonsNothing) {
  MenuDispatchFlags.quitCommand = 1;
  // With no game on there is nothing to ask about: the command is used up, the quit is set at once
  // and the next step reports the end of the loop.
  HandleAppEvent();
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(MenuDispatchFlags.quitCommand, 0);
  EXPECT_EQ(GameFlags.quitQuestionOpen, 0);
  EXPECT_EQ(gConfirmScreen->active, 0);
  EXPECT_FALSE(driver().step());
}

TEST_F(AppEventsTest, QuitDuringAGameAsksOnceHoweverOftenItComes) {
  StartPlaying();
  const int flying = ShipsFlying();
  // Repeated commands must find the question already open, leave it alone and keep the loop
  // running, with the same ships still flying.
  for (int i = 0; i < 3; ++i) {
    MenuDispatchFlags.quitCommand = 1;
    HandleAppEvent();
    EXPECT_TRUE(driver().step());
  }
  EXPECT_EQ(GameFlags.quitQuestionOpen, 1);
  EXPECT_EQ(gConfirmScreen->active, 1);
  EXPECT_EQ(currentScreen, gConfirmScreen.Pointer());
  EXPECT_EQ(CursorWanted, 1);
  EXPECT_EQ(QuitRequested, 0);
  EXPECT_EQ(GameFlags.gameOver, 0);
  EXPECT_EQ(ShipsFlying(), flying);
}

TEST_F(AppEventsTest, TheWindowsCloseButtonAsksDuringAGame) {
  StartPlaying();
  for (int i = 0; i < 3; ++i) {
    PushClose();
    // Four steps pass for each push, so the close has been taken and its flag lowered before the
    // next one is sent.
    EXPECT_EQ(StepsUntilTheLoopEnds(), 0);
    EXPECT_EQ(MenuDispatchFlags.closeBox, 0);
  }
  EXPECT_EQ(GameFlags.quitQuestionOpen, 1);
  EXPECT_EQ(currentScreen, gConfirmScreen.Pointer());
  EXPECT_EQ(QuitRequested, 0);

  // Return confirms: the loop ends with the game over.
  StepInput quit;
  quit.keyDowns = {kReturnKey};
  EXPECT_GT(StepsUntilTheLoopEnds(quit), 0);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(GameFlags.gameOver, 1);
}

TEST_F(AppEventsTest, TheWindowsCloseButtonEndsTheLoopWithNoGame) {
  driver().steps(3);
  PushClose();
  // The first step still goes on; the second ends the loop.
  EXPECT_EQ(StepsUntilTheLoopEnds(), 2);
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(GameFlags.quitQuestionOpen, 0);
  EXPECT_EQ(MenuDispatchFlags.closeBox, 0);
}

TEST_F(AppEventsTest, TheCloseBoxIsIgnoredForAMenuCommand) {
  MenuDispatchFlags.closeBox = 1;
  MenuDispatchFlags.inMenuCommand = 1;
  HandleAppEvent();
  EXPECT_EQ(QuitRequested, 0);
  // The close flag is not raised again here, so the quit that follows shows that it was kept, not
  // dropped, during the menu command.
  MenuDispatchFlags.inMenuCommand = 0;
  HandleAppEvent();
  EXPECT_EQ(QuitRequested, 1);
}

TEST_F(AppEventsTest, GoingToTheBackgroundPausesARunningGameOnly) {
  // Without a running game a suspend must set neither flag, or the game would have a pause to undo
  // that it was never in.
  EventRec* event = GetCurrentEventRec();
  event->what = 15;
  event->message = 0x01000000u;  // suspend
  DispatchCurrentEvent();
  EXPECT_EQ(GameFlags.paused, 0);
  EXPECT_EQ(PausedBySuspension, 0);

  StartPlaying();
  // The steps in StartPlaying poll for events and may reuse the record, so it is filled in afresh.
  event = GetCurrentEventRec();
  event->what = 15;
  event->message = 0x01000000u;
  DispatchCurrentEvent();
  EXPECT_EQ(GameFlags.paused, 1);
  EXPECT_EQ(PausedBySuspension, 1);
  // A second suspend leaves the pause as it is.
  DispatchCurrentEvent();
  EXPECT_EQ(GameFlags.paused, 1);
}

TEST_F(AppEventsTest, PasteInsertsNothing) {
  TextFieldGL field;
  field.text = "AB";
  field.Focus();
  HandleMenuCommand(130, 5);
  EXPECT_EQ(field.text, "AB");
  // The field is a local, so the global focus must let go of it before it goes out of scope.
  focusedField = nullptr;
  DeleteGLImageTexture(&field.textImage);

  StringObject* clipboard = GetClipboardText();
  // An empty clipboard comes back as an object with empty text, not as null, and the caller has to
  // release it.
  ASSERT_NE(clipboard, nullptr);
  EXPECT_EQ(clipboard->text, "");
  ReleaseObject(clipboard);
}

TEST_F(AppEventsTest, TheAboutCommandOpensTheAboutBox) {
  HandleMenuCommand(kApplicationMenuID, 1);
  EXPECT_EQ(gAboutScreen->active, 1);
  EXPECT_EQ(QuitRequested, 0);
}


TEST(AppEventsProgramTest, TheCloseButtonEndsTheProgramAndSavesThePreferences) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  using Clock = std::chrono::steady_clock;
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  // Declared before the reaper and so destroyed after it: the child is gone before its home folder
  // is removed.
  testsupport::TempDir home;
  const std::string prefs = home / "Kestrova Preferences.plist";
  // This starting file has neither Custom Keys nor Window Size, so finding them at the end shows
  // that the program wrote its preferences on the way out.
  ASSERT_TRUE(testsupport::WriteFile(prefs, "<dict><key>Full Screen</key><false/></dict>"));
  const std::string trace = home / "trace.txt";
  const pid_t child = testsupport::StartBundleProgram(program, home.path(), {"KESTROVA_TRACE=" + trace});
  ASSERT_GE(child, 0);
  // Killed by its id on every way out of the test.
  testsupport::ProgramReaper reaper{child};

  // The window is looked for and closed only after a first frame, when the program is up and in
  // its loop.
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, ""));
  const std::string window = testsupport::FindAndFocusXWindow("Kestrova");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(testsupport::SendDeleteWindow(window));

  int status = 0;
  // Generous for a sanitized exit on a busy machine.
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // With WNOHANG, waitpid returns 0 as long as the child runs, so this looks every 50 ms and can
  // give up at the deadline instead of hanging.
  while (waitpid(child, &status, WNOHANG) == 0) {
    ASSERT_LT(Clock::now(), deadline) << "the program did not end in 60 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child's id has been collected and the system may hand it to another process, so the reaper
  // must no longer signal it.
  reaper.reaped = true;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string saved = testsupport::ReadFile(prefs);
  EXPECT_NE(saved.find("<key>Custom Keys</key>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<key>Window Size</key>"), std::string::npos) << saved;
}

}  // namespace
