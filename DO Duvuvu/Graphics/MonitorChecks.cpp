/*
 * Puts monitor questions and refusals to the user, and calls a client function at regular
 * intervals for a display. Alerts and dialog items go through replaceable function pointers. The
 * client can be driven by a time task that primes itself again, or by RunVBLTimer, a loop that
 * blocks its thread and steers by the beam position. Both share the display record: its running
 * flag tells RemoveVBLTask which one to stop, and its stop word is zero while the loop may go on.
 */
#include "MonitorChecks.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

#include "AppGlobals.h"
#include "Backend.h"
#include "Alerts.h"
#include "Clocks.h"
#include "DialogItems.h"
#include "DialogLayout.h"
#include "Errors.h"
#include "FixedResults.h"
#include "MainPrefs.h"
#include "NibWindows.h"
#include "Ports.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "Sys.h"
#include "System.h"
#include "SystemUI.h"
#include "WindowRecords.h"
#include "Windows.h"

namespace {

constexpr SInt16 kAlertStyleOKOther = 2;
constexpr OSType kAlertOK = FOUR_CHAR_CODE("ok  ");
constexpr SInt32 kTimeTaskDelay = 16;
constexpr UInt32 kSixtyHertz = 60u << 16;
constexpr int kBeamPositionFunction = 27;
constexpr int kCurrentModeFunction = 2;

// The defaults are the shell's own alert and dialog routines.
OSType DefaultRunAlert(const char* message, SInt16 style) { return RunAlert(message, static_cast<UInt8>(style)); }

void DefaultAddDialogItem(WindowRef window, const Rect* rect, SInt16 kind, ConstStr255Param text) {
  Rect r = *rect;
  AddDialogItem(window, &r, kind, text, 0, 0, kind == kDialogItemButton ? 1 : 0);
}

void DefaultRunModalWindow(WindowRef window) { RunModalNibWindow(window, nullptr, 0); }

OSType DefaultRunTextAlert(ConstStr255Param, SInt16, SInt16, SInt16) { return FOUR_CHAR_CODE("not!"); }

const MonitorDialogSeam kDefaultSeam = {DefaultRunAlert, CenterDialogRect, DefaultAddDialogItem, DefaultRunModalWindow};
TextAlertProc gTextAlert = DefaultRunTextAlert;
MonitorDialogSeam gSeam = kDefaultSeam;

void ApplicationNameC(char* out) { PToCStr(ApplicationName, out); }

// The stop word is a plain integer that two threads may use, so each access here goes through this
// atomic view.
std::atomic_ref<SInt32> StopWord(DisplayRecord* record) { return std::atomic_ref<SInt32>(record->vbl.stopWord); }

SInt32 BeamPosition(UInt32 display) {
  if (!DisplayFunctionsBound()) return 0;
  return reinterpret_cast<DisplayBeamPositionProc>(DisplayFunctions[kBeamPositionFunction])(display);
}

}  // namespace

void SetMonitorDialogSeam(const MonitorDialogSeam* seam) { gSeam = seam ? *seam : kDefaultSeam; }

void SetTextAlertSeam(TextAlertProc alert) { gTextAlert = alert ? alert : DefaultRunTextAlert; }

OSType RunDialogTextAlert(ConstStr255Param message, SInt16 width, SInt16 option1, SInt16 option2) {
  return gTextAlert(message, width, option1, option2);
}

// Preference 0 agrees without asking, 1 asks, and other values refuse.
UInt8 AskToChangeResolution(SInt16 width, SInt16 height) {
  const UInt8 mode = gMainPrefs.monitorMode;
  if (mode == 0) return 1;
  if (mode != 1) return 0;
  char name[256];
  ApplicationNameC(name);
  char message[512];
  std::snprintf(message, sizeof message, "%s will look better displayed at a resolution of %dx%d.  Is it OK to change?",
                name, width, height);
  message[255] = 0;  // the question is cut at 255 characters
  return gSeam.runAlert(message, kAlertStyleOKOther) == kAlertOK;
}

void ShowMonitorRequirement(SInt16 width, SInt16 height, SInt16 depth) {
  SystemBeep();
  char depthText[64];
  // Depth 8 reads as 256 colors/grays and 16 as 16 bit color; a negative depth counts as 0 so that
  // the shift stays defined.
  if (depth > 8)
    std::snprintf(depthText, sizeof depthText, "%d bit color", depth);
  else
    std::snprintf(depthText, sizeof depthText, "%ld colors/grays", 1L << (depth < 0 ? 0 : depth));
  char name[256];
  ApplicationNameC(name);
  char text[512];
  std::snprintf(text, sizeof text, "Sorry, %s requires a monitor at least %dx%d capable of displaying %s.", name,
                width, height, depthText);
  text[255] = 0;
  Str255 message;
  CToPStr(text, message);

  const Rect frame = gSeam.centerDialogRect(384, 104, 0);
  WindowRef window = nullptr;
  CreateWindowRef(1, 0x2000000, &frame, &window);
  if (window) SetNewWindowOption(window, 3, 0);
  const Rect button = DialogButtonRect(frame, 0);
  const Rect icon = DialogIconRect();
  const Rect textRect = DialogTextRect(frame);
  static const unsigned char kOK[] = "\002OK";
  static const unsigned char kEmpty[] = "";
  gSeam.addDialogItem(window, &button, kDialogItemButton, kOK);
  gSeam.addDialogItem(window, &icon, kDialogItemIcon, kEmpty);
  gSeam.addDialogItem(window, &textRect, kDialogItemStaticText, message);

  if (!gCursorVisible) ShowCursorOnce();
  gSeam.runModalWindow(window);
  if (gCursorVisible) {
    GetBackend().ShowCursor(false);
    gCursorVisible = 0;
  }
  if (window) DisposeWindowRef(window);
  // The user was told the program cannot run: a failure's status.
  ShutdownApplication(1);
  ExitProcess(1);
}

