#include "GamePrefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Bundle.h"
#include "GameGlobals.h"
#include "KeyTables.h"
#include "MainPrefs.h"
#include "PlistTag.h"
#include "ProgramRun.h"
#include "Screens/KeyPanel.h"
#include "Strings.h"
#include "TestSupport.h"
#include "ToolRun.h"
#include "UnreadablePrefs.h"
#include "UnusualFiles.h"

namespace {

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::vector<UInt8> Keys() { return std::vector<UInt8>(&KeyBindings[0][0], &KeyBindings[0][0] + 10); }

// The preferences folder is a fresh temporary one; the globals start as at
// program start.
class GamePrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("AppData");
    hadAppData_ = old != nullptr;
    if (old) savedAppData_ = old;
    setenv("AppData", dir_.path().c_str(), 1);
    gMainPrefs.SetFileName("Kestrova Preferences");
    InitGamePrefsGlobals();
    SetDefaultKeys();
    gWindowSizes[1] = WindowSizePair{640, 480};
  }
  void TearDown() override {
    if (hadAppData_)
      setenv("AppData", savedAppData_.c_str(), 1);
    else
      unsetenv("AppData");
    SetDefaultKeys();
    gWindowSizes[1] = WindowSizePair{640, 480};
  }

  std::string PrefsPath() const { return dir_ / "Kestrova Preferences.plist"; }
  // A preferences file whose root dict holds body.
  void WritePrefs(const std::string& body) {
    ASSERT_TRUE(testsupport::WriteFile(PrefsPath(), "<plist version=\"1.0\">\r<dict>\r" + body + "</dict>\r</plist>\r"));
  }
  // The saved file read back as a tree.
  void ReadSaved(PlistTag* root) {
    FILE* file = std::fopen(PrefsPath().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PlistTag::ReadStdFile(root, file), 0);
    std::fclose(file);
  }

  testsupport::TempDir dir_;

 private:
  bool hadAppData_ = false;
  std::string savedAppData_;
};

TEST_F(GamePrefsTest, SaveThenLoadGivesEveryValueBack) {
  const UInt8 keys[2][5] = {{0, 137, 14, 125, 49}, {86, 88, 140, 87, 36}};
  std::memcpy(KeyBindings, keys, sizeof keys);
  FirstPlay = 0;
  AdScreen = -7;
  CToPStr("fire & <forget>", LastCommand);
  CToPStr("ACE", LastPlayerName[0]);
  gWindowSizes[1] = WindowSizePair{1024, 768};
  SaveGamePrefs();

  InitGamePrefsGlobals();
  SetDefaultKeys();
  gWindowSizes[1] = WindowSizePair{640, 480};
  LoadGamePrefs();

  EXPECT_EQ(Keys(), std::vector<UInt8>(&keys[0][0], &keys[0][0] + 10));
  EXPECT_EQ(FirstPlay, 0);
  EXPECT_EQ(AdScreen, -7);
  EXPECT_EQ(Text(LastCommand), "fire & <forget>");
  EXPECT_EQ(gWindowSizes[1].width, 1024);
  EXPECT_EQ(gWindowSizes[1].height, 768);
  // The last names are written for the record, never read.
  EXPECT_EQ(Text(LastPlayerName[0]), "");
}

