#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "BlockedFolders.h"
#include "BundleCopy.h"
#include "GLFrame.h"
#include "GameDriver.h"
#include "GameGlobals.h"
#include "GamePrefs.h"
#include "MainScreenOpen.h"
#include "PlistTag.h"
#include "ProgramRun.h"
#include "QV_Scores.h"
#include "ScreenList.h"
#include "Scoring.h"
#include "Screens/InputScreen.h"
#include "Screens/MainScreen.h"
#include "Strings.h"
#include "TestSupport.h"
#include "TextBuffer.h"
#include "UnusualFiles.h"

namespace {

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct Row {
  std::string name;
  std::string score;
  std::string level;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name << "/" << row.score << "/" << row.level; }

std::vector<Row> Rows(PlistTag* root) {
  std::vector<Row> rows;
  PlistTag* table = PlistTag::FindTag(root, "array", "Scores", 0);
  for (UInt32 r = 0; table && r < table->child.count; ++r) {
    Row row;
    PlistTag* dict = table->child.data[r];
    if (PlistTag* t = PlistTag::FindTag(dict, "string", "Name", 0)) row.name = Text(t->value);
    if (PlistTag* t = PlistTag::FindTag(dict, "integer", "Score", 0)) row.score = Text(t->value);
    if (PlistTag* t = PlistTag::FindTag(dict, "integer", "Level", 0)) row.level = Text(t->value);
    rows.push_back(row);
  }
  return rows;
}

std::vector<Row> BlankRows(size_t n) { return std::vector<Row>(n, Row{"-", "0", "0"}); }

std::string TreeText(PlistTag* root) {
  TextBuffer buffer;
  PlistTag::WriteBuffer(root, &buffer);
  return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetLength());
}

std::string RowsText(const std::vector<Row>& rows) {
  std::string body = "<plist version=\"1.0\">\r<dict>\r<key>Scores</key>\r<array>\r";
  for (const Row& row : rows) {
    body += "<dict><key>Name</key><string>" + row.name + "</string><key>Score</key><integer>" + row.score +
            "</integer><key>Level</key><integer>" + row.level + "</integer></dict>\r";
  }
  return body + "</array>\r</dict>\r</plist>\r";
}

// The game's table of 15 rows and 2 pending entries, its file in a fresh
// preferences folder.
class ScoresFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("AppData");
    hadAppData_ = old != nullptr;
    if (old) savedAppData_ = old;
    setenv("AppData", dir_.path().c_str(), 1);
    // A driver test earlier in the process may have left the table built.
    gScores.Destroy();
    gScores.Construct();
    gScores->SetFileName("Kestrova Scores");
    gScores->SetSize(15, 2);
    InitGamePrefsGlobals();
  }
  void TearDown() override {
    gScores.Destroy();
    if (hadAppData_)
      setenv("AppData", savedAppData_.c_str(), 1);
    else
      unsetenv("AppData");
  }

  std::string Path() const { return dir_ / "Kestrova Scores.plist"; }
  std::string DamagedPath() const { return Path() + ".damaged"; }
  std::vector<Row> FileRows() {
    PlistTag root;
    FILE* file = std::fopen(Path().c_str(), "rb");
    if (!file) return {};
    PlistTag::ReadStdFile(&root, file);
    std::fclose(file);
    return Rows(&root);
  }
  // A finished game's result for the player, tested against the table.
  UInt8 Enter(int player, SInt32 score, SInt32 level) {
    PlistTag* entry = &gScores->pending.data[player].tag;
    PlistTag::FindTag(entry, "integer", "Score", 1)->SetString(std::to_string(score).c_str());
    PlistTag::FindTag(entry, "integer", "Level", 1)->SetString(std::to_string(level).c_str());
    return gScores->TestEntries("Score");
  }

  // In a child: loads the table "S" as the game does, tells whether it is
  // blank, and enters a name for a result, telling each alert.
  void LoadAndEnterAName() {
    testsupport::RecordingMessageBox boxes;
    gScores->SetFileName("S");
    LoadScoresFile();
    std::printf("blank=%d\n", Rows(&gScores->root) == BlankRows(15) ? 1 : 0);
    Enter(0, 5000, 3);
    RecordPlayerName(0, "ACE");
    for (const auto& box : boxes.boxes()) std::printf("box=%s\n", box.text.c_str());
  }

  testsupport::TempDir dir_;

 private:
  bool hadAppData_ = false;
  std::string savedAppData_;
};

TEST_F(ScoresFileTest, NoFileWritesAndReadsABlankTable) {
  LoadScoresFile();
  EXPECT_EQ(Rows(&gScores->root), BlankRows(15));
  EXPECT_EQ(FileRows(), BlankRows(15));
  for (UInt32 e = 0; e < gScores->pending.count; ++e) EXPECT_EQ(gScores->pending.data[e].insertIndex, 65535);
  EXPECT_FALSE(std::filesystem::exists(DamagedPath()));
}

TEST_F(ScoresFileTest, ANameEnteredIsWrittenAndReadBack) {
  LoadScoresFile();
  ASSERT_EQ(Enter(0, 5000, 3), 1);
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 0);
  RecordPlayerName(0, "ACE");

  std::vector<Row> expected = BlankRows(15);
  expected[0] = Row{"ACE", "5000", "3"};
  EXPECT_EQ(Rows(&gScores->root), expected);
  EXPECT_EQ(FileRows(), expected);
  EXPECT_EQ(TreeText(&gScores->root), testsupport::ReadFile(Path()));
  EXPECT_EQ(Text(LastPlayerName[0]), "ACE");
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 0);  // the row stays marked
}

