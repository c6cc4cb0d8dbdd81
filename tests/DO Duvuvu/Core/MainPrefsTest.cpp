#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppGlobals.h"
#include "AudioPrefsHooks.h"
#include "BlockedFolders.h"
#include "MainPrefs.h"
#include "PlistTag.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "TestSupport.h"
#include "UnreadablePrefs.h"
#include "UnusualFiles.h"

namespace {

std::string Text(ConstStringPtr s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Hidden names too: a save's temporary file begins with a dot.
std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// In a child: loads the file "P" as the game does and saves what it read,
// telling both results and the three values on stdout.
void LoadAndSave() {
  MainPrefs prefs{};
  prefs.SetFileName("P");
  PlistTag root;
  const OSErr loaded = prefs.Load(&root);
  std::printf("load=%d values=%d%d%d\n", loaded, prefs.monitorMode, prefs.fullScreen, prefs.graphicsMode);
  std::printf("save=%d\n", prefs.Save(&root));
}

// AppData points into a fresh folder for each test.
class MainPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("AppData");
    if (old) savedAppData_ = old;
    hadAppData_ = old != nullptr;
    appData_ = dir_ / "appdata";
    setenv("AppData", appData_.c_str(), 1);
    prefs_.SetFileName("Kestrova Preferences");
  }
  void TearDown() override {
    if (hadAppData_)
      setenv("AppData", savedAppData_.c_str(), 1);
    else
      unsetenv("AppData");
    SetAudioPrefsHooks(nullptr, nullptr);
    EngineSettings[kSettingOnlinePrefs] = 0;
  }
  std::string PrefsPath() const { return appData_ + "/Kestrova Preferences.plist"; }

  testsupport::TempDir dir_;
  std::string appData_;
  MainPrefs prefs_{};

 private:
  std::string savedAppData_;
  bool hadAppData_ = false;
};

TEST_F(MainPrefsTest, SaveThenLoadGivesTheValuesBack) {
  PlistTag root;
  PlistTag::NewTag(&root, "string", "Player", "R&D <1>");
  prefs_.monitorMode = 2;
  prefs_.fullScreen = 0;
  prefs_.graphicsMode = 1;
  ASSERT_EQ(prefs_.Save(&root), 0);
  const std::string text = testsupport::ReadFile(PrefsPath());
  EXPECT_NE(text.find("<key>Monitor Mode</key>\r\t<integer>2</integer>"), std::string::npos) << text;
  EXPECT_NE(text.find("<key>Audio Prefs</key>\r\t<dict>"), std::string::npos) << "the audio stand-in's dict";
  EXPECT_EQ(text.find("Online Prefs"), std::string::npos);

  MainPrefs loaded{};
  loaded.SetFileName("Kestrova Preferences");
  PlistTag back;
  ASSERT_EQ(loaded.Load(&back), 0);
  EXPECT_EQ(loaded.monitorMode, 2);
  EXPECT_EQ(loaded.fullScreen, 0);
  EXPECT_EQ(loaded.graphicsMode, 1);
  PlistTag* player = PlistTag::FindTag(&back, "string", "Player", 0);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(Text(player->value), "R&D <1>");
  EXPECT_EQ(ListFolder(appData_), std::vector<std::string>{"Kestrova Preferences.plist"});
}

