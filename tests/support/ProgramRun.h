// The real program, started with StartBundleProgram, run to a point of its
// trace and ended as a shutdown signal ends it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"

namespace testsupport {

// Success once the program's trace shows its first frame presented and a step
// after it; a failure, with what it told on stderr, when it ends first or
// shows no frame in 120 s (a sanitized start on a machine busy with four
// times its cores takes most of a minute).
inline ::testing::AssertionResult RunsPastFirstFrame(pid_t child, const std::string& trace,
                                                     const std::string& stderrPath) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!TraceRunsPastFirstFrame(trace)) {
    if (std::chrono::steady_clock::now() >= deadline)
      return ::testing::AssertionFailure() << "the program drew no frame; its trace holds " << CountTraceSteps(trace)
                                           << " steps";
    if (waitpid(child, nullptr, WNOHANG) != 0)
      return ::testing::AssertionFailure() << "the program ended:\n" << ReadFile(stderrPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ::testing::AssertionSuccess();
}

// Success once the program's trace shows a frame presented after step `step`
// (one showing that step's state or a later one): a step's line is written
// before the frame that shows it is drawn. A failure when the program ends
// first or no such frame comes in `seconds`. A child of 0 is no process to
// watch.
inline ::testing::AssertionResult WaitForFrameShowing(pid_t child, const std::string& trace, unsigned long step,
                                                      int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const unsigned long shown = LastStepShown(trace);
    if (shown >= step) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline)
      return ::testing::AssertionFailure() << "no frame showing step " << step << " was presented in " << seconds
                                           << " s; the last frame showed step " << shown;
    if (child > 0 && waitpid(child, nullptr, WNOHANG) != 0)
      return ::testing::AssertionFailure() << "the program ended before presenting a frame of step " << step;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Sends SIGTERM and reaps the program: success when it exited with status 0
// within 60 s (the sanitizers' leak scan at its exit is slow on a busy machine).
inline ::testing::AssertionResult EndsCleanlyOnSigterm(ProgramReaper& reaper, const std::string& stderrPath) {
  if (kill(reaper.pid, SIGTERM) != 0) return ::testing::AssertionFailure() << "the program is gone";
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(reaper.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return ::testing::AssertionFailure() << "the program did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  reaper.reaped = true;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "status " << status << "\n" << ReadFile(stderrPath);
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
