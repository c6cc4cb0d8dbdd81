/*
 * Tests file records: finding, making, opening and naming files in a folder, the working folder
 * and its stack, and the folders for preferences and application data. A test typically turns a
 * path into a record with Folder, makes the call and reads the result back with PathOf or from the
 * disk. The working folder and the environment belong to the whole process, so a test that changes
 * them puts them back or does so in a child. Calls that end the program run in a child too, judged
 * by its exit status and stderr.
 */
#include "FileClass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <string>

#include "AppGlobals.h"
#include "BlockedFolders.h"
#include "Bundle.h"
#include "Memory.h"
#include "ResultCodes.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::WriteFile;

// The name is a Pascal string: byte 0 holds the length and the text starts at byte 1, so the
// length is read from there and not from a closing zero.
std::string Name(const FileSpec* spec) { return std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]); }

std::string PText(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Writes the length byte and then the text, with no closing zero. The caller's buffer needs
// text.size() + 1 bytes, so the 32-byte buffers in these tests take at most 31 bytes of text; past
// 255 the length byte would wrap.
void SetPText(unsigned char* out, const std::string& text) {
  out[0] = static_cast<UInt8>(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

// Makes a record from a path. It is zeroed first, so that a field the conversion does not set is
// zero and not whatever was on the stack. The path need not lead to a folder: the working folder
// test passes a file's path to see it refused.
FileClass Folder(const std::string& path) {
  FileClass folder;
  std::memset(&folder, 0, sizeof folder);
  FileClassFromPath(&folder, path.c_str());
  FileClass::SetFolder(&folder);
  return folder;
}

std::string PathOf(const FileClass& file) {
  char path[kPathBufferSize];
  GetFilePath(path, file.spec());
  return path;
}

// Sets or unsets one environment variable for the life of the object.
class ScopedEnv {
 public:
  // A value of nullopt unsets the variable, while an empty string sets it to nothing; the tests
  // treat these as two different cases.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before the change below, since the text getenv points to may not survive a setenv or
    // unsetenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object; the callers pass
  // literals.
  const char* name_;
  // Empty when the variable was not set before, in which case the destructor unsets it again.
  std::optional<std::string> old_;
};

// Gives each test a fresh tree: a folder holding the subfolder "a-sub" and the files "Log.txt" and
// "b.txt", whose contents "1" and "2" show whether a call has touched them. The record "folder" is
// made last, once the tree is there.
class FileClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir((dir / "folder").c_str(), 0777));
    ASSERT_EQ(0, mkdir((dir / "folder/a-sub").c_str(), 0777));
    ASSERT_TRUE(WriteFile(dir / "folder/Log.txt", "1"));
    ASSERT_TRUE(WriteFile(dir / "folder/b.txt", "2"));
    folder = Folder(dir / "folder");
  }
  testsupport::TempDir dir;
  FileClass folder;
};

TEST_F(FileClassTest, EmptyNameFindsTheFirstFileAndSkipsFolders) {
  FileClass item;
  // An order that ignored case would put "b.txt" before "Log.txt" and fail the next check.
  ASSERT_EQ(noErr, FindFileInFolderC(&item, "", &folder, kAnyFileType, kAnyFileType, kFindAnyItem));
  EXPECT_EQ("Log.txt", Name(item.spec()));  // 'L' sorts before 'a' and 'b'
  EXPECT_EQ(0, item.isFolder);
  EXPECT_EQ(1, item.isValid);
}