TEST_F(ScoresFileTest, ALongNameIsCutTo31Bytes) {
  LoadScoresFile();
  ASSERT_EQ(Enter(1, 10, 1), 1);
  const std::string typed(40, 'N');
  RecordPlayerName(1, typed.c_str());
  EXPECT_EQ(FileRows()[0].name, std::string(31, 'N'));
  EXPECT_EQ(Text(LastPlayerName[1]), std::string(31, 'N'));
}

TEST_F(ScoresFileTest, DamagedFilesLoadAndAreRepaired) {
  std::vector<Row> three = {{"AAA", "300", "3"}, {"BBB", "200", "2"}, {"CCC", "100", "1"}};
  std::vector<Row> huge = BlankRows(15);
  huge[0] = Row{"BIG", "99999999999", "9"};
  std::vector<Row> negative = BlankRows(15);
  negative[14] = Row{"NEG", "-5", "1"};
  struct Case {
    const char* what;
    std::string text;
    bool setAside;            // kept as ".damaged", a blank table made
    std::vector<Row> loaded;  // the table in memory after loading
  };
  // Out-of-range scores read as 0; the name and level stay.
  std::vector<Row> hugeRead = huge;
  hugeRead[0].score = "0";
  std::vector<Row> negativeRead = negative;
  negativeRead[14].score = "0";
  std::vector<Row> threePadded = three;
  for (const Row& blank : BlankRows(12)) threePadded.push_back(blank);
  // Another writer's CDATA section holds a name as it stands.
  std::vector<Row> cdata = {{"<![CDATA[R&D <1>]]>", "300", "3"}};
  std::vector<Row> cdataRead = {{"R&D <1>", "300", "3"}};
  for (const Row& blank : BlankRows(14)) cdataRead.push_back(blank);
  std::vector<Row> openCdata = {{"<![CDATA[R&D", "300", "3"}};
  // Two keys of a row that a 31-byte name makes one.
  std::string longKeys = RowsText(three);
  longKeys.replace(longKeys.find("<key>Level</key>"), 0,
                   "<key>Comment written on the first day of January</key><string>x</string>"
                   "<key>Comment written on the first day of June</key><string>y</string>");
  const Case cases[] = {
      {"not a property list", "this is no plist", true, BlankRows(15)},
      {"no Scores array", "<plist><dict><key>Other</key><array></array></dict></plist>", true, BlankRows(15)},
      {"a row that is no dict",
       "<plist><dict><key>Scores</key><array><string>x</string></array></dict></plist>", true, BlankRows(15)},
      {"an array of 3 rows", RowsText(three), false, threePadded},
      {"a huge score", RowsText(huge), false, hugeRead},
      {"a negative score", RowsText(negative), false, negativeRead},
      {"a name in a CDATA section", RowsText(cdata), false, cdataRead},
      {"a CDATA section with no end", RowsText(openCdata), true, BlankRows(15)},
      {"two keys of a row that become one name", longKeys, true, BlankRows(15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DamagedPath());
    std::filesystem::remove(DamagedPath() + " 2");
    // An older copy stays; the newer damage is kept beside it.
    ASSERT_TRUE(testsupport::WriteFile(DamagedPath(), "older"));
    ASSERT_TRUE(testsupport::WriteFile(Path(), c.text));
    ::testing::internal::CaptureStderr();
    LoadScoresFile();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Rows(&gScores->root), c.loaded);
    EXPECT_EQ(testsupport::ReadFile(DamagedPath()), "older");
    if (c.setAside) {
      EXPECT_EQ(testsupport::ReadFile(DamagedPath() + " 2"), c.text);
      EXPECT_EQ(FileRows(), BlankRows(15));
      EXPECT_NE(told.find("Kestrova Scores.plist.damaged 2"), std::string::npos) << told;
    } else {
      EXPECT_FALSE(std::filesystem::exists(DamagedPath() + " 2"));
      EXPECT_EQ(testsupport::ReadFile(Path()), c.text);  // padding stays in memory
      EXPECT_EQ(told, "");
    }
  }
}

// Every damaged file is kept under a name of its own, and the player is told
// once for each where it went.
TEST_F(ScoresFileTest, EachDamagedFileIsKeptUnderAFreeName) {
  const std::string texts[] = {"first damage", "second damage", "third damage", "fourth damage"};
  // A name already taken further up the row is skipped, not replaced.
  ASSERT_TRUE(testsupport::WriteFile(DamagedPath() + " 3", "taken"));
  const std::string expectedCopies[] = {DamagedPath(), DamagedPath() + " 2", DamagedPath() + " 4",
                                        DamagedPath() + " 5"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_TRUE(testsupport::WriteFile(Path(), texts[i]));
    ::testing::internal::CaptureStderr();
    LoadScoresFile();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Rows(&gScores->root), BlankRows(15));
    EXPECT_EQ(FileRows(), BlankRows(15));
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find(expectedCopies[i] + "\""), std::string::npos) << told;
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(testsupport::ReadFile(expectedCopies[i]), texts[i]);
  EXPECT_EQ(testsupport::ReadFile(DamagedPath() + " 3"), "taken");
  // A sound file is read as it stands: nothing more is set aside or told.
  ::testing::internal::CaptureStderr();
  LoadScoresFile();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(DamagedPath() + " 6"));
}

