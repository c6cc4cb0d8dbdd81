/*
 * Finds the application's bundle, turns its folders into paths and file specs, and packs, parses
 * and prints version numbers. The path functions build on GetApplicationBundlePath, which looks
 * the bundle up afresh on each call. ActivateBundleResources instead keeps its objects in
 * gResources, where they stay until ReleaseBundleResources gives them back. Versions travel as one
 * 32-bit value: text from Info.plist is parsed into it, and VersionToString turns it back into
 * readable text.
 */
#include "Bundle.h"

#include <cstring>
#include <string>

#include "Errors.h"
#include "FileClass.h"
#include "PlistTag.h"
#include "RefObjects.h"
#include "ResultCodes.h"

VersionNumber gApplicationVersion;
Str255 gApplicationVersionLong;
Str255 gApplicationVersionShort;
WindowSizePair gWindowSizes[2];
UInt8 gUseBundle;

namespace {

FontFolderHook gFontFolderHook = nullptr;

// What ActivateBundleResources keeps until the display shuts down.
struct BundleResources {
  // The pointers in this record are owned references that ReleaseBundleResources gives back;
  // bundleSpec is a plain value and is left as it was.
  BundleObject* mainBundle;
  URLObject* bundleURL;
  URLObject* resourcesURL;
  URLObject* folderURLs[4];  // Fonts, Sounds, Music, Layouts
  FileSpec bundleSpec;
};
BundleResources gResources;

void CopyOut(char* out, size_t size, const std::string& text) {
  if (!size) return;
  // The extra 1 is the terminating NUL: a five-character text needs six bytes.
  if (text.size() + 1 > size) {
    out[0] = 0;  // a cut path would name another place
    return;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
}

void SetPText(StringPtr out, const std::string& text) {
  // The length byte of a Pascal string can't count past 255, so longer text is cut there.
  size_t length = text.size() < 255 ? text.size() : 255;
  std::memcpy(out + 1, text.data(), length);
  out[0] = static_cast<UInt8>(length);
}

// These take a version apart: 0x02138004 is major 2, minor 1, fix level 3, stage 0x80 and revision
// 4.
UInt8 Major(VersionNumber v) { return static_cast<UInt8>(v >> 24); }
UInt8 Minor(VersionNumber v) { return static_cast<UInt8>((v >> 20) & 0xF); }
UInt8 FixLevel(VersionNumber v) { return static_cast<UInt8>((v >> 16) & 0xF); }
UInt8 Stage(VersionNumber v) { return static_cast<UInt8>(v >> 8); }
UInt8 Revision(VersionNumber v) { return static_cast<UInt8>(v); }

}  // namespace

void SetFontFolderHook(FontFolderHook hook) { gFontFolderHook = hook; }

FontFolderHook GetFontFolderHook() { return gFontFolderHook; }

const char* GetPathSeparatorString() { return "/"; }

void GetApplicationBundlePath(char* outPath, size_t size) {
  // Emptied first, so that the early return below leaves an empty text.
  if (size) outPath[0] = 0;
  BundleObject* bundle = CFBundleGetMainBundle();
  URLObject* url = bundle ? CopyBundleURL(bundle) : nullptr;
  FileSpec spec;
  char path[kPathBufferSize];
  bool made = url && URLToFileSpec(url, &spec) && GetFileSpecPath(&spec, path, sizeof path) == noErr;
  // Both references are given back before the result is tested, so a failed step doesn't leak
  // them.
  ReleaseObject(url);
  ReleaseObject(bundle);
  if (!made) return;
  StripTrailingBackslashes(path);
  CopyOut(outPath, size, path);
}

void GetBundleResourcesPath(char* outPath, size_t size) {
  char bundle[kPathBufferSize];
  GetApplicationBundlePath(bundle, sizeof bundle);
  CopyOut(outPath, size, std::string(bundle) + "/Contents/Resources");
}

void GetPreferencesFolderPath(char* outPath, size_t size) {
  FileClass folder;
  std::memset(&folder, 0, sizeof folder);
  FindPreferencesFolder(&folder, 0);
  GetFilePath(outPath, folder.spec(), size);
}

void GetPathFileName(char* outName, const char* path, Boolean keepExtension, size_t size) {
  const char* slash = std::strrchr(path, '/');
  std::string name(slash ? slash + 1 : path);
  if (!keepExtension) {
    size_t dot = name.rfind('.');
    // The last dot counts, so "a.tar.gz" becomes "a.tar"; a dot in first place is part of the
    // name, so ".profile" stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
  }
  CopyOut(outName, size, name);
}

// Digits build up in current, and the character after them files the number. For "2.1fc2" the dot
// files 2 as major, the f files 1 as minor and jumps to the revision slot, and the end files 2
// there, giving 0x02108002. With no stage letter the stage stays final.
VersionNumber ParseVersionText(const char* text) {
  UInt32 fields[4] = {0, 0, 0, 0};
  int field = 0;
  UInt32 current = 0;
  UInt8 stage = kFinalStage;
  for (const char* p = text;; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      current = current * 10 + static_cast<UInt32>(c - '0');
      continue;
    }
    // The c of "fc" is passed over, because the f before it has already set the stage and the
    // slot.
    if (c == 'c') continue;
    // Numbers after the fourth are ignored.
    if (field < 4) fields[field] = current;
    ++field;
    current = 0;
    // Tested after the store, so the end of the text files the last number just as a dot would.
    if (c == 0) break;
    if (c != '.') {
      field = 3;  // what follows a stage letter is the revision
      if (c == 'd') stage = kDevelopmentStage;
      if (c == 'a') stage = kAlphaStage;
      if (c == 'b') stage = kBetaStage;
      if (c == 'f') stage = kFinalStage;
    }
  }
  // Minor and fix level share one byte, minor in the upper half: 2.1.3 gives 0x13.
  UInt32 second = (fields[1] * 16 + fields[2]) & 0xFF;
  return ((fields[0] & 0xFF) << 24) | (second << 16) | (static_cast<UInt32>(stage) << 8) | (fields[3] & 0xFF);
}

