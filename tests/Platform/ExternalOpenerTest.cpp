#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "Backend.h"
#include "ScriptedBackend.h"
#include "SdlBackend.h"
#include "TestSupport.h"

namespace {

// Puts a fake xdg-open first on PATH for the test's lifetime.
class FakeXdgOpen {
 public:
  explicit FakeXdgOpen(const std::string& script) {
    std::string path = dir_ / "xdg-open";
    testsupport::WriteFile(path, "#!/bin/sh\n" + script);
    chmod(path.c_str(), 0755);
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeXdgOpen() { setenv("PATH", oldPath_.c_str(), 1); }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  std::string oldPath_;
};

std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 2000; ++i) {
    std::string text = testsupport::ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return testsupport::ReadFile(path);
}

// The C library keeps the signals below SIGRTMIN for its threads: sigaction
// refuses them, so the opener cannot set them back, and a program that uses
// them sets its own handler. A parent may leave them ignored (ninja does, and
// so every ctest it starts): the opened program's ignored set, those aside.
std::string IgnoredBeyondTheLibrarysOwn(const std::string& record) {
  std::istringstream lines(record);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SigIgn:\t", 0) == 0) {
      unsigned long long ignored = std::strtoull(line.c_str() + 8, nullptr, 16);
      for (int number = 32; number < SIGRTMIN; ++number) ignored &= ~(1ULL << (number - 1));
      char text[32];
      std::snprintf(text, sizeof text, "SigIgn:\t%016llx", ignored);
      line = text;
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

TEST(ExternalOpener, PassesTheTextAsOneArgumentAndReturnsAtOnce) {
  testsupport::TempDir out;
  std::string record = out / "args";
  const std::string gate = out / "gate";
  const std::string done = out / "done";
  // Writes its argument count and arguments, then lingers until the test
  // opens the gate, which it does only once the call has returned (an opener
  // waited for gives up after a minute, without its mark).
  FakeXdgOpen fake("printf '%s|%s\\n' \"$#\" \"$1\" > '" + record + "'\ni=0\nwhile [ ! -e '" + gate +
                   "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n[ -e '" + gate + "' ] && echo done > '" +
                   done + "'\n");
  EXPECT_EQ(DefaultExternalOpener("a b\"c", nullptr), 0);
  ASSERT_TRUE(testsupport::WriteFile(gate, ""));
  EXPECT_EQ(WaitForFile(done), "done\n") << "the call waited for the opener";
  EXPECT_EQ(WaitForFile(record), "1|a b\"c\n");
}

TEST(ExternalOpener, NoShellInterpretsTheText) {
  testsupport::TempDir out;
  std::string record = out / "args";
  std::string marker = out / "injected";
  FakeXdgOpen fake("printf '%s\\n' \"$1\" > '" + record + "'\n");
  std::string text = "x; touch " + marker + " $(touch " + marker + ")";
  EXPECT_EQ(DefaultExternalOpener(text.c_str(), nullptr), 0);
  EXPECT_EQ(WaitForFile(record), text + "\n");
  EXPECT_TRUE(testsupport::ReadFile(marker).empty());
  struct stat st;
  EXPECT_NE(stat(marker.c_str(), &st), 0);
}

TEST(ExternalOpener, ReplaceableSinkIsUsedByTheBackend) {
  struct Seen {
    std::string text;
  } seen;
  auto sink = [](const char* text, void* context) {
    static_cast<Seen*>(context)->text = text;
    return 5;
  };
  ExternalOpener previous = SetExternalOpener(sink, &seen);
  // The SDL backend's OpenExternal is the base one; no video is needed.
  EXPECT_EQ(GetBackend().OpenExternal("http://example.invalid/"), 5);
  EXPECT_EQ(seen.text, "http://example.invalid/");
  SetExternalOpener(previous, nullptr);
}

// What the game does to its own signals must not reach the program it opens:
// video start-up ignores SIGPIPE, a user's nohup ignores SIGHUP, a thread may
// block signals. The stand-in opener reports its own mask and ignored set, and
// whether `yes` at the head of a pipe whose reader has gone ends by SIGPIPE
// (status 141) as it does from a shell, rather than failing its write.
TEST(ExternalOpener, TheOpenedProgramStartsWithDefaultSignalsAndAnEmptyMask) {
  testsupport::TempDir out;
  const std::string record = out / "signals";
  FakeXdgOpen fake("out='" + record +
                   "'\n"
                   "{ yes; echo \"yes ended $?\" > \"$out.yes\"; } | head -c1 > /dev/null\n"
                   "while read -r line; do case $line in SigBlk:*|SigIgn:*) echo \"$line\";; esac; done "
                   "< /proc/$$/status > \"$out.tmp\"\n"
                   "cat \"$out.yes\" >> \"$out.tmp\"\n"
                   "mv \"$out.tmp\" \"$out\"\n");
  struct ParentState {
    const char* name;
    void (*apply)();
  };
  const ParentState states[] = {
      {"video start-up alone", [] {}},
      {"more signals ignored",
       [] {
         signal(SIGHUP, SIG_IGN);
         signal(SIGUSR1, SIG_IGN);
         signal(SIGRTMIN + 2, SIG_IGN);
       }},
      {"signals blocked",
       [] {
         sigset_t blocked;
         sigemptyset(&blocked);
         for (int number : {SIGPIPE, SIGTERM, SIGUSR2, SIGRTMIN + 3}) sigaddset(&blocked, number);
         pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
       }},
      {"the C library's own signals ignored, as ninja leaves them",
       [] {
         // The kernel's own sigaction: the C library's refuses these.
         struct {
           void (*handler)(int);
           unsigned long flags;
           void (*restorer)();
           unsigned long mask;
         } ignored = {SIG_IGN, 0, nullptr, 0};
         for (int number = 32; number < SIGRTMIN; ++number)
           if (syscall(SYS_rt_sigaction, number, &ignored, nullptr, sizeof ignored.mask) != 0) std::_Exit(21);
       }},
  };
  struct Path {
    const char* name;
    int (*open)(Backend& backend, const char* text);
  };
  // The help screen's and the sound library's links reach the opener through
  // the current backend's OpenExternal.
  const Path paths[] = {
      {"the default opener", [](Backend&, const char* text) { return DefaultExternalOpener(text, nullptr); }},
      {"the SDL backend",
       [](Backend& backend, const char* text) {
         SetBackend(&backend);
         return GetBackend().OpenExternal(text);
       }},
  };
  for (const ParentState& state : states) {
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(state.name) + ", through " + path.name);
      unlink(record.c_str());
      auto r = testsupport::RunInChild([&] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetExternalOpener(nullptr, nullptr);
        Backend* backend = NewSdlBackend();
        if (!backend->InitVideo()) std::_Exit(20);
        struct sigaction pipeAction;
        sigaction(SIGPIPE, nullptr, &pipeAction);
        std::printf("SIGPIPE ignored by video start-up: %d\n", pipeAction.sa_handler == SIG_IGN);
        state.apply();
        std::printf("opened: %d\n", path.open(*backend, "https://example.invalid/"));
        std::fflush(stdout);
        std::_Exit(0);
      });
      EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
      EXPECT_EQ(r.stdoutText, "SIGPIPE ignored by video start-up: 1\nopened: 0\n") << r.stderrText;
      EXPECT_EQ(IgnoredBeyondTheLibrarysOwn(WaitForFile(record)),
                "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\nyes ended 141\n")
          << r.stderrText;
    }
  }
}