// Only a file that is not there reads as no file, silently. Whatever else
// stands in its place and cannot be read, a folder or a link to nothing (a
// file on a drive not mounted), reads as a declined file does: the defaults,
// and it is kept aside whole under its ".damaged" name, one line saying where
// and why, so that the save that follows loses nothing.
TEST_F(MainPrefsTest, OnlyAFileThatIsNotThereReadsAsNoFile) {
  PlistTag made;
  ASSERT_EQ(prefs_.Save(&made), 0);  // makes the folder
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    const char* reason;  // nullptr: no file
  };
  const Case cases[] = {
      {"no file", [](const std::string&) {}, nullptr},
      {"a folder in the file's place",
       [](const std::string& path) {
         mkdir(path.c_str(), 0700);
         testsupport::WriteFile(path + "/inside", "kept");
       },
       "Is a directory"},
      {"a link to nothing",
       [](const std::string& path) { symlink("/nowhere/Kestrova Preferences.plist", path.c_str()); },
       "No such file or directory"},
  };
  const std::string aside = PrefsPath() + ".damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PrefsPath());
    std::filesystem::remove_all(aside);
    c.make(PrefsPath());
    PlistTag root;
    PlistTag::NewTag(&root, "string", "Kept", "");
    prefs_.monitorMode = 0;
    prefs_.fullScreen = 0;
    prefs_.graphicsMode = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(prefs_.Load(&root), kErrPrefsFile);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs_.monitorMode, 1);
    EXPECT_EQ(prefs_.fullScreen, 1);
    EXPECT_EQ(prefs_.graphicsMode, 1);
    if (!c.reason) {
      EXPECT_EQ(root.child.count, 1u) << "the root is untouched";
      EXPECT_EQ(told, "");
      EXPECT_FALSE(std::filesystem::exists(aside)) << "nothing is set aside";
    } else {
      EXPECT_EQ(told, "The preferences file \"" + PrefsPath() + "\" could not be read (" + c.reason +
                          "); it is kept as \"" + aside + "\" and the default settings take its place.\n");
      if (std::filesystem::is_symlink(aside))
        EXPECT_EQ(std::filesystem::read_symlink(aside), "/nowhere/Kestrova Preferences.plist");
      else
        EXPECT_EQ(testsupport::ReadFile(aside + "/inside"), "kept");
    }
    ASSERT_EQ(prefs_.Save(&root), noErr);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(PrefsPath())));
  }
}

// A good file the player cannot read (of mode 000, write-only, or another
// user's) is never written over: in his own folder it is kept aside byte for
// byte, its mode kept, with one line giving the system's reason, and the
// save that follows writes the defaults beside it; in a folder he may only
// read it stays where it is, the load says so, and the save answers -3 and
// says it wrote nothing.
TEST_F(MainPrefsTest, AFileThePlayerCannotReadIsNeverSavedOver) {
  const std::string good = "<plist><dict>" + std::string(testsupport::kOtherThanDefaultPrefs) + "</dict></plist>";
  std::string notMade;
  for (const testsupport::UnreadableFile& row : testsupport::UnreadableFiles()) {
    SCOPED_TRACE(row.what);
    if (const std::string why = testsupport::WhyNotMade(row); !why.empty()) {
      notMade += why + "; ";
      continue;
    }
    testsupport::TempDir dir;
    const std::string folder = testsupport::MakeUnreadableFile(dir, row, "P.plist", good);
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/P.plist";
    setenv("AppData", folder.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer();
      LoadAndSave();
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_TRUE(testsupport::KeptUnreadableFile(row, path, good, child.stderrText, "The preferences file",
                                                "the default settings take its place", 1));
    if (row.folderWritable) {
      EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=0\n");
      EXPECT_NE(testsupport::ReadFile(path).find("<key>Monitor Mode</key>"), std::string::npos);
      EXPECT_EQ(ListFolder(folder).size(), 2u);
    } else {
      EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=-3\n");
      EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"P.plist"});
    }
  }
  if (!notMade.empty()) GTEST_SKIP() << notMade << "the other rows ran";
}

// A held file the player mends or replaces while the game runs is not
// written over by settings that never read it: the save answers -3 and says
// why. Only where he removed it does the save write a new file.
TEST_F(MainPrefsTest, AHeldFileThePlayerMendsIsNotSavedOver) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string damaged = testsupport::UnreadablePrefsFiles().back().bytes;
  const std::string good = "<plist><dict>" + std::string(testsupport::kOtherThanDefaultPrefs) + "</dict></plist>";
  for (const testsupport::PlayerChange& change : testsupport::PlayerChanges()) {
    SCOPED_TRACE(change.what);
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::MakeBlockedFolders(dir, strlen("P.plist"));
    ASSERT_EQ(folders.size(), 3u);
    const testsupport::BlockedFolder& folder = folders[1];
    ASSERT_TRUE(folder.writableBeforeSave);
    const std::string path = folder.path + "/P.plist";
    ASSERT_TRUE(testsupport::MakeHeldFile(path, damaged, change));
    setenv("AppData", folder.path.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      MainPrefs prefs{};
      prefs.SetFileName("P");
      PlistTag root;
      std::printf("load=%d\n", prefs.Load(&root));
      testsupport::BeforeSave(folder);
      change.change(path, good);
      std::printf("save=%d\n", prefs.Save(&root));
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    if (change.removes) {
      EXPECT_EQ(child.stdoutText, "load=-3\nsave=0\n");
      EXPECT_NE(testsupport::ReadFile(path).find("<key>Monitor Mode</key>"), std::string::npos);
    } else {
      EXPECT_EQ(child.stdoutText, "load=-3\nsave=-3\n");
      EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The preferences file", path, 1, "was damaged",
                                               testsupport::kChangedSinceTheLoad));
      EXPECT_EQ(testsupport::ReadFile(path), good);
    }
  }
}

