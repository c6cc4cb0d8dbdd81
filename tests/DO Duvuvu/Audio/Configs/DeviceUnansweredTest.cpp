// Sound devices whose open never answers: a sound server that takes the
// connection and never replies (OpenAL Soft's pulse backend), and the wave
// backend's file as a pipe that nobody opens to read (its open waits for a
// reader). Each case runs in a forked child that sets up its own device:
// OpenAL Soft reads its driver once per process, and a given-up open stays
// inside OpenAL.
#include <gtest/gtest.h>

#include <AL/alc.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "EarlyChannels.h"
#include "ResultCodes.h"
#include "SilentSoundServer.h"
#include "SoundChannels.h"
#include "SourcePool.h"
#include "Sys.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// What a child's exit is given.
constexpr int kEndStatus = 7;

double SecondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A device that does not answer, set up in the child before OpenAL starts;
// alive until the child ends.
struct UnansweredDevice {
  const char* what;
  void (*setUp)(const std::string& folder);
};

std::unique_ptr<testsupport::SilentSoundServer> gServer;

void UseSilentServer(const std::string& folder) {
  gServer = std::make_unique<testsupport::SilentSoundServer>(folder);
  ASSERT_TRUE(gServer->ok());
  setenv("ALSOFT_DRIVERS", "pulse", 1);
  setenv("PULSE_SERVER", gServer->Address().c_str(), 1);
}

std::string UnreadPipe(const std::string& folder) { return folder + "/sound.fifo"; }

void UseUnreadPipe(const std::string& folder) {
  const std::string config = folder + "/alsoft.conf";
  ASSERT_EQ(mkfifo(UnreadPipe(folder).c_str(), 0600), 0);
  ASSERT_TRUE(testsupport::WriteFile(config, "[wave]\nfile = " + UnreadPipe(folder) + "\n"));
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", config.c_str(), 1);
}

const UnansweredDevice kServer{"a sound server that never answers", UseSilentServer};
const UnansweredDevice kPipe{"a sound file nobody reads", UseUnreadPipe};

// Runs body in a child that then ends as the game does, CloseOpenAL at its
// exit, with kEndStatus (1 after a failure); the child's failures, or a child
// still waiting on the device after the time, fail the test.
void InChildThenExit(const std::function<void()>& body) {
  const testsupport::ChildResult child = testsupport::RunInChild(
      [&] {
        body();
        std::fflush(nullptr);
        if (::testing::Test::HasFailure()) std::_Exit(1);
        std::atexit(CloseOpenAL);
        ExitProcess(kEndStatus);
      },
      kOpenOpenALMilliseconds + 15000);
  EXPECT_FALSE(child.timedOut) << "the child still waited on the device\n" << child.stdoutText << child.stderrText;
  EXPECT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.stderrText;
  EXPECT_EQ(child.exitStatus, kEndStatus) << child.stdoutText << child.stderrText;
}

// The start waits for the device at most the bound and goes on with no
// context, as with no device: no source, no channel of either layer, and no
// second wait. The exit, with the open still inside OpenAL, ends at once with
// its status.
TEST(UnansweredDevice, TheStartGoesOnSilentAndTheExitDoesNotWait) {
  for (const UnansweredDevice& device : {kServer, kPipe}) {
    SCOPED_TRACE(device.what);
    testsupport::TempDir folder;
    InChildThenExit([&] {
      device.setUp(folder.path());
      if (::testing::Test::HasFatalFailure()) return;
      const auto start = Clock::now();
      StartOpenAL();
      std::printf("the open waited %.3f s\n", SecondsSince(start));
      EXPECT_TRUE(IsOpenALStarted());
      EXPECT_EQ(alcGetCurrentContext(), nullptr);
      EXPECT_EQ(CreateSourcePool(), 0u);
      SoundChannel* chan = nullptr;
      EXPECT_EQ(NewSoundChannel(&chan, 5, 0, nullptr), kErrNotEnoughHardware);
      EarlySoundChannel* early = nullptr;
      EXPECT_EQ(EarlyNewSoundChannel(&early, 5, 0, nullptr), kErrNotEnoughHardware);
      // A second wait would take the bound again.
      EXPECT_LT(SecondsSince(start), 2.0 * kOpenOpenALMilliseconds / 1000) << "s for both layers' starts";
      if (gServer) {
        EXPECT_GT(gServer->Connections(), 0) << "OpenAL never reached the server (no pulse backend?)";
      }
    });
  }
}

// A shutdown signal while the server is awaited ends the wait at once.
TEST(UnansweredDevice, AShutdownSignalEndsTheWait) {
  testsupport::TempDir folder;
  InChildThenExit([&] {
    CatchShutdownSignals();
    kServer.setUp(folder.path());
    if (::testing::Test::HasFatalFailure()) return;
    Clock::time_point sent;
    // Once OpenAL is waiting on the server.
    std::thread signaller([&] {
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      while (gServer->Connections() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sent = Clock::now();
      kill(getpid(), SIGTERM);
    });
    StartOpenAL();
    const auto returned = Clock::now();
    signaller.join();
    ASSERT_GT(gServer->Connections(), 0) << "OpenAL never reached the server (no pulse backend?)";
    EXPECT_EQ(ShutdownSignal(), SIGTERM);
    EXPECT_LT(std::chrono::duration<double>(returned - sent).count(), 1.0) << "s from the signal to the open's return";
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
  });
}

// A device that answers after the start went on without it is closed unused:
// no context is made current and nothing is written to it.
TEST(UnansweredDevice, ADeviceThatAnswersLateIsClosedUnused) {
  testsupport::TempDir folder;
  InChildThenExit([&] {
    kPipe.setUp(folder.path());
    if (::testing::Test::HasFatalFailure()) return;
    StartOpenAL();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // The reader lets the device's open go on: it waits for one.
    const int reader = open(UnreadPipe(folder.path()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    long written = 0;
    bool closed = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!closed && Clock::now() < deadline) {
      pollfd waiting{reader, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(reader, buffer, sizeof buffer);
      if (n > 0) written += n;
      closed = n == 0;
    }
    close(reader);
    EXPECT_TRUE(closed) << "the late device was still open after 10 s";
    EXPECT_EQ(written, 0) << "bytes written to the late device";
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
  });
}

}  // namespace