void GetApplicationVersion(VersionNumber* outVersion, StringPtr outText, Boolean longForm) {
  char bundle[kPathBufferSize];
  GetApplicationBundlePath(bundle, sizeof bundle);
  std::string path = std::string(bundle) + "/Contents/Info.plist";
  PlistTag root;
  FileClass file;
  std::memset(&file, 0, sizeof file);
  FileClassFromPath(&file, path.c_str());
  // The reference test always passes, so a missing file shows at the open.
  if (!FileExists(&file) || FileClass::Open(&file, 0) != noErr)
    FatalError("Unable to determine the application version.", "FSRefIsValid()");
  PlistTag::ReadFileClass(&root, &file);
  FileClass::Close(&file);
  unsigned char value[256];
  // Starts empty, so if the lookup writes nothing the text parses as 0.0 at final stage.
  value[0] = 0;
  PlistTag::FindTagValue(&root, "string", "CFBundleVersion", value, 0);
  // Leaves room for the NUL in the 32-byte buffer; a longer version text is cut.
  size_t length = value[0] > 31 ? 31 : value[0];
  char text[32];
  std::memcpy(text, value + 1, length);
  text[length] = 0;
  *outVersion = ParseVersionText(text);
  VersionToString(*outVersion, outText, longForm);
}

// Major and minor are printed even when zero, while a zero fix level or revision is left out, and
// without a revision the stage goes unprinted too. So 0x02138004 gives "2.1.3fc4", or "2.1.3 -
// Final Candidate 4" in the long form, and 0x02108000 gives just "2.1".
void VersionToString(VersionNumber version, StringPtr outText, Boolean longForm) {
  std::string text = std::to_string(Major(version)) + "." + std::to_string(Minor(version));
  if (FixLevel(version)) text += "." + std::to_string(FixLevel(version));
  if (Revision(version)) {
    std::string revision = std::to_string(Revision(version));
    const char* name = nullptr;
    const char* letter = nullptr;
    switch (Stage(version)) {
      case kDevelopmentStage:
        name = "Developer";
        letter = "d";
        break;
      case kAlphaStage:
        name = "Alpha";
        letter = "a";
        break;
      case kBetaStage:
        name = "Beta";
        letter = "b";
        break;
      case kFinalStage:
        name = "Final Candidate";
        letter = "fc";
        break;
      default:
        break;
    }
    if (longForm)
      text += std::string(" - ") + (name ? name : "") + " " + revision;
    else
      text += std::string(letter ? letter : "") + revision;
  }
  SetPText(outText, text);
}

VersionNumber StringToVersion(ConstStr255Param text) {
  size_t length = text[0];
  const unsigned char* c = text + 1;
  // Each field is one character wide, so length and dot positions settle the format: "1.4.2"
  // becomes 0x01420000, while "10.2" has length 4 and is refused.
  bool good = (length == 1) || (length == 3 && c[1] == '.') || (length == 5 && c[1] == '.' && c[3] == '.');
  if (!good) FatalError("Version string must be in the format \"X\" or \"X.X\" or \"X.X.X\"", "");
  UInt8 major = static_cast<UInt8>(c[0] - '0');
  UInt8 minor = length >= 3 ? static_cast<UInt8>(c[2] - '0') : 0;
  UInt8 fix = length == 5 ? static_cast<UInt8>(c[4] - '0') : 0;
  return (static_cast<UInt32>(MakeVersion(major, minor, fix, 0)) & 0xFFFF0000u);
}

