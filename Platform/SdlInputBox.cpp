// The input box on SDL: an untitled window of its own, drawn into its
// surface, with the prompt, a multi-line edit field and two buttons.
#include <SDL.h>
#include <SDL_syswm.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Backend.h"
#include "DisplayLoss.h"
#include "InputBoxHooks.h"
#include "WaylandConnection.h"
#include "XConnection.h"

namespace {

constexpr uint32_t kOkCommand = 1002;
constexpr uint32_t kCancelCommand = 1003;

// State of the open box. OpenInputBox fills it, Handle turns SDL events into entries in pending,
// NextInputBoxMessage hands those out one at a time, and CloseInputBox frees it. The text is
// Latin-1, one byte per character, as DrawText reads it.
struct Box {
  SDL_Window* window = nullptr;
  uint32_t windowId = 0;
  int width = 0;
  std::string prompt;
  std::string text;
  bool fieldFocused = false;  // a new window's focus is the window itself
  bool textInputWasOn = false;  // the program's own setting, put back on closing
  std::deque<InputBoxMessage> pending;
  std::vector<SDL_Event> forMainLoop;  // close requests, pushed back on closing
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

Box* gBox = nullptr;  // one box at a time
// Ids start at 1 because OpenInputBox returns 0 for no box. They go up with each box opened, so an
// id kept from a closed box doesn't match the next one.
uint32_t gNextBoxId = 1;
uint32_t gBoxId = 0;
InputBoxOpenedHook gOpenedHook = nullptr;
void* gOpenedContext = nullptr;

struct Area {
  int x, y, w, h;
  // The right and bottom edges are outside, so an area at x 5 with width 280 holds 5 to 284.
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Drawing and mouse hits both take their rectangles from these three functions, so what is seen
// and what is clicked agree. With a width of 300 the field spans x 5 to 284, Ok 75 to 149 and
// Cancel 175 to 249.
Area FieldArea(const Box& b) { return {5, 29, b.width - 20, 24}; }
Area OkArea(const Box& b) { return {b.width / 2 - 75, 90, 75, 24}; }
Area CancelArea(const Box& b) { return {b.width / 2 + 25, 90, 75, 24}; }

void Fill(SDL_Surface* s, const Area& a, Uint8 r, Uint8 g, Uint8 bl) {
  SDL_Rect rect{a.x, a.y, a.w, a.h};
  SDL_FillRect(s, &rect, SDL_MapRGB(s->format, r, g, bl));
}

// The one-pixel border lies inside the area, so it must be drawn after the fill that would cover
// it.
void Frame(SDL_Surface* s, const Area& a) {
  Fill(s, {a.x, a.y, a.w, 1}, 100, 100, 100);
  Fill(s, {a.x, a.y + a.h - 1, a.w, 1}, 100, 100, 100);
  Fill(s, {a.x, a.y, 1, a.h}, 100, 100, 100);
  Fill(s, {a.x + a.w - 1, a.y, 1, a.h}, 100, 100, 100);
}

// Latin-1 text with its baseline at y; the pen's x after it.
int DrawText(SDL_Surface* s, FT_Face face, const std::string& text, int x, int y, const Area& clip) {
  // Without a font nothing is drawn, but the pen position is still valid for placing the caret.
  if (!face) return x;
  const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
  for (unsigned char c : text) {
    if (c == '\r' || c == '\n') continue;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        // The rendered glyph holds grey coverage from 0 to 255. Pixels from 96 up become solid
        // black and the rest are skipped, so no blending is needed.
        if (g->bitmap.buffer[row * g->bitmap.pitch + col] < 96) continue;
        // FreeType measures bitmap_top upwards from the baseline while the surface counts
        // downwards, hence the subtraction: baseline 46 with bitmap_top 9 puts the first row at
        // 37.
        const int px = x + g->bitmap_left + static_cast<int>(col), py = y - g->bitmap_top + static_cast<int>(row);
        if (!clip.Holds(px, py)) continue;
        SDL_Rect dot{px, py, 1, 1};
        SDL_FillRect(s, &dot, black);
      }
    }
    // The advance is in 1/64 pixel, so 448 moves the pen 7 pixels.
    x += static_cast<int>(g->advance.x >> 6);
  }
  return x;
}

void Draw(Box& b) {
  // Fetched on every draw, since SDL may replace a window's surface, for instance after a resize.
  SDL_Surface* s = SDL_GetWindowSurface(b.window);
  if (!s) return;
  const Area whole{0, 0, s->w, s->h};
  Fill(s, whole, 240, 240, 240);
  DrawText(s, b.face, b.prompt, 5, 5 + 16, {5, 5, b.width - 10, 24});
  const Area field = FieldArea(b);
  Fill(s, field, 255, 255, 255);
  Frame(s, field);
  // The field shows its last line, as a one-line view of the edit control.
  const size_t lineStart = b.text.find_last_of("\r\n");
  // For "ab\r\ncd" the last break is at index 3, so "cd" is shown. Text ending in a break gives an
  // empty line with the caret at the left.
  const std::string line = lineStart == std::string::npos ? b.text : b.text.substr(lineStart + 1);
  const int caret = DrawText(s, b.face, line, field.x + 3, field.y + 17, field);
  if (b.fieldFocused) Fill(s, {caret + 1, field.y + 4, 1, field.h - 8}, 0, 0, 0);
  for (const auto& [area, label] : {std::pair{OkArea(b), "Ok"}, std::pair{CancelArea(b), "Cancel"}}) {
    Fill(s, area, 225, 225, 225);
    Frame(s, area);
    DrawText(s, b.face, label, area.x + 12, area.y + 17, area);
  }
  SDL_UpdateWindowSurface(b.window);
}

// Every edit to the text ends here, so the message carries the whole text after the edit and the
// window is redrawn to match.
void Changed(Box& b) {
  InputBoxMessage m;
  m.kind = InputBoxMessage::Kind::EditChanged;
  m.text = b.text;
  b.pending.push_back(m);
  Draw(b);
}

void Handle(Box& b, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      // The backend holds SDL to no quit after a close: the display is gone.
      EndForLostDisplay();
    case SDL_WINDOWEVENT:
      if (ev.window.windowID != b.windowId) {
        // Kept aside, not pushed back at once: the loop in NextInputBoxMessage would fetch the
        // same event again and again.
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) b.forMainLoop.push_back(ev);
        return;
      }
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
        // A default-constructed message reports the close request. The window stays until
        // CloseInputBox is called.
        b.pending.push_back(InputBoxMessage{});
      } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
        Draw(b);
      }
      return;
    case SDL_TEXTINPUT:
      if (ev.text.windowID != b.windowId || !b.fieldFocused) return;
      b.text += Utf8ToLatin1(ev.text.text);
      return Changed(b);
    case SDL_KEYDOWN: {
      if (ev.key.windowID != b.windowId || !b.fieldFocused) return;
      const SDL_Keycode key = ev.key.keysym.sym;
      if (key == SDLK_BACKSPACE && !b.text.empty()) {
        b.text.pop_back();
        return Changed(b);
      }
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        b.text += "\r\n";
        return Changed(b);
      }
      if (key == SDLK_v && (ev.key.keysym.mod & KMOD_CTRL)) {
        if (char* clip = SDL_GetClipboardText()) {
          b.text += Utf8ToLatin1(clip);
          SDL_free(clip);
          return Changed(b);
        }
      }
      return;
    }
    case SDL_KEYUP:
      if (ev.key.windowID != b.windowId) return;
      if (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) {
        InputBoxMessage m;
        m.kind = InputBoxMessage::Kind::ReturnUp;
        // Return released is reported whichever part has the focus. In the field its key press has
        // already added a line break, and this flag lets the caller tell the two cases apart.
        m.boxHasFocus = !b.fieldFocused;
        b.pending.push_back(m);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.windowID != b.windowId || ev.button.button != SDL_BUTTON_LEFT) return;
      // A left click anywhere outside the field, buttons included, takes the focus from it, and
      // typing is then ignored.
      b.fieldFocused = FieldArea(b).Holds(ev.button.x, ev.button.y);
      return Draw(b);
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.windowID != b.windowId || ev.button.button != SDL_BUTTON_LEFT) return;
      InputBoxMessage m;
      m.kind = InputBoxMessage::Kind::Command;
      // The place of release decides the command; where the button went down is not checked.
      if (OkArea(b).Holds(ev.button.x, ev.button.y)) {
        m.command = kOkCommand;
      } else if (CancelArea(b).Holds(ev.button.x, ev.button.y)) {
        m.command = kCancelCommand;
      } else {
        return;
      }
      b.pending.push_back(m);
      return;
    }
    default:
      return;
  }
}

}  // namespace

