/*
 * Polls input and hands it to the menus and the application. PollEvents pulls events from
 * ReceiveNextEvent, folds keys, button and modifiers into press and release counts that
 * KeyWasPressed later consumes, sums mouse motion, and leaves a classic record in the caller's
 * record or in gCurrentEventRecord. DispatchCurrentEvent then works on whatever record
 * gCurrentEvent points to, so a caller that polls into its own record must make it current first.
 * It runs the application hook with the menu, suspend or resume state set for that call.
 * InitEventRecStack must run before the first push or pop.
 */
#include "EventPoll.h"

#include <cmath>
#include <cstring>

#include "AppCallbacks.h"
#include "Backend.h"
#include "BoundedStack.h"
#include "Bundle.h"
#include "Clocks.h"
#include "DisplayHooks.h"
#include "DisplayServices.h"
#include "Errors.h"
#include "EventInternals.h"
#include "Geometry.h"
#include "InputDevices.h"
#include "KeyTables.h"
#include "Menus.h"
#include "SoundChannels.h"
#include "System.h"
#include "SystemUI.h"
#include "WindowRecords.h"
#include "Windows.h"

MenuDispatchFlagsRecord MenuDispatchFlags;
EventRec gCurrentEventRecord;

namespace {

constexpr SInt16 kEventRecStackDepth = 128;

// Key code -> count; a key is down while presses > releases.
UInt8 gPresses[256];
// Stays at or below the matching press count: CountRelease refuses to pass it, and KeyWasPressed
// takes one from each together.
UInt8 gReleases[256];
UInt8 gReported[256];

// Does not own the record. A record must live as long as it is current or its pointer is on the
// stack.
EventRec* gCurrentEvent = &gCurrentEventRecord;
BoundedStack<EventRec*>* gEventRecStack = nullptr;

// Dispatch state.
UInt8 gInFront = 1;
// Nonzero only while HandleMenuCommand runs; the menu and item below have a meaning just then.
UInt8 gMenuChosen = 0;
SInt16 gChosenMenuID = 0;
SInt16 gChosenItem = 0;
UInt8 gResumeFlag = 0;
UInt8 gSuspendFlag = 0;
UInt8 gClickPending = 0;
WindowRef gClickWindow = nullptr;
Point gClickPoint{0, 0};

// The last record a poll filled with a key down the system repeated, and that
// event: a record filled since by other means is not taken for it.
const EventRec* gRepeatRecord = nullptr;
EventRec gRepeatEvent;

// Mouse motion tracking.
UInt8 gTrackingMotion = 0;
Point gMousePosition{0, 0};

// Adds a press only when the key is up, so system repeats, and a modifier bit seen in event after
// event, count once. From 3 presses and 3 releases the key goes to 4 and 3, which reads as down;
// another key down then changes nothing.
void CountPress(UInt8 k) {
  if (gPresses[k] != gReleases[k]) return;
  // 255 unreported pairs would wrap the presses and jam the key: start over.
  if (gPresses[k] == 255) {
    gPresses[k] = 0;
    gReleases[k] = 0;
  }
  ++gPresses[k];
}

// Callers may report a key that is already up, as PollEvents does for each clear modifier bit: the
// count moves only while the key is down.
void CountRelease(UInt8 k) {
  if (gPresses[k] > gReleases[k]) ++gReleases[k];
}

void RunEventHook() {
  if (AppCallbacks.handleEvent) AppCallbacks.handleEvent();
}

// Saved across the suspend/resume callbacks.
struct SavedDispatchState {
  EventRec event;
  UInt8 menuChosen;
};

// Gives the hook a blank current event, so that it sees the resume or suspend flag and no old key,
// click or menu choice. It copies the record gCurrentEvent points to, not the pointer.
SavedDispatchState SaveDispatchState() {
  SavedDispatchState saved{*gCurrentEvent, gMenuChosen};
  *gCurrentEvent = EventRec{};
  gCurrentEvent->where = Point{-32768, -32768};
  gMenuChosen = 0;
  gResumeFlag = 0;
  gSuspendFlag = 0;
  return saved;
}

// Writes through gCurrentEvent, so the hook must leave the same record current as it found, or the
// saved event lands in another one. A pending click is dropped, whether it came before or during
// the hook.
void RestoreDispatchState(const SavedDispatchState& saved) {
  *gCurrentEvent = saved.event;
  gMenuChosen = saved.menuChosen;
  gResumeFlag = 0;
  gSuspendFlag = 0;
  gClickPending = 0;
}

// Compares the whole word, so one more modifier spoils the match: modifier 9 accepts 0x0200 and
// refuses 0x0300. As 0 means no modifiers, bit 0 alone cannot be asked for here.
Boolean ModifiersMatch(UInt16 modifiers, SInt16 modifier) {
  if (modifier == -1) return 1;
  if (modifier == 0) return modifiers == 0;
  if (modifier < 0 || modifier > 15) return 0;
  return modifiers == (1u << modifier);
}

const EventRec* RecordOrCurrent(const EventRec* record) { return record ? record : gCurrentEvent; }

// Address and contents must both agree: a copy of the record at another address, or the same
// record refilled with a different event, is not taken for the repeat.
bool HoldsPolledRepeat(const EventRec* r) {
  return r == gRepeatRecord && r->what == gRepeatEvent.what && r->message == gRepeatEvent.message &&
         r->when == gRepeatEvent.when && r->modifiers == gRepeatEvent.modifiers;
}

// A Window-menu size: out of full screen when in it, else resize the content.
void RequestWindowSize(SInt16 width, SInt16 height) {
  if (IsFullScreen()) {
    SetFullScreen(0);
  } else if (GetDisplayServices().setWindowContentSize) {
    GetDisplayServices().setWindowContentSize(width, height);
  }
}

// The logical screen: the Core window-size pair 0.
Rect PortRect() {
  return Rect{0, 0, static_cast<SInt16>(gWindowSizes[0].height), static_cast<SInt16>(gWindowSizes[0].width)};
}

// Fills the whole content rectangle, not just its corner. On false the rectangle must not be read.
bool ContentOrigin(WindowRef window, Rect* outContent) {
  return window && GetWindowRegionRect(window, kWindowContentRgn, outContent) == 0;
}

// The main screen need not start at (0, 0).
SInt32 KeepOnMainScreen(SInt32 value, SInt16 low, SInt16 high) {
  // The high edge is exclusive: between 0 and 1024, a value of 1024 becomes 1023 and -5 becomes 0.
  // The low edge is tested last and wins if the range is empty.
  if (value > high - 1) value = high - 1;
  return value < low ? low : value;
}

void ClampToMainScreen(Point* p) {
  Rect screen;
  GetMainScreenRect(&screen);
  p->h = static_cast<SInt16>(KeepOnMainScreen(p->h, screen.left, screen.right));
  p->v = static_cast<SInt16>(KeepOnMainScreen(p->v, screen.top, screen.bottom));
}

}  // namespace

