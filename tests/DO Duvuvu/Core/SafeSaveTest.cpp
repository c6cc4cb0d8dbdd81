/*
 * Tests saving through a temporary file that takes the target's place on commit, both by the
 * one-call SafeSaveBytes and by a SafeSave object that goes through Open, writes, then Commit or
 * Abandon. The checks compare the target's text, and folder listings reveal temporary files left
 * behind. Cases that lower a process-wide limit or expect death by a signal run in a child, which
 * answers through its exit status or signal.
 */
#include "SafeSave.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FileSpec.h"
#include "Sys.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::WriteFile;

// Hidden names stay in, since the temporary files begin with a dot. Sorting makes the result
// comparable with a fixed list, as readdir promises no order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SafeSave, ReplacesTheWholeFileAndKeepsItsMode) {
  testsupport::TempDir dir;
  std::string path = dir / "prefs.plist";
  ASSERT_TRUE(WriteFile(path, "an old and much longer text"));
  // The replacing file must take over these bits, not the ones a newly created file would get.
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  EXPECT_EQ(noErr, SafeSaveBytes(path.c_str(), "new", 3));
  EXPECT_EQ("new", ReadFile(path));
  struct stat info;
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777);
  EXPECT_EQ(std::vector<std::string>{"prefs.plist"}, Names(dir.path()));
}

TEST(SafeSave, CreatesAMissingFile) {
  testsupport::TempDir dir;
  SafeSave save;
  std::FILE* stream = save.Open((dir / "fresh").c_str());
  ASSERT_NE(nullptr, stream);
  std::fputs("text", stream);
  EXPECT_EQ("", ReadFile(dir / "fresh"));
  EXPECT_EQ(noErr, save.Commit());
  EXPECT_EQ("text", ReadFile(dir / "fresh"));
  // The first commit ended the save, so a second one has nothing to put in place and reports an
  // error.
  EXPECT_EQ(kErrIO, save.Commit());
}

TEST(SafeSave, AbandonLeavesTheOldFile) {
  testsupport::TempDir dir;
  std::string path = dir / "keep";
  ASSERT_TRUE(WriteFile(path, "old"));
  {
    // The block ends without Commit or Abandon, so the destructor alone must drop the half-written
    // text before the checks below.
    SafeSave save;
    std::FILE* stream = save.Open(path.c_str());
    ASSERT_NE(nullptr, stream);
    std::fputs("half", stream);
  }
  EXPECT_EQ("old", ReadFile(path));
  EXPECT_EQ(std::vector<std::string>{"keep"}, Names(dir.path()));
}

// A shutdown signal that comes during a save, late enough to end the
// program at once, waits for the save's end: the file is whole, or as it
// was, and no temporary file is left.
TEST(SafeSave, ALateShutdownSignalEndsTheProcessOnlyOnceTheSaveIsDone) {
  struct Case {
    const char* what;
    bool commit;
    const char* left;
  };
  const Case cases[] = {{"committed", true, "first half, second half"}, {"abandoned", false, "old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir / "prefs.plist";
    ASSERT_TRUE(WriteFile(path, "old"));
    auto r = RunInChild([&] {
      CatchShutdownSignals();
      raise(SIGTERM);  // the shut-down's own, recorded only
      // Past the second in which more signals are the same request.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      SafeSave save;
      std::FILE* stream = save.Open(path.c_str());
      if (!stream) std::_Exit(3);
      std::fputs("first half, ", stream);
      // Raised between the two halves: the signal must be held back, as the second half still has
      // to be written and, in the committed case, reach the target.
      raise(SIGHUP);
      std::fputs("second half", stream);
      // Either call ends the save, and the held SIGHUP must then end the process before the printf
      // below.
      if (c.commit)
        save.Commit();
      else
        save.Abandon();
      std::printf("survived");
    });
    EXPECT_FALSE(r.exited) << "status " << r.exitStatus;
    // SIGHUP, not SIGTERM: the first signal was only recorded, and the later one is what kills the
    // child.
    EXPECT_EQ(SIGHUP, r.signal);
    EXPECT_EQ("", r.stdoutText);
    EXPECT_EQ(c.left, ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"prefs.plist"}, Names(dir.path()));
  }
}

