/*
 * Keeps the registry of frame sets, fills and edits frame records, and grows one array entry into
 * all its members. A load appends records to a Layout's linked list through NewFrame, and
 * ExpandFrameArray adds the rest of each array; both take storage from a place pointer that steps
 * through a registered block. The registered capacity bounds that stepping, so a set's count must
 * be known before its layout is loaded. The accessors check their index against each record's own
 * arrays.
 */
#include "Frame.h"

#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "Memory.h"
#include "Strings.h"

Frame* frameLIST[kFrameListSlots];
SInt16 frameSetCount;
// Kept apart from the first record's arraySize[0], which a load overwrites with the size its list
// asks for.
UInt16 frameSetCapacity[kFrameListSlots];

namespace {

bool layoutsReady;
bool placelessQuiet;

// A set's frame count is one byte, so no registered block holds more records:
// an array with no block of its own is cut to that.
constexpr UInt32 kMostFramesInASet = 255;
// Ties this file's limit to the header's: 40 slots of 255 records make 10200 in both.
static_assert(kMostFramesInALayout == kFrameListSlots * kMostFramesInASet);

// Pascal strings: the first byte is the length, here nine characters. It must be changed together
// with the text.
const unsigned char kUnnamed[] = "\x09(unnamed)";
const unsigned char kHotRectName[] = "\x07hotRect";
const unsigned char kHotPointName[] = "\x08hotPoint";
// Split in two because a hex escape takes in every hex digit after it, and the a of the name would
// join the length byte.
const unsigned char kAlignPointName[] = "\x0A" "alignPoint";
const unsigned char kNewFrameAlignName[] = "\x14theFrame->alignPoint";
const unsigned char kMirroredHotRectName[] = "\x0Dthis->hotRect";
const unsigned char kMirrorTempName[] = "\x04rect";

// Str31 from C text; a longer text leaves the string as it was.
void CopyName31(StringPtr destination, const char* text) {
  size_t length = std::strlen(text);
  if (length > 31) return;
  destination[0] = static_cast<unsigned char>(length);
  // No zero byte is added, so readers must go by the length byte.
  std::memcpy(destination + 1, text, length);
}

// The name cut before its first "[", as C text.
void BaseName(ConstStringPtr name, char* out) {
  // "walk[3][1]" gives "walk". The buffer needs the name's length plus one for the terminator; 32
  // bytes hold any Str31.
  int length = 0;
  while (length < name[0] && name[1 + length] != '[') {
    out[length] = static_cast<char>(name[1 + length]);
    ++length;
  }
  out[length] = 0;
}

// Appends "[n]" only when the whole piece still fits in 31 characters.
void AppendIndex(char* name, int n) {
  char piece[8];
  std::snprintf(piece, sizeof piece, "[%d]", n);
  // A base of 28 characters takes "[7]", which makes 31, but stays as it was when offered "[12]".
  if (std::strlen(name) + std::strlen(piece) <= 31) std::strcat(name, piece);
}

template <typename T>
bool InArray(const NamedArray<T>& array, SInt8 index) {
  // A negative index fails before the cast to unsigned. A signed byte ends at 127, so later
  // entries cannot be reached through the accessors.
  return index >= 0 && static_cast<UInt32>(index) < array.count;
}

}  // namespace

// Set-up and registration --------------------------------------------------------

void InitLayouts() { layoutsReady = true; }

Boolean LayoutsInitialised() { return layoutsReady; }

void ResetLayoutsForTesting() { layoutsReady = false; }

void RegisterFrameSet(Frame* first, const SInt16* index, UInt8 count) {
  if (*index < 0 || *index >= kFrameListSlots) {
    char message[96];
    std::snprintf(message, sizeof message, "Frame set index %d is outside frameLIST (0 to 39).", *index);
    FatalError(message, "RegisterFrameSet()");
  }
  frameLIST[*index] = first;
  frameSetCapacity[*index] = count;
  if (first) first->arraySize[0] = count;
}

