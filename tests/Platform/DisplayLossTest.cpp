// A shutdown signal under a display that does not answer. A socket pair
// stands for the display's connection, its far end never read or written,
// as a stopped server leaves it: a wait on it ends within 2 s of the signal,
// as the display library's wait would, and the end that follows saves once,
// whether or not the loop's own shut-down saved first.
#include "DisplayLoss.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Sys.h"
#include "TestSupport.h"

namespace {

using testsupport::RunInChild;

enum class Wait { Reply, FullConnection };

struct GraceCase {
  const char* what;
  Wait wait;
  bool loopSavedFirst;  // the loop took the request, saved, then waited in its teardown
};

TEST(DisplayLoss, AShutdownSignalEndsAWaitOnADisplayThatDoesNotAnswerSavedOnce) {
  const GraceCase cases[] = {
      {"a reply waited for", Wait::Reply, false},
      {"a request written into a full connection", Wait::FullConnection, false},
      {"the loop saved, then waits for a reply in its teardown", Wait::Reply, true},
  };
  for (const GraceCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = RunInChild(
        [&c] {
          int ends[2];
          if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(20);
          signal(SIGPIPE, SIG_IGN);  // as the start of video does
          CatchShutdownSignals();
          SetDisplayLostSave([] { std::printf("saved\n"); });
          NoteDisplaySocket(DisplaySocket::SdlX, ends[0]);
          const auto sent = std::chrono::steady_clock::now();
          raise(SIGTERM);
          if (c.loopSavedFirst) RunEndingSave();
          if (c.wait == Wait::Reply) {
            char byte;
            while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
          } else {
            const std::vector<char> request(1 << 16);
            while (write(ends[0], request.data(), request.size()) > 0 || errno == EINTR) {
            }
          }
          const auto took = std::chrono::steady_clock::now() - sent;
          std::printf("woke %s\n", took <= std::chrono::seconds(2) ? "within 2 s" : "late");
          // What the display library's error handler does (XConnection.cpp).
          EndForLostDisplay();
        },
        20000);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.stderrText;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stdoutText, c.loopSavedFirst ? "saved\nwoke within 2 s\n" : "woke within 2 s\nsaved\n");
  }
}

// The loop takes the request only once the cut woke its wait (a swap that
// then returns its failure, as on Wayland): its own shut-down ends at once
// after its save, as a lost display ends, rather than tear down over the cut
// connection. With no signal, nothing is cut and the shut-down goes on.
TEST(DisplayLoss, TheLoopsShutDownAfterTheCutEndsOnceSaved) {
  for (const bool signalled : {true, false}) {
    SCOPED_TRACE(signalled ? "after a signal and the cut" : "with no signal");
    auto r = RunInChild([signalled] {
      int ends[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(20);
      CatchShutdownSignals();
      SetDisplayLostSave([] { std::printf("saved\n"); });
      NoteDisplaySocket(DisplaySocket::Wayland, ends[0]);
      if (signalled) {
        raise(SIGTERM);
        char byte;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
      }
      // ShutDownKestrova's first steps.
      RunEndingSave();
      EndIfDisplaysCut();
      std::printf("torn down\n");
    });
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.stderrText;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stdoutText, signalled ? "saved\n" : "saved\ntorn down\n");
  }
}

}  // namespace