TEST(SafeSave, FailuresReportAndLeaveNothingBehind) {
  testsupport::TempDir dir;
  EXPECT_EQ(kErrIO, SafeSaveBytes((dir / "no/such/folder/file").c_str(), "x", 1));
  EXPECT_EQ(kErrIO, SafeSaveBytes("", "x", 1));
  std::string path = dir / "big";
  std::string old(10, 'o');
  ASSERT_TRUE(WriteFile(path, old));
  auto child = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    // The 5000 new bytes cannot fit under 16, so the save fails while writing, not while opening.
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string text(5000, 'n');
    std::exit(SafeSaveBytes(path.c_str(), text.data(), text.size()) == kErrIO ? 0 : 2);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(0, child.exitStatus);
  EXPECT_EQ(old, ReadFile(path));
  EXPECT_EQ(std::vector<std::string>{"big"}, Names(dir.path()));
}

// A save killed mid-write leaves its temporary file; the next save of the
// same target clears them, and nothing that only looks alike.
TEST(SafeSave, ASaveRemovesStaleTemporaryFilesOfItsTarget) {
  testsupport::TempDir dir;
  std::string path = dir / "prefs.plist";
  ASSERT_TRUE(WriteFile(path, "old"));
  // Each name is a dot, the target's name, another dot and six letters or digits, the shape that
  // counts as a temporary file.
  for (const char* stale : {".prefs.plist.a1B2c3", ".prefs.plist.XXXXXX", ".prefs.plist.zzzzzz"})
    ASSERT_TRUE(WriteFile(dir / stale, "half"));
  const std::vector<std::string> kept = {
      ".other.plist.a1B2c3",   // another target's
      ".prefs.plist.a1B2c",    // too short
      ".prefs.plist.a1B2c3d",  // too long
      ".prefs.plist.a1-2c3",   // a character the pattern never makes
      "prefs.plist.a1B2c3",    // not hidden
  };
  for (const std::string& name : kept) ASSERT_TRUE(WriteFile(dir / name, "keep"));
  // This name and the next end in six letters and so fit the pattern; only being a folder and a
  // link keeps them from removal.
  ASSERT_EQ(0, mkdir((dir / ".prefs.plist.Folder").c_str(), 0755));
  ASSERT_EQ(0, symlink("prefs.plist", (dir / ".prefs.plist.Linked").c_str()));

  EXPECT_EQ(noErr, SafeSaveBytes(path.c_str(), "new", 3));
  EXPECT_EQ("new", ReadFile(path));
  std::vector<std::string> expected = kept;
  expected.push_back(".prefs.plist.Folder");
  expected.push_back(".prefs.plist.Linked");
  expected.push_back("prefs.plist");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Names(dir.path()));
  EXPECT_EQ("new", ReadFile(dir / ".prefs.plist.Linked"));  // the link still points at the target

  // The plain case: only the target is left.
  testsupport::TempDir plain;
  std::string target = plain / "Kestrova Scores.plist";
  // Suffixes of digits alone or small letters alone count as well, and a space in the target's
  // name changes nothing.
  for (const char* stale : {".Kestrova Scores.plist.Ab12Cd", ".Kestrova Scores.plist.000000",
                            ".Kestrova Scores.plist.qwerty"})
    ASSERT_TRUE(WriteFile(plain / stale, "half"));
  EXPECT_EQ(noErr, SafeSaveBytes(target.c_str(), "table", 5));
  EXPECT_EQ(std::vector<std::string>{"Kestrova Scores.plist"}, Names(plain.path()));
  EXPECT_EQ("table", ReadFile(target));
}

}  // namespace