TEST_F(GamePrefsTest, FileListsTheGameKeysFirstThenTheEngineAndAudio) {
  KeyBindings[0][1] = 137;
  CToPStr("ACE", LastPlayerName[0]);
  SaveGamePrefs();
  PlistTag root;
  ReadSaved(&root);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Last Player 1", "string"}, {"Last Player 2", "string"}, {"Last Command", "string"},
      {"First Play", "boolean"},   {"Ad Screen", "integer"},    {"Window Size", "dict"},
      {"Custom Keys", "dict"},     {"Monitor Mode", "integer"}, {"Full Screen", "boolean"},
      {"Graphics Mode", "boolean"}, {"Audio Prefs", "dict"}};
  ASSERT_EQ(root.child.count, expected.size());
  for (UInt32 i = 0; i < root.child.count; ++i) {
    EXPECT_EQ(Text(root.child.data[i]->name), expected[i].first);
    EXPECT_EQ(Text(root.child.data[i]->type), expected[i].second);
  }
  EXPECT_EQ(Text(root.child.data[0]->value), "ACE");
  EXPECT_EQ(Text(root.child.data[2]->value), "");  // an empty command is still written
  EXPECT_EQ(Text(root.child.data[3]->value), "true/");

  PlistTag* size = root.child.data[5];
  ASSERT_EQ(size->child.count, 2u);
  EXPECT_EQ(Text(size->child.data[0]->name), "H");
  EXPECT_EQ(Text(size->child.data[0]->value), "640");
  EXPECT_EQ(Text(size->child.data[1]->name), "V");
  EXPECT_EQ(Text(size->child.data[1]->value), "480");

  PlistTag* keys = root.child.data[6];
  ASSERT_EQ(keys->child.count, 2u);
  for (UInt32 p = 0; p < 2; ++p) {
    PlistTag* player = keys->child.data[p];
    EXPECT_EQ(Text(player->name), "Player " + std::to_string(p));
    ASSERT_EQ(player->child.count, 5u);
    for (UInt32 k = 0; k < 5; ++k) EXPECT_EQ(Text(player->child.data[k]->name), "Key " + std::to_string(k));
  }
  // Codes above 127 go out as the byte read as signed.
  EXPECT_EQ(Text(keys->child.data[0]->child.data[1]->value), "-119");
  EXPECT_EQ(Text(keys->child.data[0]->child.data[0]->value), "123");
}

TEST_F(GamePrefsTest, OnlyTheKeysPresentInTheFileChange) {
  WritePrefs(
      "<key>Custom Keys</key><dict><key>Player 1</key><dict>"
      "<key>Key 0</key><integer>0</integer><key>Key 4</key><integer>-120</integer>"
      "</dict></dict>"
      "<key>First Play</key><string>yes</string>");
  FirstPlay = 0;
  CToPStr("old", LastCommand);
  LoadGamePrefs();

  const std::vector<UInt8> expected = {123, 124, 126, 125, 49, 0, 88, 91, 87, 136};
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(FirstPlay, 0);  // neither true nor false: left alone
  EXPECT_EQ(Text(LastCommand), "old");
  EXPECT_EQ(gWindowSizes[1].width, 640);
}

// A code no key gives could never be pressed: that key would be lost until
// rebound. It takes its default instead, and the file gets the default back.
// The cases fill two files; in the second, two defaults are held by codes of
// the file (126 and 49), and the keys that fall back onto them take the first
// free defaults instead. A value that is no whole number is damage: the file
// is declined and every key takes its default, never the code 0 (the "a"
// key) that the number's reader would make of it.
TEST_F(GamePrefsTest, KeyCodesNoKeyGivesFallBackToTheirDefaults) {
  struct Case {
    const char* text;  // as the file holds it
    bool held;         // a key of the key table
    UInt8 code;        // the code when held
  };
  const Case cases[] = {
      {"54", false, 0},   {"144", false, 0}, {"-1", false, 0},       {"255", false, 0},
      {"56", false, 0},   {"300", false, 0}, {"-129", false, 0},     {"99999999999", false, 0},
      {"0", true, 0},     {"137", true, 137}, {"-120", true, 136},   {"126", true, 126},
      {"-1000", false, 0}, {"256", false, 0},   {"1000000", false, 0}, {"-200", false, 0},
      {"999", false, 0},  {"-0129", false, 0}, {"+49", true, 49},
  };
  // The codes read from each file; the last key of the second is missing
  // and keeps its code.
  const std::vector<UInt8> expectedOf[2] = {{123, 124, 126, 125, 49, 86, 88, 91, 0, 137},
                                            {136, 126, 123, 125, 124, 86, 88, 91, 49, 0}};
  for (size_t first = 0; first < std::size(cases); first += 10) {
    std::string body = "<key>Custom Keys</key><dict>";
    const std::vector<UInt8>& expected = expectedOf[first / 10];
    for (int p = 0; p < 2; ++p) {
      body += "<key>Player " + std::to_string(p) + "</key><dict>";
      for (int k = 0; k < 5; ++k) {
        const size_t i = first + static_cast<size_t>(p * 5 + k);
        if (i >= std::size(cases)) continue;
        const Case& c = cases[i];
        if (c.held) {
          ASSERT_NE(KeyCodeToKeyBit(c.code), kNoKeyCode) << c.text;
          EXPECT_EQ(expected[static_cast<size_t>(p * 5 + k)], c.code) << c.text;
        }
        body += "<key>Key " + std::to_string(k) + "</key><integer>" + c.text + "</integer>";
      }
      body += "</dict>";
    }
    WritePrefs(body + "</dict>");
    // Codes held before the load do not stand in for the defaults.
    std::memset(KeyBindings, 0, sizeof KeyBindings);
    LoadGamePrefs();
    EXPECT_EQ(Keys(), expected) << body;
    SaveGamePrefs();
    std::memset(KeyBindings, 0, sizeof KeyBindings);
    LoadGamePrefs();
    EXPECT_EQ(Keys(), expected) << "written back";
  }

  SetDefaultKeys();
  const std::vector<UInt8> defaults = Keys();
  for (const char* text : {"abc", "", "12abc", "0x31", "1.5", "-"}) {
    SCOPED_TRACE(text);
    const std::string file = "<plist version=\"1.0\">\r<dict>\r<key>Custom Keys</key><dict><key>Player 0</key><dict>"
                             "<key>Key 0</key><integer>0</integer><key>Key 4</key><integer>" +
                             std::string(text) + "</integer></dict></dict></dict>\r</plist>\r";
    ASSERT_TRUE(testsupport::WriteFile(PrefsPath(), file));
    std::memset(KeyBindings, 0, sizeof KeyBindings);
    ::testing::internal::CaptureStderr();
    LoadGamePrefs();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Keys(), defaults);
    EXPECT_EQ(testsupport::ReadFile(PrefsPath() + ".damaged"), file);
    EXPECT_NE(told.find(".damaged\""), std::string::npos) << told;
    std::filesystem::remove(PrefsPath() + ".damaged");
  }
}