TEST_F(ScoresFileTest, AShortTableTakesAResultBelowItsRows) {
  ASSERT_TRUE(testsupport::WriteFile(Path(), RowsText({{"AAA", "300", "3"}, {"BBB", "200", "2"}})));
  LoadScoresFile();
  ASSERT_EQ(Enter(0, 50, 1), 1);
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 2);
  RecordPlayerName(0, "LOW");
  const std::vector<Row> rows = FileRows();
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[2], (Row{"LOW", "50", "1"}));
}

TEST_F(ScoresFileTest, ClearWritesABlankTableAndForgetsThePending) {
  LoadScoresFile();
  ASSERT_EQ(Enter(0, 700, 2), 1);
  RecordPlayerName(0, "ACE");
  EXPECT_EQ(WriteBlankScoresFile(), noErr);
  LoadScoresFile();
  EXPECT_EQ(Rows(&gScores->root), BlankRows(15));
  EXPECT_EQ(FileRows(), BlankRows(15));
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 65535);
}

// A scores file as a hand edit leaves it: damaged scores at ranks 3, 5, 7, 9
// and 11 between ten real ones, the last real one at rank 15.
const std::vector<Row> kDamagedScoresRows = {
    {"Nova", "138459", "12"},  {"Comet", "98620", "10"}, {"Bad1", "-5", "3"},         {"Quasar", "76325", "9"},
    {"Bad2", "99999999999", "5"}, {"Nebula", "30025", "7"}, {"Bad3", "4294967295", "7"}, {"Pulsar", "13528", "5"},
    {"Bad4", "2147483648", "9"}, {"Meteor", "8620", "4"}, {"Bad5", "-2147483648", "11"}, {"Orbit", "3520", "3"},
    {"Vega", "2300", "2"},     {"Lyra", "1250", "2"},    {"Rigel", "869", "1"}};

// Damaged scores read as 0 sink below every real one, in the order they
// stood; a new result then takes the place of one of them, never a real row.
TEST_F(ScoresFileTest, DamagedScoresSinkAndTheNextResultCostsNoRealRow) {
  ASSERT_TRUE(testsupport::WriteFile(Path(), RowsText(kDamagedScoresRows)));
  LoadScoresFile();
  const std::vector<Row> real = {{"Nova", "138459", "12"}, {"Comet", "98620", "10"}, {"Quasar", "76325", "9"},
                                 {"Nebula", "30025", "7"}, {"Pulsar", "13528", "5"},  {"Meteor", "8620", "4"},
                                 {"Orbit", "3520", "3"},   {"Vega", "2300", "2"},     {"Lyra", "1250", "2"},
                                 {"Rigel", "869", "1"}};
  const std::vector<Row> zeroed = {
      {"Bad1", "0", "3"}, {"Bad2", "0", "5"}, {"Bad3", "0", "7"}, {"Bad4", "0", "9"}, {"Bad5", "0", "11"}};
  std::vector<Row> loaded = real;
  loaded.insert(loaded.end(), zeroed.begin(), zeroed.end());
  EXPECT_EQ(Rows(&gScores->root), loaded);

  ASSERT_EQ(Enter(0, 150, 2), 1);
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 10);
  RecordPlayerName(0, "NEW");
  std::vector<Row> expected = real;
  expected.push_back(Row{"NEW", "150", "2"});
  expected.insert(expected.end(), zeroed.begin(), zeroed.begin() + 4);
  EXPECT_EQ(FileRows(), expected);
  EXPECT_EQ(Rows(&gScores->root), expected);
  // Another reader of the saved file sees the same order.
  const testsupport::PlistlibResult read =
      testsupport::ReadWithPlistlib(Path(), "' '.join(str(r['Score']) for r in d['Scores'])");
  if (!read.available) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out, "138459 98620 76325 30025 13528 8620 3520 2300 1250 869 150 0 0 0 0");
}

// Rows of one score keep the order they stood in, however many. A table
// longer than 16 rows is needed to see it: the standard library sorts up to
// 16 with an insertion sort, which keeps ties in order by itself.
TEST_F(ScoresFileTest, ManyTiedRowsKeepTheirOrderWhenTheTableIsSorted) {
  const char* damaged[] = {"-5", "99999999999", "4294967295", "2147483648", "-2147483648", "0", "-1"};
  std::vector<Row> tied;
  for (int r = 0; r < 18; ++r) {
    const std::string level = std::to_string(r + 1);
    tied.push_back(Row{"T" + level, damaged[r % std::size(damaged)], level});
  }
  const std::vector<Row> real = {{"Nova", "9000", "9"}, {"Comet", "800", "8"}, {"Vega", "70", "7"}};
  // The real rows stand at the bottom of the file, between the tied ones.
  std::vector<Row> file(tied.begin(), tied.begin() + 12);
  file.push_back(real[2]);
  file.insert(file.end(), tied.begin() + 12, tied.begin() + 16);
  file.push_back(real[0]);
  file.insert(file.end(), tied.begin() + 16, tied.end());
  file.push_back(real[1]);
  ASSERT_EQ(file.size(), 21u);
  ASSERT_TRUE(testsupport::WriteFile(Path(), RowsText(file)));
  LoadScoresFile();

  std::vector<Row> expected = real;
  for (Row row : tied) {
    row.score = "0";
    expected.push_back(row);
  }
  EXPECT_EQ(Rows(&gScores->root), expected);
}

