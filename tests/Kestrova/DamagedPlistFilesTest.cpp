// The game's own preferences and high-score files damaged in their
// structure: each is declined as a damaged file is, kept aside whole with one
// line saying where, and the defaults or a blank table take its place. None
// is taken in part and then saved over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AudioPrefs.h"
#include "AudioPrefsHooks.h"
#include "Bundle.h"
#include "GameGlobals.h"
#include "GamePrefs.h"
#include "MainPrefs.h"
#include "PlistTag.h"
#include "PlistTrees.h"
#include "QV_Scores.h"
#include "ScopedAppData.h"
#include "Screens/KeyPanel.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TextBuffer.h"

namespace {

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::vector<UInt8> Keys() { return std::vector<UInt8>(&KeyBindings[0][0], &KeyBindings[0][0] + 10); }

std::vector<UInt8> DefaultKeys() {
  std::vector<UInt8> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(DefaultKeyCode(i / 5, i % 5));
  return keys;
}

// Name, score and level of each row.
std::vector<std::string> Rows(PlistTag* root) {
  std::vector<std::string> rows;
  PlistTag* table = PlistTag::FindTag(root, "array", "Scores", 0);
  for (UInt32 r = 0; table && r < table->child.count; ++r) {
    std::string row;
    for (const auto& [type, key] : {std::pair{"string", "Name"}, {"integer", "Score"}, {"integer", "Level"}}) {
      PlistTag* tag = PlistTag::FindTag(table->child.data[r], type, key, 0);
      row += (row.empty() ? "" : "/") + (tag ? Text(tag->value) : "?");
    }
    rows.push_back(row);
  }
  return rows;
}

SInt32 Read(PlistTag* root, const std::string& text) {
  TextBuffer buffer;
  buffer.SetData(text.data(), static_cast<SInt32>(text.size()));
  return PlistTag::ReadBuffer(root, &buffer);
}

// Where the n-th (from 1) occurrence of what begins, at or after from.
size_t Nth(const std::string& text, const std::string& what, int n, size_t from = 0) {
  size_t at = from - 1;
  for (int i = 0; i < n; ++i) at = text.find(what, at + 1);
  return at;
}

std::string Replaced(std::string text, size_t at, size_t length, const std::string& by) {
  return text.replace(at, length, by);
}

// The n-th file of a folder of texts, numbered so that name order is theirs.
std::string NumberedPath(const std::string& folder, size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "/%07zu", n);
  return folder + name;
}

// A fresh preferences folder, the game's globals as at start, a table of 15
// rows and 2 pending entries.
class DamagedPlistFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMainPrefs.SetFileName("Kestrova Preferences");
    gScores.Destroy();
    gScores.Construct();
    gScores->SetFileName("Kestrova Scores");
    gScores->SetSize(15, 2);
    ResetGlobals();
  }
  void TearDown() override {
    gScores.Destroy();
    ResetGlobals();
  }
  static void ResetGlobals() {
    InitGamePrefsGlobals();
    SetDefaultKeys();
    gWindowSizes[1] = WindowSizePair{640, 480};
  }

  std::string PrefsPath() const { return dir_ / "Kestrova Preferences.plist"; }
  std::string ScoresPath() const { return dir_ / "Kestrova Scores.plist"; }

  // The preferences the game writes with every value set, and none at its
  // default: keys rebound, the large window, texts a save escapes, the sound
  // settings.
  std::string FullPrefsFile() {
    const AudioPrefs audio = gAudioPrefs;
    gAudioPrefs.soundVolume = 64;
    gAudioPrefs.musicOn = 0;
    SetAudioPrefsHooks(WriteAudioPrefs, nullptr);
    const UInt8 keys[2][5] = {{0, 137, 14, 125, 49}, {86, 88, 140, 87, 36}};
    std::memcpy(KeyBindings, keys, sizeof keys);
    FirstPlay = 0;
    AdScreen = -7;
    CToPStr("fire & <forget>", LastCommand);
    CToPStr("Zo\xEB", LastPlayerName[0]);
    CToPStr("R&D", LastPlayerName[1]);
    gWindowSizes[1] = WindowSizePair{1024, 768};
    SaveGamePrefs();
    SetAudioPrefsHooks(nullptr, nullptr);
    gAudioPrefs = audio;
    ResetGlobals();
    return testsupport::ReadFile(PrefsPath());
  }

  // The table the game writes with all 15 rows taken, names a save escapes
  // among them.
  std::string FullScoresFile() {
    static const char* const kNames[] = {"Nova", "Zo\xEB", "R&D", "<Ace>", "Caf\xE9", "Comet",   "Vega", "Lyra",
                                         "Rigel", "Orbit", "Pulsar", "Meteor", "Quasar", "Nebula", "Sol"};
    LoadScoresFile();
    PlistTag* table = PlistTag::FindTag(&gScores->root, "array", "Scores", 0);
    for (UInt32 r = 0; r < 15; ++r) {
      PlistTag* row = table->child.data[r];
      PlistTag::FindTag(row, "string", "Name", 1)->SetString(kNames[r]);
      PlistTag::FindTag(row, "integer", "Score", 1)->SetString(std::to_string(150000 - 10000 * r).c_str());
      PlistTag::FindTag(row, "integer", "Level", 1)->SetString(std::to_string(15 - r).c_str());
    }
    EXPECT_EQ(SaveScoresFile(), noErr);
    return testsupport::ReadFile(ScoresPath());
  }

  // What the game's load and save of the file at path left: whether the
  // damaged bytes still stand at path or under a ".damaged" name, and what
  // went to stderr. The names set aside are removed.
  bool LoadAndSaveKeep(const std::string& path, const std::string& bytes, const std::function<void()>& loadAndSave,
                       std::string* told) {
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    ::testing::internal::CaptureStderr();
    loadAndSave();
    *told = ::testing::internal::GetCapturedStderr();
    bool kept = testsupport::ReadFile(path) == bytes;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename();
      if (name.find(".damaged") == std::string::npos) continue;
      kept = kept || testsupport::ReadFile(entry.path()) == bytes;
      std::filesystem::remove(entry.path());
    }
    return kept;
  }

  testsupport::TempDir dir_;
  testsupport::ScopedAppData appData_{dir_.path()};
};