// The poll -----------------------------------------------------------------------

Boolean PollEvents(UInt16, EventRec* outRecord) {
  // One call takes events up to the first that is not mouse movement, so the record holds one
  // event and later ones wait for the next poll.
  Backend& backend = GetBackend();
  // Taps latched by earlier pumps read as down only until here.
  backend.ClearKeyLatch();
  PollSystemEvents();
  ServiceSoundChannels();

  GetApplicationEventTarget();
  EventRec* target = outRecord ? outRecord : &gCurrentEventRecord;
  // Conversion leaves the record alone for events with no classic form, so this null is what the
  // caller and the return value see then.
  target->what = kNullEvent;
  if (gRepeatRecord == target) gRepeatRecord = nullptr;

  bool endedForWant = false;
  for (;;) {
    EventRef event = nullptr;
    // A nonzero result also comes for a message that was taken but makes no event, such as a
    // modifier key. The poll ends for it as for an empty queue.
    if (ReceiveNextEvent(0, nullptr, 0.0, 1, &event) != 0) {
      endedForWant = true;
      break;
    }
    // Read at once, because the next receive clears the flag.
    const bool deviceMotion = LastEventWasDeviceMotion();
    const UInt32 eventClass = GetEventRecordClass(event);
    const UInt32 kind = GetEventRecordKind(event);
    bool motion = false;
    if (eventClass == kEventClassKeyboard) {
      UInt8 keyCode = 0;
      if (GetEventParameter(event, FOUR_CHAR_CODE("kcod"), 0, nullptr, 1, nullptr, &keyCode) == 0) {
        // Counts raw keyboard events only. A text event also converts to a key down, but it has no
        // key up to balance it and stays out of the counts.
        if (kind == kEventRawKeyDown) CountPress(keyCode);
        if (kind == kEventRawKeyUp) CountRelease(keyCode);
      }
    } else if (eventClass == kEventClassMouse) {
      if (kind == kEventMouseDown) CountPress(kKeyCodeMouseButton);
      if (kind == kEventMouseUp) CountRelease(kKeyCodeMouseButton);
      if (kind == kEventMouseMoved || kind == kEventMouseDragged) {
        Point delta{0, 0};
        if (GetEventParameter(event, FOUR_CHAR_CODE("mdta"), FOUR_CHAR_CODE("QDpt"), nullptr, 4, nullptr, &delta) ==
            0) {
          // The first movement after BeginMouseDeltaTracking starts the sum from zero, dropping
          // what was gathered before it.
          if (gTrackingMotion) {
            gMouseMotion = MotionAccumulator{0, 0};
            gTrackingMotion = 0;
          }
          gMouseMotion.h = static_cast<SInt16>(gMouseMotion.h + delta.h);
          gMouseMotion.v = static_cast<SInt16>(gMouseMotion.v + delta.v);
        }
        // Keeps the loop going, so that a movement does not use up the poll and hold back a key or
        // click behind it.
        motion = true;
      }
    } else if (eventClass == kEventClassWindow && kind == kEventWindowClose) {
      // The close box ends the game through its Quit command.
      MenuDispatchFlags.closeBox = 1;
    }
    // Device motion carries no modifier word: it must not release held modifiers.
    if (!deviceMotion) {
      // The 32 modifier bits take keys 128 to 159 of the tables: bit 9 presses key 137 when set
      // and releases it when clear, so KeyWasPressed can ask for a modifier like a key.
      UInt32 modifiers = 0;
      GetEventParameter(event, FOUR_CHAR_CODE("kmod"), 0, nullptr, 4, nullptr, &modifiers);
      for (int bit = 0; bit < 32; ++bit) {
        if (modifiers & (1u << bit))
          CountPress(static_cast<UInt8>(128 + bit));
        else
          CountRelease(static_cast<UInt8>(128 + bit));
      }
    }
    // Conversion comes first because gRepeatEvent copies the filled record.
    if (ConvertEventRefToEventRecord(event, target) && LastEventWasKeyRepeat()) {
      gRepeatRecord = target;
      gRepeatEvent = *target;
    }
    SendEventToWindow(event, GetApplicationEventTarget());
    ReleaseEvent(event);
    if (!motion) break;
  }

  if (endedForWant) {
    // Keys released while no event reached us: every key with a bit of the
    // key map whose bit is clear. Only a key counted down can be released,
    // so only those keys' bits are read.
    for (int k = 0; k < 256; ++k) {
      if (gPresses[k] <= gReleases[k]) continue;
      const UInt8 keyCode = static_cast<UInt8>(k);
      const UInt8 bit = KeyCodeToKeyBit(keyCode);
      // The way to the bit and back must give the same key code: where several codes share a bit,
      // only the one the bit maps back to is released by it.
      if (bit != kNoKeyCode && KeyBitToKeyCode(bit) == keyCode && !IsKeyCodeDown(keyCode)) CountRelease(keyCode);
    }
    if (!backend.LeftButton()) CountRelease(kKeyCodeMouseButton);
  }

  // Due timers again. The system was pumped and the processor yielded at the
  // start of this poll: another pump finds nothing new this soon and costs
  // as much as the rest of the step's input work.
  backend.RunDueTimers();
  return target->what != kNullEvent;
}