// A count of 0 leaves the size open: expansion then admits just the first record until
// SetFrameArraySize gives the real number.
void RegisterFrameSet(Frame* first, const SInt16* index) { RegisterFrameSet(first, index, 0); }

SInt16 FindFrameSetSlot(const Frame* first) {
  // Empty slots hold nil, so a nil argument would otherwise match one. Only a block's first record
  // is found, not a later one.
  if (!first) return -1;
  for (SInt16 slot = 0; slot < kFrameListSlots; ++slot)
    if (frameLIST[slot] == first) return slot;
  return -1;
}

void SetPlacelessFramesQuiet(Boolean quiet) { placelessQuiet = quiet; }

void SetFrameArraySize(Frame* first, UInt8 count) {
  if (!first) return;
  first->arraySize[0] = count;
  SInt16 slot = FindFrameSetSlot(first);
  if (slot >= 0) frameSetCapacity[slot] = count;
}

SInt8 GetFrameArraySize(Frame* first) { return static_cast<SInt8>(first->arraySize[0]); }

void SetFrameArrayName(Frame* first, ConstStr255Param name) {
  // A nil or overlong name keeps the old one. Layout loading finds its starting set by this name,
  // so it must be set before the load.
  if (!first || !name || name[0] > 31) return;
  std::memcpy(first->setName, name, name[0] + 1u);
}

void GetFrameArrayName(Frame* first, StringPtr name) {
  if (!first || !name) return;
  // The copy stops at 32 bytes whatever the length byte says, and the caller's length is then
  // brought down to match.
  std::memcpy(name, first->setName, (first->setName[0] > 31 ? 31 : first->setName[0]) + 1u);
  if (name[0] > 31) name[0] = 31;
}

// Records --------------------------------------------------------------------------

Frame::Frame() { InitFrame(this); }

Frame::~Frame() { DisposeFrame(this); }

// Leaves one hot rect, one hot point and eight align points. Bounds, names, links and array sizes
// are not touched; a constructed Frame has them from its member initialisers.
void InitFrame(Frame* frame) {
  frame->hotRect.SetName(kUnnamed, -1);
  frame->hotPoint.SetName(kUnnamed, -1);
  frame->alignPoint.SetName(kUnnamed, -1);
  frame->hotRect.Reinit(1);
  frame->hotRect.SetName(kHotRectName, -1);
  frame->hotPoint.Reinit(1);
  frame->hotPoint.SetName(kHotPointName, -1);
  frame->alignPoint.Reinit(8);
  frame->alignPoint.SetName(kAlignPointName, -1);
  frame->image = GLImage();
  frame->pixmap = nullptr;
  frame->alphaPixmap = nullptr;
}

void DisposeFrame(Frame* frame) {
  if (!frame) return;
  frame->hotRect.Dispose();
  frame->hotPoint.Dispose();
  frame->alignPoint.Dispose();
  if (frame->image.textureName != 0) DeleteGLImageTexture(&frame->image);
}

// Appends at the tail. A nil bounds or name, or a name over 31 characters, keeps what the record
// already holds. The record must not be in a list yet, since its links are overwritten.
Frame* Layout::NewFrame(Layout* layout, const Rect* bounds, const char* name, Frame** place) {
  Frame* frame = (place && *place) ? *place : nullptr;
  if (!frame) {
    if (!placelessQuiet) AlertMessage("BAD: creating new frame!", "", "OK");
    // A zero-filled record is a valid empty Frame: its arrays hold nothing.
    frame = reinterpret_cast<Frame*>(NewPtrBlockClear(sizeof(Frame)));
    if (!frame) FatalError("Sorry, a memory error has occured.", "Layout::NewFrame()");
  }
  if (bounds) frame->bounds = *bounds;
  if (name) CopyName31(frame->name, name);
  if (layout->lastFrame) {
    frame->previous = layout->lastFrame;
    layout->lastFrame->next = frame;
  } else {
    frame->previous = nullptr;
    layout->firstFrame = frame;
  }
  frame->next = nullptr;
  layout->lastFrame = frame;
  ++layout->frameCount;
  // The loop below writes straight into data, so the eight entries must exist first; a zero-filled
  // record has none.
  frame->alignPoint.Reinit(8);
  frame->alignPoint.SetName(kNewFrameAlignName, -1);
  for (UInt32 k = 0; k < 8; ++k) frame->alignPoint.data[k] = Point{-1, -1};
  // Only a place that held a record moves on; stepping from nil would invent
  // an address.
  if (place && *place) ++*place;
  return frame;
}

