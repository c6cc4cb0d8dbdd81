// A file system without the no-replace rename (FUSE mounts and NFS answer
// EINVAL): this program stands in front of renameat2 to be one, and to be
// another writer who makes the very name a file is moved to just before the
// move. Nothing anybody made is ever replaced.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DamagedFile.h"
#include "ResultCodes.h"
#include "SafeSave.h"
#include "TestSupport.h"

namespace {

struct StandIn {
  bool active = false;
  int answer = EINVAL;      // what the flag gets instead of a rename
  std::string writerMakes;  // another writer's file, made when the move is to this name
  int calls = 0;
};
StandIn gStandIn;

const char kWriters[] = "another writer's";

}  // namespace

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  using Real = int (*)(int, const char*, int, const char*, unsigned int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat2"));
  if (!gStandIn.active) return real(fromFolder, from, toFolder, to, flags);
  ++gStandIn.calls;
  if (to == gStandIn.writerMakes) testsupport::WriteFile(to, kWriters);
  errno = gStandIn.answer;
  return -1;
}

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class NoReplaceFlagTest : public ::testing::Test {
 protected:
  void TearDown() override { gStandIn = StandIn{}; }
  testsupport::TempDir dir_;
};

// The set-aside falls back to a link and an unlink: where the name was made
// under it, the file goes to the next free one; where the flag is merely
// missing, to the first.
TEST_F(NoReplaceFlagTest, ASetAsideReplacesNothingAnotherWriterMade) {
  struct Case {
    const char* what;
    int answer;
    bool writerMakesTheName;
    const char* expected;
  };
  const Case cases[] = {
      {"no flag (EINVAL)", EINVAL, false, ".damaged"},
      {"no call (ENOSYS)", ENOSYS, false, ".damaged"},
      {"not supported (EOPNOTSUPP)", EOPNOTSUPP, false, ".damaged"},
      {"no flag, the name made under the move", EINVAL, true, ".damaged 2"},
      {"no call, the name made under the move", ENOSYS, true, ".damaged 2"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / ("p" + std::to_string(index++));
    ASSERT_TRUE(WriteFile(path, "damaged"));
    gStandIn = StandIn{true, c.answer, c.writerMakesTheName ? path + ".damaged" : ""};
    EXPECT_EQ(SetDamagedFileAside(path), path + c.expected);
    EXPECT_GT(gStandIn.calls, 0) << "the stand-in was asked";
    gStandIn.active = false;
    EXPECT_EQ(ReadFile(path + c.expected), "damaged");
    EXPECT_FALSE(std::filesystem::exists(path));
    if (c.writerMakesTheName) {
      EXPECT_EQ(ReadFile(path + ".damaged"), kWriters);
    }
    EXPECT_FALSE(IsHeldDamagedFile(path));
  }
}

// What cannot be linked (a folder) is not moved at all: it stays, held, and
// no save replaces it.
TEST_F(NoReplaceFlagTest, WhatCannotBeLinkedStaysAndIsHeld) {
  const std::string path = dir_ / "p";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(path + "/inside", "kept"));
  gStandIn = StandIn{true, EINVAL, ""};
  EXPECT_EQ(SetDamagedFileAside(path), "");
  gStandIn.active = false;
  EXPECT_EQ(ReadFile(path + "/inside"), "kept");
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
  EXPECT_TRUE(IsHeldDamagedFile(path));
}

// The save after a set-aside only makes a new file, on such a file system
// too: a file another writer made at the name meanwhile is kept.
TEST_F(NoReplaceFlagTest, TheSaveAfterASetAsideReplacesNothingAnotherWriterMade) {
  const std::string path = dir_ / "p";
  ASSERT_TRUE(WriteFile(path, "damaged"));
  ASSERT_EQ(SetDamagedFileAside(path), path + ".damaged");
  gStandIn = StandIn{true, EINVAL, path};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(SafeSaveBytes(path.c_str(), "ours", 4), kErrIO);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(path), kWriters);
  EXPECT_NE(told.find("\"" + path + "\" is not saved"), std::string::npos) << told;
  // With the name free, the link makes the file.
  std::remove(path.c_str());
  gStandIn.writerMakes.clear();
  EXPECT_EQ(SafeSaveBytes(path.c_str(), "ours", 4), noErr);
  EXPECT_EQ(ReadFile(path), "ours");
  EXPECT_EQ(ReadFile(path + ".damaged"), "damaged");
  EXPECT_GT(gStandIn.calls, 0);
}

}  // namespace