// Preferences as a hand edit leaves them: player 1's fire no number, player
// 2's fire the "a" key, player 2's up and down both on one valid key.
const char kHandEditedPrefs[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Custom Keys</key>
	<dict>
		<key>Player 0</key>
		<dict>
			<key>Key 0</key>
			<integer>123</integer>
			<key>Key 1</key>
			<integer>124</integer>
			<key>Key 2</key>
			<integer>126</integer>
			<key>Key 3</key>
			<integer>125</integer>
			<key>Key 4</key>
			<integer>abc</integer>
		</dict>
		<key>Player 1</key>
		<dict>
			<key>Key 0</key>
			<integer>86</integer>
			<key>Key 1</key>
			<integer>88</integer>
			<key>Key 2</key>
			<integer>91</integer>
			<key>Key 3</key>
			<integer>91</integer>
			<key>Key 4</key>
			<integer>0</integer>
		</dict>
	</dict>
</dict>
</plist>
)";

// No value that is no number gives a second player's key: such a file is
// declined and kept aside whole, and every key takes its default, each fire
// key a key of its own.
TEST_F(GamePrefsTest, AHandEditedFileBindsNoKeyTwiceThroughAValueThatIsNoNumber) {
  ASSERT_TRUE(testsupport::WriteFile(PrefsPath(), kHandEditedPrefs));
  std::memset(KeyBindings, 0, sizeof KeyBindings);
  ::testing::internal::CaptureStderr();
  LoadGamePrefs();
  ::testing::internal::GetCapturedStderr();
  const std::vector<UInt8> expected = {123, 124, 126, 125, 49, 86, 88, 91, 87, 82};
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(testsupport::ReadFile(PrefsPath() + ".damaged"), kHandEditedPrefs);
  // The file saved next holds two fire keys of their own for another reader.
  SaveGamePrefs();
  const testsupport::PlistlibResult read = testsupport::ReadWithPlistlib(
      PrefsPath(), "[d['Custom Keys']['Player %d' % p]['Key 4'] for p in (0, 1)]");
  if (!read.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out, "[49, 82]");
}