// A good file the process cannot open for the moment (its descriptor table
// full) is none of the file's fault: it stays where it is, never moved, in
// the player's own folder as in one he may only read. The defaults take its
// place for the run, the load and the save say so, and the next load, with
// descriptors back, reads it.
TEST_F(MainPrefsTest, AFileTheProcessCannotOpenForNowIsHeldAndReadAtTheNextLoad) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string good = "<plist><dict>" + std::string(testsupport::kOtherThanDefaultPrefs) + "</dict></plist>";
  const std::vector<testsupport::BlockedFolder> folders = testsupport::OwnAndReadOnlyFolders(dir_);
  ASSERT_EQ(folders.size(), 2u);
  for (const testsupport::BlockedFolder& folder : folders) {
    SCOPED_TRACE(folder.what);
    const std::string path = folder.path + "/P.plist";
    ASSERT_TRUE(testsupport::WritePlayersFile(path, good));
    setenv("AppData", folder.path.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      MainPrefs prefs{};
      prefs.SetFileName("P");
      PlistTag root;
      testsupport::FullDescriptorTable full;
      const OSErr loaded = prefs.Load(&root);
      full.Release();
      std::printf("load=%d values=%d%d%d\n", loaded, prefs.monitorMode, prefs.fullScreen, prefs.graphicsMode);
      std::printf("save=%d\n", prefs.Save(&root));
      MainPrefs next{};
      next.SetFileName("P");
      PlistTag tree;
      const OSErr again = next.Load(&tree);
      std::printf("next=%d values=%d%d%d\n", again, next.monitorMode, next.fullScreen, next.graphicsMode);
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=-3\nnext=0 values=000\n");
    EXPECT_EQ(child.stderrText,
              "The preferences file \"" + path +
                  "\" could not be read in this run (Too many open files); it stays as it is for the next start, no "
                  "save of this run writes over it, and the default settings take its place.\n"
                  "The file \"" + path + "\" is not saved: it could not be read in this run (Too many open files), so "
                  "it stays as it is for the next start.\n");
    EXPECT_EQ(testsupport::ReadFile(path), good);
    EXPECT_EQ(ListFolder(folder.path), std::vector<std::string>{"P.plist"});
  }
}

// Only a regular file is opened: a named pipe in its place blocked the load
// for good, and a device would be read without end. Whatever else stands
// there is neither read nor removed: in the player's own folder it is kept
// aside as it is and the save writes the defaults; where it cannot be kept
// aside it stays, and the save says why it wrote nothing.
TEST_F(MainPrefsTest, NothingButAFileIsOpenedAndWhatElseStandsThereIsKept) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  for (const testsupport::UnusualFile& row : testsupport::UnusualFiles()) {
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::OwnAndReadOnlyFolders(dir);
    ASSERT_EQ(folders.size(), 2u);
    for (const testsupport::BlockedFolder& folder : folders) {
      SCOPED_TRACE(row.what + " in " + folder.what);
      const std::string path = folder.path + "/P.plist";
      ASSERT_TRUE(row.make(path));
      setenv("AppData", folder.path.c_str(), 1);
      const testsupport::ChildResult child = testsupport::RunInChild(
          [&] {
            testsupport::EnterAsPlayer(folder);
            LoadAndSave();
          },
          120000);
      ASSERT_TRUE(child.exited) << "the load or save blocked\n" << child.stderrText;
      EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
      if (folder.readOnly) {
        EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=-3\n");
        EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The preferences file", path, 1, row.words));
        EXPECT_EQ(testsupport::TypeAt(path), row.type);
        EXPECT_EQ(ListFolder(folder.path), std::vector<std::string>{"P.plist"});
      } else {
        EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=0\n");
        EXPECT_EQ(child.stderrText, "The preferences file \"" + path + "\" " + row.words + "; it is kept as \"" + path +
                                        ".damaged\" and the default settings take its place.\n");
        EXPECT_EQ(testsupport::TypeAt(path + ".damaged"), row.type);
        EXPECT_NE(testsupport::ReadFile(path).find("<key>Monitor Mode</key>"), std::string::npos);
      }
    }
  }
}

