// Shared fixtures for the engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sys.h"

namespace testsupport {

struct ChildResult {
  bool exited = false;     // ended through exit() or a return from main
  int exitStatus = -1;     // valid when exited
  int signal = 0;          // the signal that ended it, 0 for none
  bool timedOut = false;   // killed after the time limit
  std::string stdoutText;
  std::string stderrText;
};

// Runs body in a forked child (which leaves with status 0 when body returns)
// and collects how it ended and what it printed. The child's $TMPDIR is a
// folder of the parent's, removed with whatever the child left in it.
ChildResult RunInChild(const std::function<void()>& body, int timeoutMs = 30000);

// Records every message box while alive; restores the previous sink after.
class RecordingMessageBox {
 public:
  struct Box {
    std::string caption;
    std::string text;
  };
  RecordingMessageBox();
  ~RecordingMessageBox();
  RecordingMessageBox(const RecordingMessageBox&) = delete;
  RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

  const std::vector<Box>& boxes() const { return boxes_; }
  // Called after each box is recorded (for ordering checks).
  std::function<void(const Box&)> onBox;

 private:
  static void Sink(const char* caption, const char* text, void* self);
  std::vector<Box> boxes_;
  MessageBoxSink previous_;
};

// Why this process cannot act as another user (nobody, 65534), or "" where
// it can: only root can, and only where its user namespace maps nobody (one
// that maps root alone, as `unshare --user --map-root-user` makes, does not).
std::string WhyNoOtherUser();

// A fresh folder under $TMPDIR, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Stands in for the system's clocks while alive. Time moves only when the test
// moves it, by `stepPerRead` at each monotonic read, or by a sleep.
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  uint64_t nanoseconds = 1000000000ull;
  int64_t wallSeconds = 1700000000;  // 2023-11-14 22:13:20 UTC
  int32_t localOffsetSeconds = 0;
  uint64_t stepPerRead = 0;
  // How many more reads move the clock by stepPerRead; then it stands still
  // (a bound for a test whose code might read the clock for ever).
  uint64_t movingReadsLeft = UINT64_MAX;

  void AdvanceMilliseconds(uint64_t ms) {
    nanoseconds += ms * 1000000ull;
  }

 private:
  ClockSource source_;
};

// Loads the GL driver libraries for good before SDL_Init in binaries that open
// windows or GL: SDL's video start-up and Mesa leave small blocks behind, and
// LeakSanitizer can only name (and suppress) them while their module is still
// mapped at exit. Returns false when one of them could not be loaded.
bool PinGraphicsLibraries();

// Runs xdotool with the given arguments, bounded to 10 s; true on success.
bool RunXdotool(const std::string& args);
// The X window id of our window with exactly this title, after waiting up to
// 120 s for it to appear; empty when it never does. The window is focused.
std::string FindAndFocusXWindow(const std::string& title);
// Starts the built program as a new user would meet it: its preferences
// folder (AppData, XDG_DATA_HOME, HOME) at home, the null sound driver, boxes
// on stderr, no session bus (SessionBus.h), the test's display (or SDL's
// offscreen driver without one), its TMPDIR and the sanitizers' options; then the extra "NAME=value" entries,
// each in place of any entry of that name (a bare "NAME" takes the variable
// away). Its stderr goes to the file `stderrPath` names, when one does.
// beforeStart runs in the child just before the program starts (to give it a
// root of its own, say); it may call only what is safe after a fork, and ends
// the child itself when it fails. args follow the program's name on its
// command line. The child's process id, or -1.
pid_t StartBundleProgram(const std::string& program, const std::string& home, const std::vector<std::string>& extra,
                         const std::string& stderrPath = "", const std::function<void()>& beforeStart = {},
                         const std::vector<std::string>& args = {});