Boolean ExpandFrameArray(Layout* layout, Frame* first, Frame** place) {
  UInt32 s0 = first->arraySize[0];
  UInt32 s1 = first->arraySize[1];
  UInt32 s2 = first->arraySize[2];
  // A size of 0 means the dimension is absent and counts as one: sizes 4, 3, 0 want 12 records.
  // Three byte sizes multiply to at most 16581375, so 32 bits are enough.
  UInt32 wanted = s0 * (s1 ? s1 : 1) * (s2 ? s2 : 1);
  // Without a place the members are allocated one by one, so no block limits them.
  SInt16 slot = (place && *place) ? FindFrameSetSlot(first) : -1;
  // A registered block holds only the records it was registered with.
  UInt32 capacity = kMostFramesInASet;
  // An open capacity of 0 allows one record, which is first itself, so nothing is added.
  if (slot >= 0) capacity = frameSetCapacity[slot] ? frameSetCapacity[slot] : 1;
  UInt32 allowed = wanted > capacity ? capacity : wanted;
  if (wanted > capacity && slot >= 0) {
    char key[32];
    PToCStr(first->name, key);
    char message[128];
    std::snprintf(message, sizeof message, "LoadLayout(): the frame array %s is larger than its frame set.", key);
    AlertMessage(message, "", "OK");
    // Bounds checks trust the count: it must admit no frame past the block,
    // whatever the array's other dimensions.
    if (s0 > capacity) first->arraySize[0] = static_cast<UInt8>(capacity);
  }

  Rect working = first->bounds;
  char base[32];
  BaseName(first->name, base);
  // The record first is already the array's first member, so counting starts one step past it: at
  // [1], [0][1] or [0][0][1] for one, two or three dimensions.
  UInt32 i = 1, j = 0, k = 0;
  if (s1 != 0) {
    i = 0;
    if (s2 == 0)
      j = 1;
    else
      k = 1;
  }
  // Counts first as well. Sizes 2, 3, 0 allow 6, and the loop makes [0][1], [0][2], [1][0], [1][1]
  // and [1][2].
  UInt32 made = 1;
  while (i < s0 && made < allowed) {
    // Members made so far stay in the list.
    if (layout->frameCount >= kMostFramesInALayout) return false;
    char name[64];
    std::strcpy(name, base);
    if (s0 != 0) AppendIndex(name, static_cast<int>(i));
    if (s1 != 0) AppendIndex(name, static_cast<int>(j));
    if (s2 != 0) AppendIndex(name, static_cast<int>(k));
    // Members start with the first record's bounds, which hold until their own entry gives others.
    Frame* member = Layout::NewFrame(layout, &working, name, place);
    ++made;
    member->fourCharTag = first->fourCharTag;
    for (int d = 0; d < 3; ++d) member->arraySize[d] = first->arraySize[d];
    member->arrayIndex[0] = static_cast<UInt8>(i);
    member->arrayIndex[1] = static_cast<UInt8>(j);
    member->arrayIndex[2] = static_cast<UInt8>(k);
    member->generated = 1;
    if (!member->fourCharTag) {
      CopyName31(member->tag, "FRAME");
    } else {
      size_t length = std::strlen(base);
      // The last four characters: "walker" gives "lker", and a shorter base is used whole.
      CopyName31(member->tag, length > 4 ? base + length - 4 : base);
    }
    // Counts like an odometer: k moves until it reaches its size, then j steps and k restarts,
    // then i. A layout's entries must follow this same order to be matched later.
    if (k + 1 < s2) {
      ++k;
    } else if (j + 1 < s1) {
      ++j;
      k = 0;
    } else {
      ++i;
      j = 0;
      k = 0;
    }
  }
  return true;
}

