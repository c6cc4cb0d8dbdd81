/*
 * Draws a logical screen into a window with OpenGL, scaled to fit and centred, with a fade laid
 * over it. BuildGLForWindow makes a context and texture names and stores them in a record kept as
 * the window's reference. BeginFrameGL picks up the main window's record, refreshes the logical
 * and window rectangles and resets the GL state; EndFrameGL draws the fade and swaps. The scissor,
 * the projection and GetGLFrameGeometry all derive from those two rectangles, so BeginFrameGL has
 * to come first. The fade routines change one level, which takes effect when the overlay is next
 * drawn.
 */
#include "GLFrame.h"

#include <GL/gl.h>

#include <cstring>

#include "AppCallbacks.h"
#include "Backend.h"
#include "DisplayFlush.h"
#include "GLContext.h"
#include "Memory.h"
#include "TickRecords.h"
#include "Windows.h"

Rect ScreenRect = {0, 0, 0, 0};
FadeOverlayState FadeOverlay = {0, 0, 0, 0};

namespace {

// Borrowed: the record belongs to the window whose reference holds it.
GLWindowRecord* gCurrentGLRecord = nullptr;
Rect gLogicalRect = {0, 0, 0, 0};
Rect gWindowRect = {0, 0, 0, 0};
UInt8 gVSync = 0;

constexpr SInt32 kPixelFormatSize = 40;

void* NativeWindowOf(WindowRef window) {
  return window ? GetBackend().NativeWindow(WindowId(window)) : nullptr;
}

// The content of a window as its drawable, moved to the origin.
Rect DrawableRect(WindowRef window) {
  int width = 0;
  int height = 0;
  GetGLDrawableSize(NativeWindowOf(window), width, height);
  return Rect{0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width)};
}

struct Mapping {
  float s;
  float ox;
  float oy;
};

// The smaller of the two axis ratios lets the whole logical screen fit, and the space left over is
// split evenly. A 640 by 480 screen in a 1920 by 1080 window has ratios 3 and 2.25, so s is 2.25,
// ox is (1920 - 1440) / 2 = 240 and oy is 0.
Mapping ComputeMapping() {
  const float lw = static_cast<float>(gLogicalRect.right - gLogicalRect.left);
  const float lh = static_cast<float>(gLogicalRect.bottom - gLogicalRect.top);
  const float ww = static_cast<float>(gWindowRect.right - gWindowRect.left);
  const float wh = static_cast<float>(gWindowRect.bottom - gWindowRect.top);
  Mapping m = {1.0f, 0.0f, 0.0f};
  // An empty logical screen keeps the scale of 1, which avoids a division by zero here and in
  // users of m.s.
  if (lw > 0 && lh > 0) {
    const float sx = ww / lw;
    const float sy = wh / lh;
    m.s = sx < sy ? sx : sy;
  }
  m.ox = (ww - lw * m.s) * 0.5f;
  m.oy = (wh - lh * m.s) * 0.5f;
  return m;
}

Rect AtOrigin(const Rect& r) {
  return Rect{0, 0, static_cast<SInt16>(r.bottom - r.top), static_cast<SInt16>(r.right - r.left)};
}

}  // namespace

// The context layer ----------------------------------------------------------------

GLPixelFormatRef ChooseGLPixelFormat(void*, SInt32, const SInt32*) {
  Ptr record = NewPtrBlockClear(kPixelFormatSize);
  if (!record) return nullptr;
  const UInt16 size = kPixelFormatSize;
  const UInt16 version = 1;
  const UInt32 flags = 37;  // draw to window, support OpenGL, double buffer
  std::memcpy(record + 0, &size, 2);
  std::memcpy(record + 2, &version, 2);
  std::memcpy(record + 4, &flags, 4);
  record[8] = 0;   // RGBA
  record[9] = 24;  // colour bits
  return record;
}

void DisposeGLPixelFormat(GLPixelFormatRef format) {
  if (format) DisposePtrBlock(format);
}

