// A shutdown signal under a display that does not answer. A socket pair
// stands for the display's connection, its far end never read or written,
// as a stopped server leaves it: a wait on it ends within 2 s of the signal,
// as the display library's wait would, and the end that follows saves once,
// whether or not the loop's own shut-down saved first.
#include "DisplayLoss.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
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
          // Flushed: an end after the save leaves at once.
          SetDisplayLostSave([] {
            std::printf("saved\n");
            std::fflush(stdout);
          });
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
    // Saved first, the grace ends the teardown itself: nothing is left to save.
    EXPECT_EQ(r.stdoutText, c.loopSavedFirst ? "saved\n" : "woke within 2 s\nsaved\n");
  }
}

// After its save, a signal's end can spend seconds of processor in its
// teardown with no display call (the software GL driver's, the libraries'
// exit work) on a busy machine: the grace ends it, status 0, well within
// 2 s of the signal. With no signal, the teardown runs to its end.
TEST(DisplayLoss, ATeardownAfterTheSaveEndsAtTheGrace) {
  for (const bool signalled : {true, false}) {
    SCOPED_TRACE(signalled ? "after a signal" : "with no signal");
    const auto started = std::chrono::steady_clock::now();
    auto r = RunInChild(
        [signalled] {
          CatchShutdownSignals();
          SetDisplayLostSave([] {
            std::printf("saved\n");
            std::fflush(stdout);
          });
          if (signalled) raise(SIGTERM);
          // ShutDownKestrova's first steps, then the teardown's work.
          RunEndingSave();
          EndIfDisplaysCut();
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(signalled ? 8 : 1);
          while (std::chrono::steady_clock::now() < until) {
          }
          std::printf("torn down\n");
        },
        20000);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.stderrText;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stdoutText, signalled ? "saved\n" : "saved\ntorn down\n");
    if (signalled) {
      EXPECT_LT(took, 2.0) << "the teardown ran on for " << took << " s";
    }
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

// A listening socket at an address, and one connection to it, never
// accepted: as a stopped server holds a connection being opened.
int ConnectToNewListener(const sockaddr* address, socklen_t size) {
  const int listener = socket(address->sa_family, SOCK_STREAM, 0);
  if (listener < 0 || bind(listener, address, size) != 0 || listen(listener, 4) != 0) _exit(21);
  const int client = socket(address->sa_family, SOCK_STREAM, 0);
  if (client < 0 || connect(client, address, size) != 0) _exit(22);
  return client;
}

int ConnectToPath(const std::string& path, bool abstract) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const size_t start = abstract ? 1 : 0;
  if (start + path.size() >= sizeof address.sun_path) _exit(23);
  std::memcpy(address.sun_path + start, path.data(), path.size());
  return ConnectToNewListener(reinterpret_cast<sockaddr*>(&address),
                              static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + path.size()));
}

// Whether the far end of a connection nothing writes to has been cut: a read
// then finds its end at once.
bool IsCut(int fd) {
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The connections the start is still opening are noted nowhere: the grace
// finds them among the process's sockets by where they lead, the display
// DISPLAY and WAYLAND_DISPLAY name (by its socket's path, its abstract name,
// or its TCP port), and cuts them; a socket that leads elsewhere stands.
TEST(DisplayLoss, TheGraceFindsTheDisplaysConnectionsThatNoOneNoted) {
  // A TCP port of the loopback's choice, and the display number it is X's
  // for. A network namespace whose loopback is down (a build sandbox's) has
  // no 127.0.0.1 to bind, or binds it and reaches nothing there: the case
  // cannot be made in it.
  struct Socket {
    int fd;
    ~Socket() {
      if (fd >= 0) close(fd);
    }
  };
  sockaddr_in tcp = {};
  tcp.sin_family = AF_INET;
  tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const Socket probe{socket(AF_INET, SOCK_STREAM, 0)};
  const int socketError = errno;
  if (probe.fd < 0 && socketError == EAFNOSUPPORT)
    GTEST_SKIP() << "127.0.0.1 cannot be bound here: " << std::strerror(socketError);
  ASSERT_GE(probe.fd, 0) << std::strerror(socketError);
  socklen_t size = sizeof tcp;
  if (bind(probe.fd, reinterpret_cast<sockaddr*>(&tcp), size) != 0) {
    const int bindError = errno;
    if (bindError == EADDRNOTAVAIL) GTEST_SKIP() << "127.0.0.1 cannot be bound here: " << std::strerror(bindError);
    FAIL() << "binding 127.0.0.1: " << std::strerror(bindError);
  }
  ASSERT_EQ(listen(probe.fd, 4), 0) << std::strerror(errno);
  ASSERT_EQ(getsockname(probe.fd, reinterpret_cast<sockaddr*>(&tcp), &size), 0) << std::strerror(errno);
  ASSERT_GT(ntohs(tcp.sin_port), 6000) << "the loopback's port is below the X servers' ports";
  {
    const Socket client{socket(AF_INET, SOCK_STREAM, 0)};
    ASSERT_GE(client.fd, 0) << std::strerror(errno);
    if (connect(client.fd, reinterpret_cast<sockaddr*>(&tcp), sizeof tcp) != 0) {
      const int connectError = errno;
      if (connectError == ENETUNREACH || connectError == ENETDOWN)
        GTEST_SKIP() << "127.0.0.1 cannot be reached here: " << std::strerror(connectError);
      FAIL() << "reaching 127.0.0.1: " << std::strerror(connectError);
    }
  }

  testsupport::TempDir folder;
  auto r = RunInChild([&folder, tcp] {
    const int number = ntohs(tcp.sin_port) - 6000;
    const std::string display = ":" + std::to_string(number) + ".0";
    const std::string sockets = folder / ".X11-unix";
    if (mkdir(sockets.c_str(), 0700) != 0) _exit(25);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "kestrova-display", 1);

    CatchShutdownSignals();
    SearchDisplaySockets(true);
    struct Connection {
      const char* what;
      int fd;
      bool display;
    };
    const int tcpClient = socket(AF_INET, SOCK_STREAM, 0);
    if (tcpClient < 0 || connect(tcpClient, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp) != 0) _exit(26);
    const std::string abstract = sockets + "/X" + std::to_string(number) + "-" + std::to_string(getpid());
    const Connection connections[] = {
        {"X by its path", ConnectToPath(sockets + "/X" + std::to_string(number), false), true},
        {"X by its abstract name", ConnectToPath("/tmp/.X11-unix/X" + std::to_string(number), true), true},
        {"X by TCP", tcpClient, true},
        {"Wayland", ConnectToPath(folder / "kestrova-display", false), true},
        {"another X server", ConnectToPath(sockets + "/X" + std::to_string(number) + "1", false), false},
        {"another abstract name", ConnectToPath(abstract, true), false},
        {"a sound server", ConnectToPath(folder / "native", false), false},
    };
    const auto sent = std::chrono::steady_clock::now();
    raise(SIGTERM);
    char byte;
    while (read(connections[0].fd, &byte, 1) < 0 && errno == EINTR) {
    }
    const auto took = std::chrono::steady_clock::now() - sent;
    std::printf("woke %s\n", took <= std::chrono::seconds(2) ? "within 2 s" : "late");
    for (const Connection& c : connections)
      if (IsCut(c.fd) != c.display) std::printf("%s %s\n", c.what, c.display ? "left" : "cut");
    std::fflush(stdout);
    _exit(0);
  });
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.stderrText;
  EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText, "woke within 2 s\n");
}

}  // namespace