// The reader takes an array without a key inside a dict from a damaged file;
// the writer ends the program on one, and so did the next name entered.
TEST_F(ScoresFileTest, AKeylessArrayInTheFileDoesNotEndTheProgramAtTheNextName) {
  ASSERT_TRUE(testsupport::WriteFile(Path(), "e><dict>\n<key>Scores<\t<array\n<dict><array"));
  testsupport::ChildResult result = testsupport::RunInChild([&] {
    LoadScoresFile();
    Enter(0, 500, 2);
    RecordPlayerName(0, "NEW");
    std::printf("row0=%s\n", FileRows()[0].name.c_str());
    std::fflush(stdout);
  });
  ASSERT_TRUE(result.exited) << result.stderrText;
  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  EXPECT_NE(result.stdoutText.find("row0=NEW\n"), std::string::npos) << result.stdoutText;
}

// A row whose score the file holds badly ranks as the table reads it, and the
// row a new result takes stays its row once the table is written and read:
// a row without a score is a blank row, and a score with blanks and a sign is
// the number a save leaves of it.
TEST_F(ScoresFileTest, ABadlyHeldScoreRanksAsItIsReadAndStaysSoWhenSaved) {
  struct Case {
    const char* what;
    std::string row;
  };
  const Case cases[] = {
      {"no score", "<dict><key>Name</key><string>ODD</string></dict>\r"},
      {"blanks and a sign around the score",
       "<dict><key>Name</key><string>ODD</string><key>Score</key><integer>\r\t+25 </integer></dict>\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = RowsText({{"AAA", "100", "3"}, {"BBB", "50", "2"}});
    text.insert(text.find("<dict><key>Name</key><string>BBB"), c.row);
    ASSERT_TRUE(testsupport::WriteFile(Path(), text));
    gScores->ClearPending();
    LoadScoresFile();
    ASSERT_EQ(Enter(0, 30, 1), 1);
    RecordPlayerName(0, "NEW");
    const std::vector<Row> rows = Rows(&gScores->root);
    const UInt16 taken = gScores->pending.data[0].insertIndex;
    ASSERT_LT(taken, rows.size());
    EXPECT_EQ(rows[taken].name, "NEW");
    EXPECT_EQ(rows[0].name, "AAA");
    EXPECT_EQ(rows[1].name, "BBB");
  }
}

// An element in the top row whose name begins "?" or "!" once its control
// bytes are dropped: the save after the next name wrote it as an instruction
// or a comment, and the read after that lost every row below it. Such a
// table is damage, kept aside whole.
TEST_F(ScoresFileTest, AnElementNamedLikeAnInstructionCostsNoRowWhenANameIsEntered) {
  const std::vector<Row> real = {
      {"Nova", "138459", "12"}, {"Comet", "98620", "10"}, {"Quasar", "76325", "9"}, {"Nebula", "30025", "7"},
      {"Pulsar", "9999", "5"},  {"Meteor", "8620", "4"},  {"Orbit", "3520", "3"},   {"Vega", "2300", "2"},
      {"Lyra", "1250", "2"},    {"Rigel", "869", "1"},    {"Deneb", "700", "1"},    {"Altair", "600", "1"},
      {"Sirius", "500", "1"},   {"Castor", "400", "1"},   {"Pollux", "300", "1"}};
  const std::string damages[] = {"<" + std::string(2, '\0') + "?xml>", "<\x01!--note>"};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage.substr(1));
    std::string text = RowsText(real);
    text.insert(text.find("<key>Score</key><integer>138459"), "<key>Note</key>" + damage);
    ASSERT_TRUE(testsupport::WriteFile(Path(), text));
    gScores->ClearPending();
    ::testing::internal::CaptureStderr();
    LoadScoresFile();
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(Rows(&gScores->root), BlankRows(15));
    ASSERT_EQ(Enter(0, 10001, 6), 1);
    RecordPlayerName(0, "NEW");

    std::vector<Row> expected = BlankRows(15);
    expected[0] = Row{"NEW", "10001", "6"};
    EXPECT_EQ(Rows(&gScores->root), expected);
    EXPECT_EQ(FileRows(), expected);
    EXPECT_EQ(testsupport::ReadFile(DamagedPath()), text);
    std::filesystem::remove(DamagedPath());
  }
}