// A key that falls back must not take a key another binding holds: its own
// default when that is free, else the first default that none holds. Codes
// the file holds stay, and so do valid double bindings.
TEST_F(GamePrefsTest, AKeyThatFallsBackTakesNoKeyAnotherBindingHolds) {
  struct Case {
    const char* what;
    const char* texts[10];  // player 0's keys 0 to 4, then player 1's
    std::vector<UInt8> expected;
  };
  const Case cases[] = {
      {"player 1 fires on player 0's default fire key",
       {"123", "124", "126", "125", "300", "86", "88", "91", "87", "49"},
       {123, 124, 126, 125, 82, 86, 88, 91, 87, 49}},
      // Left keeps its free default; fire finds its default taken by player 1.
      {"two fall back, one default taken",
       {"-129", "54", "126", "125", "49", "123", "88", "91", "87", "82"},
       {86, 124, 126, 125, 49, 123, 88, 91, 87, 82}},
      {"a double binding from the file stays",
       {"256", "124", "124", "125", "49", "86", "88", "91", "87", "123"},
       {126, 124, 124, 125, 49, 86, 88, 91, 87, 123}},
  };
  auto write = [&](const Case& c) {
    std::string body = "<key>Custom Keys</key><dict>";
    for (int p = 0; p < 2; ++p) {
      body += "<key>Player " + std::to_string(p) + "</key><dict>";
      for (int k = 0; k < 5; ++k)
        body += "<key>Key " + std::to_string(k) + "</key><integer>" + c.texts[p * 5 + k] + "</integer>";
      body += "</dict>";
    }
    WritePrefs(body + "</dict>");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(c);
    LoadGamePrefs();
    EXPECT_EQ(Keys(), c.expected);
    SaveGamePrefs();
    std::memset(KeyBindings, 0, sizeof KeyBindings);
    LoadGamePrefs();
    EXPECT_EQ(Keys(), c.expected) << "written back";
  }

  // The saved file of the first case binds ten keys that differ.
  write(cases[0]);
  LoadGamePrefs();
  SaveGamePrefs();
  const testsupport::PlistlibResult read = testsupport::ReadWithPlistlib(
      PrefsPath(),
      "(lambda k: (len(set(k)), k[9]))([d['Custom Keys']['Player %d' % p]['Key %d' % k] for p in (0, 1) for k in "
      "range(5)])");
  if (!read.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out, "(10, 49)");
}

