/*
 * Loads and saves the preferences as a plist file, moving values between the MainPrefs fields and
 * a tag tree that the caller supplies. SetFileName has to come first, because both directions
 * check the name before building the path. Save fills the tree and then writes it; Load reads the
 * tree and then sets the fields. When no file can be used, Load sets defaults and returns
 * kErrPrefsFile, even if the file simply does not exist.
 */
#include "MainPrefs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppGlobals.h"
#include "AudioPrefsHooks.h"
#include "Bundle.h"
#include "DamagedFile.h"
#include "Errors.h"
#include "NumberText.h"
#include "PlistTag.h"
#include "ResultCodes.h"
#include "SafeSave.h"
#include "Strings.h"
#include "TextBuffer.h"

MainPrefs gMainPrefs;

namespace {


void CheckArguments(const MainPrefs& prefs, PlistTag* root) {
  if (prefs.fileName[0] == 0) FatalError("Must call MainPrefs::SetFileName() before MainPrefs:Load()", "");
  if (!root) FatalError("MainPrefs:Load() requires a valid PLIST dictionary to return custom prefs.", "");
}

// ReadFlag compares against these same spellings, so change them together.
const char* BooleanText(UInt8 flag) {
  return flag ? "true/" : "false/";
}

// "true/" sets, "false/" clears, anything else leaves the flag.
void ReadFlag(PlistTag* root, const char* key, UInt8* flag) {
  // This lookup passes 0 and may find nothing, in which case the flag keeps its value. Save passes
  // 1 and uses the tag unchecked.
  PlistTag* tag = PlistTag::FindTag(root, "boolean", key, 0);
  if (!tag) return;
  if (PStrEqualsCStr(tag->value, "true/"))
    *flag = 1;
  else if (PStrEqualsCStr(tag->value, "false/"))
    *flag = 0;
}

}  // namespace

void MainPrefs::SetFileName(const char* text) {
  // Null becomes an empty name, which CheckArguments treats as never set.
  CStrCopy255(fileName, text ? text : "");
}

bool MainPrefs::GetFilePath(char* path, UInt32 size) const {
  char folder[4096];
  GetPreferencesFolderPath(folder, sizeof folder);
  const int n = std::snprintf(path, size, "%s/%s.plist", folder, fileName);
  // snprintf returns the length it needed without the terminator, so a 4096-byte buffer takes at
  // most 4095 characters and a result of 4096 means the path was cut.
  return n >= 0 && static_cast<UInt32>(n) < size;
}

OSErr MainPrefs::Save(PlistTag* root) {
  CheckArguments(*this, root);
  char path[4096];
  if (!GetFilePath(path, sizeof path)) return kErrPrefsFile;
  // The new text goes to a temporary file first, so a failed save leaves the
  // old preferences whole.
  SafeSave save;
  FILE* file = save.Open(path);
  if (!file) return kErrPrefsFile;
  Str255 number;
  NumToPStr(monitorMode, number);
  PStrCopy(number, PlistTag::FindTag(root, "integer", "Monitor Mode", 1)->value);
  PlistTag::FindTag(root, "boolean", "Full Screen", 1)->SetString(BooleanText(fullScreen));
  PlistTag::FindTag(root, "boolean", "Graphics Mode", 1)->SetString(BooleanText(graphicsMode));
  if (EngineSettings[kSettingOnlinePrefs]) GetOnlinePrefs(root);
  CallWriteAudioPrefs(root);
  // Every value must be in the tree by now. Commit follows only after a complete write.
  if (PlistTag::WriteStdFile(root, file) != noErr) return kErrPrefsFile;
  if (save.Commit() != noErr) return kErrPrefsFile;
  return noErr;
}

OSErr MainPrefs::Load(PlistTag* root) {
  CheckArguments(*this, root);
  char path[4096];
  if (!GetFilePath(path, sizeof path)) {
    SetDefaults(1);
    return kErrPrefsFile;
  }
  TextBuffer text;
  bool read = false;
  FileTrouble trouble;
  if (FILE* file = OpenUserFile(path, &trouble)) {
    // Library calls do not reset errno, so an older error could otherwise be taken for one from
    // this read.
    errno = 0;
    read = text.LoadFile(file, 0) == noErr;
    // Has to come before fclose, after which the stream may not be used.
    trouble = ReadTrouble(StreamReadError(file));
    std::fclose(file);
  } else if (trouble.kind == FileTrouble::kNoFile) {
    // Only a file that is not there counts as no file: the defaults stand.
    SetDefaults(1);
    return kErrPrefsFile;
  }
  // What cannot be read, or what the reader declines (no dict, damage), is
  // kept aside first: the save that follows would write over it.
  if (trouble.kind != FileTrouble::kNone || !read || PlistTag::ReadBuffer(root, &text) != noErr) {
    // No trouble noted so far means that the file opened but its text or plist was refused.
    if (trouble.kind == FileTrouble::kNone) trouble.kind = FileTrouble::kDamaged;
    // Tags from a partly read file must not stay in root, where the next save would write them.
    PlistTag::DeleteChildren(root);
    KeepUnusableFile("The preferences file", path, trouble, "the default settings take its place");
    SetDefaults(1);
    return kErrPrefsFile;
  }
  Str255 value;
  // A missing tag leaves the field as it was. Only the low byte is kept, so 257 loads as 1.
  if (PlistTag::FindTagValue(root, "integer", "Monitor Mode", value, 0))
    monitorMode = static_cast<UInt8>(PStrToNum(value) & 0xFF);
  ReadFlag(root, "Full Screen", &fullScreen);
  ReadFlag(root, "Graphics Mode", &graphicsMode);
  if (EngineSettings[kSettingOnlinePrefs]) GetOnlinePrefs(root);
  CallReadAudioPrefs(root);
  return noErr;
}

void MainPrefs::SetDefaults(UInt8 fullScreenOn) {
  monitorMode = 1;
  graphicsMode = 1;
  // Zero leaves fullScreen as it is; it does not clear it.
  if (fullScreenOn) fullScreen = 1;
}

PlistTag* MainPrefs::GetOnlinePrefs(PlistTag* root) {
  return PlistTag::FindTag(root, "dict", "Online Prefs", 1);
}
