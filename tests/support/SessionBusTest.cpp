// The session bus the tests and every program they start are told of. Left
// unnamed, libdbus and GLib start a bus of their own through dbus-launch on
// the test's display, which outlives the test; named as the caller's, they
// reach the player's desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "ProcessGroups.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPrintAddress = "printf '%s' \"${DBUS_SESSION_BUS_ADDRESS-unset}\"";

// What a child wrote to `path`, once it has ended.
std::string OutputOfChild(pid_t child, const std::string& path) {
  if (child <= 0) return "";
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return testsupport::ReadFile(path);
}

// The path of a "unix:path=" address, its %xx escapes undone; empty for any
// other address.
std::string UnixPathOf(const std::string& address) {
  const std::string prefix = "unix:path=";
  if (address.compare(0, prefix.size(), prefix) != 0 || address.find_first_of(",;") != std::string::npos) return "";
  std::string path;
  for (size_t i = prefix.size(); i < address.size(); ++i) {
    if (address[i] == '%' && i + 2 < address.size()) {
      path += static_cast<char>(std::stoi(address.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += address[i];
    }
  }
  return path;
}

TEST(SessionBusTest, EveryProgramTheTestsStartIsToldOfABusWhereNothingListens) {
  testsupport::TempDir home;
  const struct {
    const char* who;
    std::function<std::string()> address;
  } rows[] = {
      {"the test itself",
       [] {
         const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
         return std::string(address ? address : "unset");
       }},
      {"a tool", [] { return testsupport::RunTool({"sh", "-c", kPrintAddress}, 30s).out; }},
      {"the bundle program",
       [&] {
         const std::string out = home / "program.out";
         return OutputOfChild(testsupport::StartBundleProgram("/bin/sh", home.path(), {}, out, {},
                                                              {"-c", std::string(kPrintAddress) + " >&2"}),
                              out);
       }},
      {"a desktop program",
       [&] {
         const std::string out = home / "desktop.out";
         return OutputOfChild(testsupport::SpawnInGroup({"/bin/sh", "-c", kPrintAddress},
                                                        testsupport::DesktopEnvironment(home.path()), out),
                              out);
       }},
  };
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string folder = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/";
  for (const auto& row : rows) {
    const std::string address = row.address();
    const std::string path = UnixPathOf(address);
    struct stat st {};
    const bool nothingThere = !path.empty() && lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    EXPECT_TRUE(path.compare(0, folder.size(), folder) == 0 && nothingThere)
        << row.who << " is told of " << address << ", not of a socket in " << folder << " where nothing lies";
  }
}

}  // namespace
