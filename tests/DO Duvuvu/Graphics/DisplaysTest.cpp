/*
 * Checks display listing, the zoom handler, the resolution dialogs, uptime conversion and the VBL
 * timer with no real display behind them. FakeLookup hands out plain functions by name, and the
 * opaque pointers they return come back to FakeCount, FakeItem, FakeValue and FakeNumberValue,
 * which cast them back. They share gFake, which the Displays fixture points at its own service. A
 * test that needs a display calls BindFake before it builds the list or runs the timer. Code that
 * ends the process runs in a child, whose stderr and exit status the parent reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "DialogDefaults.h"
#include "DisplayHooks.h"
#include "DisplayList.h"
#include "MainPrefs.h"
#include "MonitorChecks.h"
#include "NibWindows.h"
#include "PortsTestSupport.h"
#include "RefObjects.h"
#include "ResultCodes.h"
#include "ScriptedBackend.h"
#include "Strings.h"
#include "SystemCalls.h"

namespace {

// A display service in memory: one display whose current mode and mode list
// the test sets.
struct FakeNumber {
  bool readable = true;
  double value = 0;
};
struct FakeMode {
  std::map<std::string, FakeNumber> values;
};
struct FakeService {
  std::vector<FakeMode> modes;
  // Points into modes in these tests, so it is set after the vector is filled; assigning to modes
  // again may move the elements.
  const FakeMode* current = nullptr;
  bool hasModeList = true;
  SInt32 beam = 0;
};
// The fakes are plain functions without state of their own, so they reach the running test's
// service through this pointer. It is null between Displays tests.
FakeService* gFake = nullptr;

SInt32 FakeActiveDisplays(UInt32, UInt32* displays, UInt32* count) {
  displays[0] = 42;
  *count = 1;
  return 0;
}
const void* FakeCurrentMode(UInt32) { return gFake->current; }
// The service object itself stands for the mode array; null plays a display that offers no mode
// list.
const void* FakeAvailableModes(UInt32) { return gFake->hasModeList ? gFake : nullptr; }
DisplayBoundsRect FakeBounds(UInt32) { return DisplayBoundsRect{0, 0, 1280, 1024}; }
SInt32 FakeBeam(UInt32) { return gFake->beam; }
void FakeNothing() {}

// A name that is not listed gets FakeNothing instead of null, so every lookup yields a pointer.
ProcPtr FakeLookup(const char* name) {
  const std::string n = name;
  if (n == "CGGetActiveDisplayList") return reinterpret_cast<ProcPtr>(FakeActiveDisplays);
  if (n == "CGDisplayCurrentMode") return reinterpret_cast<ProcPtr>(FakeCurrentMode);
  if (n == "CGDisplayAvailableModes") return reinterpret_cast<ProcPtr>(FakeAvailableModes);
  if (n == "CGDisplayBounds") return reinterpret_cast<ProcPtr>(FakeBounds);
  if (n == "CGDisplayBeamPosition") return reinterpret_cast<ProcPtr>(FakeBeam);
  return FakeNothing;
}
SInt32 FakeCount(const void* array) { return static_cast<SInt32>(static_cast<const FakeService*>(array)->modes.size()); }
const void* FakeItem(const void* array, SInt32 i) { return &static_cast<const FakeService*>(array)->modes[i]; }
// The key is read as a StringObject. A missing key gives null; a found one gives a pointer into
// the mode's own map, valid while that entry exists.
const void* FakeValue(const void* dictionary, const void* key) {
  const auto* mode = static_cast<const FakeMode*>(dictionary);
  auto found = mode->values.find(static_cast<const StringObject*>(key)->text);
  return found == mode->values.end() ? nullptr : &found->second;
}
// Type 3 stores a 32-bit integer, every other type a float. Both take four bytes, copied with
// memcpy because out is untyped. An unreadable number returns 0 and leaves out untouched.
Boolean FakeNumberValue(const void* number, SInt32 type, void* out) {
  const auto* n = static_cast<const FakeNumber*>(number);
  if (!n->readable) return 0;
  if (type == 3) {
    const SInt32 v = static_cast<SInt32>(n->value);
    std::memcpy(out, &v, 4);
  } else {
    const float v = static_cast<float>(n->value);
    std::memcpy(out, &v, 4);
  }
  return 1;
}

FakeMode Mode(int width, int height, double refresh, int depth, int ioFlags = 0) {
  FakeMode m;
  m.values["Width"].value = width;
  m.values["Height"].value = height;
  m.values["RefreshRate"].value = refresh;
  m.values["BitsPerPixel"].value = depth;
  m.values["IOFlags"].value = ioFlags;
  m.values["Mode"].value = 1;
  return m;
}

std::string Name(const DisplayMode& mode) { return std::string(reinterpret_cast<const char*>(mode.name + 1), mode.name[0]); }

// The display list is global, so it is emptied before and after each test. SetUp does not bind the
// service, which lets a test run without one.
class Displays : public ::testing::Test {
 protected:
  void SetUp() override {
    gFake = &fake;
    InitDisplayList();
    DisposeDisplayList(DisplayList);
  }
  void TearDown() override {
    SetDisplayServiceSeam(nullptr);
    DisposeDisplayList(DisplayList);
    gFake = nullptr;
  }
  void BindFake() {
    const DisplayServiceSeam seam = {FakeLookup, FakeCount, FakeItem, FakeValue, FakeNumberValue};
    SetDisplayServiceSeam(&seam);
  }
  FakeService fake;
};

TEST_F(Displays, WithoutAServiceTheListStaysEmpty) {
  EXPECT_EQ(BuildDisplayList(DisplayList), 2);
  EXPECT_EQ(DisplayList->count, 0u);
  EXPECT_EQ(DisplayFunctionsBound(), 0);
  DisposeDisplayList(DisplayList);
  EXPECT_EQ(DisplayList->count, 0u);
}

TEST_F(Displays, ModesMergeTheirDepthsAndAreNamed) {
  // Five entries become three modes. The first three share size and rate, so their depths are
  // joined as bits: 8 | 16 | 32 = 56. Rates 0 and 75 each make a mode of their own.
  fake.modes = {Mode(640, 480, 60, 8), Mode(640, 480, 60, 16), Mode(640, 480, 60, 32, 0x2),
                Mode(640, 480, 0, 16), Mode(640, 480, 75, 32, 0x800 | 0x20 | 0x40)};
  fake.current = &fake.modes[0];
  BindFake();
  ASSERT_EQ(BuildDisplayList(DisplayList), 0);
  ASSERT_EQ(DisplayList->count, 1u);
  const DisplayRecord& record = DisplayList->data[0];
  EXPECT_EQ(record.displayID, 42u);
  ASSERT_EQ(record.modes.count, 3u);
  EXPECT_EQ(record.modes.data[0].depths, 56u);
  EXPECT_EQ(Name(record.modes.data[0]), "640 x 480, 60.0 Hz");
  // The rate is fixed point with 16 fraction bits.
  EXPECT_EQ(record.modes.data[0].refreshRate, 60u << 16);
  EXPECT_EQ(record.modes.data[0].safe, 0);  // the flags of the first mode read
  EXPECT_EQ(Name(record.modes.data[1]), "640 x 480");
  EXPECT_EQ(Name(record.modes.data[2]), "640 x 480, 75.0 Hz");
  // The three bits passed in IOFlags, 0x800, 0x20 and 0x40, come back as the three low bits: 4 + 2
  // + 1 = 7.
  EXPECT_EQ(record.modes.data[2].flags, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.modes.name + 1), record.modes.name[0]), "(unnamed)");

  // A filled list is left alone.
  fake.modes.clear();
  EXPECT_EQ(BuildDisplayList(DisplayList), 0);
  EXPECT_EQ(DisplayList->data[0].modes.count, 3u);
}

TEST_F(Displays, SafeModesAndUnreadableValues) {
  DisplayMode mode;
  BindFake();
  FakeMode safe = Mode(800, 600, 60, 16, 0x2);
  EXPECT_EQ(ReadDisplayMode(&safe, &mode), 0);
  EXPECT_EQ(mode.safe, 1);
  EXPECT_EQ(mode.width, 800u);
  FakeMode broken = Mode(800, 600, 60, 16);
  broken.values["Height"].readable = false;
  EXPECT_EQ(ReadDisplayMode(&broken, &mode), 3);

  // In a build an unreadable mode is dropped without failing the rest, so just the 1024 x 768
  // entry is left.
  fake.modes = {broken, Mode(1024, 768, 60, 32)};
  fake.current = &fake.modes[1];
  ASSERT_EQ(BuildDisplayList(DisplayList), 0);
  ASSERT_EQ(DisplayList->data[0].modes.count, 1u);
  EXPECT_EQ(DisplayList->data[0].modes.data[0].width, 1024u);
}

TEST_F(Displays, MissingCurrentModeOrModeList) {
  BindFake();
  fake.current = nullptr;
  EXPECT_EQ(BuildDisplayList(DisplayList), 0);
  EXPECT_EQ(DisplayList->count, 1u);
  // The list now holds a record, and a filled list would make the next build return 0 without
  // reading anything.
  DisposeDisplayList(DisplayList);
  fake.modes = {Mode(640, 480, 60, 16)};
  fake.current = &fake.modes[0];
  fake.hasModeList = false;
  EXPECT_EQ(BuildDisplayList(DisplayList), 5);
}

// The zoom handler ---------------------------------------------------------------

std::vector<UInt32> gFullScreenCalls;
void RecordSetFullScreen(UInt32 on) { gFullScreenCalls.push_back(on); }

// Each zoom event carries a 16-bit wpar. The handler passes 1 to the setFullScreen hook for 8, and
// 0 for 7 and 2.
TEST(WindowZoom, WparEightMeansFullScreen) {
  const auto saved = gDisplayHooks.setFullScreen;
  gDisplayHooks.setFullScreen = RecordSetFullScreen;
  gFullScreenCalls.clear();
  for (SInt16 value : {8, 7, 2}) {
    EventRef event = nullptr;
    MacCreateEvent(nullptr, kEventClassWindow, kEventWindowZoom, 0, 0, &event);
    SetEventParameter(event, FOUR_CHAR_CODE("wpar"), FOUR_CHAR_CODE("wpar"), 2, &value);
    EXPECT_EQ(HandleWindowZoomEvent(nullptr, event, nullptr), 0);
    ReleaseEvent(event);
  }
  // Another kind of window event is passed on untouched.
  EventRef close = nullptr;
  MacCreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &close);
  HandleWindowZoomEvent(nullptr, close, nullptr);
  ReleaseEvent(close);
  // Three calls and no fourth also show that the close event did not reach the hook.
  EXPECT_EQ(gFullScreenCalls, (std::vector<UInt32>{1, 0, 0}));
  gDisplayHooks.setFullScreen = saved;
}

// Monitor checks -------------------------------------------------------------------

std::vector<std::string> gAlerts;
OSType gAnswer = 0;
OSType RecordAlert(const char* message, SInt16 style) {
  gAlerts.push_back(std::string(message) + "|" + std::to_string(style));
  return gAnswer;
}

// Lets the monitor questions run without a window: the alert is recorded and the other dialog
// steps do nothing. The mode and the seam are global, so TearDown puts the mode back and removes
// the seam.
class MonitorChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    CToPStr("Kestrova", ApplicationName);
    MonitorDialogSeam seam = {RecordAlert, nullptr, nullptr, nullptr};
    SetMonitorDialogSeam(nullptr);
    seam.centerDialogRect = [](SInt16 w, SInt16 h, SInt16) { return Rect{0, 0, h, w}; };
    seam.addDialogItem = [](WindowRef, const Rect*, SInt16, ConstStr255Param) {};
    seam.runModalWindow = [](WindowRef) {};
    SetMonitorDialogSeam(&seam);
    gAlerts.clear();
    savedMode_ = gMainPrefs.monitorMode;
  }
  void TearDown() override {
    SetMonitorDialogSeam(nullptr);
    gMainPrefs.monitorMode = savedMode_;
  }
  UInt8 savedMode_ = 0;
};

// Mode 0 agrees and modes 2 and 200 refuse, all without an alert. Mode 1 asks, and the answer
// decides: "ok  " gives 1, "dont" gives 0.
TEST_F(MonitorChecks, AskFollowsMonitorMode) {
  gMainPrefs.monitorMode = 0;
  EXPECT_EQ(AskToChangeResolution(1024, 768), 1);
  gMainPrefs.monitorMode = 2;
  EXPECT_EQ(AskToChangeResolution(1024, 768), 0);
  gMainPrefs.monitorMode = 200;
  EXPECT_EQ(AskToChangeResolution(1024, 768), 0);
  EXPECT_TRUE(gAlerts.empty());

  gMainPrefs.monitorMode = 1;
  gAnswer = FOUR_CHAR_CODE("ok  ");
  EXPECT_EQ(AskToChangeResolution(1024, 768), 1);
  gAnswer = FOUR_CHAR_CODE("dont");
  EXPECT_EQ(AskToChangeResolution(1024, 768), 0);
  ASSERT_EQ(gAlerts.size(), 2u);
  EXPECT_EQ(gAlerts[0],
            "Kestrova will look better displayed at a resolution of 1024x768.  Is it OK to change?|2");
}

// ShowMonitorRequirement ends the process with status 1, so it runs in a child. There the dialog
// steps write markers to stderr, and [text ok] appears only if a static text item matched the
// expected sentence exactly.
void ExpectRequirementText(SInt16 depth, const std::string& expected) {
  // Static so that the seam's lambdas, which capture nothing, can still read it.
  static std::string wanted;
  wanted = expected;
  auto child = testsupport::RunInChild([depth] {
    ScriptedBackend backend;
    SetBackend(&backend);
    CToPStr("Kestrova", ApplicationName);
    MonitorDialogSeam seam = {RecordAlert, [](SInt16 w, SInt16 h, SInt16) { return Rect{0, 0, h, w}; },
                              [](WindowRef, const Rect*, SInt16 kind, ConstStr255Param text) {
                                char c[256];
                                PToCStr(text, c);
                                if (kind == kDialogItemStaticText && wanted == c) std::fputs("[text ok]\n", stderr);
                              },
                              [](WindowRef) { std::fputs("[modal]\n", stderr); }};
    SetMonitorDialogSeam(&seam);
    ShowMonitorRequirement(640, 480, depth);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 1);
  EXPECT_NE(child.stderrText.find("[text ok]"), std::string::npos) << child.stderrText;
  EXPECT_NE(child.stderrText.find("[modal]"), std::string::npos);
}

TEST_F(MonitorChecks, RequirementTellsTheUserAndFails) {
  ExpectRequirementText(16, "Sorry, Kestrova requires a monitor at least 640x480 capable of displaying 16 bit color.");
  ExpectRequirementText(8, "Sorry, Kestrova requires a monitor at least 640x480 capable of displaying 256 colors/grays.");
}

// The shell's dialog calls with nothing behind them: each control made and each
// modal run is printed, for a child's parent to read.
void PrintDialogCalls() {
  InitDialogDefaults();
  InitNibHandlers();
  gSystemCalls.newControl = [](WindowRef, const Rect* r, ConstStr255Param title, Boolean, SInt16, SInt16, SInt16,
                               SInt16 kind, SInt32) -> ControlRef {
    char text[256];
    PToCStr(title, text);
    std::fprintf(stderr, "[%d %d,%d,%d,%d %s]\n", kind, r->top, r->left, r->bottom, r->right, text);
    // Each control gets a distinct nonzero number as its handle; it points at nothing and must not
    // be dereferenced.
    static int controls = 0;
    return reinterpret_cast<ControlRef>(static_cast<intptr_t>(++controls));
  };
  gSystemCalls.setControlData = [](ControlRef, SInt16, OSType, SInt32, const void*) -> OSErr { return 0; };
  // Returns at once with success, so a dialog passes through its modal stage with no button
  // pressed.
  gSystemCalls.runAppModalLoop = [](WindowRef) -> OSStatus {
    std::fputs("[modal]\n", stderr);
    return 0;
  };
}

// Without a seam the question is the shell's alert in style 2: its OK button
// and the other one ("No"), no Cancel, the question as its message.
TEST_F(MonitorChecks, TheDefaultQuestionIsTheShellsAlert) {
  auto child = testsupport::RunInChild([] {
    ScriptedBackend backend;
    SetBackend(&backend);
    PrintDialogCalls();
    SetMonitorDialogSeam(nullptr);
    gMainPrefs.monitorMode = 1;
    // The exit status carries the answer out of the child: 0 when the call returned 0, as a dialog
    // with no button pressed gives, and 9 otherwise.
    std::exit(AskToChangeResolution(1024, 768) == 0 ? 0 : 9);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
  const std::string& out = child.stderrText;
  EXPECT_NE(out.find(" OK]"), std::string::npos) << out;
  EXPECT_NE(out.find(" No]"), std::string::npos) << out;
  EXPECT_EQ(out.find(" Cancel]"), std::string::npos) << out;
  EXPECT_NE(out.find(" Kestrova will look better displayed at a resolution of 1024x768.  Is it OK to change?]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[modal]"), std::string::npos) << out;
}

// Without a seam the requirement dialog is laid out by the shell: its first
// button, icon and message places in a 384 x 104 dialog, then run modally.
TEST_F(MonitorChecks, TheDefaultRequirementDialogIsTheShells) {
  auto child = testsupport::RunInChild([] {
    ScriptedBackend backend;
    SetBackend(&backend);
    PrintDialogCalls();
    SetMonitorDialogSeam(nullptr);
    ShowMonitorRequirement(640, 480, 16);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 1);
  const std::string& out = child.stderrText;
  // The button is 70 x 20 and sits 20 pixels from the dialog's right and bottom edges: 384 - 364
  // and 104 - 84.
  EXPECT_NE(out.find("[368 64,294,84,364 OK]"), std::string::npos) << out;
  EXPECT_NE(out.find("[320 10,20,42,52 ]"), std::string::npos) << out;
  EXPECT_NE(out.find("[272 10,75,57,361 Sorry, Kestrova requires a monitor at least 640x480 capable of displaying "
                     "16 bit color.]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[modal]"), std::string::npos) << out;
}

// Seconds become nanoseconds. 9.2e9 s is 9.2e18 ns and still fits, as the limit is about 9.22e18;
// 9.3e9 s does not and is held there. Infinities go to the nearer end, NaN to 0.
TEST(UpTime, SecondsSaturateToTheSigned64BitRange) {
  constexpr SInt64 kMax = std::numeric_limits<SInt64>::max();
  constexpr SInt64 kMin = std::numeric_limits<SInt64>::min();
  const struct {
    double seconds;
    SInt64 upTime;
  } cases[] = {
      {1.5, 1500000000},
      {-3.0, -3000000000},  // a step back: it wraps, and an addition subtracts it
      {9.2e9, 9200000000000000000},
      {9.3e9, kMax},
      {1e300, kMax},
      {HUGE_VAL, kMax},
      {-1e300, kMin},
      {-HUGE_VAL, kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToUpTime(c.seconds), static_cast<UInt64>(c.upTime)) << c.seconds;
}

// VBL tasks ---------------------------------------------------------------------------

int gClientCalls = 0;
DisplayRecord* gRunning = nullptr;
void CountingClient() {
  // Setting stopWord to -1 is how a client asks the running timer to end; doing so on the third
  // call makes the count exact.
  if (++gClientCalls == 3) gRunning->vbl.stopWord = -1;
}
void OtherClient() {}

TEST_F(Displays, VBLTasksInstallOnceAndTheTimerStopsCleanly) {
  DisplayRecord record;
  InstallVBLTask(&record, CountingClient);
  // A second install on the same record changes nothing: the first client stays.
  InstallVBLTask(&record, OtherClient);
  EXPECT_EQ(record.vblInstalled, 1);
  EXPECT_EQ(record.vbl.client, CountingClient);
  RemoveVBLTask(&record);
  EXPECT_EQ(record.vblInstalled, 0);
  EXPECT_EQ(record.vbl.client, nullptr);
  RemoveVBLTask(&record);

  EXPECT_EQ(RunVBLTimer(nullptr), kErrFailed);

  // A flat panel's refresh of 0 runs at 60 Hz.
  fake.modes = {Mode(640, 480, 0, 32)};
  fake.current = &fake.modes[0];
  fake.beam = 100;
  BindFake();
  ASSERT_EQ(BindDisplayFunctions(), 0);
  gClientCalls = 0;
  gRunning = &record;
  // The client is set by hand and the timer called directly, so it has returned before the count
  // is read.
  record.vbl.client = CountingClient;
  // A requested stop also returns kErrFailed, so it is the count of 3 that shows the timer ran.
  EXPECT_EQ(RunVBLTimer(&record), kErrFailed);
  EXPECT_EQ(gClientCalls, 3);
  // The stop request is cleared on the way out, so the same record can be run again below.
  EXPECT_EQ(record.vbl.stopWord, 0);

  // An unreadable mode: the read's status, and no client call.
  fake.modes[0].values["Width"].readable = false;
  gClientCalls = 0;
  EXPECT_EQ(RunVBLTimer(&record), 3);
  EXPECT_EQ(gClientCalls, 0);
}

// The fixture leaves the list present but empty, and installing tasks in that state is fatal.
TEST_F(Displays, DisplayVBLTasksNeedTheList) {
  portstest::ExpectFatalBox([] { InstallDisplayVBLTasks(); }, "",
                            "Error: InitDisplays() must be called before InitDisplays().");
}

}  // namespace