// Elements whose names begin "?" or "!" once their control bytes are dropped
// are damage: the file is kept aside whole, keys after them and all, and the
// save writes neither an instruction nor a comment.
TEST_F(GamePrefsTest, ElementsNamedLikeInstructionsHideNoKeyAfterThem) {
  WritePrefs("<key>Custom Keys</key><dict><key>Player 0</key><dict><key>Key 0</key><integer>0</integer><" +
             std::string(2, '\0') + "?xml><key>Key 1</key><integer>1</integer><\x01!--note>"
             "<key>Key 2</key><integer>2</integer></dict></dict>");
  const std::string written = testsupport::ReadFile(PrefsPath());
  const std::vector<UInt8> expected = Keys();  // the defaults
  ::testing::internal::CaptureStderr();
  LoadGamePrefs();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(testsupport::ReadFile(PrefsPath() + ".damaged"), written);
  SaveGamePrefs();
  const std::string saved = testsupport::ReadFile(PrefsPath());
  EXPECT_EQ(saved.find("<?"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<!"), std::string::npos) << saved;
  SetDefaultKeys();
  LoadGamePrefs();
  EXPECT_EQ(Keys(), expected);
}

TEST_F(GamePrefsTest, FirstPlayTakesOnlyTrueOrFalse) {
  struct Case {
    const char* value;
    UInt8 before;
    UInt8 after;
  };
  const Case cases[] = {{"<true/>", 0, 1}, {"<false/>", 1, 0}, {"<integer>1</integer>", 1, 1},
                        {"<integer>1</integer>", 0, 0}, {"<string>false/</string>", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WritePrefs(std::string("<key>First Play</key>") + c.value);
    FirstPlay = c.before;
    LoadGamePrefs();
    EXPECT_EQ(FirstPlay, c.after);
  }
}

TEST_F(GamePrefsTest, OnlyTheTwoWindowSizesAreTaken) {
  struct Case {
    const char* body;
    WindowSizePair before;
    WindowSizePair after;
  };
  const Case cases[] = {
      {"<key>H</key><integer>0</integer><key>V</key><integer>0</integer>", {640, 480}, {640, 480}},
      {"<key>H</key><integer>800</integer><key>V</key><integer>600</integer>", {640, 480}, {640, 480}},
      {"<key>H</key><integer>30000</integer><key>V</key><integer>30000</integer>", {640, 480}, {640, 480}},
      {"<key>H</key><integer>-640</integer><key>V</key><integer>480</integer>", {1024, 768}, {1024, 768}},
      {"<key>H</key><integer>1024</integer><key>V</key><integer>768</integer>", {640, 480}, {1024, 768}},
      {"<key>H</key><integer>640</integer><key>V</key><integer>480</integer>", {1024, 768}, {640, 480}},
      // Low 16 bits, as a 16-bit size would keep them.
      {"<key>H</key><integer>66560</integer><key>V</key><integer>66304</integer>", {640, 480}, {1024, 768}},
      // One half of a pair meets the other half already held.
      {"<key>H</key><integer>1024</integer>", {640, 480}, {640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WritePrefs(std::string("<key>Window Size</key><dict>") + c.body + "</dict>");
    gWindowSizes[1] = c.before;
    LoadGamePrefs();
    EXPECT_EQ(gWindowSizes[1].width, c.after.width);
    EXPECT_EQ(gWindowSizes[1].height, c.after.height);
  }
}

TEST_F(GamePrefsTest, NoFileGivesTheDefaultsAndKeepsTheWindowSize) {
  SparksOn = 0;
  FirstPlay = 0;
  AdScreen = 9;
  CToPStr("x", LastPlayerName[1]);
  CToPStr("y", LastCommand);
  KeyBindings[1][4] = 7;
  gWindowSizes[1] = WindowSizePair{1024, 768};
  LoadGamePrefs();

  EXPECT_EQ(SparksOn, 1);
  EXPECT_EQ(SharedScore, 0);
  EXPECT_EQ(FirstPlay, 1);
  EXPECT_EQ(AdScreen, 0);
  EXPECT_EQ(Text(LastPlayerName[1]), "");
  EXPECT_EQ(Text(LastCommand), "");
  const std::vector<UInt8> defaults = {123, 124, 126, 125, 49, 86, 88, 91, 87, 82};
  EXPECT_EQ(Keys(), defaults);
  EXPECT_EQ(gWindowSizes[1].width, 1024);
}

TEST_F(GamePrefsTest, MissingLastCommandLoadsEmptyAndSavesEmpty) {
  WritePrefs("<key>Ad Screen</key><integer>3</integer>");
  LoadGamePrefs();
  EXPECT_EQ(Text(LastCommand), "");
  EXPECT_EQ(AdScreen, 3);
  SaveGamePrefs();
  const std::string saved = testsupport::ReadFile(PrefsPath());
  const size_t key = saved.find("<key>Last Command</key>");
  ASSERT_NE(key, std::string::npos) << saved;
  const size_t value = saved.find_first_not_of(" \t\r\n", key + std::strlen("<key>Last Command</key>"));
  EXPECT_EQ(saved.compare(value, 17, "<string></string>"), 0) << saved;
}

// "<width> x <height>" of the window xwininfo's arguments pick; "" when none.
std::string WindowSize(const std::string& which) {
  int width = 0;
  int height = 0;
  std::istringstream lines(testsupport::ToolOutput("xwininfo " + which, std::chrono::seconds(5)));
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Width: %d", &width);
    std::sscanf(line.c_str(), " Height: %d", &height);
  }
  return width > 0 ? std::to_string(width) + " x " + std::to_string(height) : "";
}

// A preferences file the reader declines starts the real program as no file
// does: full screen, the default keys and volumes, and those are what it
// saves at the end. The file is kept beside the new one byte for byte under
// its ".damaged" name, and stderr says where. A row a start, each a test of
// its own: a sanitized start on a busy machine takes most of a minute.
struct PrefsFileRow {
  std::string what;
  std::string bytes;
  bool present;
};

std::vector<PrefsFileRow> PrefsFileRows() {
  std::vector<PrefsFileRow> rows = {{"no file", "", false}};
  for (const testsupport::UnreadablePrefsFile& file : testsupport::UnreadablePrefsFiles())
    rows.push_back({file.what, file.bytes, true});
  return rows;
}

class GamePrefsProgramTest : public ::testing::TestWithParam<size_t> {};

TEST_P(GamePrefsProgramTest, AnUnreadableFileStartsTheGameAsNoFileDoes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  using Clock = std::chrono::steady_clock;
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  const std::string screen = WindowSize("-root");
  ASSERT_FALSE(screen.empty());
  const PrefsFileRow row = PrefsFileRows().at(GetParam());
  SCOPED_TRACE(row.what);
  testsupport::TempDir home;
  const std::string prefs = home / "Kestrova Preferences.plist";
  if (row.present) {
    ASSERT_TRUE(testsupport::WriteFile(prefs, row.bytes));
  }
  const std::string trace = home / "trace.txt";
  const pid_t child =
      testsupport::StartBundleProgram(program, home.path(), {"KESTROVA_TRACE=" + trace}, home / "stderr.txt");
  ASSERT_GE(child, 0);
  // Killed by its id on every way out of the test.
  testsupport::ProgramReaper reaper{child};
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, home / "stderr.txt"));
  // Full screen: the window covers the screen once it has settled.
  std::string window = WindowSize("-name Kestrova");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (window != screen && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = WindowSize("-name Kestrova");
  }
  EXPECT_EQ(window, screen);

  EXPECT_TRUE(testsupport::EndsCleanlyOnSigterm(reaper, home / "stderr.txt"));
  const std::string errors = testsupport::ReadFile(home / "stderr.txt");
  if (row.present) {
    EXPECT_EQ(testsupport::ReadFile(prefs + ".damaged"), row.bytes);
    EXPECT_NE(errors.find("\"" + prefs + ".damaged\""), std::string::npos) << errors;
  } else {
    EXPECT_FALSE(std::filesystem::exists(prefs + ".damaged"));
    EXPECT_EQ(errors.find(".damaged"), std::string::npos) << errors;
  }
  const testsupport::PlistlibResult saved = testsupport::ReadWithPlistlib(
      prefs,
      "(d['Full Screen'], d['Graphics Mode'], d['Monitor Mode'], [d['Custom Keys']['Player %d' % p]['Key %d' % k] "
      "for p in (0, 1) for k in range(5)], d['Audio Prefs']['Sound Volume'], d['Audio Prefs']['Music Volume'])");
  if (!saved.available) GTEST_SKIP() << "python3 is not installed";
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_EQ(saved.out, "(True, True, 1, [123, 124, 126, 125, 49, 86, 88, 91, 87, 82], 192, 192)");
}

INSTANTIATE_TEST_SUITE_P(Rows, GamePrefsProgramTest, ::testing::Range<size_t>(0, PrefsFileRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return testsupport::CaseName(PrefsFileRows().at(info.param).what);
                         });

// Named pipes in place of the preferences and the scores file blocked the
// real program's start for good, and a shutdown signal did not end it. Now
// it reaches the main screen and ends cleanly; each pipe is kept aside as it
// is, never read, and stderr says where.
TEST(GamePrefsProgramTest, NamedPipesInPlaceOfItsFilesNeitherBlockTheStartNorAreRead) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string program = std::string(DUVUVU_BUNDLE_DIR) + "/Contents/MacOS/Kestrova";
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
  testsupport::TempDir home;
  const std::string files[] = {home / "Kestrova Preferences.plist", home / "Kestrova Scores.plist"};
  for (const std::string& file : files) ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
  const std::string trace = home / "trace.txt";
  const pid_t child =
      testsupport::StartBundleProgram(program, home.path(), {"KESTROVA_TRACE=" + trace}, home / "stderr.txt");
  ASSERT_GE(child, 0);
  testsupport::ProgramReaper reaper{child};
  ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, home / "stderr.txt"));
  EXPECT_TRUE(testsupport::EndsCleanlyOnSigterm(reaper, home / "stderr.txt"));
  const std::string errors = testsupport::ReadFile(home / "stderr.txt");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testsupport::TypeAt(file + ".damaged"), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(testsupport::TypeAt(file), static_cast<mode_t>(S_IFREG)) << "the game's own file in its place";
    EXPECT_NE(errors.find("\"" + file + "\" is not a file but a named pipe; it is kept as \"" + file + ".damaged\""),
              std::string::npos)
        << errors;
  }
}

}  // namespace
