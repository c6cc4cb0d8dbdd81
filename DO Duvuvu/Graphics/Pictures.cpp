/*
 * Places pictures into pixel maps and windows by working out a destination rect, making the
 * target's port current, drawing through the fixed-result services and putting the earlier port
 * back. The functions that take a picture handle hold the geometry. Those that take a file name
 * read the picture, hand it to the matching handle function and dispose of it before returning.
 * Two globals carry a picture's size from one placement to later code, while other helpers check
 * the last resource error and record a pixel map as a picture.
 */
#include "Pictures.h"
#include "ResultCodes.h"

#include <cstring>

#include "AppGlobals.h"
#include "DisplayHooks.h"
#include "Errors.h"
#include "MainWindow.h"
#include "Memory.h"
#include "PixMapDrawing.h"
#include "PixelEffects.h"
#include "PortDrawing.h"
#include "Ports.h"
#include "RefObjects.h"
#include "Windows.h"

// PlacePicture_Point with centre 1 and PlacePicture_Bottom write this pair; the other placements
// leave the earlier size standing.
SInt16 LastPictureHeight = 0;
SInt16 LastPictureWidth = 0;

void ResetPlacementState() {
  LastPictureHeight = 0;
  LastPictureWidth = 0;
  RenewHiliteRegions();
}

namespace {

constexpr OSErr kResourceNotFound = -192;
constexpr SInt32 kPosixPathStyle = 0;

// The rect is zeroed first because the service is skipped for nil; callers then get a width and
// height of 0 without testing the picture.
Rect FrameOf(PicHandle picture) {
  Rect frame = {0, 0, 0, 0};
  if (picture) GetFixedResultServices().getPictureFrame(picture, &frame);
  return frame;
}

SInt16 Width(const Rect& r) { return static_cast<SInt16>(r.right - r.left); }
SInt16 Height(const Rect& r) { return static_cast<SInt16>(r.bottom - r.top); }

void Draw(PicHandle picture, const Rect* destination) {
  if (picture) GetFixedResultServices().drawPicture(picture, destination);
}

void DisposePicture(PicHandle picture) {
  if (picture) DisposeHandleBlock(picture);
}

// The error code is dropped here. GetPictureFromFile clears its output before anything can fail,
// so a name that makes no file specification comes back as nil, which the placers and
// DisposePicture accept.
PicHandle ReadPicture(const char* name) {
  PicHandle picture = nullptr;
  GetPictureFromFile(&picture, name, nullptr, nullptr);
  return picture;
}

}  // namespace

// The destination comes back unchanged, while frameOut gets the picture's own frame, which may
// differ from it in size and origin.
Rect PlacePicture(PicHandle picture, PixMapHandle pixMap, const Rect* destination, UInt32, Rect* frameOut) {
  if (picture) LockHandleBlock(picture);
  if (frameOut) *frameOut = FrameOf(picture);
  PushPort();
  SetCurrentPort(FindPixMapGWorld(pixMap));
  Draw(picture, destination);
  PopPort();
  return *destination;
}

Rect PlacePicture_Rect(PicHandle picture, PixMapHandle pixMap, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom,
                       UInt32 unused, Rect* frameOut) {
  // Rect stores top, left, bottom, right, so the arguments change order here.
  const Rect destination = {top, left, bottom, right};
  return PlacePicture(picture, pixMap, &destination, unused, frameOut);
}

Rect PlacePicture_Point(PicHandle picture, PixMapHandle pixMap, SInt16 h, SInt16 v, UInt8 centre, WindowRef window,
                        Rect* out) {
  const Rect frame = FrameOf(picture);
  const SInt16 width = Width(frame);
  const SInt16 height = Height(frame);
  Rect placed;
  if (centre == 1) {
    // Without a port this rect stays empty, and the picture is centred on the point (h, v) itself.
    Rect port = {0, 0, 0, 0};
    if (GWorldPtr world = GetWindowManagerPort(window ? window : gMainWindow)) port = world->portRect;
    // Both halves are truncated separately. With h 10, a port 0..640 wide and a picture 101 wide,
    // left is 10 + 320 - 50 = 280 and right becomes 381.
    placed.left = static_cast<SInt16>(h + port.left + Width(port) / 2 - width / 2);
    placed.top = static_cast<SInt16>(v + port.top + Height(port) / 2 - height / 2);
    LastPictureHeight = height;
    LastPictureWidth = width;
  } else {
    placed.left = h;
    placed.top = v;
  }
  placed.right = static_cast<SInt16>(placed.left + width);
  placed.bottom = static_cast<SInt16>(placed.top + height);
  // No frame is asked for: out gets the placed rect here, unlike frameOut in the other placers.
  PlacePicture(picture, pixMap, &placed, 0, nullptr);
  if (out) *out = placed;
  return placed;
}

