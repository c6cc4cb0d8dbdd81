/*
 * Keeps the stack of saved ports, makes pixel maps and the main device, and runs the drawing
 * environment's start-up and shut-down. PushPort records the current port without changing it, so
 * code that draws elsewhere pushes, sets its own port, draws and pops; MakePixMap and
 * SyncGWorldColorTable both work that way. InitEngineGraphics runs its steps once, in a fixed
 * order, and records the results in EngineGraphics. The font library, the font folder and the
 * depth setting must be ready before it, because it opens three fonts and builds the grey ramps.
 */
#include "Ports.h"

#include <cstring>

#include "AppGlobals.h"
#include "Bundle.h"
#include "DisplayHooks.h"
#include "Errors.h"
#include "Events.h"
#include "FileManager.h"
#include "FixedResults.h"
#include "Memory.h"
#include "Menus.h"
#include "PixMapDrawing.h"
#include "PortDrawing.h"
#include "PortText.h"
#include "Random.h"
#include "RefObjects.h"
#include "ResultCodes.h"
#include "System.h"
#include "SystemUI.h"
#include "WindowRecords.h"

BoundedStack<GWorldStackEntry>* GWorldStack = nullptr;
UInt8 PortDepth = 16;
CTabHandle GlobalColorTable = nullptr;
DeviceHandle mainDEVICE = nullptr;
DefaultColorSet DefaultColors;
const ColorRGB BlackColor = {0, 0, 0};
UInt8 GreyRampBytes[16];
UInt16 GreyRampPixels[16];
EngineGraphicsState EngineGraphics;

namespace {

constexpr UInt16 kEventMaskInput = 62;  // mouse down/up, key down/up, auto-key

// The registry's verdict on a world (a pointer block) or a pixel map handle.
OSErr LookUpBlock(const void* block) {
  // Tries the block as a pointer, then as a handle. The memory error is cleared before each
  // lookup, so the code returned comes from the second failure alone. An empty block, of size 0,
  // counts as found.
  ClearMemoryError();
  if (GetPtrBlockSize(block) >= 0) return 0;
  ClearMemoryError();
  if (GetHandleBlockSize(reinterpret_cast<Handle>(const_cast<void*>(block))) >= 0) return 0;
  return GetMemoryError();
}

}  // namespace

// The port stack ---------------------------------------------------------------

void InitGWorldStack() {
  // Does nothing when the stack exists, so PushPort can call it each time and works even before
  // the start-up list has run.
  if (!GWorldStack) GWorldStack = new BoundedStack<GWorldStackEntry>(kGWorldStackCapacity);
}

void ExitGWorldStack() {
  delete GWorldStack;
  GWorldStack = nullptr;
}

void PushPort() {
  InitGWorldStack();
  // top is the index of the last entry and is negative when empty, so 128 entries fill 0..127 and
  // a top of 127 means full.
  if (GWorldStack->top == GWorldStack->capacity - 1) FatalError("GWorld stack is full!", "");
  GWorldStackEntry entry{};
  GetCurrentPort(&entry.port, &entry.device);
  GWorldStack->data[++GWorldStack->top] = entry;
}

void PopPort() {
  if (!GWorldStack || GWorldStack->top < 0) FatalError("GWorld stack is empty!", "PopPort()");
  const GWorldStackEntry entry = GWorldStack->data[GWorldStack->top--];
  SetCurrentPort(entry.port);
}

// Looks without popping. outDevice may be nil; outPort may not.
UInt8 PeekPort(GWorldPtr* outPort, void** outDevice) {
  if (!GWorldStack || GWorldStack->top < 0) return 0;
  const GWorldStackEntry& entry = GWorldStack->data[GWorldStack->top];
  *outPort = entry.port;
  if (outDevice) *outDevice = entry.device;
  return 1;
}

OSErr LockPixMapMemory(const void* worldOrPixMap) { return LookUpBlock(worldOrPixMap); }

OSErr UnlockPixMapMemory(const void* worldOrPixMap) { return LookUpBlock(worldOrPixMap); }

// Pixel maps -------------------------------------------------------------------

void SetPortDepth(UInt8 depth) { PortDepth = depth; }

