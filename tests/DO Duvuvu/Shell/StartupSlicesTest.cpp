#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "DialogDefaults.h"
#include "DisplayHooks.h"
#include "ResultCodes.h"
#include "ShellServices.h"
#include "ShellTestSupport.h"
#include "Startup.h"
#include "Strings.h"

namespace {

using StartupSlicesTest = ShellTest;

TEST_F(StartupSlicesTest, DialogDefaultsHoldTheirInitialValues) {
  InitDialogDefaults();
  const DialogDefaultsRecord& d = DialogDefaults;
  EXPECT_NE(d.controlEventHandler, nullptr);
  EXPECT_NE(d.alertKeyFilter, nullptr);
  EXPECT_EQ(d.controlFont.flags, 255);
  EXPECT_EQ(d.controlFont.size, 12);
  EXPECT_EQ(d.controlFont.foreColor.red, 0);
  EXPECT_EQ(d.controlFont.backColor.blue, 65535);
  EXPECT_EQ(d.iconID, 65535);
  EXPECT_EQ(d.iconType, FOUR_CHAR_CODE("????"));
  EXPECT_EQ(d.cancelAllowed, 1);
  EXPECT_TRUE(PStrEqualsCStr(d.defaultText, "OK"));
  EXPECT_TRUE(PStrEqualsCStr(d.cancelText, "Cancel"));
  // A Pascal string keeps its length in byte 0, so a zero there means empty.
  EXPECT_EQ(d.otherText[0], 0);
  EXPECT_EQ(d.parent, nullptr);
  EXPECT_EQ(d.sheet, 0);
  EXPECT_EQ(d.dialogHandlerFlag, 1);
}

TEST_F(StartupSlicesTest, ResetAlertDefaultsRestoresTheAlertPartOnly) {
  InitDialogDefaults();
  // Copied before the fields are changed, so the checks below compare with what InitDialogDefaults
  // gave and not with values repeated here.
  const DialogDefaultsRecord initial = DialogDefaults;
  DialogDefaults.delay = 99;  // outside the alert part
  DialogDefaults.extraWidth = 256;
  DialogDefaults.extraHeight = 96;
  DialogDefaults.extraButtonWidth = 5;
  DialogDefaults.iconID = 3;
  DialogDefaults.reservedFlag = 1;
  DialogDefaults.iconType = FOUR_CHAR_CODE("APPL");
  DialogDefaults.cancelAllowed = 0;
  CToPStr("Save", DialogDefaults.defaultText);
  CToPStr("Stop", DialogDefaults.cancelText);
  CToPStr("Later", DialogDefaults.otherText);
  DialogDefaults.reserved[2] = 1;
  // The parent needs to be non-null here, or the check for nullptr after the reset would prove
  // nothing.
  DialogDefaults.parent = WindowFromId(4);
  DialogDefaults.sheet = 1;
  DialogDefaults.dialogHandlerFlag = 0;
  ResetAlertDefaults();
  const DialogDefaultsRecord& d = DialogDefaults;
  // The delay keeps its 99: the reset must leave fields outside the alert part alone.
  EXPECT_EQ(d.delay, 99);
  EXPECT_EQ(d.extraWidth, initial.extraWidth);
  EXPECT_EQ(d.extraHeight, initial.extraHeight);
  EXPECT_EQ(d.extraButtonWidth, initial.extraButtonWidth);
  EXPECT_EQ(d.iconID, initial.iconID);
  EXPECT_EQ(d.reservedFlag, initial.reservedFlag);
  EXPECT_EQ(d.iconType, initial.iconType);
  EXPECT_EQ(d.cancelAllowed, initial.cancelAllowed);
  EXPECT_TRUE(PStrEqual(d.defaultText, initial.defaultText));
  EXPECT_TRUE(PStrEqual(d.cancelText, initial.cancelText));
  EXPECT_TRUE(PStrEqual(d.otherText, initial.otherText));
  EXPECT_EQ(d.reserved[2], 0);
  EXPECT_EQ(d.parent, nullptr);
  EXPECT_EQ(d.sheet, 0);
  EXPECT_EQ(d.dialogHandlerFlag, 1);
}

TEST_F(StartupSlicesTest, NibUrlServiceAndLinkCursor) {
  EXPECT_EQ(OpenEngineNib(), kErrNibFileNotFound);
  EXPECT_EQ(EngineNib, nullptr);
  EXPECT_EQ(StartURLService(), 0);
  // A second start without a stop between must also answer 0.
  EXPECT_EQ(StartURLService(), 0);
  EXPECT_EQ(StopURLService(), 0);
  InitLinkCursor();
  EXPECT_EQ(GetLinkCursor(), nullptr);
}

// The hook's lambda below captures nothing, so it reaches the test's backend and its record
// through these two globals.
ScriptedBackend* gOpenBackend = nullptr;
std::vector<size_t> gOpenedAtSwitch;

TEST_F(StartupSlicesTest, OpenURLLeavesFullScreenFirstAndAlwaysAnswersZero) {
  gOpenBackend = &backend;
  gOpenedAtSwitch.clear();
  gDisplayHooks.setFullScreen = [](UInt32 on) {
    EXPECT_EQ(on, 0u);
    // Notes how many texts had been opened at the moment of the switch; 0 means that full screen
    // was left before the opener ran.
    gOpenedAtSwitch.push_back(gOpenBackend->openedTexts().size());
  };
  backend.SetOpenResult(-1);  // the opener fails
  EXPECT_EQ(OpenURLInShell("mailto:a@b"), 0);
  gDisplayHooks.setFullScreen = nullptr;
  // One entry holding 0: a single switch, made before the URL was opened.
  EXPECT_EQ(gOpenedAtSwitch, std::vector<size_t>{0});
  ASSERT_EQ(backend.openedTexts().size(), 1u);
  EXPECT_EQ(backend.openedTexts()[0], "mailto:a@b");
}

TEST_F(StartupSlicesTest, DefaultOpenerPassesOneArgumentAndDoesNotWait) {
  testsupport::TempDir dir;
  const std::string script = dir / "xdg-open";
  // The script writes to args.tmp and then renames it, so the polling loop below cannot read a
  // half-written result.
  const std::string out = dir / "args";
  const std::string gate = dir / "gate";
  // It writes only once the test opens the gate, which it does only once the
  // call has returned (an opener waited for gives up after a minute, unheard).
  ASSERT_TRUE(testsupport::WriteFile(script, "#!/bin/sh\ni=0\nwhile [ ! -e '" + gate +
                                                 "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                                 "[ -e '" + gate + "' ] || exit 1\nprintf '%s\\n' \"$#\" \"$1\" > '" +
                                                 out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n"));
  // The search through PATH takes only files that may be executed.
  chmod(script.c_str(), 0755);
  // The directory goes in front, so the script is found before an installed xdg-open.
  const std::string path = dir.path() + ":" + (getenv("PATH") ? getenv("PATH") : "");
  const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(DefaultExternalOpener("a b\"c", nullptr), 0);
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(testsupport::WriteFile(gate, ""));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (testsupport::ReadFile(out).empty() && std::chrono::steady_clock::now() < deadline) usleep(50000);
  // The script prints its argument count and then the first argument. A count of 1 with the space
  // and the quote intact shows that the text was not split or unquoted by a shell on the way.
  EXPECT_EQ(testsupport::ReadFile(out), "1\na b\"c\n") << "the call waited for the opener";
}

TEST_F(StartupSlicesTest, ShellEntriesStartAndStopThroughTheList) {
  // The list is emptied first so that only the shell's own entries run, and again at the end so
  // that they do not stay for later tests.
  ResetStartupListForTesting();
  RegisterShellStartup();
  RunStartup();
  EXPECT_EQ(DialogDefaults.dialogHandlerFlag, 1);
  // The event record stack must be usable between startup and shutdown.
  PushEventRec();
  PopEventRec();
  RunShutdown();
  ResetStartupListForTesting();
  InitEventRecStack();  // the fixture's own
}

}  // namespace