// A preferences folder the player may not search holds no file he can see:
// nothing is known of its path, so the load says so instead of naming a file
// it could not read, and the save says why it writes nothing there.
TEST_F(MainPrefsTest, APathThatCannotBeLookedAtIsNotSaidToHoldAFile) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  // Its owner may not search it either.
  const std::string folder = dir / "closed";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0600), 0);
  const std::string path = folder + "/P.plist";
  setenv("AppData", folder.c_str(), 1);
  const testsupport::ChildResult child = testsupport::RunInChild([&] {
    testsupport::EnterAsPlayer();
    LoadAndSave();
  });
  ASSERT_TRUE(child.exited) << child.stderrText;
  EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
  EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=-3\n");
  EXPECT_EQ(child.stderrText,
            "The preferences file \"" + path +
                "\" could not be looked at (Permission denied); whether a file is there is not known, no save of "
                "this run writes there, and the default settings take its place.\n"
                "The file \"" + path + "\" is not saved: what stands there could not be looked at (Permission "
                "denied), so nothing is written there.\n");
  EXPECT_TRUE(ListFolder(folder).empty());
}

// A file the reader declines reads as no file: the three values 1 and -3,
// nothing of it in the root. It is kept aside byte for byte under the first
// free ".damaged" name (an older copy stays) and named on stderr, so the save
// that follows loses nothing. So is one the reader would have to guess at: a
// dict that is not the root, a text cut inside its dict, a nested dict's
// closing tag changed. The values in another writer's framing are read.
TEST_F(MainPrefsTest, AFileTheReaderDeclinesReadsAsNoneAndIsKeptAside) {
  struct Case {
    std::string what;
    std::string bytes;
    bool declined;
  };
  std::vector<Case> cases;
  for (const testsupport::UnreadablePrefsFile& file : testsupport::UnreadablePrefsFiles())
    cases.push_back({file.what, file.bytes, true});
  const std::string values = testsupport::kOtherThanDefaultPrefs;
  cases.push_back({"a dict inside an array", "<plist><array><string>x</string><dict>" + values + "</dict></array></plist>",
                   true});
  cases.push_back({"cut inside its dict", "<dict>" + values, true});
  std::string changed = "<dict>" + values + "</dict>";
  changed.replace(changed.find("</dict></dict>"), 7, "</Xict>");
  cases.push_back({"a nested dict's closing tag changed", changed, true});
  cases.push_back({"another writer's framing",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + values +
                       "</dict>\n</plist>\n",
                   false});

  PlistTag made;
  ASSERT_EQ(prefs_.Save(&made), 0);  // makes the folder
  const std::string aside = PrefsPath() + ".damaged";
  ASSERT_TRUE(testsupport::WriteFile(aside, "older"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::WriteFile(PrefsPath(), c.bytes));
    PlistTag root;
    PlistTag::NewTag(&root, "string", "Kept", "");
    prefs_.monitorMode = 7;
    prefs_.fullScreen = 7;
    prefs_.graphicsMode = 7;
    ::testing::internal::CaptureStderr();
    const OSErr result = prefs_.Load(&root);
    const std::string told = ::testing::internal::GetCapturedStderr();
    const UInt8 expected = c.declined ? 1 : 0;
    EXPECT_EQ(result, c.declined ? kErrPrefsFile : noErr);
    EXPECT_EQ(prefs_.monitorMode, expected);
    EXPECT_EQ(prefs_.fullScreen, expected);
    EXPECT_EQ(prefs_.graphicsMode, expected);
    EXPECT_EQ(testsupport::ReadFile(aside), "older");
    if (!c.declined) {
      EXPECT_EQ(told, "");
      EXPECT_EQ(testsupport::ReadFile(PrefsPath()), c.bytes);
      EXPECT_FALSE(std::filesystem::exists(aside + " 2"));
      EXPECT_NE(PlistTag::FindTag(&root, "dict", "Custom Keys", 0), nullptr);
      continue;
    }
    EXPECT_EQ(root.child.count, 0u) << "nothing of the file";
    EXPECT_FALSE(std::filesystem::exists(PrefsPath()));
    EXPECT_EQ(testsupport::ReadFile(aside + " 2"), c.bytes);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("\"" + aside + " 2\""), std::string::npos) << told;
    // The save that follows writes the defaults beside the copy.
    ASSERT_EQ(prefs_.Save(&root), 0);
    MainPrefs back{};
    back.SetFileName("Kestrova Preferences");
    PlistTag tree;
    EXPECT_EQ(back.Load(&tree), 0);
    EXPECT_EQ(back.monitorMode, 1);
    EXPECT_EQ(back.fullScreen, 1);
    EXPECT_EQ(back.graphicsMode, 1);
    EXPECT_EQ(testsupport::ReadFile(aside + " 2"), c.bytes);
    std::filesystem::remove(aside + " 2");
  }
}

