#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Sys.h"
#include "TestSupport.h"

using testsupport::RunInChild;

TEST(MessageBox, DefaultSinkWritesOneLineToStderr) {
  auto r = RunInChild([] {
    ShowMessageBox("Caption", "Some text");
    ShowMessageBox("", "Only text");
  });
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.stderrText, "Caption: Some text\nOnly text\n");
}

TEST(MessageBox, StderrModeNeverBlocksWithVideoUp) {
  auto r = RunInChild([] {
    setenv("DUVUVU_MESSAGE_BOX", "stderr", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(3);
    auto start = std::chrono::steady_clock::now();
    ShowMessageBox("Title", "Text");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    SDL_Quit();
    std::exit(ms < 5000 ? 0 : 4);
  }, 120000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "Title: Text\n");
}

TEST(MessageBox, RecordingSinkCapturesAndRestores) {
  {
    testsupport::RecordingMessageBox rec;
    ShowMessageBox("a", "b");
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].caption, "a");
    EXPECT_EQ(rec.boxes()[0].text, "b");
  }
  auto r = RunInChild([] { ShowMessageBox("x", "y"); });
  EXPECT_EQ(r.stderrText, "x: y\n");
}

TEST(Process, ExitProcessRunsAtExitHandlersAndFlushes) {
  auto r = RunInChild([] {
    std::atexit([] { std::fputs("handler\n", stderr); });
    std::printf("unflushed");
    ExitProcess(7);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exitStatus, 7);
  EXPECT_EQ(r.stdoutText, "unflushed");
  EXPECT_EQ(r.stderrText, "handler\n");
}

// An exit handler held up gives up on the rest: the status ExitProcess was
// given, output flushed, no later handler run. Outside an exit the status is
// a failure's, never a success.
TEST(Process, AbandonExitKeepsTheStatusTheProcessWasEndingWith) {
  auto ending = RunInChild([] {
    std::atexit([] { std::fputs("never\n", stderr); });
    std::atexit([] {
      std::printf("unflushed");
      AbandonExit();
    });
    ExitProcess(7);
  });
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.exitStatus, 7);
  EXPECT_EQ(ending.stdoutText, "unflushed");
  EXPECT_EQ(ending.stderrText, "");

  auto running = RunInChild([] { AbandonExit(); });
  EXPECT_TRUE(running.exited);
  EXPECT_EQ(running.exitStatus, 1);
}

TEST(Process, BeepIsCountedAndSilentOffTerminal) {
  int before = BeepCount();
  auto r = RunInChild([] { Beep(); });
  EXPECT_EQ(r.stderrText, "");
  Beep();
  EXPECT_EQ(BeepCount(), before + 1);
}