void RemoveFrame(Layout* layout, Frame* frame) {
  if (!frame) return;
  // The ends of the list move only when the frame really is the head or the tail. The count below
  // falls in any case, so the frame must belong to this layout.
  if (frame->previous)
    frame->previous->next = frame->next;
  else if (layout->firstFrame == frame)
    layout->firstFrame = frame->next;
  if (frame->next)
    frame->next->previous = frame->previous;
  else if (layout->lastFrame == frame)
    layout->lastFrame = frame->previous;
  // A record in a registered block outlives this call and must not keep links into the list.
  frame->previous = nullptr;
  frame->next = nullptr;
  --layout->frameCount;
  // The registry refuses records it did not make (a registered block's).
  DisposePtrBlock(frame);
}

void RemoveFrameArray(Layout* layout, Frame* member) {
  if (!member) return;
  char base[32];
  // The base is copied first because the loop may release member itself.
  BaseName(member->name, base);
  Frame* frame = layout->firstFrame;
  while (frame) {
    // Read before the removal, which clears the link and may release the record.
    Frame* next = frame->next;
    char other[32];
    BaseName(frame->name, other);
    if (std::strcmp(base, other) == 0) RemoveFrame(layout, frame);
    frame = next;
  }
}

Frame* GetFrameOfSet(SInt16 set, SInt16 i, SInt16 j, SInt16 k) {
  if (set < 0 || set >= kFrameListSlots || !frameLIST[set]) return nullptr;
  Frame* first = frameLIST[set];
  SInt16 s0 = first->arraySize[0];
  SInt16 s1 = first->arraySize[1];
  SInt16 position = i;
  // With sizes 4 and 3, indices 1, 2, 0 give 1 + 2 * 4 = record 9. Only the set number is checked;
  // the caller keeps i, j and k within the sizes.
  if (j != 0) position = static_cast<SInt16>(position + j * s0);
  if (k != 0) position = static_cast<SInt16>(position + k * static_cast<SInt16>(s0 * s1));
  return first + position;
}

// Accessors ------------------------------------------------------------------------

void SetFrameHotRect(Frame* frame, SInt8 index, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (!InArray(frame->hotRect, index)) return;
  Rect& r = frame->hotRect.data[index];
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
}

void SetFrameHotRectFrom(Frame* frame, SInt8 index, const Rect* r) {
  if (InArray(frame->hotRect, index)) frame->hotRect.data[index] = *r;
}

Rect GetFrameHotRect(Frame* frame, SInt8 index) {
  if (!InArray(frame->hotRect, index)) return Rect{0, 0, 0, 0};
  return frame->hotRect.data[index];
}

SInt8 GetFrameHotRectCount(Frame* frame) { return static_cast<SInt8>(frame->hotRect.count); }

void SetFrameHotPoint(Frame* frame, SInt8 index, SInt16 h, SInt16 v) {
  if (!InArray(frame->hotPoint, index)) return;
  frame->hotPoint.data[index].h = h;
  frame->hotPoint.data[index].v = v;
}

void SetFrameHotPointFrom(Frame* frame, SInt8 index, const Point* p) {
  if (InArray(frame->hotPoint, index)) frame->hotPoint.data[index] = *p;
}

Point GetFrameHotPoint(Frame* frame, SInt8 index) {
  if (!InArray(frame->hotPoint, index)) return Point{0, 0};
  return frame->hotPoint.data[index];
}

SInt8 GetFrameHotPointCount(Frame* frame) { return static_cast<SInt8>(frame->hotPoint.count); }

void SetFrameAlignPoint(Frame* frame, SInt8 index, SInt16 h, SInt16 v) {
  if (!InArray(frame->alignPoint, index)) return;
  frame->alignPoint.data[index].h = h;
  frame->alignPoint.data[index].v = v;
}