// A file name near the name limit with an older copy beside it: the next
// free name of its own is too long, so the copy is kept under the name cut
// short, and the save that follows writes beside it.
TEST_F(MainPrefsTest, ADeclinedFileWithALongNameIsKeptUnderAShorterOne) {
  const std::string name(240, 'P');  // 246 bytes with ".plist"
  prefs_.SetFileName(name.c_str());
  PlistTag made;
  ASSERT_EQ(prefs_.Save(&made), 0);  // makes the folder
  const std::string path = appData_ + "/" + name + ".plist";
  ASSERT_TRUE(testsupport::WriteFile(path + ".damaged", "older"));
  const std::string damaged = testsupport::UnreadablePrefsFiles().back().bytes;
  ASSERT_TRUE(testsupport::WriteFile(path, damaged));
  PlistTag root;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(prefs_.Load(&root), kErrPrefsFile);
  const std::string told = ::testing::internal::GetCapturedStderr();
  const std::string aside = appData_ + "/" + name + ".plis.damaged 2";  // 255 bytes
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_NE(told.find("kept as \"" + aside + "\""), std::string::npos) << told;
  EXPECT_EQ(prefs_.Save(&root), noErr);
  EXPECT_EQ(testsupport::ReadFile(aside), damaged);
  EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), "older");
  EXPECT_EQ(ListFolder(appData_).size(), 3u);
}

// A declined file in a folder where no name beside it can be had stays as it
// was, byte for byte, and the defaults take its place: the load says so in
// one line naming it, and the save that follows answers -3 and says in one
// line that it wrote nothing, even once the folder has become writable.
TEST_F(MainPrefsTest, ADeclinedFileThatCannotBeKeptAsideIsNeverSavedOver) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string damaged = testsupport::UnreadablePrefsFiles().back().bytes;
  const std::vector<testsupport::BlockedFolder> folders = testsupport::MakeBlockedFolders(dir_, strlen("P.plist"));
  ASSERT_EQ(folders.size(), 3u);
  for (const testsupport::BlockedFolder& folder : folders) {
    SCOPED_TRACE(folder.what);
    ASSERT_FALSE(folder.path.empty());
    const std::string path = folder.path + "/P.plist";
    ASSERT_TRUE(testsupport::WritePlayersFile(path, damaged));
    setenv("AppData", folder.path.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      MainPrefs prefs{};
      prefs.SetFileName("P");
      PlistTag root;
      const OSErr loaded = prefs.Load(&root);
      std::printf("load=%d values=%d%d%d\n", loaded, prefs.monitorMode, prefs.fullScreen, prefs.graphicsMode);
      testsupport::BeforeSave(folder);
      std::printf("save=%d\n", prefs.Save(&root));
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_EQ(child.stdoutText, "load=-3 values=111\nsave=-3\n");
    EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The preferences file", path, 1));
    EXPECT_EQ(testsupport::ReadFile(path), damaged);
    EXPECT_EQ(ListFolder(folder.path), std::vector<std::string>{"P.plist"});
  }
}