// The table loads blank, the player's result is the only row the next name
// entry writes, and the damaged table stays whole beside it.
TEST_F(DamagedPlistFilesTest, AScoresTableDamagedInItsStructureIsKeptAsideWhole) {
  const std::string full = FullScoresFile();
  ASSERT_EQ(Rows(&gScores->root).size(), 15u);
  const size_t row2 = Nth(full, "<dict>", 3);  // the root's, then row 1's
  const size_t row3 = Nth(full, "<dict>", 4);
  const size_t row5 = Nth(full, "<dict>", 6);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"row 2's closing tag changed", Replaced(full, Nth(full, "</dict>", 1, row2), 7, "</Xict>")},
      {"row 3's first key misnamed", Replaced(full, Nth(full, "<key>", 1, row3), 5, "<Qey>")},
      {"row 5's score without its key", Replaced(full, Nth(full, "<key>Score</key>", 1, row5), 16, "")},
      {"row 5's score with no number", Replaced(full, Nth(full, "<integer>", 1, row5) + 9, 1, "x")},
      {"cut in row 8", full.substr(0, Nth(full, "<dict>", 9) + 20)},
  };
  std::vector<std::string> expected(15, "-/0/0");
  expected[0] = "NEW/200000/3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.text, full);
    std::string told;
    const bool kept = LoadAndSaveKeep(ScoresPath(), c.text, [&] {
      LoadScoresFile();
      PlistTag* entry = &gScores->pending.data[0].tag;
      PlistTag::FindTag(entry, "integer", "Score", 1)->SetString("200000");
      PlistTag::FindTag(entry, "integer", "Level", 1)->SetString("3");
      ASSERT_EQ(gScores->TestEntries("Score"), 1);
      RecordPlayerName(0, "NEW");
    }, &told);
    EXPECT_TRUE(kept) << "the damaged table is kept whole";
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("\"" + ScoresPath() + ".damaged\""), std::string::npos) << told;
    EXPECT_EQ(Rows(&gScores->root), expected);
    PlistTag saved;
    ASSERT_EQ(Read(&saved, testsupport::ReadFile(ScoresPath())), 0);
    EXPECT_EQ(Rows(&saved), expected);
  }
}