// A file-size limit makes every write fail, as a full or unwritable
// preferences folder would; root ignores a read-only folder.
void LimitFileSize() {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16, 16};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(ScoresFileTest, AFailedSaveAlertsOnceAndKeepsTheTableAndTheOldFile) {
  LoadScoresFile();
  const std::string before = testsupport::ReadFile(Path());
  ASSERT_FALSE(before.empty());
  testsupport::ChildResult result = testsupport::RunInChild([&] {
    LimitFileSize();
    testsupport::RecordingMessageBox boxes;
    Enter(0, 5000, 3);
    RecordPlayerName(0, "ACE");
    std::printf("boxes=%zu\n", boxes.boxes().size());
    for (const auto& box : boxes.boxes()) std::printf("box=%s|%s\n", box.caption.c_str(), box.text.c_str());
    std::printf("row0=%s\n", Rows(&gScores->root)[0].name.c_str());
    std::printf("same=%d\n", testsupport::ReadFile(Path()) == before ? 1 : 0);
    // Clear leaves the table in memory as it was.
    const OSErr cleared = WriteBlankScoresFile();
    std::printf("clear=%d boxes=%zu row0=%s insert=%u\n", cleared, boxes.boxes().size(),
                Rows(&gScores->root)[0].name.c_str(), gScores->pending.data[0].insertIndex);
    std::printf("same=%d\n", testsupport::ReadFile(Path()) == before ? 1 : 0);
    std::fflush(stdout);
  });
  ASSERT_TRUE(result.exited) << result.stderrText;
  EXPECT_EQ(result.exitStatus, 0) << result.stderrText;
  const std::string& out = result.stdoutText;
  EXPECT_NE(out.find("boxes=1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("box=Kestrova|"), std::string::npos) << out;
  EXPECT_NE(out.find("The high scores could not be saved."), std::string::npos) << out;
  EXPECT_NE(out.find("row0=ACE\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("same=0"), std::string::npos) << out;
  EXPECT_NE(out.find("clear=-36 boxes=2 row0=ACE insert=0"), std::string::npos) << out;
}

// A damaged file in a folder where no name beside it can be had stays as it
// was, byte for byte, and the game starts with a blank table (a row that is
// no dict ended the program here). The load says so in one line naming the
// file; each save of the run, a name entered and the table cleared, alerts as
// any failed save does and says in one line that it wrote nothing, even once
// the folder has become writable.
TEST_F(ScoresFileTest, ADamagedFileThatCannotBeKeptAsideIsNeverSavedOver) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  // The last is read up to its damage: nothing of it is taken either.
  const std::string damages[] = {"this is no plist",
                                 "<plist><dict><key>Scores</key><array><string>x</string></array></dict></plist>",
                                 RowsText({{"<![CDATA[R&D", "300", "3"}})};
  for (const std::string& damage : damages) {
    // Folders of its own: a child may have made one writable.
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::MakeBlockedFolders(dir, strlen("S.plist"));
    ASSERT_EQ(folders.size(), 3u);
    for (const testsupport::BlockedFolder& folder : folders) {
      SCOPED_TRACE(folder.what + ", " + damage);
      ASSERT_FALSE(folder.path.empty());
      const std::string path = folder.path + "/S.plist";
      ASSERT_TRUE(testsupport::WritePlayersFile(path, damage));
      setenv("AppData", folder.path.c_str(), 1);
      const testsupport::ChildResult child = testsupport::RunInChild([&] {
        testsupport::EnterAsPlayer(folder);
        testsupport::RecordingMessageBox boxes;
        gScores->SetFileName("S");
        LoadScoresFile();
        std::printf("blank=%d\n", Rows(&gScores->root) == BlankRows(15) ? 1 : 0);
        testsupport::BeforeSave(folder);
        Enter(0, 5000, 3);
        RecordPlayerName(0, "ACE");
        const OSErr cleared = WriteBlankScoresFile();
        std::printf("row0=%s cleared=%d\n", Rows(&gScores->root)[0].name.c_str(), cleared);
        for (const auto& box : boxes.boxes()) std::printf("box=%s\n", box.text.c_str());
      });
      ASSERT_TRUE(child.exited) << child.stderrText;
      EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
      EXPECT_EQ(child.stdoutText,
                "blank=1\nrow0=ACE cleared=-36\nbox=Alert: The high scores could not be saved.\n"
                "box=Alert: The high scores could not be saved.\n");
      EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The high scores file", path, 2));
      EXPECT_EQ(testsupport::ReadFile(path), damage);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()),
                1);
    }
  }
}

// A good table the player cannot read (of mode 000, write-only, or another
// user's) is never written over and no longer ends the program: in his own
// folder it is kept aside byte for byte, its mode kept, with one line giving
// the system's reason, and a blank table takes its place, so a name entered
// is saved; in a folder he may only read it stays where it is, the load says
// so, and the save alerts and says it wrote nothing.
TEST_F(ScoresFileTest, ATableThePlayerCannotReadIsNeverSavedOver) {
  const std::string good = RowsText({{"KEEPME", "777777", "9"}});
  std::string notMade;
  for (const testsupport::UnreadableFile& row : testsupport::UnreadableFiles()) {
    SCOPED_TRACE(row.what);
    if (const std::string why = testsupport::WhyNotMade(row); !why.empty()) {
      notMade += why + "; ";
      continue;
    }
    testsupport::TempDir dir;
    const std::string folder = testsupport::MakeUnreadableFile(dir, row, "S.plist", good);
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/S.plist";
    setenv("AppData", folder.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer();
      LoadAndEnterAName();
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_TRUE(testsupport::KeptUnreadableFile(row, path, good, child.stderrText, "The high scores file",
                                                "a blank table takes its place", 1));
    if (row.folderWritable) {
      EXPECT_EQ(child.stdoutText, "blank=1\n");
      EXPECT_NE(testsupport::ReadFile(path).find("<string>ACE</string>"), std::string::npos);
    } else {
      EXPECT_EQ(child.stdoutText, "blank=1\nbox=Alert: The high scores could not be saved.\n");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    }
  }
  if (!notMade.empty()) GTEST_SKIP() << notMade << "the other rows ran";
}

// A held table the player mends or replaces while the game runs is not
// written over by a table that never read it: the next name entered alerts
// and is not saved. Only where he removed it is a new file written.
TEST_F(ScoresFileTest, AHeldTableThePlayerMendsIsNotSavedOver) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string good = RowsText({{"KEEPME", "777777", "9"}});
  for (const testsupport::PlayerChange& change : testsupport::PlayerChanges()) {
    SCOPED_TRACE(change.what);
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::MakeBlockedFolders(dir, strlen("S.plist"));
    ASSERT_EQ(folders.size(), 3u);
    const testsupport::BlockedFolder& folder = folders[1];
    ASSERT_TRUE(folder.writableBeforeSave);
    const std::string path = folder.path + "/S.plist";
    ASSERT_TRUE(testsupport::MakeHeldFile(path, "this is no plist", change));
    setenv("AppData", folder.path.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      testsupport::RecordingMessageBox boxes;
      gScores->SetFileName("S");
      LoadScoresFile();
      testsupport::BeforeSave(folder);
      change.change(path, good);
      Enter(0, 5000, 3);
      RecordPlayerName(0, "ACE");
      for (const auto& box : boxes.boxes()) std::printf("box=%s\n", box.text.c_str());
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    if (change.removes) {
      EXPECT_EQ(child.stdoutText, "");
      EXPECT_NE(testsupport::ReadFile(path).find("<string>ACE</string>"), std::string::npos);
    } else {
      EXPECT_EQ(child.stdoutText, "box=Alert: The high scores could not be saved.\n");
      EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The high scores file", path, 1, "was damaged",
                                               testsupport::kChangedSinceTheLoad));
      EXPECT_EQ(testsupport::ReadFile(path), good);
    }
  }
}