// A flag whose key is missing, or whose value is no boolean, keeps the value
// it had, whichever that was.
TEST_F(MainPrefsTest, UnknownTextsAndMissingKeysLeaveTheValues) {
  PlistTag root;
  prefs_.Save(&root);  // makes the folder
  ASSERT_TRUE(testsupport::WriteFile(
      PrefsPath(), "<dict><key>Full Screen</key><string>yes</string><key>Graphics Mode</key><false/></dict>"));
  for (UInt8 before : {UInt8{0}, UInt8{1}}) {
    SCOPED_TRACE(int(before));
    prefs_.monitorMode = 7;
    prefs_.fullScreen = before;
    prefs_.graphicsMode = 1;
    EXPECT_EQ(prefs_.Load(&root), 0);
    EXPECT_NE(PlistTag::FindTag(&root, "string", "Full Screen", 0), nullptr);
    EXPECT_EQ(prefs_.monitorMode, 7);
    EXPECT_EQ(prefs_.fullScreen, before);
    EXPECT_EQ(prefs_.graphicsMode, 0);
  }
}

TEST_F(MainPrefsTest, HooksAndTheOnlineSwitch) {
  static int writes;
  static int reads;
  writes = reads = 0;
  SetAudioPrefsHooks([](PlistTag*) { ++writes; }, [](PlistTag*) { ++reads; });
  EngineSettings[kSettingOnlinePrefs] = 1;
  PlistTag root;
  ASSERT_EQ(prefs_.Save(&root), 0);
  EXPECT_NE(PlistTag::FindTag(&root, "dict", "Online Prefs", 0), nullptr);
  EXPECT_EQ(PlistTag::FindTag(&root, "dict", "Audio Prefs", 0), nullptr) << "the installed writer replaces the stand-in";
  PlistTag back;
  ASSERT_EQ(prefs_.Load(&back), 0);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(reads, 1);
}

TEST_F(MainPrefsTest, AFailedSaveKeepsTheOldFile) {
  PlistTag root;
  ASSERT_EQ(prefs_.Save(&root), 0);
  const std::string before = testsupport::ReadFile(PrefsPath());
  ASSERT_GT(before.size(), 16u);
  auto result = testsupport::RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    PlistTag tree;
    PlistTag::NewTag(&tree, "string", "Big", std::string(200, 'b').c_str());
    std::exit(prefs_.Save(&tree) == -3 ? 0 : 2);
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  EXPECT_EQ(testsupport::ReadFile(PrefsPath()), before);
  EXPECT_EQ(ListFolder(appData_), std::vector<std::string>{"Kestrova Preferences.plist"}) << "no temporary file left";
}

TEST_F(MainPrefsTest, MisuseIsFatal) {
  struct Case {
    bool named;
    bool withRoot;
    const char* line;
  } cases[] = {
      {false, true, "Error: Must call MainPrefs::SetFileName() before MainPrefs:Load()"},
      {true, false, "Error: MainPrefs:Load() requires a valid PLIST dictionary to return custom prefs."},
  };
  for (const Case& c : cases) {
    for (bool save : {false, true}) {
      auto result = testsupport::RunInChild([&] {
        MainPrefs prefs{};
        if (c.named) prefs.SetFileName("P");
        PlistTag root;
        PlistTag* tree = c.withRoot ? &root : nullptr;
        if (save)
          prefs.Save(tree);
        else
          prefs.Load(tree);
      });
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_NE(result.stderrText.find(c.line), std::string::npos) << result.stderrText;
    }
  }
}

TEST(MainPrefsDefaultsTest, SetDefaultsTurnsFullScreenOnlyOn) {
  MainPrefs prefs{};
  prefs.fullScreen = 0;
  prefs.SetDefaults(0);
  EXPECT_EQ(prefs.monitorMode, 1);
  EXPECT_EQ(prefs.graphicsMode, 1);
  EXPECT_EQ(prefs.fullScreen, 0);
  prefs.SetDefaults(1);
  EXPECT_EQ(prefs.fullScreen, 1);
}

}  // namespace