// How many "step=" lines the program's trace file holds (0 when it has none).
int CountTraceSteps(const std::string& tracePath);
// Whether the program's trace shows its first frame presented (the start-up
// phases, written once that frame is shown) and a step after it.
bool TraceRunsPastFirstFrame(const std::string& tracePath);
// The last step a presented frame shows, as the program's trace tells in its
// "frame=N step=S" lines (written once the frame is presented); 0 before the
// first. Only the file's tail is read: the trace grows by a line a step.
unsigned long LastStepShown(const std::string& tracePath);
// The newest whole line of the file that starts with the prefix, from its
// last tailBytes only (a trace gains a line a step); empty when there is none.
std::string LastWholeLine(const std::string& path, std::string_view prefix, size_t tailBytes);
// Kills and reaps a started program on every way out of a test, unless the
// test has reaped it itself and said so.
struct ProgramReaper {
  pid_t pid;
  bool reaped = false;
  ~ProgramReaper();
};
// Asks the window to close as its close button does (WM_DELETE_WINDOW).
bool SendDeleteWindow(const std::string& window);

// An RGB picture, a byte a sample, rows top down.
struct Picture {
  int width = 0, height = 0;
  std::string pixels;
  // Every pixel the same colour.
  bool Flat() const;
  // The brightest sample of the pixel at (x, y).
  int Brightness(int x, int y) const;
};
// A P6 file as CaptureScreenRect writes it (8 or 16 bits a sample, kept as 8); empty
// when it cannot be read.
Picture ReadPpm(const std::string& path);
// Writes what the screen shows in the rectangle of the root window (desktop
// coordinates) to ppmPath as a P6 file; true on success. The root window is
// read, not a window's own: the game's has a DirectColor visual, whose
// pixels are not its colours.
bool CaptureScreenRect(int x, int y, int width, int height, const std::string& ppmPath);

// A row's description as a test name: "a binary list" is "ABinaryList".
std::string CaseName(const std::string& what);

// Registers a case of `suite` for each row, named "test/RowName", that runs
// the body with that row: rows that each start the real program are then
// ctest entries of their own in a private suite (cmake/DuvuvuSuites.cmake),
// not shares of one entry's time. A fixture's body is a public member of it;
// a plain one a function. Called from a namespace-scope initialiser, as the
// TEST macros register theirs.
template <typename Fixture, typename Row>
bool RegisterRowCases(const char* suite, const std::string& test, const std::vector<std::pair<std::string, Row>>& rows,
                      void (Fixture::*body)(const Row&), const char* file, int line) {
  class Case : public Fixture {
   public:
    Case(void (Fixture::*body)(const Row&), const Row& row) : body_(body), row_(row) {}
    void TestBody() override { (this->*body_)(row_); }

   private:
    void (Fixture::*body_)(const Row&);
    Row row_;
  };
  for (const auto& [name, row] : rows)
    ::testing::RegisterTest(suite, (test + "/" + CaseName(name)).c_str(), nullptr, nullptr, file, line,
                            [body, row]() -> Fixture* { return new Case(body, row); });
  return true;
}

template <typename Row>
bool RegisterRowCases(const char* suite, const std::string& test, const std::vector<std::pair<std::string, Row>>& rows,
                      void (*body)(const Row&), const char* file, int line) {
  class Case : public ::testing::Test {
   public:
    Case(void (*body)(const Row&), const Row& row) : body_(body), row_(row) {}
    void TestBody() override { body_(row_); }

   private:
    void (*body_)(const Row&);
    Row row_;
  };
  for (const auto& [name, row] : rows)
    ::testing::RegisterTest(suite, (test + "/" + CaseName(name)).c_str(), nullptr, nullptr, file, line,
                            [body, row]() -> ::testing::Test* { return new Case(body, row); });
  return true;
}

// Writes a whole file (binary); returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);

// What tells a socket file (an X display's in /tmp/.X11-unix) from the next
// one made at its path, as tests/test-run records it: its inode and the
// change time its server's bind gave it. Empty where there is none.
std::string SocketFileIdentity(const std::string& path);

// What python3's plistlib, a reader other than ours, makes of the property
// list at `path`: the text of the Python `expression`, evaluated with the
// list loaded as `d`. `available` is false only when python3 is not
// installed; `status` is the script's exit status and `out` its output.
struct PlistlibResult {
  bool available = false;
  int status = -1;
  std::string out;
};
PlistlibResult ReadWithPlistlib(const std::string& path, const std::string& expression);
// What python3 prints running the script at `script` with `args`, in the
// same terms.
PlistlibResult RunPython(const std::string& script, const std::vector<std::string>& args);

}  // namespace testsupport