// Installed hooks take over completely. The plain path reports failure through its result whatever
// mustSucceed holds, and leaves no half-made map behind.
OSErr MakePixMap(UInt8 depth, PixMapHandle* out, const Rect* bounds, UInt8 mustSucceed, UInt8 ownMemory,
                 UInt8 erase) {
  if (gDisplayHooks.createPixMap)
    return gDisplayHooks.createPixMap(static_cast<SInt8>(depth), out, bounds, mustSucceed, ownMemory, erase);

  // For example 8 gives 16, 16 stays 16, and 24 gives 32.
  const SInt16 pixelDepth = depth < 16 ? 16 : (depth == 16 ? 16 : 32);
  // Inverted bounds count as empty instead of giving a negative size.
  const SInt32 width = bounds->right - bounds->left > 0 ? bounds->right - bounds->left : 0;
  const SInt32 height = bounds->bottom - bounds->top > 0 ? bounds->bottom - bounds->top : 0;
  // Worked out in 64 bits so that the limits are tested on the true values. At 32 bits a width of
  // 8191 needs 32764 bytes and fits in 15 bits; 8192 needs 32768 and is refused.
  const SInt64 rowBytes = static_cast<SInt64>(width) * pixelDepth / 8;
  const SInt64 size = rowBytes * height;
  // Row bytes keep 15 bits; the allocator takes an i32.
  if (rowBytes > kPixMapRowBytesMask || size > 0x7FFFFFFF) {
    *out = nullptr;
    SetMemoryError(kErrMemFull);
    return kErrMemFull;
  }
  *out = NewPixMapHandle();
  // Falls back to kErrMemFull when the allocator left no error, so a nil map is never returned
  // with 0.
  if (!*out) return GetMemoryError() ? GetMemoryError() : kErrMemFull;
  Ptr pixels = NewPtrBlock(static_cast<SInt32>(size));
  if (!pixels) {
    // The error is read before the handle is disposed, so the disposal cannot replace it.
    const OSErr err = GetMemoryError() ? GetMemoryError() : kErrMemFull;
    DisposePixMapHandle(*out);
    *out = nullptr;
    return err;
  }
  PixMap* p = **out;
  p->baseAddr = pixels;
  // The flag shares the field with the byte count, so readers must mask it off, as BlendIntoPort
  // does.
  p->rowBytes = static_cast<UInt16>(rowBytes | kPixMapRowBytesFlag);
  p->bounds = Rect{0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width)};
  // A plain integer, not 16.16; SizedPortFace accepts both forms.
  p->hRes = 72;
  p->vRes = 72;
  p->pixelType = 0;
  p->pixelDepth = pixelDepth;
  p->cmpCount = 1;
  p->cmpSize = pixelDepth == 32 ? 8 : 5;
  p->pixelFormat = pixelDepth == 32 ? 32 : 16;
  p->colorTable = nullptr;
  p->extension = 0;

  if (erase) {
    // Erasing needs a port, so a temporary world is built over the new pixels and its background
    // colour is painted through it.
    GWorldPtr temporary = nullptr;
    const OSErr err = BuildGWorldOverMemory(&temporary, static_cast<SInt16>(p->pixelFormat), bounds,
                                            reinterpret_cast<Handle>(GlobalColorTable), 0, 0, pixels,
                                            static_cast<UInt16>(rowBytes));
    if (err) {
      ReleasePixMap(out);
      return err;
    }
    PushPort();
    SetCurrentPort(temporary);
    FillRectBackColor(bounds);
    // The caller's port comes back before the temporary world is destroyed, so the current port
    // never points at a dead world.
    PopPort();
    DestroyGWorld(temporary);
  }
  return 0;
}

void SyncGWorldColorTable(GWorldPtr world) {
  if (!world) return;
  const PixMap* p = *world->portPixMap;
  // Deeper worlds return here, before the port is pushed, which keeps push and pop paired.
  if (p->pixelDepth > 8) return;
  PushPort();
  SetCurrentPort(world);
  auto table = reinterpret_cast<CTabHandle>(p->colorTable);
  if (table && *table) {
    // The flags byte follows the 32-bit seed.
    reinterpret_cast<UInt8*>(*table)[sizeof(SInt32)] |= 1;
    // Without a global table the flag is still set, but the seed stays as it was.
    if (GlobalColorTable && *GlobalColorTable) (*table)->seed = (*GlobalColorTable)->seed;
  }
  PopPort();
}

// The main device --------------------------------------------------------------

DeviceHandle GetMainDeviceHandle() {
  // The handle is cached only once the allocation has succeeded, so a call that ran out of memory
  // can be repeated. Fields not set here are zero from the cleared block.
  if (mainDEVICE) return mainDEVICE;
  auto device = reinterpret_cast<DeviceHandle>(NewHandleBlockClear(sizeof(DeviceRecord)));
  if (!device) return nullptr;
  (*device)->type = 2;
  GetMainScreenRect(&(*device)->bounds);
  mainDEVICE = device;
  return device;
}

// Start-up and shut-down -------------------------------------------------------