// A key held through this reads as up until another key down comes for it; a system repeat is
// enough, since CountPress then finds equal counts. A held modifier returns with the next event
// that carries a modifier word.
void ClearKeyTables() {
  std::memset(gPresses, 0, sizeof gPresses);
  std::memset(gReleases, 0, sizeof gReleases);
  std::memset(gReported, 0, sizeof gReported);
}

// Asking changes the state, so two callers asking for one key share its presses. A tap between
// calls stands at 1 press and 1 release: the first call returns 1 and marks it reported, the
// second returns 0 and takes the pair away. Two taps stand at 2 and 2 and give 1, 0, 1, 0.
Boolean KeyWasPressed(UInt8 k) {
  if (gPresses[k] == 0) {
    gReported[k] = 0;
    return 0;
  }
  if (gReleases[k] == 0 || gReported[k] == 0) {
    gReported[k] = 1;
    return 1;
  }
  gReported[k] = 0;
  --gPresses[k];
  --gReleases[k];
  return 0;
}

Boolean MouseButtonWasPressed() { return KeyWasPressed(kKeyCodeMouseButton); }

// The current event ------------------------------------------------------------

EventRec* GetCurrentEventRec() { return gCurrentEvent; }
void SetCurrentEventRec(EventRec* record) { gCurrentEvent = record; }