TEST_F(FileClassTest, NamesMatchExactly) {
  FileClass item;
  EXPECT_EQ(kErrFailed, FindFileInFolderC(&item, "log.txt", &folder, kAnyFileType, kAnyFileType, kFindAnyItem));
  EXPECT_EQ(noErr, FindFileInFolderC(&item, "Log.txt", &folder, kAnyFileType, kAnyFileType, kFindFilesOnly));
  EXPECT_EQ(dir / "folder/Log.txt", PathOf(item));
  // The name is there but belongs to a file, so a search for folders alone must fail.
  EXPECT_EQ(kErrFailed, FindFileInFolderC(&item, "Log.txt", &folder, kAnyFileType, kAnyFileType, kFindFoldersOnly));
  ASSERT_EQ(noErr, FindFileInFolderC(&item, "a-sub", &folder, kAnyFileType, kAnyFileType, kFindFoldersOnly));
  EXPECT_EQ(1, item.isFolder);
  // The folder itself ("." in its listing) is no item of it.
  EXPECT_EQ(kErrFailed, FindFileInFolderC(&item, "folder", &folder, kAnyFileType, kAnyFileType, kFindAnyItem));
  // The first byte is the length, 7. The escape ends at 'L' because that is no hex digit; a name
  // starting with a to f would be read as part of the escape.
  const unsigned char logName[] = "\x07Log.txt";
  EXPECT_EQ(1, NameExistsInFolder(logName, &folder));
  const unsigned char other[] = "\x07log.txt";
  EXPECT_EQ(0, NameExistsInFolder(other, &folder));
}

TEST_F(FileClassTest, FindOrCreate) {
  FileClass item;
  // Neither 0 nor 1, so the checks below show that the call wrote an answer.
  Boolean created = 9;
  ASSERT_EQ(noErr, FindOrCreateFileC(&item, "new.dat", &folder, kAnyFileType, kAnyFileType, &created));
  EXPECT_EQ(1, created);
  EXPECT_EQ("", ReadFile(dir / "folder/new.dat"));
  ASSERT_EQ(noErr, FindOrCreateFileC(&item, "b.txt", &folder, kAnyFileType, kAnyFileType, &created));
  EXPECT_EQ(0, created);
  // A file that was there already is found as it is, not emptied.
  EXPECT_EQ("2", ReadFile(dir / "folder/b.txt"));
  FileClass sub;
  ASSERT_EQ(noErr, FindOrCreateFolderC(&sub, "made", &folder, &created));
  EXPECT_EQ(1, created);
  EXPECT_EQ(1, sub.isFolder);
  EXPECT_TRUE(IsFolderPath((dir / "folder/made").c_str()));
  ASSERT_EQ(noErr, FindOrCreateFolderC(&sub, "made", &folder, &created));
  EXPECT_EQ(0, created);
}

TEST_F(FileClassTest, OpenCloseAndTheOpenSet) {
  FileClass item;
  ASSERT_EQ(noErr, FindFileInFolderC(&item, "b.txt", &folder, kAnyFileType, kAnyFileType, kFindFilesOnly));
  // Counts are compared with this one, since other files may be open in the process.
  SInt32 before = GetOpenFileCount();
  ASSERT_EQ(noErr, FileClass::Open(&item, 1));
  SInt16 number = item.forkRefNum;
  // Opening an open record again succeeds but opens nothing new: the number stays the same and the
  // count grows by one in all. Closing twice is accepted likewise.
  EXPECT_EQ(noErr, FileClass::Open(&item, 1));
  EXPECT_EQ(number, item.forkRefNum);
  EXPECT_EQ(before + 1, GetOpenFileCount());
  EXPECT_EQ(noErr, FileClass::Close(&item));
  EXPECT_EQ(noErr, FileClass::Close(&item));
  EXPECT_EQ(before, GetOpenFileCount());
  // A null record is answered with 1 by both calls, which is not noErr.
  EXPECT_EQ(1, FileClass::Open(nullptr, 0));
  EXPECT_EQ(1, FileClass::Close(nullptr));
  FileClass missing;
  std::memset(&missing, 0, sizeof missing);
  FileClassFromPath(&missing, (dir / "folder/none").c_str());
  EXPECT_EQ(kErrFileNotFound, FileClass::Open(&missing, 0));
  EXPECT_EQ(1, FileExists(&missing));  // the reference test never fails
}

// One row: the files in the folder beforehand, the name asked for, the way of numbering and the
// name that should come back.
struct UniqueCase {
  std::vector<std::string> present;
  std::string name;
  bool numbering;
  std::string expected;
};

