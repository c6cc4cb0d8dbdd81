/*
 * Ranks new results in a high-score table held as a property-list tree, and opens the file the
 * table is kept in. Candidates wait in the pending array; TestEntries compares each with the rows
 * from the top, then flags a winner and lets Score::Update push the lower rows down and copy it
 * in. Inserting adds no row, so the last one drops out. An entry's insertIndex ties it to its row,
 * which SetEntryName relies on afterwards. SetFileName has to come before FindScoresFile.
 */
#include "QV_Scores.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Bundle.h"
#include "Errors.h"
#include "Random.h"
#include "SafeSaveStream.h"
#include "Strings.h"

namespace {

const unsigned char kUnnamed[] = "\x09(unnamed)";
// Split in two because a hex escape takes in all hex digits that follow, so the c of checkEntry
// would join it. The first byte is the length, 10.
const unsigned char kCheckEntry[] = "\x0A" "checkEntry";

// A tag's "integer" child read as atoi reads it; 0 when absent.
bool IntegerChild(PlistTag* tag, const char* key, SInt32* out) {
  PlistTag* child = PlistTag::FindTag(tag, "integer", key, 0);
  // Leaves out untouched, which lets TestEntries carry a value over from the row above.
  if (!child) return false;
  // A Pascal string has at most 255 characters, so 256 bytes hold it with the closing zero.
  char text[256];
  PToCStr(child->value, text);
  *out = static_cast<SInt32>(std::atoi(text));
  return true;
}

PlistTag* ScoresArray(Scores* scores, UInt8 create) { return PlistTag::FindTag(&scores->root, "array", "Scores", create); }

}  // namespace

Scores::Scores(SInt16 rows, SInt16 pendingEntries) {
  pending.SetName(kUnnamed, -1);
  extraChars.SetName(kUnnamed, -1);
  extraBytes.SetName(kUnnamed, -1);
  extraRecords.SetName(kUnnamed, -1);
  extraLongs.SetName(kUnnamed, -1);
  extraLongs2.SetName(kUnnamed, -1);
  extraText.SetName(kUnnamed, -1);
  SetSize(rows, pendingEntries);
}

Scores::~Scores() {
  extraText.Dispose();
  extraLongs2.Dispose();
  extraLongs.Dispose();
  extraRecords.Dispose();
  extraBytes.Dispose();
  extraChars.Dispose();
  pending.Dispose();
}

void Scores::SetSize(SInt16 rows, SInt16 pendingEntries) {
  // Zero or negative arguments keep the earlier sizes. tableSize adds no rows; it is the limit
  // Score::Update applies when it moves an insertIndex.
  if (rows > 0) tableSize = rows;
  if (pendingEntries > 0) pendingCount = pendingEntries;
  pending.Reinit(static_cast<UInt32>(pendingCount > 0 ? pendingCount : 0));
  pending.SetName(kCheckEntry, -1);
  ClearPending();
}

void Scores::ClearPending() {
  for (UInt32 i = 0; i < pending.count; ++i) {
    PlistTag::DeleteChildren(&pending.data[i].tag);
    pending.data[i].insertIndex = 65535;
  }
}

void Scores::SetFileName(const char* name) {
  // A null name leaves the field empty, which FindScoresFile treats as fatal; a long name is cut
  // to 255 characters.
  fileName[0] = 0;
  if (name) std::snprintf(fileName, sizeof fileName, "%s", name);
}

void Scores::SetEntryName(SInt8 index, const char* name) {
  if (index < 0 || static_cast<UInt32>(index) >= pending.count) return;
  PlistTag* table = ScoresArray(this, 0);
  if (!table) return;
  UInt16 row = pending.data[index].insertIndex;
  // An entry that took no row still holds 65535, so this test turns it away too.
  if (row >= table->child.count) return;
  PlistTag::FindTag(table->child.data[row], "string", "Name", 1)->SetString(name);
}

UInt8 Scores::TestEntries(const char* key) {
  if (pending.count == 0) return 0;
  PlistTag* table = ScoresArray(this, 1);
  if (!table) return 0;
  UInt8 inserted = 0;
  for (UInt32 e = 0; e < pending.count; ++e) {
    ScoresPendingEntry& entry = pending.data[e];
    SInt32 candidate = 0;
    // A cleared entry holds no game's result: nothing to offer a row for.
    if (!IntegerChild(&entry.tag, key, &candidate)) continue;
    // Starts again for each entry, since an earlier insertion may have changed the rows.
    SInt32 rowValue = 0;
    for (UInt32 r = 0; r < table->child.count; ++r) {
      // A row without the key keeps the value of the row above it.
      IntegerChild(table->child.data[r], key, &rowValue);
      // Strictly greater, so a tie ranks below the row already there. In rows 100, 40, 10 a
      // candidate of 40 takes index 2, and one of 10 takes none.
      if (candidate > rowValue) {
        entry.insertIndex = static_cast<UInt16>(r);
        // The flag is up for this one call, so Update inserts this entry and merely shifts the
        // indexes of the others.
        entry.update = 1;
        Score::Update(this);
        entry.update = 0;
        inserted = 1;
        break;
      }
    }
  }
  return inserted;
}