// Saves the pointer and leaves the current event as it is; the caller then chooses another record
// with SetCurrentEventRec.
void PushEventRec() {
  BoundedStack<EventRec*>& stack = *gEventRecStack;
  // top is the index of the last entry, -1 when empty. With 128 places the 128th push finds top at
  // 126 and fits; the next finds 127 and is fatal.
  if (stack.top + 1 >= stack.capacity) FatalError("EventRec stack is full!", "");
  stack.data[++stack.top] = gCurrentEvent;
}

void PopEventRec() {
  BoundedStack<EventRec*>& stack = *gEventRecStack;
  if (stack.top < 0) FatalError("EventRec stack is empty!", "PopPort()");
  gCurrentEvent = stack.data[stack.top--];
}

namespace {
void PumpEventLoop() { RunEventLoopOnce(); }
}  // namespace

// A second call keeps the stack and its entries and only sets the pump hook again.
void InitEventRecStack() {
  if (!gEventRecStack) gEventRecStack = new BoundedStack<EventRec*>(kEventRecStackDepth);
  SetEventPumpHook(PumpEventLoop);
}

void ExitEventRecStack() {
  SetEventPumpHook(nullptr);
  delete gEventRecStack;
  gEventRecStack = nullptr;
}

// The message has the key code in bits 8 to 15 and the character in bits 0 to 7: 0x240D gives key
// code 0x24.
UInt8 GetEventKeyCode(const EventRec* record, UInt16* outModifiers) {
  const EventRec* r = RecordOrCurrent(record);
  if (outModifiers) *outModifiers = r->modifiers;
  return static_cast<UInt8>(r->message >> 8);
}

// A keyCode of -1 accepts every key. Other values are compared with a byte, so only 0 to 255 can
// match.
Boolean IsKeyDownEvent(SInt16 keyCode, SInt16 modifier, const EventRec* record) {
  const EventRec* r = RecordOrCurrent(record);
  if (r->what != kKeyDownEvent) return 0;
  if (keyCode != -1 && static_cast<UInt8>(r->message >> 8) != keyCode) return 0;
  return ModifiersMatch(r->modifiers, modifier);
}

Boolean IsKeyPressEvent(SInt16 keyCode, SInt16 modifier, const EventRec* record) {
  return IsKeyDownEvent(keyCode, modifier, record) && !HoldsPolledRepeat(RecordOrCurrent(record));
}

// With -1 only an auto-key record counts; for a given key a plain key down counts too.
Boolean IsKeyRepeatEvent(SInt16 keyCode) {
  const EventRec* r = gCurrentEvent;
  if (keyCode == -1) return r->what == kAutoKeyEvent;
  return (r->what == kKeyDownEvent || r->what == kAutoKeyEvent) && static_cast<UInt8>(r->message >> 8) == keyCode;
}

