// Runs with OpenAL Soft's wave backend writing into a pipe that is held open
// and never read, as a sound server that hangs: once the pipe is full the
// backend's mixer thread blocks in its write for good, and closing the device
// waits for that thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AudioTestSupport.h"
#include "SourcePool.h"
#include "Sys.h"
#include "TestSupport.h"

namespace {

// Whether a thread of this process sleeps in a write to a pipe that is full
// (the kernel's routine it waits in names it).
bool AThreadWritesToAFullPipe() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    if (testsupport::ReadFile((task.path() / "wchan").string()).find("pipe_write") != std::string::npos) return true;
  return false;
}

// The process's exit closes OpenAL as the game's does (its exit entry, at
// exit): neither the exit's flush of the streams nor the close waits on the
// device for good, and the process ends with the status it was ending with.
TEST(DeviceBlocked, TheExitEndsWithItsStatusWhenTheDeviceDoesNotLetGo) {
  testsupport::TempDir dir;
  const std::string fifo = dir / "sound.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open before the backend opens the pipe to write, which would wait for a
  // reader otherwise.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  audiotest::WriteOpenALConfig("[wave]\nfile = " + fifo + "\n");
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);

  const testsupport::ChildResult child = testsupport::RunInChild(
      [&] {
        StartOpenAL();
        int held = 0;
        for (int i = 0; i < 1000 && held < capacity; ++i) {
          usleep(10000);
          ioctl(reader, FIONREAD, &held);
        }
        if (held < capacity) {
          std::fprintf(stderr, "the pipe holds %d bytes of %d after 10 s\n", held, capacity);
          std::_Exit(3);
        }
        // The mixer's next write blocks: the exit must not wait for it.
        bool blocked = false;
        for (int i = 0; i < 1000 && !blocked; ++i) {
          blocked = AThreadWritesToAFullPipe();
          if (!blocked) usleep(10000);
        }
        if (!blocked) {
          std::fprintf(stderr, "no thread sleeps in its write to the full pipe after 10 s\n");
          std::_Exit(4);
        }
        std::atexit(CloseOpenAL);
        ExitProcess(7);
      },
      120000);
  close(reader);
  EXPECT_FALSE(child.timedOut) << "the exit still waited on the device after 120 s\n" << child.stderrText;
  EXPECT_TRUE(child.exited) << "signal " << child.signal;
  EXPECT_EQ(child.exitStatus, 7) << child.stderrText;
}

}  // namespace