void InitDefaultColors() {
  DefaultColors.white = ColorRGB{65535, 65535, 65535};
  DefaultColors.grey = ColorRGB{32768, 32768, 32768};
  for (UInt16& word : DefaultColors.extra) word = 65535;
}

namespace {

void BuildGreyRamps(UInt8 screenDepth) {
  // The first eight entries are the low ends of eight 32-wide steps and the rest their high ends:
  // i = 3 gives 96, i = 11 gives 127.
  for (int i = 0; i < 16; ++i) GreyRampBytes[i] = static_cast<UInt8>(i < 8 ? 32 * i : 32 * (i - 8) + 31);
  if (screenDepth == 8) {
    for (int i = 0; i < 16; ++i) GreyRampPixels[i] = GreyRampBytes[i];
  } else if (screenDepth == 16) {
    for (int i = 0; i < 16; ++i) {
      // Runs from white at i = 0 to black at i = 15, since 4369 * 15 is 65535. At i = 8, 30583 >>
      // 11 is 14, and the pixel is 0x39CE. Depths other than 8 and 16 leave the pixels untouched.
      const UInt16 five = static_cast<UInt16>((65535 - 4369 * i) >> 11);
      GreyRampPixels[i] = static_cast<UInt16>(five << 10 | five << 5 | five);
    }
  }
}

}  // namespace

// The flag that blocks a second run is set last. The memory zone comes first, ahead of the handle
// allocated for the main device.
void InitEngineGraphics() {
  if (EngineGraphics.ranOnce) return;
  InitMemoryZone();
  InitCursorState();
  InitDefaultColors();

  EngineGraphics.tickRate = 60;
  EngineGraphics.word1 = 0;
  EngineGraphics.word2 = 0;
  GetCurrentProcessSerial(&EngineGraphics.processSerial);

  mainDEVICE = GetMainDeviceHandle();
  gCursorVisible = 1;
  EngineGraphics.flag1 = 1;
  EngineGraphics.flag2 = 1;

  SInt32 attribute = 0;
  // A failed query leaves menuFlag as it was.
  if (GetSystemAttribute(FOUR_CHAR_CODE("menu"), &attribute) == 0) EngineGraphics.menuFlag = (attribute & 2) != 0;

  RecordStartupDate();
  SeedRandomFromClock();

  if (gUseBundle) ActivateBundleResources(nullptr);

  // Pascal strings: the octal escape is the length byte and must match the number of letters after
  // it.
  static const unsigned char kGeneva[] = "\006Geneva";
  static const unsigned char kChicago[] = "\007Chicago";
  static const unsigned char kMonaco[] = "\006Monaco";
  // A font that does not open is recorded as 0, and start-up goes on.
  EngineGraphics.genevaFont = OpenFontByName(kGeneva);
  EngineGraphics.chicagoFont = OpenFontByName(kChicago);
  EngineGraphics.monacoFont = OpenFontByName(kMonaco);

  BuildGreyRamps(EngineSettings[kSettingDepth]);

  attribute = 0;
  if (GetSystemAttribute(FOUR_CHAR_CODE("powr"), &attribute) == 0 && (attribute & 0x10) &&
      GetPowerManagerSelectorCount() > 6)
    EngineGraphics.powerFlag = 1;

  DrainEvents(kEventMaskInput);
  EngineGraphics.ranOnce = 1;
}

OSStatus ShutdownApplication(UInt8 keepRunning) {
  EngineGraphics.quitting = 1;
  ShowMenuBarIfHidden();
  if (gUseBundle) {
    FileSpec bundleFolder;
    const URLObject* url = GetBundleFolderURL();
    // The order of the tests matters: bundleFolder has no contents until URLToFileSpec succeeds,
    // so the catalogue call must come after it.
    if (url && URLToFileSpec(url, &bundleFolder) &&
        FSGetCatalogInfo(&bundleFolder, 0, nullptr, nullptr, nullptr) == noErr)
      EngineGraphics.flag2 = 0;
    ReleaseBundleResources();
  }
  SetArrowCursor();
  ShowCursorOnce();
  const OSStatus result = DrainEvents(kEventMaskInput);
  if (!keepRunning) ExitProgram();
  return result;
}

// Disposes the device so that the next InitEngineGraphics builds a new one. The port stack, the
// opened fonts and the colours are kept.
void ResetEngineGraphicsForTesting() {
  EngineGraphics = EngineGraphicsState{};
  if (mainDEVICE) DisposeHandleBlock(reinterpret_cast<Handle>(mainDEVICE));
  mainDEVICE = nullptr;
}