// An exact match: modifier 8 accepts 0x0100 and refuses 0x0300.
Boolean EventHasModifier(SInt16 modifier, const EventRec* record) {
  const EventRec* r = RecordOrCurrent(record);
  // 0 and -1 have no special meaning here; a bit beyond the word never matches.
  if (modifier < 0 || modifier > 31) return 0;
  return r->modifiers == (1u << modifier);
}

Boolean IsMouseDownWithModifier(SInt16 modifier) {
  return gCurrentEvent->what == kMouseDownEvent && ModifiersMatch(gCurrentEvent->modifiers, modifier);
}

// Answers only while HandleMenuCommand is at work, as in the callbacks it runs. Otherwise it
// returns 0 and leaves the outputs untouched.
Boolean GetMenuSelection(SInt16* outMenuID, SInt16* outItem) {
  if (!gMenuChosen) return 0;
  if (outMenuID) *outMenuID = gChosenMenuID;
  if (outItem) *outItem = gChosenItem;
  return 1;
}

Boolean IsResumeRedraw() { return gResumeFlag; }
Boolean IsSuspendRedraw() { return gSuspendFlag; }

// A null record alone is not idle: a menu choice, a redraw flag or a pending click still gives the
// hook something to do.
Boolean IsEventIdle() {
  return gCurrentEvent->what == kNullEvent && !gMenuChosen && !gResumeFlag && !gSuspendFlag && !gClickPending;
}

Boolean GetMouseSnapshot(WindowRef* outWindow, Point* outPoint) {
  if (!gClickPending) return 0;
  if (outWindow) *outWindow = gClickWindow;
  if (outPoint) *outPoint = gClickPoint;
  return 1;
}

Boolean TakeMouseSnapshot(WindowRef* outWindow, Point* outPoint) {
  const Boolean pending = GetMouseSnapshot(outWindow, outPoint);
  gClickPending = 0;
  return pending;
}

void RecordMouseSnapshotForTesting(WindowRef window, Point point) {
  gClickPending = 1;
  gClickWindow = window;
  gClickPoint = point;
}

// The mouse ------------------------------------------------------------------------

void BeginMouseDeltaTracking() {
  // The flag lasts until the first movement the poll takes or the next UpdateMousePosition; either
  // one clears the sum again.
  gTrackingMotion = 1;
  gMouseMotion = MotionAccumulator{0, 0};
}

void UpdateMousePosition() {
  if (gTrackingMotion) {
    gMouseMotion = MotionAccumulator{0, 0};
    gTrackingMotion = 0;
  }
  Rect screen;
  GetMainScreenRect(&screen);
  // The sum is formed in more than 16 bits and clamped before the cast, so 32000 plus 1000 ends at
  // the screen edge instead of turning negative.
  const SInt32 h = KeepOnMainScreen(gMousePosition.h + gMouseMotion.h, screen.left, screen.right);
  const SInt32 v = KeepOnMainScreen(gMousePosition.v + gMouseMotion.v, screen.top, screen.bottom);
  gMousePosition = Point{static_cast<SInt16>(v), static_cast<SInt16>(h)};
  // Emptying the sum makes a movement count once, even when several callers ask in one step.
  gMouseMotion = MotionAccumulator{0, 0};
}

Point GetAccumulatedMouse() {
  UpdateMousePosition();
  return gMousePosition;
}

void GetPortDisplayRect(Rect* outRect) {
  *outRect = Rect{0, 0, 0, 0};
  Rect content;
  const float pw = gWindowSizes[0].width;
  const float ph = gWindowSizes[0].height;
  // Without a window or a logical size there is no scale to take.
  if (pw <= 0.0f || ph <= 0.0f || !ContentOrigin(gMainWindow, &content)) return;
  const float w = static_cast<float>(content.right - content.left);
  const float h = static_cast<float>(content.bottom - content.top);
  // The smaller ratio fits both ways and keeps the shape. A 640 by 480 screen in 1920 by 1080
  // content has ratios 3 and 2.25; 2.25 gives 1440 by 1080, with bars of 240 at left and right.
  const float s = std::fmin(w / pw, h / ph);
  const float x0 = (w - pw * s) * 0.5f;
  const float y0 = (h - ph * s) * 0.5f;
  *outRect = Rect{static_cast<SInt16>(std::floor(y0)), static_cast<SInt16>(std::floor(x0)),
                  static_cast<SInt16>(std::ceil(y0 + ph * s)), static_cast<SInt16>(std::ceil(x0 + pw * s))};
}

