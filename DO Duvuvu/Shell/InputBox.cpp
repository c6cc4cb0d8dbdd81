/*
 * Runs a modal one-line prompt on the backend's box window. InputBox points the shared gBoxState
 * at a local string, opens the window and hands messages to InputBoxProc, which fills the string
 * and raises the quit flag. The wait loop then ends, the window is closed and the text goes back
 * as a Pascal string. The state is a single global, so a second box must not be opened while one
 * is still waiting.
 */
#include "InputBox.h"

#include "Bundle.h"
#include "DisplayHooks.h"
#include "NibWindows.h"
#include "Strings.h"
#include "Sys.h"

namespace {

constexpr uint32_t kOkCommand = 1002;
constexpr uint32_t kCancelCommand = 1003;
constexpr size_t kEditReadLimit = 256;  // bytes, the terminator included

// One box per process.
struct InputBoxState {
  std::string* result = nullptr;
  bool quit = false;
  OSType quitCode = 0;
};
InputBoxState gBoxState;

void PostQuit(OSType code) {
  gBoxState.quit = true;
  gBoxState.quitCode = code;
}

std::string FieldText(uint32_t box, size_t limit) {
  std::string text = GetBackend().InputBoxText(box);
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

void InputBoxProc(uint32_t box, const InputBoxMessage& message) {
  switch (message.kind) {
    case InputBoxMessage::Kind::Close:
      PostQuit(0);
      return;
    case InputBoxMessage::Kind::ReturnUp:
      // Return on the box confirms what the field holds, as Ok does.
      if (!message.boxHasFocus) return;
      if (gBoxState.result) *gBoxState.result = FieldText(box, kEditReadLimit - 1);
      PostQuit(kResultOK);
      return;
    case InputBoxMessage::Kind::EditChanged: {
      // The cut comes before the search, so a line break past the first 255 bytes does not end the
      // box. Otherwise "abc\ndef" confirms with "abc".
      std::string text = message.text.substr(0, kEditReadLimit - 1);
      const size_t end = text.find_first_of("\r\n");
      if (end == std::string::npos) return;
      text.resize(end);
      if (gBoxState.result) *gBoxState.result = text;
      PostQuit(kResultOK);
      return;
    }
    case InputBoxMessage::Kind::Command:
      if (message.command == kOkCommand) {
        if (gBoxState.result) *gBoxState.result = FieldText(box, 255);
        PostQuit(kResultOK);
      } else if (message.command == kCancelCommand && gBoxState.result) {
        gBoxState.result->clear();
        PostQuit(kResultCancel);
      }
      return;
  }
}

OSType InputBox(ConstStr255Param prompt, StringPtr ioText) {
  const std::string initial(reinterpret_cast<const char*>(ioText + 1), ioText[0]);
  // Remembered so that a caller already in menu mode is still in it afterwards.
  const SInt32 wasInMenuMode = InMenuMode();
  EnterMenuMode();

  Backend& backend = GetBackend();
  // On the main display, wherever it lies on the desktop.
  const PlatformRect display = backend.MainDisplay();
  const int desktopWidth = display.right - display.left, desktopHeight = display.bottom - display.top;
  // A 1920 by 1080 display at the origin gives width 480, x 720 and y 465, so the frame runs from
  // 465 to 615 vertically.
  const int width = static_cast<int>(static_cast<float>(desktopWidth) * 0.25f);
  const int x = display.left + desktopWidth / 2 - width / 2, y = display.top + desktopHeight / 2 - 75;
  const PlatformRect frame{y, x, y + 150, x + width};

  char resources[kPathBufferSize];
  GetBundleResourcesPath(resources, sizeof resources);
  const std::string fontPath = std::string(resources) + "/Fonts/Geneva.ttf";
  const std::string promptText(reinterpret_cast<const char*>(prompt + 1), prompt[0]);

  std::string result;
  gBoxState = InputBoxState{&result, false, 0};
  const uint32_t box = backend.OpenInputBox(frame, promptText.c_str(), initial.c_str(), fontPath.c_str());
  if (!box) {
    // Nothing would ever end the wait.
    gBoxState = InputBoxState{};
    if (!wasInMenuMode) LeaveMenuMode();
    return kResultCancel;
  }
  while (!gBoxState.quit) {
    InputBoxMessage message;
    while (!gBoxState.quit && backend.NextInputBoxMessage(box, message)) InputBoxProc(box, message);
    backend.RunDueTimers();
    YieldTimeSlice();
  }
  backend.CloseInputBox(box);
  // Close quits with 0, which counts as Cancel here. In both cases result is empty.
  const OSType answer = gBoxState.quitCode == kResultOK ? kResultOK : kResultCancel;
  gBoxState = InputBoxState{};
  if (!wasInMenuMode) LeaveMenuMode();
  Str255 text;
  CToPStr(result.substr(0, 255).c_str(), text);
  PStrCopy31(text, ioText);
  return answer;
}
