/*
 * Runs screens as blocking loops on a stack. RunScreen hands a screen to RunScreenLoop, which
 * calls RunScreenFrame until the shared gState reaches 3; the state climbs from 0 (begin) through
 * 1 and 2 (finish) to 3 (done). A nested run first finishes and stops the outer screen and calls
 * its Start again once the inner loop returns, while a replacing run only leaves the new screen in
 * gNextScreen for the loop already running. During a Redraw gInUpdate is set, and SetScreenState,
 * AdvanceScreenState, EndScreen and RunScreen then do nothing.
 */
#include "ScreenClass.h"

#include <algorithm>
#include <cstdint>

#include "BoundedStack.h"
#include "DisplayHooks.h"
#include "EventPoll.h"
#include "Events.h"
#include "GLFrame.h"
#include "Menus.h"
#include "TickRecords.h"
#include "Windows.h"

namespace {

constexpr UInt16 kUpdateEvent = 6;

BoundedStack<Screen*>* gStack = nullptr;
SInt16 gState = 0;
bool gInUpdate = false;
Screen* gNextScreen = nullptr;
Screen* gRunningScreen = nullptr;
Screen* gPreviousScreen = nullptr;

BoundedStack<Screen*>& Stack() {
  if (!gStack) gStack = new BoundedStack<Screen*>(kScreenStackDepth);
  return *gStack;
}

bool StackFull() { return Stack().top >= Stack().capacity - 1; }

void Push(Screen* screen) {
  BoundedStack<Screen*>& stack = Stack();
  // An empty stack has top at -1. With a capacity of 20 the last usable index is 19, and a push
  // beyond it is dropped.
  if (stack.top < stack.capacity - 1) stack.data[++stack.top] = screen;
}

void Pop() {
  BoundedStack<Screen*>& stack = Stack();
  if (stack.top >= 0) stack.data[stack.top--] = nullptr;
}

void ApplyMenuMode(const Screen* screen) {
  if (screen->menuMode) {
    if (!InMenuMode()) EnterMenuMode();
  } else {
    LeaveMenuMode();
  }
}

bool RectsOverlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A play-state screen runs without the menu bar when it would cover the game.
void HideMenuBarForPlay(const Screen* screen) {
  if (screen->menuMode) return;
  if (IsFullScreen() || RectsOverlap(gMenuBar.localRect, ScreenRect)) HideMenuBarIfShown();
}

// Runs one screen and every screen that waits after it.
void RunScreenLoop(Screen* screen) {
  while (screen) {
    // Asked before Push, which would make the answer true for any screen. A screen already on the
    // stack keeps its earlier Setup, so this run skips both Setup and Cleanup.
    const bool alreadyStacked = Stack().Contains(&screen) != 0;
    Push(screen);
    gState = 0;
    ResetScreenInput();
    HideMenuBarForPlay(screen);
    if (!alreadyStacked) screen->Setup();
    ApplyMenuMode(screen);
    screen->Start();
    while (RunScreenFrame()) {
    }
    if (Screen* top = TopScreen()) {
      top->Stop();
      if (!alreadyStacked) top->Cleanup();
    }
    Pop();
    // The waiting screen is taken after Pop, so a chain of replacements reuses one stack slot
    // instead of nesting deeper.
    screen = gNextScreen;
    gNextScreen = nullptr;
    if (screen) {
      gPreviousScreen = gRunningScreen;
      gRunningScreen = screen;
    }
  }
}

}  // namespace

Screen::Screen() = default;

void Screen::Begin() { AdvanceScreenState(); }
void Screen::Process() { AdvanceScreenState(); }
void Screen::Finish() { AdvanceScreenState(); }

// Copies the length byte and the characters it counts; no terminator is added.
void Screen::GetScreenName(StringPtr outName) const { std::copy(name, name + name[0] + 1, outName); }

SInt16 GetScreenState() { return gState; }

void SetScreenState(SInt16 state) {
  if (!gInUpdate) gState = state;
}