Point WindowToPortPoint(Point point) {
  Rect display;
  GetPortDisplayRect(&display);
  if (RectIsEmpty(&display)) return point;
  const Rect port = PortRect();
  MapPointBetweenRects(&point, &display, &port);
  return point;
}

Point PortToWindowPoint(Point point) {
  Rect display;
  GetPortDisplayRect(&display);
  if (RectIsEmpty(&display)) return point;
  const Rect port = PortRect();
  MapPointBetweenRects(&point, &port, &display);
  return point;
}

// The corner comes from the front window, the letterbox from gMainWindow, so the result fits the
// port when both are the same window. With no front window the point is taken as window
// coordinates already.
Point GlobalToPortPoint(Point point) {
  Rect content;
  if (ContentOrigin(GetFrontWindow(), &content)) {
    point.h = static_cast<SInt16>(point.h - content.left);
    point.v = static_cast<SInt16>(point.v - content.top);
  }
  return WindowToPortPoint(point);
}

// Undoes GlobalToPortPoint in reverse order: the scaling first, then the window corner.
Point PortToGlobalPoint(Point point) {
  point = PortToWindowPoint(point);
  Rect content;
  if (ContentOrigin(GetFrontWindow(), &content)) {
    point.h = static_cast<SInt16>(point.h + content.left);
    point.v = static_cast<SInt16>(point.v + content.top);
  }
  return point;
}

Point GetPortMouse() {
  if (gMainWindow && GetDisplayServices().setCurrentWorld)
    GetDisplayServices().setCurrentWorld(GetWindowManagerPort());
  Point global;
  GetGlobalMouse(&global);
  return GlobalToPortPoint(global);
}

// Uses the place recorded with the click, not where the mouse is now. On 0 the outputs are
// untouched.
Boolean GetMouseDownPortLocation(SInt16* outH, SInt16* outV) {
  if (gCurrentEvent->what != kMouseDownEvent) return 0;
  const Point port = GlobalToPortPoint(gCurrentEvent->where);
  if (outH) *outH = port.h;
  if (outV) *outV = port.v;
  return 1;
}

void WarpMouseTo(Point global) {
  if (!gSystemUI.bound || !gSystemUI.warpMouseCursorPosition) return;
  ClampToMainScreen(&global);
  gSystemUI.warpMouseCursorPosition(global.h, global.v);
}

void WarpMouseBy(SInt16 dh, SInt16 dv) {
  Point p;
  GetGlobalMouse(&p);
  WarpMouseTo(Point{static_cast<SInt16>(p.v + dv), static_cast<SInt16>(p.h + dh)});
}

void WarpMouseToPortPoint(Point port) { WarpMouseTo(PortToGlobalPoint(port)); }

// Adds the window corner but no letterbox scaling, since the point is in window pixels.
void WarpMouseToWindowPoint(Point window) {
  Rect content;
  if (ContentOrigin(GetFrontWindow(), &content)) {
    window.h = static_cast<SInt16>(window.h + content.left);
    window.v = static_cast<SInt16>(window.v + content.top);
  }
  WarpMouseTo(window);
}

// A failed lookup counts as being in front, so an error does not make the application look like a
// background one.
Boolean IsFrontProcess() {
  ProcessSerialNumber current;
  ProcessSerialNumber front;
  if (GetCurrentProcessSerial(&current) != 0 || GetFrontProcessSerial(&front) != 0) return 1;
  Boolean same = 1;
  if (SameProcessSerial(&current, &front, &same) != 0) return 1;
  return same;
}

// Dispatch ---------------------------------------------------------------------