// A good table the process cannot open for the moment (its descriptor table
// full) is none of the file's fault: it stays where it is, never moved, in
// the player's own folder as in one he may only read. The table is blank for
// the run, a name entered alerts and says why nothing was saved, and the next
// load, with descriptors back, reads the table.
TEST_F(ScoresFileTest, ATableTheProcessCannotOpenForNowIsHeldAndReadAtTheNextLoad) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  const std::string good = RowsText({{"KEEPME", "777777", "9"}});
  testsupport::TempDir dir;
  const std::vector<testsupport::BlockedFolder> folders = testsupport::OwnAndReadOnlyFolders(dir);
  ASSERT_EQ(folders.size(), 2u);
  for (const testsupport::BlockedFolder& folder : folders) {
    SCOPED_TRACE(folder.what);
    const std::string path = folder.path + "/S.plist";
    ASSERT_TRUE(testsupport::WritePlayersFile(path, good));
    setenv("AppData", folder.path.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      testsupport::EnterAsPlayer(folder);
      testsupport::RecordingMessageBox boxes;
      gScores->SetFileName("S");
      testsupport::FullDescriptorTable full;
      LoadScoresFile();
      full.Release();
      std::printf("blank=%d\n", Rows(&gScores->root) == BlankRows(15) ? 1 : 0);
      Enter(0, 5000, 3);
      RecordPlayerName(0, "ACE");
      for (const auto& box : boxes.boxes()) std::printf("box=%s\n", box.text.c_str());
      LoadScoresFile();
      std::printf("next=%s\n", Rows(&gScores->root)[0].name.c_str());
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_EQ(child.stdoutText, "blank=1\nbox=Alert: The high scores could not be saved.\nnext=KEEPME\n");
    EXPECT_EQ(child.stderrText,
              "The high scores file \"" + path +
                  "\" could not be read in this run (Too many open files); it stays as it is for the next start, no "
                  "save of this run writes over it, and a blank table takes its place.\n"
                  "The file \"" + path + "\" is not saved: it could not be read in this run (Too many open files), so "
                  "it stays as it is for the next start.\n");
    EXPECT_EQ(testsupport::ReadFile(path), good);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()), 1);
  }
}

// Only a regular file is opened: a named pipe in the table's place blocked
// the start for good, and a device would be read without end. Whatever else
// stands there is neither read nor removed: in the player's own folder it is
// kept aside as it is, and a blank table takes its place and takes a name;
// where it cannot be kept aside it stays, and the name entered alerts and
// says why nothing was saved.
TEST_F(ScoresFileTest, NothingButAFileIsOpenedAndWhatElseStandsThereIsKept) {
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  for (const testsupport::UnusualFile& row : testsupport::UnusualFiles()) {
    testsupport::TempDir dir;
    const std::vector<testsupport::BlockedFolder> folders = testsupport::OwnAndReadOnlyFolders(dir);
    ASSERT_EQ(folders.size(), 2u);
    for (const testsupport::BlockedFolder& folder : folders) {
      SCOPED_TRACE(row.what + " in " + folder.what);
      const std::string path = folder.path + "/S.plist";
      ASSERT_TRUE(row.make(path));
      setenv("AppData", folder.path.c_str(), 1);
      const testsupport::ChildResult child = testsupport::RunInChild(
          [&] {
            testsupport::EnterAsPlayer(folder);
            LoadAndEnterAName();
          },
          120000);
      ASSERT_TRUE(child.exited) << "the load or save blocked\n" << child.stderrText;
      EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
      if (folder.readOnly) {
        EXPECT_EQ(child.stdoutText, "blank=1\nbox=Alert: The high scores could not be saved.\n");
        EXPECT_TRUE(testsupport::ToldOfAHeldFile(child.stderrText, "The high scores file", path, 1, row.words));
        EXPECT_EQ(testsupport::TypeAt(path), row.type);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), std::filesystem::directory_iterator()),
                  1);
      } else {
        EXPECT_EQ(child.stdoutText, "blank=1\n");
        EXPECT_EQ(child.stderrText, "The high scores file \"" + path + "\" " + row.words + "; it is kept as \"" + path +
                                        ".damaged\" and a blank table takes its place.\n");
        EXPECT_EQ(testsupport::TypeAt(path + ".damaged"), row.type);
        EXPECT_NE(testsupport::ReadFile(path).find("<string>ACE</string>"), std::string::npos);
      }
    }
  }
}