// A screen that keeps the base methods lasts two frames: Begin and Process take the state from 0
// to 2 in the first, Finish takes it to 3 in the second.
void AdvanceScreenState() {
  if (gInUpdate) return;
  switch (gState) {
    case 0:
      gState = 1;
      break;
    case 1:
      ResetScreenInput();
      gState = 2;
      break;
    default:
      gState = 3;
      break;
  }
}

void EndScreen() {
  if (gInUpdate) return;
  ResetScreenInput();
  // State 3 stays, or a screen that is done would go through Finish again.
  if (gState != 3) gState = 2;
}

void ResetScreenInput() {
  DrainEvents(62);
  ClearKeyTables();
  TakeMouseSnapshot(nullptr, nullptr);
}

Screen* TopScreen() {
  BoundedStack<Screen*>& stack = Stack();
  return stack.top >= 0 ? stack.data[stack.top] : nullptr;
}

Screen* GetRunningScreen() { return gRunningScreen; }
Screen* GetPreviousScreen() { return gPreviousScreen; }

bool HandleScreenUpdate() {
  Screen* top = TopScreen();
  if (!top) return false;
  const EventRec* event = GetCurrentEventRec();
  // The message is 32 bits wide, so the window pointer is cut to that width before the two are
  // compared.
  const bool pending = event && event->what == kUpdateEvent &&
                       event->message == static_cast<UInt32>(reinterpret_cast<uintptr_t>(gMainWindow));
  if (pending == (top->menuMode != 0)) return false;
  gInUpdate = true;
  top->Redraw();
  gInUpdate = false;
  return true;
}

bool RunScreenFrame() {
  RecordTickCount();
  Screen* top = TopScreen();
  if (!top) return false;
  if (gState == 0) {
    top->Begin();
    // Begin may already have ended the screen, which then finishes within this same frame.
    if (gState == 2) top->Finish();
  } else if (gState == 2) {
    top->Finish();
  }
  if (top->pollEvents && gState != 3) {
    PollEvents(0xFFFF, nullptr);
    if (top->menuMode) DispatchCurrentEvent();
  }
  if (gState != 3) {
    // A click the shell kept for itself (one that hid the menu bar) is not
    // the screen's to handle.
    TakeMouseSnapshot(nullptr, nullptr);
    top->Process();
  }
  return gState != 3;
}

void RunScreen(Screen* screen, UInt8 replace) {
  if (gInUpdate || !screen) return;
  if (gRunningScreen && replace) {
    gNextScreen = screen;
    EndScreen();
    return;
  }
  // A full stack would leave the new screen unstacked while the frames run
  // the top one: refuse it before anything changes.
  if (StackFull()) return;
  ResetScreenInput();
  Screen* outer = gRunningScreen;
  gPreviousScreen = outer;
  gRunningScreen = screen;
  if (outer) {
    EndScreen();
    // An overridden Finish has to bring the state to 3, or this loop does not end.
    while (RunScreenFrame()) {
    }
    outer->Stop();
  }
  RunScreenLoop(screen);
  gPreviousScreen = gRunningScreen;
  gRunningScreen = TopScreen();
  if (Screen* top = TopScreen()) {
    // The outer screen starts over.
    Pop();
    Push(top);
    // The inner loop left the state at 3. Back at 0, the outer screen's own loop, whose frame may
    // still be under way, carries on and calls Begin again.
    gState = 0;
    ResetScreenInput();
    ApplyMenuMode(top);
    top->Start();
  }
}

Screen* const* GetScreenStack(SInt16* outCount) {
  BoundedStack<Screen*>& stack = Stack();
  if (outCount) *outCount = static_cast<SInt16>(stack.top + 1);
  return stack.data;
}

void ResetScreenManagerForTesting() {
  delete gStack;
  gStack = nullptr;
  gState = 0;
  gInUpdate = false;
  gNextScreen = nullptr;
  gRunningScreen = nullptr;
  gPreviousScreen = nullptr;
}
