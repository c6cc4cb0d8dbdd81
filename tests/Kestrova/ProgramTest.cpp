// The real program, started from the built bundle.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

// True when the child ended within `seconds`; otherwise it is killed.
bool EndedWithin(pid_t child, int seconds, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGKILL);
  waitpid(child, status, 0);
  return false;
}

// The first frame is presented and the loop comes round again.
TEST(ProgramTest, StartsFromTheBundleAndRunsItsLoop) {
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  testsupport::TempDir home;
  const std::string trace = home / "trace.txt";

  const pid_t child = testsupport::StartBundleProgram(
      program, home.path(), {"KESTROVA_TRACE=" + trace, "KESTROVA_SEED=5"}, home / "stderr.txt");
  ASSERT_GE(child, 0);
  testsupport::ProgramReaper reaper{child};
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, home / "stderr.txt"));
  std::ifstream in(trace);
  std::string first;
  std::getline(in, first);
  // The program opens on the logo, with no game on.
  EXPECT_EQ(first.rfind("step=1 screen=QVLogoScreen ", 0), 0u) << first;
  EXPECT_NE(first.find(" game=0 "), std::string::npos) << first;

  // After the first frame the trace holds the start-up phases, once, in the
  // order they ran: main first, the first frame last, the time never going back.
  std::ifstream again(trace);
  std::vector<std::string> names;
  double last = -1;
  for (std::string line; std::getline(again, line);) {
    if (line.rfind("phase=", 0) != 0) continue;
    const size_t ms = line.find(" ms=");
    const size_t name = line.find(" name=");
    ASSERT_NE(ms, std::string::npos) << line;
    ASSERT_NE(name, std::string::npos) << line;
    ASSERT_NE(line.find(" clock="), std::string::npos) << line;
    EXPECT_EQ(line.rfind("phase=" + std::to_string(names.size()) + " ", 0), 0u) << line;
    const double at = std::strtod(line.c_str() + ms + 4, nullptr);
    EXPECT_GE(at, last) << line;
    last = at;
    names.push_back(line.substr(name + 6));
  }
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names.front(), "main");
  EXPECT_EQ(names.back(), "first frame");
  const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  // An entry of the engine's list, then the game's own steps.
  EXPECT_LT(at("Blitter"), at("display system"));
  EXPECT_LT(at("display system"), at("game assets"));
  EXPECT_LT(at("game assets"), at("logo screen"));
  EXPECT_LT(at("logo screen"), at("first frame"));
}

// A bundle whose "Contents" lies at "/", as a container image that copies the
// bundle to the root has it: the program finds its frameworks folder,
// information and resources there, runs its loop and ends cleanly. The child
// is given a root of its own in a mount namespace of its own: the machine's
// top folders and links, and the built bundle's "Contents" beside them.
TEST(ProgramTest, StartsFromABundleAtTheRoot) {
  const std::string contents = std::string(DUVUVU_BUNDLE_DIR) + "/Contents";
  ASSERT_EQ(access((contents + "/MacOS/Kestrova").c_str(), X_OK), 0) << contents;
  testsupport::TempDir home;
  testsupport::TempDir root;
  // Source and mount point of each folder; the one holding the new root goes
  // first, so that none of the others is bound again inside it.
  std::vector<std::pair<std::string, std::string>> binds;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/")) {
    const std::string name = entry.path().filename();
    if (entry.is_symlink()) {
      ASSERT_EQ(symlink(std::filesystem::read_symlink(entry.path()).c_str(), (root / name).c_str()), 0) << name;
    } else if (entry.is_directory()) {
      ASSERT_EQ(mkdir((root / name).c_str(), 0755), 0) << name;
      const bool holdsRoot = root.path().rfind("/" + name + "/", 0) == 0;
      binds.insert(holdsRoot ? binds.begin() : binds.end(), {"/" + name, root / name});
    }
  }
  ASSERT_EQ(mkdir((root / "Contents").c_str(), 0755), 0);
  binds.emplace_back(contents, root / "Contents");
  constexpr int kNoRootOfItsOwn = 125;
  constexpr int kRootNotMade = 124;
  const std::string trace = home / "trace.txt";
  const std::string newRoot = root.path();
  const pid_t child = testsupport::StartBundleProgram(
      "/Contents/MacOS/Kestrova", home.path(), {"KESTROVA_TRACE=" + trace}, "", [&] {
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoRootOfItsOwn);
        // Private first: the binds below must not reach the machine's own tree.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kRootNotMade);
        for (const auto& bind : binds)
          if (mount(bind.first.c_str(), bind.second.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            _exit(kRootNotMade);
        if (chroot(newRoot.c_str()) != 0 || chdir("/") != 0) _exit(kRootNotMade);
      });
  ASSERT_GE(child, 0);

  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!testsupport::TraceRunsPastFirstFrame(trace) && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == kNoRootOfItsOwn)
    GTEST_SKIP() << "no mount namespace can be made here";
  ASSERT_FALSE(ended) << "the program ended by itself, status " << status;
  EXPECT_TRUE(testsupport::TraceRunsPastFirstFrame(trace)) << "no frame in 120 s";
  // Ended as a log-out ends it: cleanly.
  ASSERT_EQ(kill(child, SIGTERM), 0);
  ASSERT_TRUE(EndedWithin(child, 30, &status)) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A DISPLAY that names no server (or one that refuses us), or no display
// named at all, ends the program with the reason and status 1, where it ran
// on with no window and no way to stop it but a kill. With none named it is
// tried once: SDL's complaint about the missing Wayland runtime folder comes
// at most once.
TEST(ProgramTest, ADisplayThatCannotBeOpenedEndsTheProgramWithTheReason) {
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  int number = 60000 + getpid() % 1000;
  while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
  const std::string unserved = "DISPLAY=:" + std::to_string(number);
  struct Case {
    std::vector<std::string> environment;
    std::string named;  // what the reason names
  };
  const Case cases[] = {
      {{unserved}, unserved},
      {{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="}, "DISPLAY="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0]);
    testsupport::TempDir home;
    const pid_t child = testsupport::StartBundleProgram(program, home.path(), c.environment, home / "stderr.txt");
    ASSERT_GE(child, 0);
    int status = 0;
    // Generous for a sanitized start on a loaded machine; the old program never ended.
    const bool ended = EndedWithin(child, 20, &status);
    const std::string errors = testsupport::ReadFile(home / "stderr.txt");
    ASSERT_TRUE(ended) << "the program ran on with no display\n" << errors;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
    EXPECT_NE(errors.find("cannot open the display: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    EXPECT_EQ(errors.find("evdev"), std::string::npos) << "a driver that opens no window was tried\n" << errors;
    const size_t complaint = errors.find("XDG_RUNTIME_DIR");
    EXPECT_TRUE(complaint == std::string::npos || errors.find("XDG_RUNTIME_DIR", complaint + 1) == std::string::npos)
        << errors;
  }
}

}  // namespace