void HandleMenuCommand(SInt16 menuID, SInt16 item) {
  // The built-in actions run before the hook, which can read the choice through GetMenuSelection
  // until it returns.
  gMenuChosen = 1;
  gChosenMenuID = menuID;
  gChosenItem = item;
  if (menuID == kApplicationMenuID && item == 1) {
    if (AppCallbacks.about) AppCallbacks.about();
  } else if (menuID != 0 && menuID == gMenuBar.windowMenuID) {
    // Literal item numbers: the recorded ones are all 1 here.
    if (item == 1) RequestWindowSize(640, 480);
    if (item == 2) RequestWindowSize(1024, 768);
    if (item == 4) SetFullScreen(IsFullScreen() ? 0 : 1);
  }
  MenuDispatchFlags.inMenuCommand = 1;
  RunEventHook();
  MenuDispatchFlags.inMenuCommand = 0;
  gMenuChosen = 0;
}

namespace {

// Bit 24 marks the message and bit 0 tells the two apart: 0x01000001 resumes, 0x01000000 suspends.
// A resume is acted on only after a suspend, as gInFront starts at 1.
void HandleSuspendResume() {
  const UInt32 message = gCurrentEvent->message;
  const bool resume = (message & 0x01000000u) && (message & 1u);
  const bool suspend = (message & 0x01000000u) && !(message & 1u);
  if (resume && gInFront == 0) {
    // Throws away input already waiting, so the game does not act on it. DrainEvents fills a
    // record of its own and leaves the current event alone.
    DrainEvents(62);
    if (gDisplaySystemInUse) SetFullScreen(255);  // the stored preference
    const SavedDispatchState saved = SaveDispatchState();
    gResumeFlag = 1;
    RunEventHook();
    RestoreDispatchState(saved);
    gInFront = 1;
  } else if (suspend) {
    gInFront = 0;
    const SavedDispatchState saved = SaveDispatchState();
    gSuspendFlag = 1;
    RunEventHook();
    RestoreDispatchState(saved);
    // Full screen ends and the cursor shows only after the hook has dealt with the suspend.
    SetFullScreen(0);
    ShowCursorOnce();
  }
}

}  // namespace

void DispatchCurrentEvent() {
  if (gMainWindow && GetDisplayServices().setCurrentWorld)
    GetDisplayServices().setCurrentWorld(GetWindowManagerPort());
  if (gCurrentEvent->what == 15) {
    HandleSuspendResume();
    return;
  }
  // The taskbar has no height: its reveal never fires.
  LocalizeMenuBarRect();
  switch (gCurrentEvent->what) {
    case kKeyDownEvent: {
      // MenuKey gets the character, not the key code. Its answer has the menu in the high half and
      // the item in the low half: 0x00820003 is menu 130, item 3.
      const SInt32 choice = MenuKey(static_cast<SInt16>(gCurrentEvent->message & 0xFF));
      if (choice != 0) HandleMenuCommand(static_cast<SInt16>(choice >> 16), static_cast<SInt16>(choice & 0xFFFF));
      // Runs after a menu choice too, so the hook sees such a key down twice: first with
      // inMenuCommand set, then as a plain key down.
      RunEventHook();
      break;
    }
    case kMouseDownEvent: {
      WindowRef window = nullptr;
      if (FindWindowAtPoint(gCurrentEvent->where, &window) == kInContentPart) RunEventHook();
      break;
    }
    // Dropped here, while other types without a case go to the hook.
    case 6:
      break;
    default:
      RunEventHook();
      break;
  }
}

// The chosen menu, the clicked window and gRepeatEvent keep old values, which do not count while
// the flags and pointer that guard them are clear.
void ResetEventPollForTesting() {
  ClearKeyTables();
  gCurrentEventRecord = EventRec{};
  gCurrentEvent = &gCurrentEventRecord;
  if (gEventRecStack) gEventRecStack->top = -1;
  MenuDispatchFlags = MenuDispatchFlagsRecord{};
  gInFront = 1;
  gMenuChosen = 0;
  gResumeFlag = 0;
  gSuspendFlag = 0;
  gClickPending = 0;
  gRepeatRecord = nullptr;
  gTrackingMotion = 0;
  gMousePosition = Point{0, 0};
  gMouseMotion = MotionAccumulator{0, 0};
}