// Answers 1, 0 or -1 from the first field that differs, most significant first. Stage and revision
// don't take part, so 1.2b3 and 1.2fc1 compare equal.
SInt32 CompareVersions(const VersionNumber* a, const VersionNumber* b) {
  UInt8 fieldsA[3] = {Major(*a), Minor(*a), FixLevel(*a)};
  UInt8 fieldsB[3] = {Major(*b), Minor(*b), FixLevel(*b)};
  for (int i = 0; i < 3; ++i) {
    if (fieldsA[i] > fieldsB[i]) return 1;
    if (fieldsA[i] < fieldsB[i]) return -1;
  }
  return 0;
}

// The revision byte is left 0: 2, 1, 3 and kFinalStage give 0x02138000.
VersionNumber MakeVersion(UInt8 major, UInt8 minor, UInt8 fixLevel, UInt8 stage) {
  UInt32 second = ((static_cast<UInt32>(minor) * 16) | fixLevel) & 0xFF;
  return (static_cast<UInt32>(major) << 24) | (second << 16) | (static_cast<UInt32>(stage) << 8);
}

OSErr ActivateBundleResources(BundleObject* bundle) {
  // A repeated activation would otherwise overwrite, and so leak, the references kept from the
  // last one.
  ReleaseBundleResources();
  // The main bundle is held even when the caller passes another; the caller's bundle is only
  // borrowed and isn't stored.
  gResources.mainBundle = CFBundleGetMainBundle();
  if (!bundle) bundle = gResources.mainBundle;
  if (!bundle) FatalError("CFBundleGetMainBundle() failed.", "ActivateBundleResources()");
  gResources.bundleURL = CopyBundleURL(bundle);
  URLToFileSpec(gResources.bundleURL, &gResources.bundleSpec);
  gResources.resourcesURL = CFBundleCopyResourcesDirectoryURL(bundle);
  if (!gResources.resourcesURL)
    FatalError("CFBundleCopyResourcesDirectoryURL() failed.", "ActivateBundleResources()");
  // The record is cleared, given its location and marked as a valid folder before SetWorkingFolder
  // receives it.
  FileClass::Clear(&gResourcesFolder);
  URLToFileSpec(gResources.resourcesURL, gResourcesFolder.spec());
  gResourcesFolder.isFolder = 1;
  gResourcesFolder.isValid = 1;
  SetWorkingFolder(&gResourcesFolder);
  static const char* const kFolders[4] = {"Fonts", "Sounds", "Music", "Layouts"};
  for (int i = 0; i < 4; ++i) {
    StringObject name(kFolders[i]);
    gResources.folderURLs[i] = CreateURLAppendingComponent(nullptr, gResources.resourcesURL, &name, 1);
  }
  FileSpec fonts;
  std::memset(&fonts, 0, sizeof fonts);
  FileSpec fontsFolder;
  // Stands as the answer when the "Fonts" URL can't be turned into a file spec, which also keeps
  // the hook from running.
  OSErr err = kErrFileNotFound;
  if (URLToFileSpec(gResources.folderURLs[0], &fontsFolder))
    err = FSGetCatalogInfo(&fontsFolder, 0, nullptr, nullptr, &fonts);
  if (err == noErr && gFontFolderHook) gFontFolderHook(&fonts);
  return err;
}

void ReleaseBundleResources() {
  // Taken by reference so that nil lands in the array itself. Without it, a second release, at
  // exit or on a new activation, would give back the same objects twice.
  for (URLObject*& url : gResources.folderURLs) {
    ReleaseObject(url);
    url = nullptr;
  }
  ReleaseObject(gResources.resourcesURL);
  ReleaseObject(gResources.bundleURL);
  ReleaseObject(gResources.mainBundle);
  gResources.resourcesURL = nullptr;
  gResources.bundleURL = nullptr;
  gResources.mainBundle = nullptr;
}

// The pointer is borrowed: gResources keeps the reference, so a caller mustn't release it or use
// it after ReleaseBundleResources.
const URLObject* GetBundleFolderURL() { return gResources.bundleURL; }

OSErr RegisterBundleIconFile(UInt32, const char* name, UInt32, UInt32) {
  char resources[kPathBufferSize];
  GetBundleResourcesPath(resources, sizeof resources);
  // A nil name leaves the path at the resources folder itself, so the existence test then looks at
  // that folder.
  std::string path = std::string(resources) + "/" + (name ? name : "");
  FileClass file;
  std::memset(&file, 0, sizeof file);
  FileClassSetPath(&file, path.c_str());
  if (!FileExists(&file)) return kErrFailed;
  FileSpec spec;
  FSGetCatalogInfo(file.spec(), 0, nullptr, nullptr, &spec);
  return noErr;  // the icon registration has nothing to do here
}

void InitBundleDefaults() {
  for (WindowSizePair& pair : gWindowSizes) pair = WindowSizePair{640, 480};
  gUseBundle = 1;
}

void ExitBundleDefaults() { ReleaseBundleResources(); }
