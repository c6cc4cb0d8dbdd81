// Forked children: what they leave in their temporary folder goes with the
// run, however they end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {

// An empty `end` lets the child's body return to RunInChild, the one ending here that does not
// stop the process itself.
struct Ending {
  const char* name;
  void (*end)();
};

TEST(RunInChildTest, WhatTheChildLeftInItsTemporaryFolderIsRemovedHoweverItEnded) {
  const Ending endings[] = {
      {"returned", [] {}},
      {"exit()", [] { std::exit(3); }},
      {"_exit()", [] { _exit(4); }},
      {"abort()", [] { std::abort(); }},
      {"killed", [] { kill(getpid(), SIGKILL); }},
  };
  // Copied into a string, since a later setenv may invalidate what getenv returned; unset and
  // empty count as the same.
  const char* before = std::getenv("TMPDIR");
  const std::string tmpBefore = before ? before : "";
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const testsupport::ChildResult r = testsupport::RunInChild([&] {
      // Never removed by the child itself: the ending skips its destructor.
      const testsupport::TempDir& left = *new testsupport::TempDir;
      // With a file inside, the folder can't be removed by a plain rmdir.
      std::FILE* f = std::fopen((left / "scores").c_str(), "w");
      if (f) std::fclose(f);
      std::printf("%s\n", left.path().c_str());
      // _exit(), abort() and SIGKILL don't flush stdio, so without this the path could be lost.
      std::fflush(stdout);
      ending.end();
    });
    const std::string left = r.stdoutText.substr(0, r.stdoutText.find('\n'));
    ASSERT_FALSE(left.empty()) << r.stderrText;
    EXPECT_TRUE(r.exited || r.signal != 0);
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
    // The folder that held it must go too, so it cannot be the shared temporary folder, which
    // would still exist.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(left).parent_path()));
  }
  const char* after = std::getenv("TMPDIR");
  EXPECT_EQ(after ? after : "", tmpBefore);
}

}  // namespace