TEST_F(FileClassTest, UniqueFileNames) {
  const UniqueCase cases[] = {
      {{"Log.txt", "Log copy.txt"}, "Log.txt", false, "Log copy 1.txt"},
      {{"Report"}, "Report", false, "Report copy"},
      {{"Report", "Report copy", "Report copy 1"}, "Report", false, "Report copy 2"},
      {{"Report"}, "Report", true, "Report 2"},
      {{"Report", "Report 2"}, "Report", true, "Report 3"},
      {{"a.txt"}, "a.txt", false, "a copy.txt"},
      {{}, "free.txt", false, "free.txt"},
  };
  for (const UniqueCase& c : cases) {
    // A new folder for each row, so that the files of one row do not take names from the next.
    testsupport::TempDir scratch;
    for (const std::string& name : c.present) ASSERT_TRUE(WriteFile(scratch / name, ""));
    FileClass where = Folder(scratch.path());
    unsigned char name[32];
    SetPText(name, c.name);
    // The name is changed in place. Without numbering the tries run "copy", "copy 1", "copy 2":
    // with "Report", "Report copy" and "Report copy 1" present, "Report copy 2" is the first free
    // one. With numbering they start at 2, so "Report" becomes "Report 2". The extension stays at
    // the end, and a free name comes back unchanged.
    ASSERT_EQ(noErr, UniqueFileName(name, &where, c.numbering)) << c.name;
    EXPECT_EQ(c.expected, PText(name)) << c.name;
  }
}

TEST_F(FileClassTest, UniqueFileNameNearTheLimitEnds) {
  // 30 bytes plus the 5 of " copy" make 35, over the 31 that fit, so the name itself has to be
  // shortened.
  std::string base(30, 'n');
  ASSERT_TRUE(WriteFile(dir / base, ""));
  FileClass where = Folder(dir.path());
  unsigned char name[32];
  for (int round = 0; round < 4; ++round) {
    SetPText(name, base);
    ASSERT_EQ(noErr, UniqueFileName(name, &where, 0));
    std::string made = PText(name);
    EXPECT_LE(made.size(), 31u);
    EXPECT_FALSE(IsFolderPath((dir / made).c_str()));
    EXPECT_TRUE(ReadFile(dir / made).empty());
    // Takes the name, so the next round must find another. The byte in it would make the emptiness
    // check above fail if the same name came back.
    ASSERT_TRUE(WriteFile(dir / made, "x")) << made;
  }
  // An extension that leaves no room for a number gives up.
  std::string wide = "a." + std::string(29, 'e');
  // 2 + 29 = 31 bytes, already the full length. The extension with its dot takes 30 of them, which
  // leaves one byte for all the rest.
  ASSERT_TRUE(WriteFile(dir / wide, ""));
  SetPText(name, wide);
  EXPECT_EQ(kErrFailed, UniqueFileName(name, &where, 0));
}

// The number at the end is returned and cut from the name, but the space before it stays: "Report
// copy 7" gives 7 and leaves "Report copy ". A "copy" without a number gives -1, to tell it from
// 0, where nothing was recognised. "Report 7" counts as numbered only with numbering on, and a
// name made up of digits alone is left whole.
TEST(ParseCopyNumberTest, Table) {
  struct Case {
    const char* name;
    bool numbering;
    SInt32 number;
    const char* left;
  } cases[] = {
      {"Report copy", false, -1, "Report copy"}, {"Report copy 7", false, 7, "Report copy "},
      {"Report 7", false, 0, "Report 7"},        {"Report 7", true, 7, "Report "},
      {"Log", false, 0, "Log"},                  {"12345678", true, 0, "12345678"},
  };
  for (const Case& c : cases) {
    unsigned char name[32];
    SetPText(name, c.name);
    EXPECT_EQ(c.number, ParseCopyNumber(name, c.numbering)) << c.name;
    EXPECT_EQ(c.left, PText(name)) << c.name;
  }
}

TEST_F(FileClassTest, ParentFolder) {
  FileClass item;
  ASSERT_EQ(noErr, FindFileInFolderC(&item, "b.txt", &folder, kAnyFileType, kAnyFileType, kFindFilesOnly));
  FileClass parent;
  ASSERT_EQ(noErr, GetParentFolderClass(&item, &parent));
  EXPECT_EQ(dir / "folder", PathOf(parent));
  EXPECT_EQ(1, parent.isFolder);
}

