// The main of every test binary. ctest runs a whole suite per entry, so an
// entry counts as skipped only when nothing in it ran: then the binary ends
// with the skip status the entries are registered with, and a suite that
// skipped a case but passed others still passes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SessionBus.h"
#include "TestMain.h"

namespace {

pid_t gRunner = 0;
bool gRunning = false;

// A case that ends the process takes every later case of its entry with it,
// and with status 0 the entry would pass without them. Forked children and a
// case run alone in a process of its own (a fatal path's body) may end it.
void RefuseAnEndInsideTheRun() {
  if (!gRunning || getpid() != gRunner) return;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() <= 1) return;
  const testing::TestInfo* info = unit.current_test_info();
  std::fprintf(stderr, "The process ended inside %s.%s: the cases after it did not run.\n",
               info ? info->test_suite_name() : "a case", info ? info->name() : "");
  std::_Exit(1);
}

// A binary run by hand or by ctest gets what scripts/test exports: a fatal
// path's box goes to stderr instead of waiting for a click, and OpenAL uses
// no real device. A ctest entry that names a sound driver keeps its own. No
// session bus, whatever the caller named: the test and all it starts reach
// no one's and start none.
void QuietTestEnvironment() {
  setenv("DUVUVU_MESSAGE_BOX", "stderr", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", testsupport::NoSessionBusAddress().c_str(), 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

}  // namespace

int main(int argc, char** argv) {
  QuietTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  gRunner = getpid();
  std::atexit(RefuseAnEndInsideTheRun);
  gRunning = true;
  const int status = RUN_ALL_TESTS();
  gRunning = false;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (status == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0) {
    return testsupport::kAllSkippedExitStatus;
  }
  return status;
}
