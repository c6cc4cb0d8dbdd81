/*
 * Drives the styled text editor, its colour palette and the helpers that place styled text, and
 * compares the calls they make with expected lists. The dialogs block their caller, so input comes
 * from a Script, whose timer runs one step at a time while the dialog polls and the fake clock
 * advances. FakeTextEdit stands behind the text-edit entries of gSystemCalls and logs what reaches
 * it, while RecordingDisplay does the same for drawing. StyledTextCommandTest builds lists of
 * steps for keys, palette picks and clicks; its Run joins them, adds Enter and checks how far the
 * script got. A fake record must exist before the tested call and outlive it.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "DialogLayout.h"
#include "DialogTestSupport.h"
#include "InputBox.h"
#include "Memory.h"
#include "RecordingDisplay.h"
#include "StyledTextEditor.h"
#include "SystemCalls.h"
#include "TimerTasks.h"

namespace {

// One scripted step: an action, or a condition (a lambda answering bool)
// that holds the script until it is met.
struct Step {
  // The choice is made at compile time from the lambda's result type. Only a result of exactly
  // bool makes a condition; anything else is run as an action, its result is dropped, and the step
  // counts as met at once.
  template <typename F>
  Step(F f) {  // NOLINT: steps are written as bare lambdas
    if constexpr (std::is_same_v<std::invoke_result_t<F>, bool>)
      ready = f;
    else
      ready = [f] {
        f();
        return true;
      };
  }
  std::function<bool()> ready;
};

// Runs one scripted step each time a 10 ms timer fires while a dialog polls.
class Script {
 public:
  // The rescue steps run in turn, one every second, once the script is done
  // and its dialog still runs: a faulty run fails rather than hangs.
  explicit Script(std::vector<Step> steps, std::vector<std::function<void()>> rescue = {})
      : steps_(std::move(steps)), rescue_(std::move(rescue)) {
    // The task keeps this object's address, so a Script must stay where it is until its destructor
    // stops the timer.
    StartTimerTask(&task_, Run, 10, reinterpret_cast<uintptr_t>(this));
  }
  ~Script() { StopTimerTask(&task_); }
  // The number of steps passed, which is also the index of the next one. A step given up after the
  // time limit is counted too.
  size_t done() const { return next_; }

 private:
  // A condition unmet for 10 s of fake time fails the test and moves on, so
  // that a script ending in Enter still ends its editor.
  static SInt32 Run(TimerTask* task) {
    auto* self = reinterpret_cast<Script*>(GetTimerTaskUserValue(task));
    if (self->next_ >= self->steps_.size()) {
      // 100 ticks of 10 ms make one second. The index comes from the count after it is raised, so
      // with three rescue steps the order is 1, 2, 0: at 100 ticks 1 % 3 = 1, at 200 ticks 2, at
      // 300 ticks 0.
      if (!self->rescue_.empty() && ++self->waited_ % 100 == 0)
        self->rescue_[self->waited_ / 100 % self->rescue_.size()]();
      return 0;
    }
    // At most one step passes per tick, so the dialog gets to poll between two actions. A
    // condition is asked again on each tick until it holds.
    if (self->steps_[self->next_].ready()) {
      ++self->next_;
      self->waited_ = 0;
    } else if (++self->waited_ == 1000) {
      ADD_FAILURE() << "step " << self->next_ << " never came";
      ++self->next_;
      self->waited_ = 0;
    }
    return 0;
  }
  std::vector<Step> steps_;
  std::vector<std::function<void()>> rescue_;
  size_t next_ = 0;
  // Ticks spent waiting on the current step or, once the script is done, ticks since its last
  // step.
  int waited_ = 0;
  TimerTask task_{};
};

class StyledTextEditorTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base goes first, since it installs the backend and resets the shell that the rest builds
    // on.
    ShellTest::SetUp();
    InitDialogDefaults();
    // Each read moves the fake clock, so a polling loop makes time pass by itself: 50 reads make
    // one 10 ms tick of a Script.
    clock.stepPerRead = 200000;  // 0.2 ms per read
  }
  // The palette window is 388 x 124, at {320, 446} on the 1280 x 1024 display
  // when there is no main window.
  void MouseOverCell(SInt16 cell) {
    const Rect window = CenterDialogRect(388, 124, 0), r = PaletteCellRect(cell);
    // Three pixels in from the cell's corner, clear of its edge, and in global coordinates because
    // the window's origin is added.
    backend.SetGlobalMouse(window.left + r.left + 3, window.top + r.top + 3);
  }
};

TEST_F(StyledTextEditorTest, PaletteCellsAndGradients) {
  // Cell 32 lies directly below cell 0, so a row holds 32 cells and the 256 cells fill 8 rows. {1,
  // 1} falls in the margin before the first cell, and a v of 100 is below the grid; both answer
  // -1.
  EXPECT_EQ(FindPaletteCell(Point{2, 14}), 1);  // Point is {v, h}
  EXPECT_EQ(FindPaletteCell(Point{14, 2}), 32);
  EXPECT_EQ(FindPaletteCell(Point{1, 1}), -1);
  EXPECT_EQ(FindPaletteCell(Point{100, 100}), -1);
  // The step is the range times i / 4, cut to a whole number: 65535 * 1 / 4 = 16383. Falling
  // values subtract that same step, 65535 - 16383 = 49152, so the two lists add up to 65535 at
  // each i. The end colour itself is not reached, as i stops at 3.
  const UInt16 up[] = {0, 16383, 32767, 49151}, down[] = {65535, 49152, 32768, 16384};
  for (SInt32 i = 0; i < 4; ++i) {
    EXPECT_EQ(GradientComponent(0, 65535, i, 0, 4), up[i]) << i;
    EXPECT_EQ(GradientComponent(65535, 0, i, 0, 4), down[i]) << i;
  }
}

TEST_F(StyledTextEditorTest, PaletteAnswersTheCellPressedOrMinusOneOnEscape) {
  {
    // The mouse is moved a tick before the press, so the palette has seen the cell when the button
    // goes down.
    Script script(
        {[&] { MouseOverCell(37); }, [&] { backend.SetLeftButton(true); }, [&] { backend.SetLeftButton(false); }});
    EXPECT_EQ(ColorPaletteDialog(3), 37);
    EXPECT_EQ(backend.windowCount(), 0u);
  }
  {
    // The display's corner is outside the palette, so no cell is under the mouse when Escape
    // arrives.
    Script script({[&] { backend.SetGlobalMouse(0, 0); }, [&] { backend.TapKey(sc::Escape); }});
    EXPECT_EQ(ColorPaletteDialog(3), -1);
  }
}

std::string Cell(SInt16 index) { return RecordingDisplay::RectOf(PaletteCellRect(index)); }
// The cell drawn one pixel smaller on each side, where the inner line of the mark goes.
std::string Inset(SInt16 index) {
  const Rect r = PaletteCellRect(index);
  return RecordingDisplay::RectOf(Rect{static_cast<SInt16>(r.top + 1), static_cast<SInt16>(r.left + 1),
                                       static_cast<SInt16>(r.bottom - 1), static_cast<SInt16>(r.right - 1)});
}
// Each entry has its own colour, so a wrong index shows in the recorded line: entry 37 is
// 1037,2037,3037.
std::string Entry(SInt16 index) {
  return std::to_string(1000 + index) + "," + std::to_string(2000 + index) + "," + std::to_string(3000 + index);
}

TEST_F(StyledTextEditorTest, PaletteDrawsCellsHoverAndBlink) {
  RecordingDisplay display;
  // Hovers over 37, moves to 38 and clicks there, so the log holds a mark, an unmark with a new
  // mark, and the blink that follows a choice.
  Script script({[&] { MouseOverCell(37); }, [&] { MouseOverCell(38); }, [&] { backend.SetLeftButton(true); },
                 [&] { backend.SetLeftButton(false); }});
  EXPECT_EQ(ColorPaletteDialog(3), 38);

  std::vector<std::string> expected;
  // The cells are painted in index order before anything is marked.
  for (SInt16 i = 0; i < 256; ++i) expected.push_back("paint " + Cell(i) + " " + Entry(i));
  // The current cell marked, then the grid framed.
  expected.insert(expected.end(),
                  {"frame " + Cell(3) + " 1,2,3", "frame " + Inset(3) + " " + Entry(0), "frame {0,0,100,388} 1,2,3"});
  // Hovering marks the cell and shows its number with flushing held off.
  const auto hover = [&](SInt16 cell) {
    expected.insert(expected.end(),
                    {"frame " + Cell(cell) + " 1,2,3", "frame " + Inset(cell) + " " + Entry(0), "erase {100,0,124,48}",
                     "fore 1,2,3", "pen 4,116", "text " + std::to_string(cell), "hold 0"});
  };
  // The opening hold is not part of hover, because a move between cells first repaints the old
  // cell under the same hold: "hold 1", paint 37, mark 38, "hold 0". The user then never sees the
  // step with no cell marked.
  expected.push_back("hold 1");
  hover(37);
  expected.insert(expected.end(), {"hold 1", "paint " + Cell(37) + " " + Entry(37)});
  hover(38);
  for (int blink = 0; blink < 3; ++blink)
    expected.insert(expected.end(), {"frame " + Cell(38) + " " + Entry(0), "frame " + Cell(38) + " 1,2,3"});
  EXPECT_EQ(RecordingDisplay::lines(), expected);
}

TEST_F(StyledTextEditorTest, EnterEndsTheEditorOnlyWithoutTheCommandKey) {
  EXPECT_TRUE(EditorKeyEndsEditing(3, 0));
  // 0x100 is the modifier bit of the command key.
  EXPECT_FALSE(EditorKeyEndsEditing(3, 0x100));
  EXPECT_FALSE(EditorKeyEndsEditing('a', 0));
  const Rect r{0, 0, 100, 100};
  WindowRef window = MakeMainWindow(Rect{100, 100, 580, 740});
  (void)window;
  // Character 3 is typed as Control-C here.
  constexpr int kC = 6;
  // The first step types character 3 with Command held, which must not end the editor. Command is
  // then released while Control stays down, and the third step types character 3 alone. Had the
  // first one ended the editor, done() would be 1 and not 3.
  Script script({[&] {
                   backend.PressKey(sc::LGui);
                   backend.PressKey(sc::LCtrl);
                   backend.TapKey(kC);
                 },
                 [&] { backend.ReleaseKey(sc::LGui); }, [&] { backend.TapKey(kC); }});
  StyledTextEditor(r);
  EXPECT_EQ(script.done(), 3u);  // still running after the command-Enter
}

// An in-memory record behind the table's text-edit entries: its text, its
// selection and a line for every call. With nilRecord none is made, and any
// later call is a fault.
class FakeTextEdit {
 public:
  FakeTextEdit(std::string initialText, SInt16 selStart, SInt16 selEnd, bool nilRecord = false)
      : text(std::move(initialText)), start(selStart), end(selEnd), nil_(nilRecord) {
    // The table's entries are lambdas without captures, so they find the record through this
    // static. Only one FakeTextEdit can therefore be in use at a time.
    current_ = this;
    SystemCallTable& t = gSystemCalls;
    t.newTextEdit = [](const Rect* destination, const Rect* view) -> void* {
      Self().log.push_back("new " + RecordingDisplay::RectOf(*destination) + " " + RecordingDisplay::RectOf(*view));
      return Self().nil_ ? nullptr : &Self();
    };
    t.disposeTextEdit = [](void* e) { Add(e, "dispose"); };
    t.activateTextEdit = [](void* e) { Add(e, "activate"); };
    t.deactivateTextEdit = [](void* e) { Add(e, "deactivate"); };
    // Of still checks the pointer, so an idle call on a nil record is logged as a fault.
    t.textEditIdle = [](void* e) { Of(e); };  // too many to log
    t.textEditClick = [](void* e, Point where, Boolean extend) {
      Add(e, "click " + std::to_string(where.h) + "," + std::to_string(where.v) + (extend ? " extend" : ""));
    };
    t.textEditKeyPress = [](void* e, SInt16 key) { Add(e, "key " + std::to_string(key)); };
    t.setTextEditText = [](void* e, const void* text, SInt32 length) {
      Of(e).text.assign(static_cast<const char*>(text), length);
      Add(e, "text " + Of(e).text);
    };
    t.setTextEditSelection = [](void* e, SInt32 s, SInt32 n) {
      // The range is logged as asked but stored clamped to the text: selecting 0-32767 in "abc"
      // logs those numbers and leaves 0-3. Clamping before the cast also keeps the ends at or
      // below the text's size.
      Add(e, "select " + std::to_string(s) + "-" + std::to_string(n));
      const auto size = static_cast<SInt32>(Of(e).text.size());
      Of(e).start = static_cast<SInt16>(std::min(s, size));
      Of(e).end = static_cast<SInt16>(std::min(n, size));
    };
    t.getTextEditSelection = [](void* e, SInt16* s, SInt16* n) {
      *s = Of(e).start;
      *n = Of(e).end;
    };
    // The pointer leads into the string itself and is good only until the text changes or moves,
    // which one of the gradient tests makes happen on purpose.
    t.getTextEditBytes = [](void* e, SInt32* length) {
      *length = static_cast<SInt32>(Of(e).text.size());
      return reinterpret_cast<const UInt8*>(Of(e).text.data());
    };
    t.setTextEditAlignment = [](void* e, SInt16 alignment) { Add(e, "align " + std::to_string(alignment)); };
    t.setTextEditStyle = [](void* e, SInt16 mode, const void* style, Boolean redraw) {
      FakeTextEdit& self = Of(e);
      // The line takes the selection as it stands now, which is how the tests learn the range that
      // a style was meant for.
      self.styles.push_back(StyleLine(mode, self.start, self.end, *static_cast<const TextStyleRecord*>(style), redraw));
      self.log.push_back("style");
      // Called after the style is recorded, so the callback already finds its own call in styles:
      // during the first one the size is 1.
      if (self.onStyle) self.onStyle();
    };
    t.applyTextEditStyleScrap = [](void* e, SInt32 s, SInt32 n, Handle scrap, Boolean redraw) {
      Add(e,
          "scrap " + std::to_string(s) + "-" + std::to_string(n) + " " + ScrapName(scrap) + (redraw ? " redraw" : ""));
    };
    // Only the request is recorded. The caller gets a null handle here and from the style scrap
    // entry below.
    t.getTextEditTextHandle = [](void* e) -> Handle {
      Add(e, "text handle");
      return nullptr;
    };
    t.getTextEditStyleScrap = [](void* e) -> Handle {
      Add(e, "style scrap");
      return nullptr;
    };
    t.cutTextEditSelection = [](void* e) { Add(e, "cut"); };
    t.copyTextEditSelection = [](void* e) { Add(e, "copy"); };
    t.pasteIntoTextEdit = [](void* e) { Add(e, "paste"); };
    t.recalcTextEditLines = [](void* e) { Add(e, "recalc"); };
    t.updateTextEdit = [](void* e, const Rect* r) { Add(e, "update " + RecordingDisplay::RectOf(*r)); };
  }
  ~FakeTextEdit() {
    // The table is reset before the record goes, so that its entries are not left leading to a
    // destroyed object. Entries a test needs must be set again after the next fake is made.
    ResetSystemCalls();
    current_ = nullptr;
  }
  // The table works through this object's address, and a copy's destructor would reset it under
  // the original.
  FakeTextEdit(const FakeTextEdit&) = delete;
  FakeTextEdit& operator=(const FakeTextEdit&) = delete;

  // Gives a line such as "8 @1-3 font 0 face 0 size 0 rgb 1037,2037,3037", with " quiet" at the
  // end when no redraw was asked for. The whole style is printed, so a field set by mistake fails
  // the comparison as well.
  static std::string StyleLine(SInt16 mode, SInt16 s, SInt16 e, const TextStyleRecord& style, bool redraw) {
    return std::to_string(mode) + " @" + std::to_string(s) + "-" + std::to_string(e) + " font " +
           std::to_string(style.font) + " face " + std::to_string(style.face) + " size " + std::to_string(style.size) +
           " rgb " + RecordingDisplay::Rgb(style.color) + (redraw ? "" : " quiet");
  }

  std::string text;
  SInt16 start, end;
  std::vector<std::string> log;     // every call but idle and reading the selection, in order
  std::vector<std::string> styles;  // the set-style calls
  std::function<void()> onStyle;
  Handle scrap = nullptr;  // the resource's handle the scrap should come from

 private:
  static FakeTextEdit& Self() { return *current_; }
  static FakeTextEdit& Of(void* e) {
    // A wrong or null pointer becomes a line in the log and the call goes on with the current
    // record, so the test fails on its comparison and does not crash.
    if (e != current_) Self().log.push_back("call on a nil or stray record");
    return Self();
  }
  static void Add(void* e, std::string line) { Of(e).log.push_back(std::move(line)); }
  // A scrap is a count of style runs, the runs after it.
  static std::string ScrapName(Handle scrap) {
    // Identity is tested first: the resource's own handle is named "styl" whatever it holds.
    if (scrap && scrap == Self().scrap) return "styl";
    SInt16 runs = 0;
    // The size is checked before the copy, so a block too small for the count is not read past its
    // end.
    if (!scrap || GetHandleBlockSize(scrap) < static_cast<SInt32>(sizeof runs)) return "other";
    std::memcpy(&runs, *scrap, sizeof runs);
    return std::to_string(runs) + " runs";
  }
  static inline FakeTextEdit* current_ = nullptr;
  bool nil_;
};

// The expected set-style call in mode 8, where only the colour is filled in. Font, face and size
// stay zero.
std::string ColorLine(SInt16 s, SInt16 e, UInt16 red, UInt16 green = 0, UInt16 blue = 0, bool redraw = true) {
  TextStyleRecord style{};
  style.color[0] = red;
  style.color[1] = green;
  style.color[2] = blue;
  return FakeTextEdit::StyleLine(8, s, e, style, redraw);
}

ScriptedBackend::TimedInputBoxMessage BoxEdit(const std::string& text) {
  InputBoxMessage m;
  m.kind = InputBoxMessage::Kind::EditChanged;
  m.text = text;
  return {m, 0};
}

ScriptedBackend::TimedInputBoxMessage BoxCancel() {
  InputBoxMessage m;
  m.kind = InputBoxMessage::Kind::Command;
  m.command = 1003;
  return {m, 0};
}

// SDL scancodes of the command keys.
constexpr int kKeyR = 21, kKeyF = 9, kKeyT = 23, kKey1 = 30, kKey2 = 31, kKeyB = 5, kKeyS = 22, kKeyL = 15, kKeyC = 6,
              kKeyX = 27, kKeyV = 25, kKeyQ = 20, kKeyP = 19, kKeyI = 12, kKeyU = 24, kKeyO = 18, kKeyH = 11,
              kKeyComma = 54, kKeyPeriod = 55;
constexpr SInt16 kBlack = 5, kRed = 6;  // entries of the editor tests' colour table

// The editor in a main window, its colours from a table where entry 5 is
// black, 6 red and every other i (1000 + i, 2000 + i, 3000 + i).
class StyledTextCommandTest : public StyledTextEditorTest {
 protected:
  void SetUp() override {
    // The base registers null services and resets the shell, so the window and the services below
    // must come after it.
    StyledTextEditorTest::SetUp();
    MakeMainWindow(kWindow);
    // The count with just the main window open. Pick compares against it to tell when a palette
    // has opened or closed.
    windows_ = backend.windowCount();
    // The two lists are function statics and outlive a test, so they are emptied for each one.
    fonts().clear();
    backs().clear();
    DisplayServices s{};
    // Full screen: dialogs centred on the display, not on the window.
    s.fullScreenFlag = [] { return UInt8{1}; };
    s.mainDeviceColor = [](SInt32 i, UInt16* rgb) {
      const UInt16 black[3] = {0, 0, 0}, red[3] = {65535, 0, 0};
      const UInt16 other[3] = {static_cast<UInt16>(1000 + i), static_cast<UInt16>(2000 + i),
                               static_cast<UInt16>(3000 + i)};
      const UInt16* c = i == kBlack ? black : i == kRed ? red : other;
      std::copy(c, c + 3, rgb);
      return true;
    };
    // A background that is neither black nor white, so that putting it back can be recognised in
    // backs().
    s.backColor = [](UInt16* rgb) { std::fill(rgb, rgb + 3, UInt16{7}); };
    s.setBackColor = [](const UInt16* rgb) { backs().push_back(RecordingDisplay::Rgb(rgb)); };
    // The name is a Pascal string: name[0] is the length and the characters start at name + 1. The
    // answer 77 is the number that the font test expects in the style.
    s.openFontByName = [](ConstStr255Param name) -> SInt16 {
      fonts().emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
      return 77;
    };
    RegisterDisplayServices(&s);
  }

  // Statics, because the service lambdas have no captures to reach a member through.
  static std::vector<std::string>& fonts() {
    static std::vector<std::string> opened;
    return opened;
  }
  static std::vector<std::string>& backs() {
    static std::vector<std::string> set;
    return set;
  }

  // The steps of a command key, of a palette pick (-1 cancels) and of Enter.
  // A modifier is read when the key's event is taken, so it is released a
  // step later.
  std::vector<Step> Command(int scancode) {
    return {[this, scancode] {
              backend.PressKey(sc::LGui);
              backend.TapKey(scancode);
            },
            [this] { backend.ReleaseKey(sc::LGui); }};
  }
  std::vector<Step> Pick(SInt16 cell) {
    // The first step holds the script until the palette window is open; input sent sooner would go
    // to the editor.
    std::vector<Step> steps{[this] { return backend.windowCount() > windows_; }};
    if (cell < 0) {
      steps.insert(steps.end(), {[this] { backend.SetGlobalMouse(0, 0); }, [this] { backend.TapKey(sc::Escape); }});
    } else {
      steps.insert(steps.end(), {[this, cell] { MouseOverCell(cell); }, [this] { backend.SetLeftButton(true); },
                                 [this] { backend.SetLeftButton(false); }});
    }
    // After the palette has closed, three empty steps leave the editor some ticks to act on the
    // answer before the next part of the script sends input.
    steps.insert(steps.end(), {[this] { return backend.windowCount() == windows_; }, [] {}, [] {}, [] {}});
    return steps;
  }
  // The user's selection, made once the editor has selected everything.
  static std::vector<Step> Selecting(FakeTextEdit& edit, SInt16 start, SInt16 end) {
    // Written straight into the fake, so it leaves no "select" line in the log. The lambda keeps a
    // reference, so the fake must outlive the script.
    return {[&edit, start, end] {
      edit.start = start;
      edit.end = end;
    }};
  }
  // The editor takes the mouse where it is, not where the event says.
  std::vector<Step> ClickInRect() {
    return {[this] {
              // The same spot in two systems: the backend's mouse is global, {100 + 0 + 10, 100 +
              // 0 + 10} = 110,110, while the button event carries 10,10 within the window.
              backend.SetGlobalMouse(kWindow.left + kRect.left + 10, kWindow.top + kRect.top + 10);
              backend.PressButton(kRect.left + 10, kRect.top + 10);
            },
            [this] { backend.ReleaseButton(kRect.left + 10, kRect.top + 10); }};
  }
  std::vector<Step> BoxClosed() {
    // Waits for the latest input box to be closed, then leaves two ticks for its answer to be
    // applied.
    return {[this] { return !backend.inputBoxes().empty() && backend.inputBoxes().back().closed; }, [] {}, [] {}};
  }
  std::vector<Step> Enter() {
    // Enter is character 3, typed as Control-C.
    return {[this] {
              backend.PressKey(sc::LCtrl);
              backend.TapKey(kKeyC);
            },
            [this] { backend.ReleaseKey(sc::LCtrl); }};
  }
  // Runs the editor over the steps, then Enter.
  void Run(std::vector<std::vector<Step>> parts) {
    std::vector<Step> steps;
    parts.push_back(Enter());
    for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    // A single command key gives 2 steps and Enter adds 2, so 3 of the 4 are expected to run.
    const size_t count = steps.size() - 1;  // it ends before Enter's release
    // By the Script's index rule the first rescue is Control-C, after one second; its release
    // follows, and then Escape, which closes a palette left open.
    Script script(std::move(steps), {[this] { backend.TapKey(sc::Escape); },
                                     [this] {
                                       backend.PressKey(sc::LCtrl);
                                       backend.TapKey(kKeyC);
                                     },
                                     [this] { backend.ReleaseKey(sc::LCtrl); }});
    StyledTextEditor(kRect);
    // A lower count means that the editor ended before the script was through, a higher one that
    // it did not end on Enter.
    EXPECT_EQ(script.done(), count);
    // The release step has not run, so Control is let go here; otherwise the next case of a loop
    // would begin with it held.
    backend.ReleaseKey(sc::LCtrl);
  }

  // A Rect is top, left, bottom, right, so this content area is 640 wide and 480 high with its
  // corner at 100,100.
  static constexpr Rect kWindow{100, 100, 580, 740};
  static constexpr Rect kRect{0, 0, 100, 100};

 private:
  size_t windows_ = 0;
};

// One command with its palette answers in order, where -1 cancels, then the text, the selection it
// works on and the style calls expected from it.
struct PaletteCase {
  const char* name;
  int key;
  std::vector<SInt16> picks;
  std::string text;
  SInt16 start, end;
  std::vector<std::string> styles;
};

TEST_F(StyledTextCommandTest, PaletteCommandsColourTheSelection) {
  // For characters, the gradient runs over the whole selection: 4 characters from 0 to 65535 give
  // 0, 16383, 32767, 49151. For words it starts again at each word and uses that word's length:
  // "cde" gives 0, 65535 / 3 = 21845 and 43690. Spaces get no call. A word cut by the selection
  // counts only its selected part, so 1-4 of "ab cd" leaves "b" and "c", each a single character
  // in the start colour. The word calls ask for no redraw.
  const std::vector<PaletteCase> cases = {
      {"colour", kKeyR, {37}, "abcd", 1, 3, {ColorLine(1, 3, 1037, 2037, 3037)}},
      {"colour cancelled", kKeyR, {-1}, "abcd", 1, 3, {}},
      {"characters from black to red",
       kKey1,
       {kBlack, kRed},
       "abcd",
       0,
       4,
       {ColorLine(0, 1, 0), ColorLine(1, 2, 16383), ColorLine(2, 3, 32767), ColorLine(3, 4, 49151)}},
      {"characters from red to black",
       kKey1,
       {kRed, kBlack},
       "xabx",
       1,
       3,
       {ColorLine(1, 2, 65535), ColorLine(2, 3, 32768)}},
      {"characters, start cancelled", kKey1, {-1}, "abcd", 0, 4, {}},
      {"characters, end cancelled", kKey1, {kBlack, -1}, "abcd", 0, 4, {}},
      {"words restart at each word",
       kKey2,
       {kBlack, kRed},
       "  ab cde",
       0,
       8,
       {ColorLine(2, 3, 0, 0, 0, false), ColorLine(3, 4, 32767, 0, 0, false), ColorLine(5, 6, 0, 0, 0, false),
        ColorLine(6, 7, 21845, 0, 0, false), ColorLine(7, 8, 43690, 0, 0, false)}},
      {"words end at the selection",
       kKey2,
       {kBlack, kRed},
       "ab cd",
       1,
       4,
       {ColorLine(1, 2, 0, 0, 0, false), ColorLine(3, 4, 0, 0, 0, false)}},
      {"words, end cancelled", kKey2, {kBlack, -1}, "  ab cde", 0, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextEdit edit(c.text, c.start, c.end);
    // The selection is set by a step and not just by the constructor, because the editor selects
    // everything when it starts.
    std::vector<std::vector<Step>> parts{Selecting(edit, c.start, c.end), Command(c.key)};
    for (SInt16 pick : c.picks) parts.push_back(Pick(pick));
    backs().clear();
    Run(parts);
    EXPECT_EQ(edit.styles, c.styles);
    // The selection is the one the command found.
    EXPECT_EQ(edit.start, c.start);
    EXPECT_EQ(edit.end, c.end);
    // The colour command sets a white background and then puts back the one it found, 7,7,7 from
    // the fixture, also when the palette is cancelled.
    if (c.key == kKeyR) {
      EXPECT_EQ(backs(), (std::vector<std::string>{"65535,65535,65535", "7,7,7"}));
    }
  }
}

TEST_F(StyledTextCommandTest, TheWordGradientStopsAfterAWordWhileTheButtonIsDown) {
  FakeTextEdit edit("  ab cde fg", 0, 11);
  // The button goes down while the first word is coloured and comes up again
  // in the wait after the command.
  edit.onStyle = [&] {
    // The button goes down during the call for "a". The command still colours "b" and stops only
    // before "cde", so two calls are expected. The limit to the first call keeps the later ones
    // from pressing it again.
    if (edit.styles.size() == 1) backend.SetLeftButton(true);
  };
  Run({Command(kKey2), Pick(kBlack), Pick(kRed), {[&] { backend.SetLeftButton(false); }}});
  EXPECT_EQ(edit.styles,
            (std::vector<std::string>{ColorLine(2, 3, 0, 0, 0, false), ColorLine(3, 4, 32767, 0, 0, false)}));
  // Stopping early must still put the user's selection back.
  EXPECT_EQ(edit.start, 0);
  EXPECT_EQ(edit.end, 11);
  EXPECT_EQ(std::count(edit.log.begin(), edit.log.end(), "update {0,0,100,100}"), 2);  // at the start and after
}

// A record whose text moves to a new block at each set-style call, as a real
// one may: the bytes read before are gone.
TEST_F(StyledTextCommandTest, TheWordGradientOutlivesTheRecordsTextMoving) {
  FakeTextEdit edit("ab ab ab ab ab ab ab ab", 0, 23);  // too long to sit inside the string
  edit.onStyle = [&] {
    // A larger block each time, so that the one freed is not handed back next.
    std::string moved;
    moved.reserve(edit.text.capacity() + 32);
    moved = edit.text;
    // The old bytes are blanked before their block is freed. Code that still read through the old
    // pointer would then be likely to find spaces, and so miss words, rather than pass by luck on
    // unchanged memory.
    std::fill(edit.text.begin(), edit.text.end(), ' ');
    edit.text.swap(moved);  // the old block freed here
  };
  Run({Command(kKey2), Pick(kBlack), Pick(kRed)});
  std::vector<std::string> expected;
  // The eight words start at 0, 3, 6 and so on up to 21. Each has two characters, coloured 0 and
  // 65535 / 2 = 32767.
  for (SInt16 word = 0; word < 23; word += 3)
    expected.insert(expected.end(),
                    {ColorLine(word, word + 1, 0, 0, 0, false), ColorLine(word + 1, word + 2, 32767, 0, 0, false)});
  EXPECT_EQ(edit.styles, expected);
}

// Not a scancode, so it cannot be confused with a key in the table below.
constexpr int kClick = -1;

struct KeyCase {
  const char* name;
  int key;  // kClick: a click inside the rect
  bool command;
  std::vector<std::string> log;  // between the start's calls and Enter's
  std::vector<std::string> styles;
};

TEST_F(StyledTextCommandTest, EachKeyMakesItsCallsOnTheRecord) {
  // The expected call in mode 2, on the selection 0-2, with only the face filled in. The face keys
  // use one bit each, from 1 for bold to 64 for extend.
  const auto face = [](UInt8 bits) {
    TextStyleRecord style{};
    style.face = bits;
    return std::vector<std::string>{FakeTextEdit::StyleLine(2, 0, 2, style, true)};
  };
  // An unassigned command key must leave the log empty: it is not typed as a character. The same
  // key without Command arrives as 113, the code of 'q'. Clearing sets an empty text and then
  // applies a scrap with a count of zero runs over the whole range, so that no old style is left
  // behind.
  const std::vector<KeyCase> cases = {
      {"plain", kKeyP, true, {"style"}, face(0)},
      {"bold", kKeyB, true, {"style"}, face(1)},
      {"italic", kKeyI, true, {"style"}, face(2)},
      {"underline", kKeyU, true, {"style"}, face(4)},
      {"outline", kKeyO, true, {"style"}, face(8)},
      {"shadow", kKeyH, true, {"style"}, face(16)},
      {"condense", kKeyComma, true, {"style"}, face(32)},
      {"extend", kKeyPeriod, true, {"style"}, face(64)},
      {"select all", sc::A, true, {"select 0-32767"}, {}},
      {"copy", kKeyC, true, {"copy"}, {}},
      {"cut", kKeyX, true, {"cut"}, {}},
      {"paste", kKeyV, true, {"paste"}, {}},
      {"handles of the whole text", kKeyS, true, {"select 0-32767", "text handle", "style scrap"}, {}},
      {"emptied, style and all", kKeyL, true, {"text ", "scrap 0-32767 0 runs", "recalc", "update {0,0,100,100}"}, {}},
      {"another command key", kKeyQ, true, {}, {}},
      {"typed", kKeyQ, false, {"key 113"}, {}},
      {"click", kClick, false, {"click 10,10"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextEdit edit("abc", 0, 2);
    std::vector<Step> input;
    if (c.key == kClick)
      input = ClickInRect();
    else if (c.command)
      input = Command(c.key);
    else
      input = {[this, key = c.key] { backend.TapKey(key); }};
    Run({Selecting(edit, 0, 2), input});
    // What the editor does on its own at the start: it makes the record with one rect as both
    // destination and view, activates it, selects everything and draws. Deactivate and dispose
    // follow at the end, in that order.
    std::vector<std::string> log{"new {0,0,100,100} {0,0,100,100}", "activate", "select 0-32767",
                                 "update {0,0,100,100}"};
    log.insert(log.end(), c.log.begin(), c.log.end());
    log.insert(log.end(), {"deactivate", "dispose"});
    EXPECT_EQ(edit.log, log);
    EXPECT_EQ(edit.styles, c.styles);
  }
}

// The messages given to the input box, then the style calls and the font names that must come of
// them.
struct BoxCase {
  const char* name;
  int key;
  std::vector<ScriptedBackend::TimedInputBoxMessage> box;
  std::vector<std::string> styles;
  std::vector<std::string> fonts;
};

TEST_F(StyledTextCommandTest, FontAndSizeApplyWhatTheBoxAnswersOnOk) {
  // Only the field being changed is set: the font in mode 1, the size in mode 4.
  TextStyleRecord font{}, size{};
  font.font = 77;
  size.size = 18;
  // A line end in the box's text acts as OK and is not part of the answer: "Monaco\r\n" opens the
  // font "Monaco". On cancel the font is not even looked up.
  const std::vector<BoxCase> cases = {
      {"font", kKeyF, {BoxEdit("Monaco\r\n")}, {FakeTextEdit::StyleLine(1, 0, 2, font, true)}, {"Monaco"}},
      {"font cancelled", kKeyF, {BoxEdit("Monaco"), BoxCancel()}, {}, {}},
      {"size", kKeyT, {BoxEdit("18\r\n")}, {FakeTextEdit::StyleLine(4, 0, 2, size, true)}, {}},
      {"size cancelled", kKeyT, {BoxEdit("18"), BoxCancel()}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextEdit edit("abc", 0, 2);
    fonts().clear();
    // Set afresh for each case, so that the sizes and the flag checked below come from this case's
    // command and not from the one before.
    InitDialogDefaults();
    backend.ScriptInputBox(c.box, "");
    Run({Selecting(edit, 0, 2), Command(c.key), BoxClosed()});
    EXPECT_EQ(edit.styles, c.styles);
    EXPECT_EQ(fonts(), c.fonts);
    const bool font = c.key == kKeyF;
    EXPECT_EQ(backend.inputBoxes().back().prompt, font ? "Set text font to:" : "Set font size to:");
    EXPECT_EQ(backend.inputBoxes().back().initial, font ? "Geneva" : "12");
    EXPECT_EQ(DialogDefaults.extraWidth, 256);
    EXPECT_EQ(DialogDefaults.extraHeight, 96);
    EXPECT_EQ(DialogDefaults.reservedFlag, font ? 1 : 0);
  }
}

TEST_F(StyledTextCommandTest, WithoutARecordEveryCommandDoesNothing) {
  // The table answers the request for a new record with null, and from then on each call, even
  // idle, would add a fault line.
  FakeTextEdit edit("", 0, 0, true);
  backend.ScriptInputBox({BoxEdit("Monaco\r\n")}, "");
  std::vector<std::vector<Step>> parts;
  for (int key : {kKeyB, sc::A, kKeyS, kKeyL, kKeyC, kKeyX, kKeyV}) parts.push_back(Command(key));
  parts.insert(parts.end(), {Command(kKeyR), Pick(37), Command(kKey1), Pick(kBlack), Pick(kRed), Command(kKey2),
                             Pick(kBlack), Pick(kRed), Command(kKeyF), BoxClosed()});
  // The second box is scripted by a step, after the first has closed, so the font box cannot take
  // the size's answer.
  parts.push_back({[&] { backend.ScriptInputBox({BoxEdit("18\r\n")}, ""); }});
  parts.insert(parts.end(), {Command(kKeyT), BoxClosed()});
  parts.push_back({[&] { backend.TapKey(kKeyQ); }});
  parts.push_back(ClickInRect());
  Run(parts);
  // The one request for a record and nothing after it: no activate, no dispose and no call on
  // null.
  EXPECT_EQ(edit.log, (std::vector<std::string>{"new {0,0,100,100} {0,0,100,100}"}));
  // The font is still opened by name, though there is no record to apply it to.
  EXPECT_EQ(fonts(), (std::vector<std::string>{"Monaco"}));
}

TEST_F(StyledTextCommandTest, PlaceTextDrawsTheStyledResource) {
  FakeTextEdit edit("", 0, 0);
  // Static so that the resource lambda can use them without a capture.
  static Handle text, style;
  // Exactly five bytes with no terminator, so the length has to come from the handle.
  text = NewHandleBlock(5);
  std::memcpy(*text, "Hello", 5);
  style = NewHandleBlockClear(20);
  // The fake knows the style by this handle, so the log shows "styl" only if the resource's own
  // handle is passed on.
  edit.scrap = style;
  gSystemCalls.getResource = [](OSType type, SInt16 id) {
    EXPECT_EQ(id, 128);
    return type == FOUR_CHAR_CODE("TEXT") ? text : type == FOUR_CHAR_CODE("styl") ? style : nullptr;
  };
  const Rect r{10, 20, 110, 220};
  PlaceText(128, r);
  EXPECT_EQ(edit.log, (std::vector<std::string>{"new {10,20,110,220} {10,20,110,220}", "text Hello",
                                                "scrap 0-32767 styl", "recalc", "update {10,20,110,220}", "dispose"}));
  // The handles are still the test's to release after PlaceText, which uses them without disposing
  // of them.
  DisposeHandleBlock(text);
  DisposeHandleBlock(style);
}

TEST_F(StyledTextCommandTest, PlaceTextWithoutItsStyleResourceIsFatal) {
  // The failure ends the process, so it runs in a child. The parent can see only the exit status
  // and the error output, which is why the box's caption and text are checked in there and
  // reported as a marker line.
  auto child = testsupport::RunInChild([] {
    testsupport::RecordingMessageBox boxes;
    boxes.onBox = [](const testsupport::RecordingMessageBox::Box& box) {
      if (box.caption == "PlaceText()" && box.text == "Error: Failed to load 'styl' resource.")
        std::fputs("[box ok]\n", stderr);
    };
    PlaceText(128, Rect{0, 0, 10, 10});
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.exitStatus, 1);
  EXPECT_NE(child.stderrText.find("[box ok]"), std::string::npos) << child.stderrText;
}

// The port's procedures as the fake table hands them over, and a line for
// each set the port is given.
struct PortProcs {
  static inline PortDrawingProcs own{};
  static inline bool hasOwn = false;
  static inline std::vector<std::string> installed;
  // Line and Standard do nothing. They are told apart by their addresses, which lets a set of
  // procedures be named in the log.
  static void Line() {}
  static void Standard() {}
  static void Install() {
    installed.clear();
    own = PortDrawingProcs{};
    own.textProc = Line;
    own.lineProc = Line;
    // A null answer stands for a port that has no procedures of its own.
    gSystemCalls.getPortDrawingProcs = [] { return hasOwn ? &own : nullptr; };
    gSystemCalls.standardDrawingProcs = [](PortDrawingProcs* out) {
      *out = PortDrawingProcs{};
      out->textProc = Standard;
      out->lineProc = Standard;
    };
    gSystemCalls.setPortDrawingProcs = [](PortDrawingProcs* procs) {
      // Null is logged as "none" and the port's own set as "own". Anything else is taken for a
      // copy and described by its text and line procedures.
      if (!procs) return installed.push_back("none");
      if (procs == &own) return installed.push_back("own");
      const auto name = [](DrawingProc p) -> std::string {
        return p == Line ? "line" : p == Standard ? "standard" : p == EmptyTextDrawingProc ? "empty" : "?";
      };
      installed.push_back("copy text " + name(procs->textProc) + " line " + name(procs->lineProc));
    };
  }
};

struct ProcsCase {
  const char* name;
  bool portHasProcs;
  UInt8 keepTextDrawing;
  std::vector<std::string> installed;
};

TEST_F(StyledTextCommandTest, NewStyledTextEditDrawsNoTextUnlessAskedAndPutsTheProcsBack) {
  // Text drawing is turned off by putting the empty procedure into a copy; the line procedure
  // stays in all four cases. The copy starts from the port's own set or, if it has none, from the
  // standard one, and what is put back at the end is the own set or null.
  const std::vector<ProcsCase> cases = {
      {"own procedures", true, 0, {"copy text empty line line", "own"}},
      {"own procedures, text kept", true, 1, {"copy text line line line", "own"}},
      {"standard procedures", false, 0, {"copy text empty line standard", "none"}},
      {"standard procedures, text kept", false, 1, {"copy text standard line standard", "none"}},
  };
  TextStyleRecord record{};
  record.size = 9;
  Handle style = NewHandleBlock(sizeof record);
  std::memcpy(*style, &record, sizeof record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextEdit edit("", 0, 0);
    PortProcs::hasOwn = c.portHasProcs;
    // Called after the fake is made, because the destructor of the previous case's fake has reset
    // the table.
    PortProcs::Install();
    // The style is applied while the copy is installed.
    edit.onStyle = [&] { EXPECT_EQ(PortProcs::installed.size(), 1u); };
    const Rect r{0, 0, 50, 60};
    void* made = NewStyledTextEdit(PStr("Hi").GetPtr(), r, style, 1, c.keepTextDrawing);
    EXPECT_EQ(made, &edit);
    EXPECT_EQ(PortProcs::installed, c.installed);
    EXPECT_EQ(edit.log, (std::vector<std::string>{"new {0,0,50,60} {0,0,50,60}", "text Hi", "select 0-32767", "align 1",
                                                  "style"}));
    // Mode 15 is the sum of the modes seen in the other tests: 1 font, 2 face, 4 size and 8
    // colour. The range is 0-2 because the selection 0-32767 was clamped to "Hi".
    EXPECT_EQ(edit.styles, (std::vector<std::string>{FakeTextEdit::StyleLine(15, 0, 2, record, true)}));
  }
  DisposeHandleBlock(style);
  EmptyStyledTextProc();
  EmptyStyledTextHook();
}

TEST_F(StyledTextCommandTest, NewStyledTextEditAppliesOnlyAWholeStyleRecord) {
  constexpr SInt32 kNil = -1;
  // No handle, an empty one, a single byte and one byte less than a record: in each case the style
  // must be left out, as reading a whole record would run past the block.
  for (SInt32 size : {kNil, SInt32{0}, SInt32{1}, static_cast<SInt32>(sizeof(TextStyleRecord)) - 1}) {
    SCOPED_TRACE(size);
    FakeTextEdit edit("", 0, 0);
    Handle style = size == kNil ? nullptr : NewHandleBlockClear(size);
    NewStyledTextEdit(PStr("Hi").GetPtr(), Rect{0, 0, 50, 60}, style, 0, 0);
    EXPECT_TRUE(edit.styles.empty());
    if (style) DisposeHandleBlock(style);
  }
}

}  // namespace
