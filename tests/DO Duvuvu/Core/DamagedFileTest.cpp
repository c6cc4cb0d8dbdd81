#include "DamagedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BlockedFolders.h"
#include "ResultCodes.h"
#include "SafeSave.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

// Where "<name>.damaged N" would pass the name limit (255 bytes here) or the
// path limit, the name is cut before the suffix, never inside a character,
// to the first such name that is free; what exists (a link to nothing
// included) stays as it was.
TEST(DamagedFileTest, ANameTooLongForItsSuffixIsCutToAFreeOne) {
  testsupport::TempDir dir;
  const std::string n246(246, 'n');
  const std::string n255(255, 'n');
  // "\xE2\x82\xAC" is one character of three bytes, at bytes 243 to 245.
  const std::string euro = n246.substr(0, 243) + "\xE2\x82\xAC";
  const std::string prefs = "Kestrova Preferences.plist";
  struct Case {
    const char* what;
    size_t folderLength;  // 0: the test's own folder
    std::string name;
    std::vector<std::string> files;  // there before, holding "older"
    std::vector<std::string> links;  // there before, leading nowhere
    std::string expected;
  };
  const Case cases[] = {
      {"\".damaged 2\" passes the name limit", 0, n246, {n246 + ".damaged"}, {}, n246.substr(0, 245) + ".damaged 2"},
      {"a character across the cut", 0, euro, {euro + ".damaged"}, {}, n246.substr(0, 243) + ".damaged 2"},
      {"a name at the limit, its cut name a link to nothing", 0, n255, {}, {n255.substr(0, 247) + ".damaged"},
       n255.substr(0, 245) + ".damaged 2"},
      {"the path one byte short of its limit", PATH_MAX - 2 - prefs.size(), prefs, {}, {},
       "Kestrova Preferenc.damaged"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = dir / std::to_string(index++);
    const std::string folder = c.folderLength ? testsupport::MakeFolderOfLength(base, c.folderLength) : base;
    if (!c.folderLength) {
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/" + c.name;
    ASSERT_TRUE(WriteFile(path, "damaged"));
    for (const std::string& file : c.files) ASSERT_TRUE(WriteFile(folder + "/" + file, "older"));
    for (const std::string& link : c.links) ASSERT_EQ(symlink("nowhere", (folder + "/" + link).c_str()), 0);

    EXPECT_EQ(SetDamagedFileAside(path), folder + "/" + c.expected);
    EXPECT_EQ(ReadFile(folder + "/" + c.expected), "damaged");
    EXPECT_FALSE(std::filesystem::exists(path));
    for (const std::string& file : c.files) EXPECT_EQ(ReadFile(folder + "/" + file), "older");
    for (const std::string& link : c.links) EXPECT_EQ(LinkTarget(folder + "/" + link), "nowhere");
    EXPECT_FALSE(IsHeldDamagedFile(folder + "/" + c.expected));
  }
}

// A file that could not be set aside is the only copy of its bytes: no safe
// save writes over it, though the folder has become writable, nor over what
// the player puts in its place, which nothing in memory has read; each
// refusal is told in one line naming it and saying which of the two stands
// there. Only once he has removed it does a
// save make a new file there, and later saves replace that one as usual.
TEST(DamagedFileTest, AHeldFileAndWhatThePlayerPutsInItsPlaceAreNeverSavedOver) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string good = "KEEPME 777777";
  for (const testsupport::PlayerChange& c : testsupport::PlayerChanges()) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::MakeBlockedFolders(dir, 1);
    ASSERT_FALSE(folders.empty());
    const testsupport::BlockedFolder& folder = folders[1];
    ASSERT_TRUE(folder.writableBeforeSave);
    const std::string path = folder.path + "/p";
    ASSERT_TRUE(testsupport::MakeHeldFile(path, "damaged", c));
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      const std::string aside = SetDamagedFileAside(path);
      std::printf("aside=\"%s\" held=%d\n", aside.c_str(), IsHeldDamagedFile(path) ? 1 : 0);
      testsupport::BeforeSave(folder);
      const OSErr refused = SafeSaveBytes(path.c_str(), "new", 3);
      std::printf("refused=%d bytes=%s\n", refused, ReadFile(path).c_str());
      c.change(path, good);
      const bool held = IsHeldDamagedFile(path);
      const OSErr saved = SafeSaveBytes(path.c_str(), "new", 3);
      std::printf("held=%d saved=%d again=%d\n", held ? 1 : 0, saved, SafeSaveBytes(path.c_str(), "newer", 5));
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    const std::string after = c.removes ? "held=0 saved=0 again=0\n" : "held=1 saved=-36 again=-36\n";
    EXPECT_EQ(child.stdoutText, "aside=\"\" held=1\nrefused=-36 bytes=damaged\n" + after);
    // Each refusal says what is true of what stands there then.
    const std::string refusal = "The file \"" + path + "\" is not saved: ";
    std::string told = refusal + "it was damaged and could not be kept aside, so it stays as it is.\n";
    for (int save = 0; save < (c.removes ? 0 : 2); ++save) told += refusal + testsupport::kChangedSinceTheLoad + ".\n";
    EXPECT_EQ(child.stderrText, told);
    EXPECT_EQ(ReadFile(path), c.removes ? "newer" : good);
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(S_ISLNK(info.st_mode), c.throughLink) << "the link stays where it was";
  }
}

// Where a damaged file was set aside, or a held one removed, the next save
// only makes a new file: one another writer put there meanwhile is kept, and
// the save says so in one line.
TEST(DamagedFileTest, ASaveWhereAFileWasSetAsideNeverReplacesOneMadeSince) {
  testsupport::TempDir dir;
  const std::string path = dir / "p";
  ASSERT_TRUE(WriteFile(path, "damaged"));
  ASSERT_EQ(SetDamagedFileAside(path), path + ".damaged");
  SafeSave save;
  ASSERT_NE(save.Open(path.c_str()), nullptr);
  std::fputs("ours", save.stream());
  ASSERT_TRUE(WriteFile(path, "another writer's"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(save.Commit(), kErrIO);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile(path), "another writer's");
  EXPECT_EQ(ReadFile(path + ".damaged"), "damaged");
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("\"" + path + "\" is not saved"), std::string::npos) << told;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2)
      << "no temporary file is left";
  // Once that file is gone the save makes its own, and later ones replace it.
  std::remove(path.c_str());
  EXPECT_EQ(SafeSaveBytes(path.c_str(), "ours", 4), noErr);
  EXPECT_EQ(SafeSaveBytes(path.c_str(), "ours again", 10), noErr);
  EXPECT_EQ(ReadFile(path), "ours again");
}

}  // namespace