GLContextRef CreateGLContext(GLPixelFormatRef, GLContextRef) { return CreateGLContextOnWindow(NativeWindowOf(gMainWindow)); }

UInt8 DeleteGLContext(GLContextRef context) {
  if (!context) return 0;
  DeleteGLContextHandle(context);
  return 1;
}

UInt8 UpdateGLContext(GLContextRef) { return 1; }

UInt8 SetGLDrawable(GLContextRef, GWorldPtr) { return 1; }

UInt8 SetCurrentGLContext(GLContextRef context) {
  return MakeGLContextCurrent(context ? NativeWindowOf(gMainWindow) : nullptr, context) ? 1 : 0;
}

void SwapGLBuffers(GLContextRef) { SwapCurrentGLWindow(); }

UInt8 SetGLContextInteger(GLContextRef, SInt32 parameter, const SInt32* value) {
  if (parameter != kGLSwapIntervalParameter || !value) return 0;
  return SetGLSwapInterval(*value) ? 1 : 0;
}

// GL records ----------------------------------------------------------------------

GLContextRef CreateGLContextForPort(GWorldPtr port) {
  const SInt32 attributes[] = {4, 73, 5, 12, 16, 0};  // not read: see SetGLWindowAttributes
  GLPixelFormatRef format = ChooseGLPixelFormat(nullptr, 0, attributes);
  if (!format) return nullptr;
  GLContextRef context = CreateGLContext(format, nullptr);
  // The format record goes on every path, not only on success.
  DisposeGLPixelFormat(format);
  if (!context) return nullptr;
  // Making the context current is part of the set-up: BuildGLForWindow generates its textures
  // right after this, and GL acts on the current context.
  if (!SetGLDrawable(context, port) || !SetCurrentGLContext(context)) {
    DeleteGLContext(context);
    return nullptr;
  }
  return context;
}

void DestroyGLContext(GLContextRef context) {
  if (!context) return;
  // Released first, so that the context is not current when it is deleted. This drops whichever
  // context is current, even a different one.
  SetCurrentGLContext(nullptr);
  SetGLDrawable(context, nullptr);
  DeleteGLContext(context);
}

// A window that already has a record keeps it, and only the drawable, the current context and the
// viewport are refreshed. On failure it returns 0 with the window's reference still unset, so a
// later call starts afresh.
UInt8 BuildGLForWindow(WindowRef window) {
  auto* record = reinterpret_cast<GLWindowRecord*>(GetWindowReference(window));
  if (!record) {
    record = new GLWindowRecord{};
    record->context = CreateGLContextForPort(GetWindowManagerPort(window));
    if (!record->context) {
      delete record;
      return 0;
    }
    record->textureNames = new UInt32[kGLWindowTextureCount]();
    glGenTextures(kGLWindowTextureCount, record->textureNames);
    if (glGetError() != GL_NO_ERROR) {
      delete[] record->textureNames;
      DestroyGLContext(record->context);
      delete record;
      return 0;
    }
    // From here the window's reference is what leads to the record; DisposeGLForWindow finds it
    // there and frees it.
    SetWindowReference(window, reinterpret_cast<uintptr_t>(record));
    gCurrentGLRecord = record;
  }
  UpdateGLContext(record->context);
  SetGLDrawable(record->context, GetWindowManagerPort(window));
  SetCurrentGLContext(record->context);
  const Rect content = DrawableRect(window);
  glViewport(0, 0, content.right - content.left, content.bottom - content.top);
  return 1;
}

// The texture names go before the context that holds them. Clearing gCurrentGLRecord keeps
// EndFrameGL from reading a freed record, and setting the reference to 0 makes a second call do
// nothing and lets BuildGLForWindow make a new record.
void DisposeGLForWindow(WindowRef window) {
  auto* record = reinterpret_cast<GLWindowRecord*>(GetWindowReference(window));
  if (!record) return;
  glDeleteTextures(kGLWindowTextureCount, record->textureNames);
  delete[] record->textureNames;
  DestroyGLContext(record->context);
  if (gCurrentGLRecord == record) gCurrentGLRecord = nullptr;
  delete record;
  SetWindowReference(window, 0);
}