// Where the table's path cannot be looked at (a folder the player may not
// search, a path longer than the system takes) nothing is known of a file
// there: the load says so instead of naming a file it could not read, the
// table is blank, and a name entered alerts and says why nothing is written.
TEST_F(ScoresFileTest, APathThatCannotBeLookedAtIsNotSaidToHoldATable) {
  testsupport::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  struct Case {
    const char* what;
    std::string folder;
    bool asPlayer;
    const char* reason;
  };
  // Its owner may not search it either.
  const std::string closed = dir / "closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0600), 0);
  // The folder is within the path limit, the file's path past it.
  const std::string deep = testsupport::MakeFolderOfLength(dir / "deep", PATH_MAX - 6);
  ASSERT_FALSE(deep.empty());
  const Case cases[] = {{"a folder the player may not search", closed, true, "Permission denied"},
                        {"a path past the path limit", deep, false, "File name too long"}};
  std::string notRun;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (const std::string why = testsupport::WhyNoPlayer(); c.asPlayer && !why.empty()) {
      notRun += std::string(c.what) + ": " + why + "; ";
      continue;
    }
    const std::string path = c.folder + "/S.plist";
    setenv("AppData", c.folder.c_str(), 1);
    const testsupport::ChildResult child = testsupport::RunInChild([&] {
      if (c.asPlayer) testsupport::EnterAsPlayer();
      LoadAndEnterAName();
    });
    ASSERT_TRUE(child.exited) << child.stderrText;
    EXPECT_EQ(child.exitStatus, 0) << child.stderrText;
    EXPECT_EQ(child.stdoutText, "blank=1\nbox=Alert: The high scores could not be saved.\n");
    const std::string reason = std::string("(") + c.reason + ")";
    EXPECT_EQ(child.stderrText, "The high scores file \"" + path + "\" could not be looked at " + reason +
                                    "; whether a file is there is not known, no save of this run writes there, and "
                                    "a blank table takes its place.\nThe file \"" + path +
                                    "\" is not saved: what stands there could not be looked at " + reason +
                                    ", so nothing is written there.\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.folder), std::filesystem::directory_iterator()), 0);
  }
  if (!notRun.empty()) GTEST_SKIP() << notRun << "the other rows ran";
}

// The player learns which file could not be made and why.
TEST_F(ScoresFileTest, NoFileThatCanBeWrittenOrReadEndsTheProgramAtStartUp) {
  // A folder in the file's place that is a plain file stops even root.
  ASSERT_TRUE(testsupport::WriteFile(dir_ / "blocker", "not a folder"));
  struct Case {
    const char* fileName;
    bool limitFileSize;
    const char* reason;
  };
  const Case cases[] = {{"Kestrova Scores", true, "File too large"},
                        {"blocker/Kestrova Scores", false, "Not a directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    testsupport::ChildResult result = testsupport::RunInChild([&] {
      if (c.limitFileSize) LimitFileSize();
      gScores->SetFileName(c.fileName);
      LoadScoresFile();
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 1);
    const std::string& told = result.stderrText;
    EXPECT_NE(told.find("Error: Failed to load the scores file."), std::string::npos) << told;
    EXPECT_NE(told.find("\"" + (dir_ / c.fileName) + ".plist\""), std::string::npos) << told;
    EXPECT_NE(told.find(c.reason), std::string::npos) << told;
  }
}

// A score the reader would take as negative sat below the cleared pending
// entries, which then pushed real rows out of the table at every visit of the
// main screen. Such a score reads as 0; nobody who did not play is asked for
// a name.
TEST(ScoresFlowTest, AnOutOfRangeScoreNeitherOpensTheNameBoxNorPushesRowsOut) {
  gametest::GameDriver driver(5);
  const char* appData = std::getenv("AppData");
  ASSERT_NE(appData, nullptr);
  const std::string path = std::string(appData) + "/Kestrova Scores.plist";
  for (const char* bad : {"-5", "2147483648", "4294967295", "-2147483648", "99999999999"}) {
    SCOPED_TRACE(bad);
    std::vector<Row> rows;
    for (int r = 0; r < 15; ++r)
      rows.push_back(Row{"P" + std::to_string(r), std::to_string(40000 - 1000 * r), std::to_string(r + 1)});
    rows[4] = Row{"BAD", bad, "4"};
    ASSERT_TRUE(testsupport::WriteFile(path, RowsText(rows)));
    LoadScoresFile();
    // It sinks below every real score.
    std::vector<Row> expected = rows;
    expected.erase(expected.begin() + 4);
    expected.push_back(Row{"BAD", "0", "4"});
    EXPECT_EQ(Rows(&gScores->root), expected);

    for (int visit = 0; visit < 5; ++visit) {
      SCOPED_TRACE(visit);
      OpenMainScreenIn(driver);
      for (int i = 0; i < 100 && GetFadeBrightness() < 255; ++i) driver.step();
      ASSERT_EQ(GetFadeBrightness(), 255);
      driver.steps(3);
      EXPECT_EQ(currentScreen, gMainScreen.Pointer());
      for (const InputScreen& box : *gInputScreens) EXPECT_EQ(box.active, 0);
      EXPECT_EQ(Rows(&gScores->root), expected);
      for (UInt32 e = 0; e < gScores->pending.count; ++e) EXPECT_EQ(gScores->pending.data[e].insertIndex, 65535);
    }
    EXPECT_EQ(testsupport::ReadFile(path), RowsText(rows));
  }
}