Rect PlacePicture_Bottom(PicHandle picture, UInt32, Rect* area, UInt32, Rect* frameOut) {
  if (picture) LockHandleBlock(picture);
  const Rect frame = FrameOf(picture);
  if (frameOut) *frameOut = frame;
  const SInt16 width = Width(frame);
  const SInt16 height = Height(frame);
  // Left needs the area's old right edge, so it comes first and right then follows from it. An
  // area of 100..500 with a picture 200 wide becomes 200..400; one 500 wide sticks out evenly as
  // 50..550.
  area->left = static_cast<SInt16>(area->left + (Width(*area) - width) / 2);
  area->right = static_cast<SInt16>(area->left + width);
  area->top = static_cast<SInt16>(area->bottom - height);
  LastPictureHeight = height;
  LastPictureWidth = width;
  PushPort();
  // When this setting is 0 the picture goes to whatever port the caller had current.
  if (EngineSettings[0]) SetCurrentPort(buildWORLD);
  Draw(picture, area);
  PopPort();
  return *area;
}

Rect PlacePictureFile(const char* name, PixMapHandle pixMap, const Rect* destination, UInt32 unused, Rect* frameOut) {
  PicHandle picture = ReadPicture(name);
  // The result is a copy of the rect, so it outlives the picture disposed of on the next line.
  const Rect placed = PlacePicture(picture, pixMap, destination, unused, frameOut);
  DisposePicture(picture);
  return placed;
}

Rect PlacePictureFile_Rect(const char* name, PixMapHandle pixMap, SInt16 left, SInt16 top, SInt16 right,
                           SInt16 bottom, UInt32 unused, Rect* frameOut) {
  PicHandle picture = ReadPicture(name);
  const Rect placed = PlacePicture_Rect(picture, pixMap, left, top, right, bottom, unused, frameOut);
  DisposePicture(picture);
  return placed;
}

Rect PlacePictureFile_Point(const char* name, PixMapHandle pixMap, SInt16 h, SInt16 v, UInt8 centre,
                            WindowRef window, Rect* out) {
  PicHandle picture = ReadPicture(name);
  const Rect placed = PlacePicture_Point(picture, pixMap, h, v, centre, window, out);
  DisposePicture(picture);
  return placed;
}

Rect PlacePictureFile_Bottom(const char* name, UInt32 unused1, Rect* area, UInt32 unused2, Rect* frameOut) {
  PicHandle picture = ReadPicture(name);
  const Rect placed = PlacePicture_Bottom(picture, unused1, area, unused2, frameOut);
  DisposePicture(picture);
  return placed;
}

OSErr GetPictureFromFile(PicHandle* out, const char* name, const URLObject* folder, Rect* frameOut) {
  *out = nullptr;
  if (!name) return kErrFailed;
  StringObject* text = CreateString(nullptr, name, kDefaultTextEncoding);
  // With a folder the name is resolved against it; without one the name is taken as a POSIX path
  // of its own.
  URLObject* url = folder ? CreateURLWithString(nullptr, text, folder)
                          : CreateURLWithPath(nullptr, text, kPosixPathStyle, 0);
  ReleaseObject(text);
  FileSpec spec;
  const bool made = url && URLToFileSpec(url, &spec);
  ReleaseObject(url);
  if (!made) return kErrFailed;
  const OSErr result = GetFixedResultServices().readPictureFile(&spec, out);
  // The frame is written on success alone, so a caller must not read it after an error.
  if (result == 0 && frameOut && *out) *frameOut = FrameOf(*out);
  return result;
}

OSErr PlacePicture_xxxx(OSType type, ConstStr255Param name) {
  const OSErr error = GetFixedResultServices().resourceError();
  if (error == kResourceNotFound) {
    // The longest text needs 266 bytes: 4 for the type, 5 for the gap and opening quote, 255 for
    // the name, then the closing quote and the zero.
    char message[300];
    for (int i = 0; i < 4; ++i) message[i] = static_cast<char>(type >> (24 - 8 * i));
    std::memcpy(message + 4, "    \"", 5);
    // The name's first byte is its length. A length of 5 fills places 9..13, with the quote at 14
    // and the zero at 15.
    std::memcpy(message + 9, name + 1, name[0]);
    message[9 + name[0]] = '"';
    message[10 + name[0]] = 0;
    FatalError(message, "");
  }
  if (error != 0) FatalError("Sorry, a memory error has occured.", "PlacePicture_xxxx()");
  return 0;
}

PicHandle PictureFromPixMap(PixMapHandle pixMap, const Rect* rect) {
  PushPort();
  SetCurrentPort(FindPixMapGWorld(pixMap));
  auto picture = static_cast<PicHandle>(OpenPicture(rect));
  // The map is copied onto itself so that the recorder, open between OpenPicture and ClosePicture,
  // has a drawing call to record.
  CopyPixMapBits(*pixMap, *pixMap, rect, rect, kCopyModeCopy, nullptr);
  ClosePicture();
  PopPort();
  return picture;
}