TEST(Process, EnvironmentAndExecutablePath) {
  setenv("DUVUVU_TEST_VALUE", "42", 1);
  EXPECT_EQ(GetEnvironment("DUVUVU_TEST_VALUE").value_or(""), "42");
  unsetenv("DUVUVU_TEST_VALUE");
  EXPECT_FALSE(GetEnvironment("DUVUVU_TEST_VALUE").has_value());
  EXPECT_NE(ExecutablePath().find("platform_tests"), std::string::npos);
  auto r = RunInChild([] {
    SetExecutablePathForTesting("/x/Contents/MacOS/Game");
    std::exit(ExecutablePath() == "/x/Contents/MacOS/Game" ? 0 : 1);
  });
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(Process, LeftButtonIsUpWithoutVideo) { EXPECT_FALSE(IsLeftMouseButtonDown()); }

TEST(Clock, FakeClockReplacesEveryReading) {
  {
    testsupport::FakeClock clock;
    clock.nanoseconds = 5000000000ull;
    clock.wallSeconds = 100;
    clock.localOffsetSeconds = 3600;
    EXPECT_EQ(MonotonicNanoseconds(), 5000000000ull);
    EXPECT_EQ(MonotonicMilliseconds(), 5000u);
    SleepMilliseconds(250);
    EXPECT_EQ(MonotonicMilliseconds(), 5250u);
    EXPECT_EQ(WallClockSeconds(), 100);
    EXPECT_EQ(LocalTimeOffsetSeconds(), 3600);
  }
  uint64_t a = MonotonicNanoseconds();
  SleepMilliseconds(2);
  EXPECT_GE(MonotonicNanoseconds() - a, 2000000ull);
}

TEST(Clock, LocalOffsetFollowsTimeZone) {
  auto r = RunInChild([] {
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    std::exit(LocalTimeOffsetSeconds() == 19800 ? 0 : 1);
  });
  EXPECT_EQ(r.exitStatus, 0);
}

// The room for open files the program asks for: the soft limit is raised
// toward the hard one, past descriptors a parent left open above the old
// limit, and never beyond the hard one.
TEST(Process, MakeRoomForOpenFilesRaisesTheSoftLimitTowardTheHardOne) {
  struct Case {
    const char* what;
    rlim_t soft;
    rlim_t hard;
    int heldAbove;  // descriptors open from the soft limit up
    int room;
    rlim_t softAfter;  // 0: the soft limit as it was
  };
  const Case cases[] = {
      {"room enough", 1024, 1024, 0, 32, 0},
      {"a hard limit that leaves no room", 8, 8, 0, 5, 0},
      {"a hard limit that leaves some", 8, 20, 0, 17, 20},
      {"room under the hard limit", 8, 4096, 0, 32, 35},
      {"descriptors left open above the soft limit", 8, 4096, 12, 32, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = RunInChild([&c] {
      // Only the three standard descriptors below the soft limit.
      for (int fd = 3; fd < 64; ++fd) close(fd);
      for (int i = 0; i < c.heldAbove; ++i)
        if (dup2(0, static_cast<int>(c.soft) + i) < 0) std::_Exit(3);
      const rlimit limit = {c.soft, c.hard};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(4);
      const int room = MakeRoomForOpenFiles(32);
      rlimit after;
      getrlimit(RLIMIT_NOFILE, &after);
      std::printf("%d %llu", room, static_cast<unsigned long long>(after.rlim_cur));
    });
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, std::to_string(c.room) + " " + std::to_string(c.softAfter ? c.softAfter : c.soft));
  }
}

// The window of CatchShutdownSignals is a second: past it, a signal is the
// player asking again.
constexpr auto kPastTheWindow = std::chrono::milliseconds(1200);

// A second shutdown signal, of whatever kind and on whichever thread. On the
// heels of the first it is the same request: only the first is recorded, and
// the process goes on to its shut-down. Past the window, while the shut-down
// is still under way, it ends the process at once, as the signal does by
// default.
TEST(Process, ASecondShutdownSignalIsTheSameRequestUnlessItComesLater) {
  struct Case {
    const char* what;
    int first, second;
    bool secondOnAnotherThread;
    bool later;
  };
  const Case cases[] = {
      {"a log-out's SIGTERM and SIGHUP", SIGTERM, SIGHUP, false, false},
      {"a closed terminal's two SIGHUPs", SIGHUP, SIGHUP, false, false},
      {"Ctrl+C twice", SIGINT, SIGINT, false, false},
      {"Ctrl+C, then SIGTERM on another thread", SIGINT, SIGTERM, true, false},
      {"SIGTERM, then Ctrl+C later", SIGTERM, SIGINT, false, true},
      {"SIGHUP twice, the second later on another thread", SIGHUP, SIGHUP, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = RunInChild([&c] {
      CatchShutdownSignals();
      if (ShutdownSignal() != 0) std::_Exit(10);
      raise(c.first);
      if (c.later) std::this_thread::sleep_for(kPastTheWindow);
      if (c.secondOnAnotherThread)
        std::thread([&c] { raise(c.second); }).join();
      else
        raise(c.second);
      std::printf("after %d", ShutdownSignal());
    });
    if (c.later) {
      EXPECT_FALSE(r.exited);
      EXPECT_EQ(r.signal, c.second);
      EXPECT_EQ(r.stdoutText, "");
    } else {
      EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(r.stdoutText, "after " + std::to_string(c.first));
    }
  }
}

// During a file's writing, such a signal waits for the last of the writes
// under way to end, and ends the process there.
TEST(Process, ALateShutdownSignalDuringFileWritesEndsTheProcessAsTheLastEnds) {
  auto r = RunInChild([] {
    CatchShutdownSignals();
    raise(SIGTERM);
    std::this_thread::sleep_for(kPastTheWindow);
    BeginFileWrite();
    BeginFileWrite();
    raise(SIGHUP);
    std::printf("inner written, ");
    std::fflush(stdout);
    EndFileWrite();
    std::printf("outer written");
    std::fflush(stdout);
    EndFileWrite();
    std::printf(", survived");
  });
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGHUP);
  EXPECT_EQ(r.stdoutText, "inner written, outer written");
}