// The default settings take the file's place; the save writes them beside the
// damaged file, which stays whole.
TEST_F(DamagedPlistFilesTest, APreferencesFileDamagedInItsStructureIsKeptAsideWhole) {
  const std::string full = FullPrefsFile();
  const size_t keys = full.find("<key>Custom Keys</key>");
  ASSERT_NE(keys, std::string::npos);
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"player 1's closing tag changed", Replaced(full, Nth(full, "</dict>", 1, keys), 7, "</Xict>")},
      {"a key of player 2 misnamed", Replaced(full, Nth(full, "<key>Key 2</key>", 2, keys), 5, "<Qey>")},
      {"the window size's closing tag gone", Replaced(full, Nth(full, "</dict>", 1), 7, "")},
      {"cut inside the audio settings", full.substr(0, full.find("<key>Audio Prefs</key>") + 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.text, full);
    ResetGlobals();
    std::vector<UInt8> loaded;
    std::string told;
    const bool kept = LoadAndSaveKeep(PrefsPath(), c.text, [&] {
      LoadGamePrefs();
      loaded = Keys();
      SaveGamePrefs();
    }, &told);
    EXPECT_TRUE(kept) << "the damaged file is kept whole";
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("\"" + PrefsPath() + ".damaged\""), std::string::npos) << told;
    EXPECT_EQ(loaded, DefaultKeys());
    EXPECT_EQ(FirstPlay, 1);
    EXPECT_EQ(gWindowSizes[1].width, 640);
    PlistTag saved;
    EXPECT_EQ(Read(&saved, testsupport::ReadFile(PrefsPath())), 0);
  }
}

// Each byte of the game's full files replaced by one of the bytes that build
// a list's markup or by a letter, deleted or doubled, and each file cut
// before each byte: the reader declines the damaged text, or takes
// what python3's plistlib reads in it. A sample of the texts also goes
// through the game's load and save, which keep every declined one whole.
TEST_F(DamagedPlistFilesTest, EveryByteDamagedIsDeclinedOrReadAsPlistlibReadsIt) {
  static const char kReplacements[] = "<>/&;!?x";
  constexpr size_t kLoadsPerFile = 40;
  struct File {
    const char* what;
    std::string path;
    std::string full;
    std::function<void()> loadAndSave;
  } files[] = {
      {"preferences", PrefsPath(), FullPrefsFile(), [] {
         LoadGamePrefs();
         SaveGamePrefs();
       }},
      {"scores", ScoresPath(), FullScoresFile(), [] {
         LoadScoresFile();
         SaveScoresFile();
       }},
  };
  const std::string folder = dir_ / "taken";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  struct Taken {
    std::string what;
    size_t tree;  // the hash of the engine's tree
  };
  std::vector<Taken> taken;
  TextBuffer buffer;  // one for every text: a new one clears 32 KB
  for (const File& file : files) {
    ASSERT_FALSE(file.full.empty());
    const std::string& full = file.full;
    const size_t stride = full.size() * (std::strlen(kReplacements) + 3) / kLoadsPerFile;
    size_t count = 0;
    const auto check = [&](const std::string& what, const std::string& text) {
      PlistTag root;
      buffer.SetData(text.data(), static_cast<SInt32>(text.size()));
      const bool read = PlistTag::ReadBuffer(&root, &buffer) == 0;
      if (read) {
        ASSERT_TRUE(testsupport::WriteFile(NumberedPath(folder, taken.size()), text));
        taken.push_back({what, std::hash<std::string>()(testsupport::ComparableTree(&root))});
      }
      if (count++ % stride != 0) return;
      // The game's own load and save, for a sample.
      SCOPED_TRACE(what);
      ResetGlobals();
      std::string told;
      EXPECT_TRUE(LoadAndSaveKeep(file.path, text, file.loadAndSave, &told) || read) << text;
    };
    for (size_t i = 0; i < full.size(); ++i) {
      const std::string at = std::string(file.what) + " at " + std::to_string(i);
      for (const char* r = kReplacements; *r; ++r)
        if (full[i] != *r) check(at + " replaced by '" + *r + "'", Replaced(full, i, 1, std::string(1, *r)));
      check(at + " deleted", Replaced(full, i, 1, ""));
      check(at + " doubled", Replaced(full, i, 0, std::string(1, full[i])));
      check(at + " cut", full.substr(0, i));
    }
  }
  std::string failure;
  const std::vector<std::string> trees = testsupport::PlistlibTrees({folder}, taken.size(), &failure);
  if (trees.empty() && failure.empty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(failure, "");
  int shown = 0;
  for (size_t t = 0; t < taken.size(); ++t) {
    if (std::hash<std::string>()(trees[t]) == taken[t].tree) continue;
    const std::string text = testsupport::ReadFile(NumberedPath(folder, t));
    PlistTag root;
    Read(&root, text);
    ADD_FAILURE() << taken[t].what << ": the engine took a text plistlib reads otherwise\nengine:\n"
                  << testsupport::ComparableTree(&root) << "plistlib:\n" << trees[t] << "text:\n" << text;
    if (++shown == 5) break;
  }
}

}  // namespace