void SetInputBoxOpenedHook(InputBoxOpenedHook hook, void* context) {
  gOpenedHook = hook;
  gOpenedContext = context;
}

uint32_t Backend::OpenInputBox(const PlatformRect& frame, const char* prompt, const char* initial,
                               const char* fontPath) {
  const char* sink = std::getenv("DUVUVU_MESSAGE_BOX");
  // Returns 0 without a window when a box is already open, when video isn't running, or when the
  // variable is exactly "stderr".
  if (gBox || !SDL_WasInit(SDL_INIT_VIDEO) || (sink && std::strcmp(sink, "stderr") == 0)) return 0;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SDL_Window* window = SDL_CreateWindow("", frame.left, frame.top, width, height, SDL_WINDOW_SHOWN);
  if (!window) return 0;
  gBox = new Box;
  gBox->window = window;
  gBox->windowId = SDL_GetWindowID(window);
  gBox->width = width;
  gBox->prompt = prompt ? prompt : "";
  gBox->text = initial ? initial : "";
  // A font that can't be loaded doesn't stop the box: face stays null and the box works without
  // drawn text.
  if (fontPath && FT_Init_FreeType(&gBox->library) == 0) {
    if (FT_New_Face(gBox->library, fontPath, 0, &gBox->face) != 0 || FT_Set_Pixel_Sizes(gBox->face, 0, 12) != 0) {
      if (gBox->face) FT_Done_Face(gBox->face);
      gBox->face = nullptr;
    }
  }
  // SDL's text input switch is shared by the whole program, so its state must be read before the
  // next line turns it on.
  gBox->textInputWasOn = SDL_IsTextInputActive();
  SDL_StartTextInput();
  SDL_RaiseWindow(window);
  Draw(*gBox);
  // Destroyed by another client, it is lost as the main window would be. Only
  // now: SDL may make the window anew for its first surface.
  WatchXWindow(window);
  gBoxId = gNextBoxId++;
  if (gOpenedHook) {
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the call, or it refuses the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      gOpenedHook(static_cast<uint64_t>(info.info.x11.window), gOpenedContext);
  }
  return gBoxId;
}