TEST_F(FileClassTest, WorkingFolderAndItsStack) {
  char start[kPathBufferSize];
  ASSERT_NE(nullptr, getcwd(start, sizeof start));
  // Each push is matched by a pop further down, so the test ends in the folder it started in,
  // which the last check confirms.
  PushWorkingFolder();
  // Success is 1 here, while SetDefaultFolder below answers with an error code.
  ASSERT_EQ(1, SetWorkingFolder(&folder));
  char now[kPathBufferSize];
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  EXPECT_EQ(dir / "folder", now);
  SInt16 volume;
  UInt32 id;
  // The process's working folder and the default directory are two records of the same thing; the
  // test checks that setting and popping move both.
  GetDefaultDirectory(nullptr, &volume, &id);
  EXPECT_STREQ((dir / "folder").c_str(), GetDirectoryPath(id));

  // A file is no folder: the default stays.
  FileClass file = Folder(dir / "folder/b.txt");
  FileSpec previous;
  EXPECT_EQ(kErrDirNotFound, SetDefaultFolder(file.spec(), &previous));
  EXPECT_EQ(kErrParam, SetDefaultFolder(nullptr, nullptr));
  // Asked again after both refusals, to show that neither the file nor the null changed the
  // default.
  GetDefaultDirectory(nullptr, &volume, &id);
  EXPECT_STREQ((dir / "folder").c_str(), GetDirectoryPath(id));

  PushWorkingFolder();
  ASSERT_EQ(1, SetWorkingFolderPath((dir / "folder/a-sub").c_str()));
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  EXPECT_EQ(dir / "folder/a-sub", now);
  PopWorkingFolder();
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  EXPECT_EQ(dir / "folder", now);
  GetDefaultDirectory(nullptr, &volume, &id);
  EXPECT_STREQ((dir / "folder").c_str(), GetDirectoryPath(id));
  PopWorkingFolder();
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  EXPECT_STREQ(start, now);
}

TEST_F(FileClassTest, NormalizePathText) {
  char out[1024];
  NormalizePathText(out, "C\\Games\\x", sizeof out);
  EXPECT_STREQ("C/Games/x", out);
  NormalizePathText(out, "", sizeof out);
  EXPECT_STREQ("", out);
}

// AppData ------------------------------------------------------------------------

struct AppDataCase {
  // Names the row in failure messages; the three flags say which variables are set.
  const char* label;
  bool appData;
  bool xdg;
  bool home;
  std::string expected;  // relative to the temp folder
};

TEST_F(FileClassTest, AppDataFolderChoice) {
  const AppDataCase cases[] = {
      {"AppData wins", true, true, true, "appdata"},
      {"XDG_DATA_HOME", false, true, true, "xdg"},
      {"HOME", false, false, true, "home/.local/share"},
  };
  for (const AppDataCase& c : cases) {
    // Starts empty, so a folder found in it later was made by the search.
    testsupport::TempDir root;
    // All three variables are set or unset in each row, so the environment the tests were started
    // in cannot change the choice.
    ScopedEnv appData("AppData", c.appData ? std::optional<std::string>(root / "appdata") : std::nullopt);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(root / "xdg") : std::nullopt);
    ScopedEnv home("HOME", c.home ? std::optional<std::string>(root / "home") : std::nullopt);
    FileClass prefs;
    std::memset(&prefs, 0, sizeof prefs);
    FindPreferencesFolder(&prefs, 0);
    EXPECT_EQ(root / c.expected, PathOf(prefs)) << c.label;
    // The search also makes the folder, with its missing parents: for HOME that is "home",
    // ".local" and "share".
    EXPECT_TRUE(IsFolderPath((root / c.expected).c_str())) << c.label;
    EXPECT_EQ(1, prefs.isFolder);
    FileClass support;
    std::memset(&support, 0, sizeof support);
    EXPECT_EQ(1, FindApplicationSupportFolder(&support, 0));
    EXPECT_EQ(root / c.expected, PathOf(support)) << c.label;
  }
}