// Everything is filled in before the task is primed, because it may fire from then on. A second
// install returns early and keeps the first client.
void InstallVBLTask(DisplayRecord* record, void (*client)()) {
  if (record->vblInstalled) return;
  record->vbl.client = client;
  StopWord(record).store(0);
  record->vbl.running = 0;
  record->vbl.taskRoutine = VBLTimeTaskProc;
  record->vbl.timeTask.routine = VBLTimeTaskProc;
  record->vbl.timeTask.wakeUp = 0;
  record->vbl.timeTask.reserved = 0;
  InstallTimeTask(&record->vbl.timeTask);
  PrimeTimeTask(&record->vbl.timeTask, kTimeTaskDelay);
  if (const SInt32 err = StopWord(record).load())
    FatalErrorNum("A problem occurred during a vbl task", static_cast<SInt16>(err));
  record->vblInstalled = 1;
}

void RemoveVBLTask(DisplayRecord* record) {
  if (!record->vblInstalled) return;
  if (!record->vbl.running) {
    RemoveTimeTask(&record->vbl.timeTask);
  } else {
    // The loop is asked to end with -1 and answers by setting the word back to 0. Calling this
    // from the client inside that loop would wait forever, since the loop could not go on.
    if (StopWord(record).load() == 0) {
      StopWord(record).store(-1);
      while (StopWord(record).load() != 0) SleepMilliseconds(1);
    }
    record->vbl.running = 0;
  }
  record->vblInstalled = 0;
  record->vbl.client = nullptr;
}

void VBLTimeTaskProc(TimeTaskRecord* task) {
  // The time task is the first member of the VBL state.
  auto* state = reinterpret_cast<VBLTaskState*>(task);
  // Primed again only after the client returns, so calls of one task do not overlap and the
  // client's own time lengthens the interval.
  if (state->client) state->client();
  PrimeTimeTask(task, kTimeTaskDelay);
}

SInt32 RunVBLTimer(DisplayRecord* record) {
  if (!record) return kErrFailed;
  DisplayMode mode{};
  SInt32 status = 2;  // no display functions
  if (DisplayFunctionsBound()) {
    const void* current =
        reinterpret_cast<DisplayModeQueryProc>(DisplayFunctions[kCurrentModeFunction])(record->displayID);
    status = current ? ReadDisplayMode(current, &mode) : 2;
  }
  StopWord(record).store(status);

  const double lines = mode.height;
  // Rates are 16.16, so 60 Hz is 3932160 and the period 65536 / 3932160, about 16.7 ms. With 1080
  // lines the line rate is 64800 a second.
  const UInt32 refresh = mode.refreshRate ? mode.refreshRate : kSixtyHertz;
  const double period = 65536.0 / refresh;
  const double lineRate = refresh * lines / 65536.0;

  UInt64 next = GetUpTime();
  DelayUntilNanoseconds(&next);
  SInt32 beam = BeamPosition(record->displayID);
  if (beam > static_cast<SInt32>(mode.height)) beam = 0;
  if (lineRate > 0) next = GetUpTime() + SecondsToUpTime((lines - beam) / lineRate);

  while (StopWord(record).load() == 0) {
    DelayUntilNanoseconds(&next);
    double b = BeamPosition(record->displayID);
    const SInt64 late = static_cast<SInt64>(GetUpTime() - next);
    double correction = 0;
    if (lineRate > 0 && UpTimeToSeconds(static_cast<UInt64>(late < 0 ? -late : late)) < period * 0.1) {
      if (b > lines * 0.5) b -= lines;
      correction = b * 0.3 / lineRate;
    }
    // Counted from the last target and not from the present time, so one late wake does not push
    // back those after it.
    next += SecondsToUpTime(period - correction);
    if (record->vbl.client) record->vbl.client();
  }
  const SInt32 result = StopWord(record).load();
  // This zero is what RemoveVBLTask waits for, so the result is read first.
  StopWord(record).store(0);
  record->vbl.running = 0;
  return result;
}

double UpTimeToSeconds(UInt64 upTime) { return static_cast<double>(upTime) * 1e-9; }

UInt64 SecondsToUpTime(double seconds) {
  // Saturated to the signed 64-bit range (NaN is 0); a negative time wraps,
  // so adding it to an up-time moves that back.
  const double nanoseconds = seconds * 1e9;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  SInt64 value = 0;
  // The limits are tested first because casting a double outside the range is undefined; NaN fails
  // all three tests and stays 0.
  if (nanoseconds >= kLimit)
    value = std::numeric_limits<SInt64>::max();
  else if (nanoseconds < -kLimit)
    value = std::numeric_limits<SInt64>::min();
  else if (nanoseconds == nanoseconds)
    value = static_cast<SInt64>(nanoseconds);
  return static_cast<UInt64>(value);
}

void DisplayVBLTask() {}

void InstallDisplayVBLTasks() {
  // Only the first display gets a task. Installing without displays is fatal, while removing then
  // does nothing.
  if (!DisplayList || DisplayList->count == 0) FatalError("InitDisplays() must be called before InitDisplays().", "");
  InstallVBLTask(&DisplayList->data[0], DisplayVBLTask);
}

void RemoveDisplayVBLTasks() {
  if (DisplayList && DisplayList->count != 0) RemoveVBLTask(&DisplayList->data[0]);
}
