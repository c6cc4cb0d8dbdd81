// The audio tests' own support, checked in forked children.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "AudioTestSupport.h"
#include "TestSupport.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The config files are removed at exit only by the process that wrote them:
// a forked child that exits leaves its parent's in place.
TEST(AudioTestConfigs, ForkedChildLeavesTheParentsConfig) {
  const char* before = std::getenv("ALSOFT_CONF");
  const std::string saved = before ? before : "";
  const std::string config = audiotest::WriteOpenALConfig("[general]\n");
  const testsupport::ChildResult child = testsupport::RunInChild([] {});
  EXPECT_TRUE(child.exited && child.exitStatus == 0) << child.stderrText;
  EXPECT_TRUE(Exists(config));
  if (before)
    setenv("ALSOFT_CONF", saved.c_str(), 1);
  else
    unsetenv("ALSOFT_CONF");
}

}  // namespace