bool Backend::NextInputBoxMessage(uint32_t box, InputBoxMessage& out) {
  if (!gBox || box != gBoxId) return false;
  // Messages already waiting go out first. SDL's queue is read only when there are none, and only
  // until one event yields a message, so later events keep their order.
  if (gBox->pending.empty()) {
    EndIfCompositorGone(gBox->window);
    SDL_PumpEvents();
    SDL_Event ev;
    // Joystick events stay queued for the joystick layer.
    while (gBox->pending.empty() &&
           SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_JOYAXISMOTION - 1) == 1)
      Handle(*gBox, ev);
  }
  if (gBox->pending.empty()) return false;
  out = gBox->pending.front();
  gBox->pending.pop_front();
  return true;
}

std::string Backend::InputBoxText(uint32_t box) { return gBox && box == gBoxId ? gBox->text : std::string(); }

void Backend::CloseInputBox(uint32_t box) {
  if (!gBox || box != gBoxId) return;
  if (!gBox->textInputWasOn) SDL_StopTextInput();
  // The face belongs to the library, so it must go first.
  if (gBox->face) FT_Done_Face(gBox->face);
  if (gBox->library) FT_Done_FreeType(gBox->library);
  // Unwatched before it is destroyed, so that the box's own closing isn't taken for a lost window.
  UnwatchXWindow(gBox->window);
  SDL_DestroyWindow(gBox->window);
  // Must come before the delete, as the kept events live in the box.
  for (SDL_Event& ev : gBox->forMainLoop) SDL_PushEvent(&ev);
  delete gBox;
  gBox = nullptr;
  gBoxId = 0;
}