// The whole road of a result: game over, the main screen's fade-in, the name
// box, the file.
TEST(ScoresFlowTest, AResultEntersAtTheMainScreenAndItsNameReachesTheFile) {
  gametest::GameDriver driver(5);
  driver.startGame();
  driver.steps(30);
  gametest::StepInput fire;
  fire.held = {49};
  driver.step(fire);
  driver.step();
  ASSERT_TRUE(gPlayers[0].active);
  GameFlags.waveBudget = 0;
  GameFlags.wavePending = 1;
  GameFlags.score[0] = 5000;
  GameFlags.level = 3;
  AddShield(0, -12);

  InputScreen& box = (*gInputScreens)[0];
  bool power = false;
  for (int i = 0; i < 1000 && currentScreen != &box; ++i) {
    driver.step();
    for (const auto& sound : driver.sounds()) power = power || sound.name == "Power";
  }
  ASSERT_EQ(currentScreen, &box);
  EXPECT_TRUE(power);
  EXPECT_EQ(gScores->pending.data[0].insertIndex, 0);
  std::vector<Row> rows = Rows(&gScores->root);
  ASSERT_EQ(rows.size(), 15u);
  // The row has no name until the player gives one.
  EXPECT_EQ(rows[0].score, "5000");
  EXPECT_EQ(rows[0].level, "3");

  box.nameField.text = "ACE";
  driver.step();  // the box sees the text and enables OK
  gametest::StepInput enter;
  enter.keyDowns = {36};
  for (int i = 0; i < 4 && box.active; ++i) driver.step(i == 0 ? enter : gametest::StepInput{});
  EXPECT_EQ(box.active, 0);

  const char* appData = std::getenv("AppData");
  ASSERT_NE(appData, nullptr);
  const std::string path = std::string(appData) + "/Kestrova Scores.plist";
  rows = Rows(&gScores->root);
  EXPECT_EQ(rows[0], (Row{"ACE", "5000", "3"}));
  EXPECT_EQ(TreeText(&gScores->root), testsupport::ReadFile(path));

  // The table the main screen shows after the name still marks the row in
  // gold; rows of other players' results stay green.
  ASSERT_EQ(currentScreen, gMainScreen.Pointer());
  const gametest::FramePicture& picture = driver.frame();
  int gold = 0;
  const Rect& table = gMainScreen->scoreTableRect;
  for (int y = table.top; y < table.top + 21; ++y)
    for (int x = table.left; x < table.left + 60; ++x) {
      const uint8_t* p = picture.At(x, y);
      gold += p[0] > 200 && p[1] > 170 && p[2] < 60;
    }
  EXPECT_GT(gold, 10);
}

// The real program started by the player, a table he cannot read in his
// preferences folder: it reaches the main screen and ends cleanly where it
// ended at start, and the table's bytes stay, kept aside where his folder
// lets it be.
TEST(ScoresProgramTest, ATableThePlayerCannotReadStartsTheGameAndIsKept) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  if (const std::string why = testsupport::WhyNoPlayer(); !why.empty()) GTEST_SKIP() << why;
  // The player cannot reach the build where the checkout lies in a folder
  // only its owner may pass: he starts a copy.
  testsupport::TempDir bundleFolder;
  const testsupport::BundleCopy copy = testsupport::CopyBundleFor(DUVUVU_BUNDLE_DIR, bundleFolder.path());
  ASSERT_FALSE(copy.program.empty());
  const std::string good = RowsText({{"KEEPME", "777777", "9"}});
  for (const testsupport::UnreadableFile& row : testsupport::UnreadableFiles()) {
    if (row.mode != 0) continue;
    SCOPED_TRACE(row.what);
    testsupport::TempDir dir;
    // The application's own folder in it is there already: a start that
    // cannot make it ends before any file is read.
    const std::string home = testsupport::MakeUnreadableFile(dir, row, "Kestrova Scores.plist", good, "Kestrova");
    ASSERT_FALSE(home.empty());
    const std::string path = home + "/Kestrova Scores.plist";
    const std::string traceFolder = dir / "trace";
    ASSERT_EQ(mkdir(traceFolder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(traceFolder.c_str(), 0777), 0);
    const std::string trace = traceFolder + "/trace.txt";
    std::vector<std::string> environment = copy.environment;
    environment.push_back("KESTROVA_TRACE=" + trace);
    const pid_t child = testsupport::StartBundleProgram(copy.program, home, environment, dir / "stderr.txt",
                                                        [] { testsupport::EnterAsPlayer(); });
    ASSERT_GE(child, 0);
    testsupport::ProgramReaper reaper{child};
    ASSERT_TRUE(testsupport::RunsPastFirstFrame(child, trace, dir / "stderr.txt"));
    EXPECT_TRUE(testsupport::EndsCleanlyOnSigterm(reaper, dir / "stderr.txt"));
    const std::string errors = testsupport::ReadFile(dir / "stderr.txt");
    const std::string kept = row.folderWritable ? path + ".damaged" : path;
    EXPECT_EQ(testsupport::ReadClosedFile(kept), good);
    EXPECT_NE(errors.find("The high scores file \"" + path + "\" could not be read (Permission denied)"),
              std::string::npos)
        << errors;
    if (row.folderWritable) {
      EXPECT_NE(testsupport::ReadFile(path).find("<key>Scores</key>"), std::string::npos) << "a blank table";
    }
  }
}

}  // namespace
