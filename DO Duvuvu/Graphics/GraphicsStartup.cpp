/*
 * Fills the shell's display-services record with drawing, text, colour and port routines, so that
 * dialogs can draw without calling the graphics layer directly. Most of the helpers adapt
 * signatures: colours cross the boundary as three UInt16 values in red, green, blue order and
 * become ColorRGB here. RegisterGraphicsStartup lists the installation as a start-up entry, ahead
 * of whatever RegisterDisplayStartup adds.
 */
#include "GraphicsStartup.h"

#include <algorithm>

#include "ColorTables.h"
#include "DisplayServices.h"
#include "DisplayStartup.h"
#include "GWorld.h"
#include "GWorldPresent.h"
#include "MainWindow.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "PortText.h"
#include "Ports.h"
#include "Startup.h"
#include "TextLayout.h"
#include "WindowPoints.h"

namespace {

GWorldPtr NewWindowManagerWorld() {
  GWorldPtr world = nullptr;
  const Rect bounds = {0, 0, 1, 1};
  CreateGWorld(&world, 32, &bounds, nullptr, 0, 0);
  return world;
}

void SetCurrentWorld(GWorldPtr world) { SetCurrentPort(world); }

ColorRGB ToColor(const UInt16* rgb) { return ColorRGB{rgb[0], rgb[1], rgb[2]}; }

GWorldPtr CurrentPort() {
  GWorldPtr port = nullptr;
  GetCurrentPort(&port, nullptr);
  return port;
}

// Draws in the colour, leaving the port's foreground as it was.
template <typename Draw>
void InColor(const UInt16* rgb, Draw draw) {
  // The port is fetched once, so the colour is put back into the same port even if the drawing
  // changes the current one. A current port is required.
  GWorldPtr port = CurrentPort();
  const ColorRGB saved = port->foreColor;
  port->foreColor = ToColor(rgb);
  draw();
  port->foreColor = saved;
}

void PaintRectIn(const Rect* rect, const UInt16* rgb) {
  InColor(rgb, [rect] { FillRectForeColor(rect); });
}

void FrameRectIn(const Rect* rect, const UInt16* rgb) {
  InColor(rgb, [rect] { FrameRectWithPen(rect); });
}

void EraseRectToBack(const Rect* rect) { FillRectBackColor(rect); }

bool MainDeviceColor(SInt32 index, UInt16* outRgb) {
  // An index outside the table returns false and leaves outRgb untouched.
  if (index < 0 || index >= CTableEntryCount(GlobalColorTable)) return false;
  const ColorSpecEntry& entry = (*GlobalColorTable)->table[index];
  outRgb[0] = entry.red;
  outRgb[1] = entry.green;
  outRgb[2] = entry.blue;
  return true;
}

void SetForeColor(const UInt16* rgb) {
  const ColorRGB color = ToColor(rgb);
  SetForeColorRGB(&color);
}

void BackColor(UInt16* outRgb) {
  ColorRGB color{};
  GetPortBackColorRGB(CurrentPort(), &color);
  outRgb[0] = color.red;
  outRgb[1] = color.green;
  outRgb[2] = color.blue;
}

void SetBackColor(const UInt16* rgb) {
  const ColorRGB color = ToColor(rgb);
  SetBackColorRGB(&color);
}

void StandardForeColor(UInt16* outRgb) {
  outRgb[0] = BlackColor.red;
  outRgb[1] = BlackColor.green;
  outRgb[2] = BlackColor.blue;
}

// Width each character gains from the drawn styles, as the Toolbox widens
// them: bold, outline and extend one pixel, shadow two, condense one less.
SInt32 StyleExtraPerCharacter(SInt16 style) {
  // The styles add up: bold with shadow is 1 + 16 = 17 and gives 3 pixels a character, while
  // condense alone gives -1.
  SInt32 extra = 0;
  if (style & 1) extra += 1;
  if (style & 8) extra += 1;
  if (style & 16) extra += 2;
  if (style & 32) extra -= 1;
  if (style & 64) extra += 1;
  return extra;
}

// In the reset parameters' font at the system font's size, which size 0
// stands for.
SInt16 MeasureDialogText(ConstStr255Param text, SInt16 style) {
  constexpr UInt16 kSystemFontSize = 12;
  if (!text) return 0;
  // The push and pop keep the caller's text settings intact, so no return may be added between
  // them.
  PushTextParams();
  ResetTextParams();
  SetCurrentTextStyle(static_cast<UInt8>(style));
  SetCurrentTextSize(kSystemFontSize);
  // text[0] is the Pascal string's length byte, so five bold characters add 5 pixels.
  const SInt32 width = MeasurePString(text) + text[0] * StyleExtraPerCharacter(style);
  PopTextParams();
  // Condensing can push the sum below zero and a long text past 32767, which would wrap in the
  // SInt16 result.
  return static_cast<SInt16>(std::clamp<SInt32>(width, 0, 32767));
}

}  // namespace

void InstallGraphicsDisplayServices() {
  // Works on a copy of the whole record, because the changed members go back together with the
  // rest in a single registration.
  DisplayServices services = GetDisplayServices();
  services.newWindowManagerWorld = NewWindowManagerWorld;
  services.setCurrentWorld = SetCurrentWorld;
  // What the dialogs use.
  services.pushPort = PushPort;
  services.popPort = PopPort;
  services.windowToScreenPoint = WindowToScreenPoint;
  // The flag is read at each call, so later changes to it are seen.
  services.fullScreenFlag = [] { return FullScreenFlag; };
  services.shutdownApplication = ShutdownApplication;
  services.measureText = MeasureDialogText;
  services.paintRect = PaintRectIn;
  services.frameRect = FrameRectIn;
  services.eraseRect = EraseRectToBack;
  services.mainDeviceColor = MainDeviceColor;
  services.setForeColor = SetForeColor;
  services.movePenTo = MovePenTo;
  services.setTextStyle = SetCurrentTextStyle;
  services.drawText = DrawPString;
  services.backColor = BackColor;
  services.setBackColor = SetBackColor;
  services.openFontByName = OpenFontByName;
  services.standardForeColor = StandardForeColor;
  services.setFlushHold = [](UInt8 hold) { FlushHoldFlag = hold; };
  RegisterDisplayServices(&services);
}

void RegisterGraphicsStartup() {
  AddStartupEntry({"Graphics display services", InstallGraphicsDisplayServices, nullptr});
  RegisterDisplayStartup();
}