TEST_F(FileClassTest, AppDataEmptyOrRelativeIsPassedOver) {
  testsupport::TempDir root;
  ScopedEnv appData("AppData", std::string());
  // A relative path is passed over here, though AppData may hold one, as
  // ARelativeAppDataIsTakenFromTheWorkingFolder shows.
  ScopedEnv xdg("XDG_DATA_HOME", std::string("relative/xdg"));
  ScopedEnv home("HOME", root / "home");
  char path[kPathBufferSize];
  ASSERT_TRUE(GetAppDataFolderPath(path, sizeof path));
  EXPECT_EQ(root / "home/.local/share", path);
  struct stat info;
  ASSERT_EQ(0, stat(path, &info));
  // The folder was made by the call above, open to its owner alone. The mask drops the bits for
  // the file type.
  EXPECT_EQ(0700u, info.st_mode & 0777);
}

TEST_F(FileClassTest, NoAppDataEndsThePreferencesSearch) {
  auto child = RunInChild([] {
    unsetenv("AppData");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    FileSpec spec;
    // Exit codes 3 and 4 tell which step went wrong; the 1 expected below comes from the fatal
    // error in FindPreferencesFolder. The first two calls report the failure and return.
    if (FindSpecialFolder(kUserDomain, FOUR_CHAR_CODE("asup"), 1, &spec) != kErrMemFull) std::exit(3);
    FileClass support;
    std::memset(&support, 0, sizeof support);
    if (FindApplicationSupportFolder(&support, 0) != 0) std::exit(4);
    FileClass prefs;
    FindPreferencesFolder(&prefs, 0);
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(1, child.exitStatus);
  EXPECT_NE(std::string::npos, child.stderrText.find("-108: Error: Unable to locate the Preferences folder."))
      << child.stderrText;
}

// A relative AppData names a folder in the working folder, made there when
// missing; the folder found is the same by any later working folder.
TEST_F(FileClassTest, ARelativeAppDataIsTakenFromTheWorkingFolder) {
  const std::string work = dir / "work";
  ASSERT_EQ(0, mkdir(work.c_str(), 0755));
  auto child = RunInChild([&] {
    setenv("AppData", "game data/prefs", 1);
    if (chdir(work.c_str()) != 0) std::_Exit(3);
    FileClass prefs;
    std::memset(&prefs, 0, sizeof prefs);
    FindPreferencesFolder(&prefs, 0);
    // Moved away between the two lookups: if the relative path were resolved anew, the second line
    // printed would start at "/" and differ from the first.
    if (chdir("/") != 0) std::_Exit(4);
    char path[kPathBufferSize];
    GetPreferencesFolderPath(path, sizeof path);
    std::printf("%s\n%s\n", PathOf(prefs).c_str(), path);
  });
  ASSERT_TRUE(child.exited) << child.stderrText;
  EXPECT_EQ(0, child.exitStatus) << child.stderrText;
  EXPECT_EQ(work + "/game data/prefs\n" + work + "/game data/prefs\n", child.stdoutText);
  EXPECT_TRUE(IsFolderPath((work + "/game data/prefs").c_str()));
}

// Where there is no preferences folder to be had the start ends naming the
// folder it tried and why, as a player meets it: a folder whose own name is
// too long for the file layer, no HOME at all, a HOME the player may not
// write in without its ~/.local/share, and a plain file in the folder's place.
// So it does where the folder is there but the application's folder in it
// cannot be made or reached: a folder the player may not search, one he may
// not write in, and one he may not search that holds it already.
TEST_F(FileClassTest, NoPreferencesFolderEndsTheStartNamingTheFolderAndWhy) {
  // One byte past the limit of 63, so the folder cannot be named in a file record.
  const std::string longName = dir / std::string(kMaxFileNameLength + 1, 'n');
  // Its owner is refused as anyone else is.
  const std::string home = dir / "home";
  // Mode 0555 lets the folder be read and searched but nothing be made in it.
  ASSERT_EQ(0, mkdir(home.c_str(), 0555));
  ASSERT_TRUE(WriteFile(dir / "plain", "not a folder"));
  const std::string unsearchable = dir / "unsearchable";
  const std::string readOnly = dir / "read-only";
  const std::string holding = dir / "holding";
  ASSERT_EQ(0, mkdir(unsearchable.c_str(), 0755));
  ASSERT_EQ(0, mkdir(readOnly.c_str(), 0755));
  ASSERT_EQ(0, mkdir(holding.c_str(), 0755));
  // Made before the chmod below, after which an ordinary owner could no longer reach into
  // "holding".
  ASSERT_EQ(0, mkdir((holding + "/Kestrova").c_str(), 0755));
  // Mode 0666 grants reading and writing but no search, so nothing inside can be reached by name.
  ASSERT_EQ(0, chmod(unsearchable.c_str(), 0666));
  ASSERT_EQ(0, chmod(readOnly.c_str(), 0555));
  ASSERT_EQ(0, chmod(holding.c_str(), 0666));
  const std::string noPreferences = "-108: Error: Unable to locate the Preferences folder. ";
  const std::string noApplicationFolder = "Error: Couldn't create the application's folder in Application Support. ";
  // The rows with asPlayer rest on permissions, which do not hold root back, so they run as the
  // player. The others fail for anyone.
  struct Case {
    const char* what;
    std::optional<std::string> appData;
    std::optional<std::string> home;
    bool asPlayer;
    std::string told;
  };
  const Case cases[] = {
      {"a name of 64 bytes", longName, std::nullopt, false,
       noPreferences + "Its name is longer than 63 bytes: \"" + longName + "\""},
      {"no HOME", std::nullopt, std::nullopt, false,
       noPreferences + "None of AppData, XDG_DATA_HOME and HOME is set."},
      {"a read-only HOME", std::nullopt, home, true, noPreferences + "Permission denied: \"" + home + "/.local/share\""},
      {"a file in its place", dir / "plain", std::nullopt, false,
       noPreferences + "Not a directory: \"" + (dir / "plain") + "\""},
      {"a folder of mode 0666", unsearchable, std::nullopt, true,
       noApplicationFolder + "Permission denied: \"" + unsearchable + "/Kestrova\""},
      {"a folder of mode 0555 without its application's folder", readOnly, std::nullopt, true,
       noApplicationFolder + "Permission denied: \"" + readOnly + "/Kestrova\""},
      {"the application's folder in a folder of mode 0666", holding, std::nullopt, true,
       noApplicationFolder + "Permission denied: \"" + holding + "/Kestrova\""},
  };
  // Lets other users through the temporary folder, so that a row run as the player meets the modes
  // set above and not this folder's own.
  chmod(dir.path().c_str(), 0755);
  std::string notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Where no player can be had, only the rows that need one are left out; the reasons are
    // gathered and reported as a skip after the rest have run.
    if (const std::string why = testsupport::WhyNoPlayer(); c.asPlayer && !why.empty()) {
      notRun += std::string(c.what) + ": " + why + "; ";
      continue;
    }
    auto child = RunInChild([&] {
      unsetenv("XDG_DATA_HOME");
      ScopedEnv appData("AppData", c.appData);
      ScopedEnv homeFolder("HOME", c.home);
      if (c.asPlayer) testsupport::EnterAsPlayer();
      // As the start looks for them.
      InitFileClassGlobals();
      // Set before InitApplicationFolders, which names the application's folder after it.
      SetPText(ApplicationName, "Kestrova");
      // InitApplicationFolders does its work once, so an earlier run in this process would
      // otherwise turn the call below into nothing.
      ResetApplicationFoldersForTesting();
      InitApplicationFolders();
      FileClass prefs;
      std::memset(&prefs, 0, sizeof prefs);
      FindPreferencesFolder(&prefs, 0);
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(1, child.exitStatus) << child.stderrText;
    // The line break is part of what is looked for, so nothing may follow the reason on its line.
    EXPECT_NE(std::string::npos, child.stderrText.find(c.told + "\n")) << child.stderrText;
  }
  if (!notRun.empty()) GTEST_SKIP() << notRun << "the other rows ran";
}

TEST_F(FileClassTest, OtherSpecialFoldersEndTheProgram) {
  FileSpec spec;
  // The plain lookup returns its error; the calls in the table below turn such a failure into the
  // end of the program.
  EXPECT_EQ(kErrMemFull, FindSpecialFolder(kUserDomain, FOUR_CHAR_CODE("desk"), 1, &spec));
  struct Case {
    void (*find)(FileClass*);
    const char* message;
  } cases[] = {
      {FindDesktopFolder, "-108: Error: Unable to locate the Desktop folder."},
      {FindTemporaryFolder, "-108: Error: Unable to locate the Temporary folder."},
      {FindSharedFolder, "-108: Error: Unable to locate the Shared folder."},
      {[](FileClass* f) { MoveToTrash(f); }, "MoveToTrash(): Error: Unable to locate the trash folder."},
  };
  for (const Case& c : cases) {
    auto child = RunInChild([&] {
      FileClass file;
      std::memset(&file, 0, sizeof file);
      c.find(&file);
    });
    EXPECT_EQ(1, child.exitStatus);
    EXPECT_NE(std::string::npos, child.stderrText.find(c.message)) << child.stderrText;
  }
}

TEST_F(FileClassTest, InitApplicationFoldersMakesTheApplicationFolder) {
  ScopedEnv appData("AppData", dir / "appdata");
  InitFileClassGlobals();
  SetPText(ApplicationName, "Kestrova");
  InitApplicationFolders();
  EXPECT_TRUE(IsFolderPath((dir / "appdata/Kestrova").c_str()));
  EXPECT_EQ(dir / "appdata/Kestrova", PathOf(gApplicationDataFolder));
  EXPECT_EQ(1, gApplicationDataFolder.isFolder);
  // Once only.
  ASSERT_EQ(0, rmdir((dir / "appdata/Kestrova").c_str()));
  // The folder has just been removed, so if the work were done again it would be back and the next
  // check would fail.
  InitApplicationFolders();
  EXPECT_FALSE(IsFolderPath((dir / "appdata/Kestrova").c_str()));
  // Lets a later test in this process set the folders up again.
  ResetApplicationFoldersForTesting();
}

TEST(FileClassRecord, ClearKeepsTheReferenceAndCopySkipsTheCatalogue) {
  FileClass a;
  // Filled with a byte other than zero, so that a field Clear resets can be told from one it
  // leaves.
  std::memset(&a, 0x5A, sizeof a);
  FileClass::Clear(&a);
  EXPECT_EQ(0, a.isOpen);
  EXPECT_EQ(0, a.isValid);
  EXPECT_EQ(0u, a.state);
  EXPECT_EQ(0x5A, a.reference.spec.name[0]);
  FileClass b;
  std::memset(&b, 0, sizeof b);
  FileClass::Copy(&b, &a);
  EXPECT_EQ(0x5A, b.reference.spec.name[0]);
  EXPECT_EQ(0, b.catalogInfo.nodeFlags);
  // Copying a record onto itself is allowed and returns the target.
  EXPECT_EQ(&a, FileClass::Copy(&a, &a));
}

TEST(FileClassRecord, GetSubDirectoryOfAFileEndsTheProgram) {
  auto child = RunInChild([] {
    FileClass file;
    // Zeroing leaves isFolder at 0, which is what makes the call below refuse the record.
    std::memset(&file, 0, sizeof file);
    GetSubDirectory(&file);
  });
  EXPECT_EQ(1, child.exitStatus);
  EXPECT_NE(std::string::npos, child.stderrText.find("GetSubDirectory(): Error: The FileClass is not a folder."));
}

TEST(FileClassRecord, TypeListIsBigEndian) {
  // NewTypeList puts this creator at the front of the list, so it is set first.
  ApplicationCreator = FOUR_CHAR_CODE("KSTV");
  OSType types[2] = {FOUR_CHAR_CODE("TEXT"), FOUR_CHAR_CODE("PNGf")};
  Handle list = NewTypeList(types, 2);
  ASSERT_NE(nullptr, list);
  const unsigned char expected[] = {'K', 'S', 'T', 'V', 0, 0, 0, 2, 'T', 'E', 'X', 'T', 'P', 'N', 'G', 'f'};
  // Compared byte by byte, because whole numbers read in the machine's own order would hide a
  // swap. The creator comes first, then the count 2 with its high byte first, then the types in
  // the order given.
  EXPECT_EQ(0, std::memcmp(expected, *list, sizeof expected));
  DisposeHandleBlock(list);
}

}  // namespace