void Score::Update(Scores* scores) {
  if (scores->pending.count == 0) return;
  PlistTag* table = ScoresArray(scores, 0);
  if (!table) return;
  for (UInt32 e = 0; e < scores->pending.count; ++e) {
    ScoresPendingEntry& entry = scores->pending.data[e];
    if (!entry.update) continue;
    SInt32 n = static_cast<SInt32>(table->child.count);
    SInt32 i = entry.insertIndex;
    // Also stops a flagged entry that was never given a row, whose index is 65535.
    if (i >= n) FatalError("Failed to get entry.", "Score::Update");
    // Runs from the bottom up so that a row is copied before it is overwritten. With 10 rows and
    // an insertion at 3, row 9 takes row 8, and so on until row 4 takes row 3; the old row 9 is
    // lost.
    for (SInt32 r = n - 1; r >= i; --r) {
      if (r > i) {
        PlistTag* row = table->child.data[r];
        PlistTag* above = table->child.data[r - 1];
        if (!row || !above) FatalError("Failed to get entry.", "Score::Update");
        PlistTag::DeleteChildren(row);
        PlistTag::CopyTag(above, row);
      }
      // Entries placed earlier follow their rows down. If 50 took index 1 in 100, 40, 10 and 80
      // then takes 1 as well, the entry of 50 moves to 2. One pushed past tableSize gets 65535.
      for (UInt32 o = 0; o < scores->pending.count; ++o) {
        if (o == e || scores->pending.data[o].insertIndex != r) continue;
        scores->pending.data[o].insertIndex = (r + 1 < scores->tableSize) ? static_cast<UInt16>(r + 1) : 65535;
      }
    }
    PlistTag* row = table->child.data[i];
    if (!row) FatalError("Failed to get entry.", "Score::Update");
    PlistTag::DeleteChildren(row);
    PlistTag::CopyTag(&entry.tag, row);
  }
}

FILE* Scores::FindScoresFile(const char* mode) {
  if (fileName[0] == 0) FatalError("Must call Scores::SetFileName() before Scores:FindScoresFile()", "");
  char folder[kPathBufferSize];
  GetPreferencesFolderPath(folder, sizeof folder);
  std::string path = std::string(folder) + "/" + fileName + ".plist";
  // Only a plain write uses the safe-save stream; a mode with a plus opens the file directly, and
  // a null mode reads.
  if (mode && std::strchr(mode, 'w') && !std::strchr(mode, '+')) return OpenSafeSaveStream(path.c_str());
  return std::fopen(path.c_str(), mode ? mode : "rb");
}

UInt8 TestHighScore(Scores* scores, const char* name) {
  scores->ClearPending();
  if (scores->pending.count == 0) return 0;
  PlistTag* entry = &scores->pending.data[0].tag;
  PlistTag::FindTag(entry, "string", "Name", 1)->SetString(name);
  char score[16];
  // Gives 0 to 9999. Against the default rows 5000 takes index 6, above 3520, while 869 or less
  // does not enter.
  std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(NextRandom() % 10000));
  PlistTag::FindTag(entry, "integer", "Score", 1)->SetString(score);
  return scores->TestEntries("Score");
}

void WriteDefaultScores(Scores* scores) {
  static const char* const kNames[10] = {"Nova", "Comet", "Quasar", "Nebula", "Pulsar",
                                         "Meteor", "Orbit", "Vega", "Lyra", "Rigel"};
  // Has to stay in descending order, since TestEntries stops at the first lower row.
  static const SInt32 kScores[10] = {138459, 98620, 76325, 30025, 13528, 8620, 3520, 2300, 1250, 869};
  // A separate tree, so the rows held in scores stay as they are and only the file receives these.
  PlistTag root;
  PlistTag* table = PlistTag::NewTag(&root, "array", "Scores", "");
  for (int r = 0; r < 10; ++r) {
    PlistTag* row = PlistTag::NewTag(table, "dict", "", "");
    PlistTag::NewTag(row, "string", "Name", kNames[r]);
    char score[16];
    std::snprintf(score, sizeof score, "%d", static_cast<int>(kScores[r]));
    PlistTag::NewTag(row, "integer", "Score", score);
  }
  FILE* out = scores->FindScoresFile("wb");
  if (!out) return;
  PlistTag::WriteStdFile(&root, out);
  std::fclose(out);
}