void SetFrameAlignPointFrom(Frame* frame, SInt8 index, const Point* p) {
  if (InArray(frame->alignPoint, index)) frame->alignPoint.data[index] = *p;
}

Point GetFrameAlignPoint(Frame* frame, SInt8 index) {
  // Unlike the other accessors, this one also takes a nil frame and answers (0, 0).
  if (!frame || index > 7 || !InArray(frame->alignPoint, index)) return Point{0, 0};
  return frame->alignPoint.data[index];
}

void ResizeFrameHotRects(Frame* frame, SInt32 count) {
  // A negative count makes an empty array.
  frame->hotRect.Reinit(count > 0 ? static_cast<UInt32>(count) : 0);
  frame->hotRect.SetName(kHotRectName, -1);
}

void ResizeFrameHotPoints(Frame* frame, SInt32 count) {
  frame->hotPoint.Reinit(count > 0 ? static_cast<UInt32>(count) : 0);
  frame->hotPoint.SetName(kHotPointName, -1);
}

void ResizeFrameHotAreas(Frame* frame, SInt32 rects, SInt32 points) {
  ResizeFrameHotRects(frame, rects);
  ResizeFrameHotPoints(frame, points);
}

namespace {

// Doubles the hot rects: the copies mirrored about the far edge (right, or
// bottom when vertical), which then moves out by the frame's size.
void MirrorHotRectsOnce(Frame* frame, bool vertical) {
  UInt32 n = frame->hotRect.count;
  // The rects are copied out because Reinit resizes the array they live in.
  NamedArray<Rect> kept(n, kMirrorTempName);
  for (UInt32 m = 0; m < n; ++m) kept.data[m] = frame->hotRect.data[m];
  frame->hotRect.Reinit(2 * n);
  frame->hotRect.SetName(kMirroredHotRectName, -1);
  Rect& b = frame->bounds;
  for (UInt32 m = 0; m < n; ++m) {
    Rect r = kept.data[m];
    frame->hotRect.data[m] = r;
    Rect mirrored = r;
    if (vertical) {
      // With bottom at 10, a rect from 2 to 5 is mirrored to 15 to 18. The sides trade places so
      // that top stays above bottom.
      mirrored.top = static_cast<SInt16>(2 * b.bottom - r.bottom);
      mirrored.bottom = static_cast<SInt16>(2 * b.bottom - r.top);
    } else {
      mirrored.left = static_cast<SInt16>(2 * b.right - r.right);
      mirrored.right = static_cast<SInt16>(2 * b.right - r.left);
    }
    frame->hotRect.data[n + m] = mirrored;
  }
  // Done after the loop, since every mirrored copy is measured from the old edge.
  if (vertical)
    b.bottom = static_cast<SInt16>(2 * b.bottom - b.top);
  else
    b.right = static_cast<SInt16>(2 * b.right - b.left);
}

}  // namespace

void MirrorFrameHotRects(Frame* frame, UInt8 horizontal, UInt8 vertical) {
  // With both flags the second pass also mirrors the first one's copies, so one rect becomes four.
  if (horizontal) MirrorHotRectsOnce(frame, false);
  if (vertical) MirrorHotRectsOnce(frame, true);
}

Rect* CenterRectOnPoint(Rect* out, SInt16 h, SInt16 v, const Rect* size) {
  // The size is read before out is written, so both may be the same rect. Width 5 centred on 10
  // gives 8 to 13: the odd pixel falls on the right.
  SInt16 w = static_cast<SInt16>(size->right - size->left);
  SInt16 hgt = static_cast<SInt16>(size->bottom - size->top);
  out->left = static_cast<SInt16>(h - w / 2);
  out->top = static_cast<SInt16>(v - hgt / 2);
  out->right = static_cast<SInt16>(out->left + w);
  out->bottom = static_cast<SInt16>(out->top + hgt);
  return out;
}