GLWindowRecord* CurrentGLRecord() { return gCurrentGLRecord; }

// The frame -------------------------------------------------------------------------

void BeginFrameGL(GWorldPtr world) {
  // The record and both rectangles are refreshed before the early return, so GetGLFrameGeometry is
  // up to date even when nothing can be drawn.
  gCurrentGLRecord = reinterpret_cast<GLWindowRecord*>(GetWindowReference(gMainWindow));
  gLogicalRect = AtOrigin(world->portRect);
  gWindowRect = DrawableRect(gMainWindow);
  // Without a GL record there is nothing to draw with.
  if (!gCurrentGLRecord) return;
  const Mapping m = ComputeMapping();

  SetScissorRect(&ScreenRect);
  for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING, GL_COLOR_LOGIC_OP,
                     GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
    glDisable(cap);
  glPixelTransferi(GL_MAP_COLOR, 0);
  glPixelTransferi(GL_RED_SCALE, 1);
  glPixelTransferi(GL_RED_BIAS, 0);
  glPixelTransferi(GL_GREEN_SCALE, 1);
  glPixelTransferi(GL_GREEN_BIAS, 0);
  glPixelTransferi(GL_BLUE_SCALE, 1);
  glPixelTransferi(GL_BLUE_BIAS, 0);
  glPixelTransferi(GL_ALPHA_SCALE, 1);
  glPixelTransferi(GL_ALPHA_BIAS, 0);

  GLContextRef context = gCurrentGLRecord->context;
  SetGLDrawable(context, GetWindowManagerPort(gMainWindow));
  SetCurrentGLContext(context);
  // The window's size as it stands now: a window manager may have changed it
  // since the GL record was built (full screen on a larger head, a screen
  // resized).
  glViewport(0, 0, gWindowRect.right - gWindowRect.left, gWindowRect.bottom - gWindowRect.top);
  // Read on each frame, so EnableVSync and DisableVSync take effect at the next BeginFrameGL.
  const SInt32 interval = VSyncEnabled();
  SetGLContextInteger(context, kGLSwapIntervalParameter, &interval);

  glClearColor(0, 0, 0, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glShadeModel(GL_FLAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  // glClear obeys the scissor. With the test left on, the bars around the logical screen would
  // keep their old pixels.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);

  const int w = gLogicalRect.right - gLogicalRect.left;
  const int h = gLogicalRect.bottom - gLogicalRect.top;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Widens the logical extent by the bars, so that one logical unit covers m.s window pixels. For
  // 640 by 480 in 1920 by 1080, 640 + 2 * 240 / 2.25 is about 853.3 units across the window. The
  // negative vertical scale makes v grow downwards.
  glScalef(2.0f / (w + 2.0f * m.ox / m.s), -2.0f / (h + 2.0f * m.oy / m.s), 1.0f);
  // Puts the centre of the logical screen at GL's origin. The halves are whole numbers, so a width
  // of 641 shifts by 320.
  glTranslatef(static_cast<float>(-w / 2), static_cast<float>(-h / 2), 0.0f);

  glRasterPos2i(0, h);
  glPixelZoom(1, 1);
  // DrawFadeOverlay and DrawQuad in GLImage.cpp set only the array pointers and count on the
  // vertex array being on; DrawQuad needs the coordinate array as well.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// GL measures the scissor from the bottom of the window, so y runs from the logical bottom up to
// the rectangle's bottom. With 640 by 480 in 1920 by 1080, a rectangle with left 50, top 100,
// right 150 and bottom 200 gives x = 240 + 112.5, cut to 352, y = 2.25 * 280 = 630, and 225 for
// width and height. The scissor test stays on afterwards.
void SetScissorRect(const Rect* rect) {
  const Mapping m = ComputeMapping();
  const auto x = static_cast<GLint>(m.ox + static_cast<float>(rect->left - gLogicalRect.left) * m.s);
  const auto y = static_cast<GLint>(m.s * static_cast<float>(gLogicalRect.bottom - rect->bottom) + m.oy);
  const auto width = static_cast<GLsizei>(static_cast<float>(rect->right - rect->left) * m.s);
  const auto height = static_cast<GLsizei>(static_cast<float>(rect->bottom - rect->top) * m.s);
  glScissor(x, y, width, height);
  glEnable(GL_SCISSOR_TEST);
}

void EndFrameGL() {
  // Drawn last so that it covers the frame. It does not set a scissor of its own, so the last one
  // set still clips it.
  DrawFadeOverlay(&gLogicalRect);
  SwapGLBuffers(gCurrentGLRecord ? gCurrentGLRecord->context : nullptr);
}

void DrawFadeOverlay(const Rect* rect) {
  // Called before the level is tested, so it runs even when no overlay is showing and a level it
  // sets counts for this frame.
  if (AppCallbacks.fadeOverlay) AppCallbacks.fadeOverlay();
  if (FadeOverlay.level == 0) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The level serves as alpha: 128 gives about 0.5, which covers the picture by half.
  glColor4f(FadeOverlay.red / 255.0f, FadeOverlay.green / 255.0f, FadeOverlay.blue / 255.0f,
            FadeOverlay.level / 255.0f);
  const float l = rect->left;
  const float t = rect->top;
  const float r = rect->right;
  const float b = rect->bottom;
  const GLfloat vertices[12] = {l, t, 0, r, t, 0, l, b, 0, r, b, 0};
  // The quad has no texture: a stale coordinate pointer must not be read.
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_BLEND);
}

GLFrameGeometry GetGLFrameGeometry() {
  const Mapping m = ComputeMapping();
  return GLFrameGeometry{gLogicalRect, gWindowRect, m.s, m.ox, m.oy};
}

void EnableVSync() { gVSync = 1; }
void DisableVSync() { gVSync = 0; }
UInt8 VSyncEnabled() { return gVSync; }

// Fades ---------------------------------------------------------------------------------

void SetFadeDark() { FadeOverlay.level = 255; }
void SetFadeClear() { FadeOverlay.level = 0; }

SInt32 ResetFade() {
  FadeOverlay.level = 0;
  return 0;
}

SInt16 GetFadeBrightness() { return static_cast<SInt16>(255 - FadeOverlay.level); }

// Works on the brightness, 255 - level. At level 200 a step of 60 gives 55 + 60 = 115, so the
// level becomes 140. At level 20 the sum is 295 and is held at 255; without the limit the level
// would go below 0 and wrap in its unsigned type.
void FadeInStep(UInt8 n) {
  SInt16 b = static_cast<SInt16>(255 - FadeOverlay.level + n);
  if (b > 255) b = 255;
  FadeOverlay.level = static_cast<UInt16>(255 - b);
}

// The sum is signed so that it can pass below 0 and be caught: at level 230 a step of 60 gives 25
// - 60 = -35, held at 0, and the level becomes 255.
void FadeOutStep(UInt8 n) {
  SInt16 b = static_cast<SInt16>(255 - FadeOverlay.level - n);
  if (b < 0) b = 0;
  FadeOverlay.level = static_cast<UInt16>(255 - b);
}

// Blocks until the overlay is gone. The step is limited at the end, so the level reaches exactly
// 0: from 255 with n = 100 it goes 155, 55, 0.
void FadeInScreen(UInt8 n) {
  if (n == 0) return;  // would never end
  while (FadeOverlay.level > 0) {
    RecordTickCount();
    FadeInStep(n);
    FlushToScreen(nullptr);
    DelaySinceTickRecord(1);
  }
}

void FadeOutScreen(UInt8 n) {
  // A step of 0 would leave the level where it is and the loop running.
  if (n == 0) return;
  while (FadeOverlay.level < 255) {
    RecordTickCount();
    FadeOutStep(n);
    FlushToScreen(nullptr);
    DelaySinceTickRecord(1);
  }
}
