/*
 * Samples the bound keys into shared flags, toggles the pause, gives up a game and decides whether
 * the system cursor shows. In a loop step the keys are polled before the game step, CheckPause
 * reads the pause flags after it, and ClearPauseFlags then drops them. PauseLatch makes one held
 * trigger count as one toggle.
 */
#include "PlayerKeys.h"

#include <cstring>

#include "DisplayHooks.h"
#include "EventPoll.h"
#include "GLFrame.h"
#include "GameAssets.h"
#include "GameGlobals.h"
#include "GameSound.h"
#include "InputDevices.h"
#include "InterfaceFrames.h"
#include "MainLoop.h"
#include "PortDrawing.h"
#include "ScreenList.h"
#include "Screens/PauseScreen.h"
#include "Scoring.h"
#include "Windows.h"

namespace {

constexpr UInt8 kReturnKey = 36;
constexpr UInt8 kEscapeKey = 53;
constexpr UInt8 kCapsLockKey = 138;

Point gLatchedCursor;
Point gPreviousCursor;

// Left and top edges count as inside, right and bottom as outside.
bool InsideRect(Point point, const Rect& r) {
  return r.left <= point.h && point.h < r.right && r.top <= point.v && point.v < r.bottom;
}

}  // namespace

void PollPlayerKeys() {
  for (int p = kPlayerCount - 1; p >= 0; --p)
    for (int k = 0; k < 5; ++k)
      if (IsKeyCodeDown(KeyBindings[p][k])) PlayerKeyFlags[p][k] = 1;
  // Only a new press: the system's repeats of a held key come more than a
  // step apart, past the latch, and would toggle the pause again.
  if (IsKeyPressEvent(kReturnKey, 0, nullptr)) ReturnKeyFlag = 1;
  if (IsKeyPressEvent(kEscapeKey, 0, nullptr)) EscapeKeyFlag = 1;
}

void ClearPlayerMoveKeys() {
  std::memset(PlayerKeyFlags, 0, sizeof PlayerKeyFlags);
  std::memset(PlayerStick, 0, sizeof PlayerStick);
}

void ClearPauseFlags() {
  EscapeKeyFlag = 0;
  ReturnKeyFlag = 0;
}

void ClearPlayerKeys() {
  ClearPlayerMoveKeys();
  ClearPauseFlags();
}

void TogglePause() {
  // Refused under an open screen, after game over, or while a fade is under way, 255 being the
  // only brightness accepted.
  if (AnyScreenActive() || GameFlags.gameOver || GetFadeBrightness() != 255) return;
  GameFlags.paused = !GameFlags.paused;
  if (GameFlags.paused) {
    PauseScreen::Open(gPauseScreen.Pointer());
    SetCursorWanted();
  } else {
    gPauseScreen->Hide();
  }
  PlayGameSound(&gSounds->blip, GetGameSource(), nullptr, 1.0f, 1.0f, 0);
  if (GameFlags.paused) ClearPlayerKeys();
}

// Takes 12 shield units, the amount JoinPlayer grants, from each flying ship. The other player
// goes first and the scoring player last: with scoringPlayer 1 the order is 0, 1. The mask keeps
// the index within the two players.
void AbortGame() {
  UInt8 current = GameFlags.scoringPlayer & 1;
  const UInt8 order[2] = {static_cast<UInt8>(current ^ 1), current};
  for (UInt8 p : order) {
    Player& player = gPlayers[p];
    if (player.active && player.state == PlayerFlying) AddShield(static_cast<SInt8>(p), -12);
  }
  GameFlags.gameOver = 1;
}

void UpdateGameCursor() {
  Point mouse = GetPortMouse();
  // In the background only the flag changes; the system cursor is left as it was.
  if (!IsFrontProcess()) {
    CursorOutside = 1;
    return;
  }
  MoveImageToPoint(&GameCursor, &mouse);
  // A taskbar showing over the full screen counts as outside, so the system cursor comes back to
  // use it.
  bool inside = InsideRect(mouse, ScreenRect) && !(IsTaskbarVisible() && IsFullScreen());
  if (inside) {
    if (SystemCursorShown) {
      HideMouseCursor();
      SystemCursorShown = 0;
    }
    CursorOutside = 0;
  } else {
    CursorOutside = 1;
    if (!SystemCursorShown) {
      ShowMouseCursor();
      SystemCursorShown = 1;
    }
  }
}

void SetCursorWanted() {
  CursorWanted = 1;
  CursorOutside = 0;
}

void ClearCursorWanted() { CursorWanted = 0; }

// The first call after the cursor was inside stores its position; later calls return that same
// point until CursorOutside is cleared again.
Point LatchCursorPosition() {
  if (!CursorOutside) {
    CursorOutside = 1;
    gLatchedCursor = GetPortMouse();
    gPreviousCursor = gLatchedCursor;
  }
  return gLatchedCursor;
}

void CheckPause() {
  bool trigger = EscapeKeyFlag || ReturnKeyFlag || IsKeyCodeDown(kCapsLockKey) ||
                 GetMouseDownPortLocation(nullptr, nullptr);
  if (!trigger) {
    PauseLatch = 0;
    return;
  }
  if (!PauseLatch && GetFadeBrightness() == 255) TogglePause();
  // Set even when a fade blocked the toggle, so a trigger held through the fade does not pause the
  // game when it ends.
  PauseLatch = 1;
}
