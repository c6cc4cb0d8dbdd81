#include "RefObjects.h"

#include <cstring>

#include "FileClass.h"
#include "Sys.h"

namespace {

char gAppExePath[kPathBufferSize];

constexpr OSStatus kBadSizeStatus = static_cast<OSStatus>(FOUR_CHAR_CODE("!siz"));
constexpr OSStatus kUnknownSelectorStatus = static_cast<OSStatus>(FOUR_CHAR_CODE("who?"));
constexpr OSStatus kFrameworkNotFound = -4960;

// Sets only the two header fields. The pointer members of T start out unset, so the caller must
// fill them before the object can be released.
template <typename T>
T* NewObject(FourCharCode type) {
  T* object = new T;
  object->refCount = 1;
  object->type = type;
  return object;
}

URLObject* NewURL(const std::string& text, const std::string* base) {
  URLObject* url = NewObject<URLObject>(kURLObjectType);
  // The new string starts with a count of 1, and that reference belongs to the URL until
  // ReleaseObject gives it back.
  url->string = new StringObject(text.c_str());
  url->base = base ? new StringObject(base->c_str()) : nullptr;
  return url;
}

bool IsFileURLText(const std::string& text) { return text.compare(0, 7, "file://") == 0; }

bool URLPathText(const URLObject* url, std::string* out) {
  const std::string& text = url->string->text;
  if (IsFileURLText(text)) {
    *out = text.substr(7);
    return true;
  }
  if (!url->base) return false;
  // A base taken from a folder's file URL holds the scheme, which is no part
  // of the path.
  const std::string& base = url->base->text;
  *out = (IsFileURLText(base) ? base.substr(7) : base) + text;
  return true;
}

void DoNothing() {}

}  // namespace

StringObject::StringObject(const char* value) : RefObject{1, kStringObjectType}, text(value ? value : "") {}

RefObject* RetainObject(RefObject* object) {
  if (object) ++object->refCount;
  return object;
}

void ReleaseObject(RefObject* object) {
  if (!object) return;
  // Only the last reference goes on to the deletion below.
  if (object->refCount > 1) {
    --object->refCount;
    return;
  }
  // RefObject has no virtual destructor, so the type tag must pick the real type before delete. A
  // new kind of object needs its own case here.
  switch (object->type) {
    case kStringObjectType:
      delete static_cast<StringObject*>(object);
      break;
    case kURLObjectType: {
      URLObject* url = static_cast<URLObject*>(object);
      ReleaseObject(url->string);
      ReleaseObject(url->base);
      delete url;
      break;
    }
    case kBundleObjectType: {
      BundleObject* bundle = static_cast<BundleObject*>(object);
      ReleaseObject(bundle->url);
      delete bundle;
      break;
    }
    default:
      break;
  }
}

StringObject* CreateString(void*, const char* text, UInt32) {
  if (!text) return nullptr;
  return new StringObject(text);
}

StringObject* CreateStringFromPText(void*, ConstStr255Param text, UInt32) {
  if (!text) return nullptr;
  // The first byte is the length and the characters follow it. Passing the result on through
  // c_str() ends the text at the first NUL, if it holds one.
  std::string value(reinterpret_cast<const char*>(text + 1), text[0]);
  return new StringObject(value.c_str());
}

StringObject* CopyString(void*, const StringObject* string) {
  if (!string) return nullptr;
  return new StringObject(string->text.c_str());
}

SInt32 GetStringLength(const StringObject* string) { return string ? static_cast<SInt32>(string->text.size()) : 0; }

SInt32 GetMaximumSizeForEncoding(SInt32 length, UInt32) { return length * 2; }

Boolean GetStringCText(const StringObject* string, char* buffer, SInt32 size, UInt32) {
  SInt32 length = GetStringLength(string);
  // Size must leave room for the NUL: a text of 5 characters needs at least 6 bytes. A nil string
  // has length 0, so it needs its own test.
  if (!string || size < 0 || size <= length) return 0;
  std::memcpy(buffer, string->text.c_str(), static_cast<size_t>(length) + 1);
  return 1;
}

Boolean GetStringPText(const StringObject* string, StringPtr buffer, SInt32 size, UInt32) {
  // One length byte counts to 255 at most, so a larger buffer gains nothing. With 256 bytes a text
  // of 255 characters fits and one of 256 is refused.
  if (size > 256) size = 256;
  SInt32 length = GetStringLength(string);
  if (!string || size < 0 || length >= size) return 0;
  std::memcpy(buffer + 1, string->text.data(), static_cast<size_t>(length));
  buffer[0] = static_cast<UInt8>(length);
  return 1;
}

UInt32 GetDefaultTextEncoding() { return kDefaultTextEncoding; }

void StringFromCText(std::string* out, const char* text) {
  StringObject* string = CreateString(nullptr, text, GetDefaultTextEncoding());
  if (!string) {
    out->clear();
    return;
  }
  // Twice the length plus the NUL, so "abc" gets 7 bytes and GetStringCText cannot refuse for lack
  // of room.
  SInt32 size = GetMaximumSizeForEncoding(GetStringLength(string), GetDefaultTextEncoding()) + 1;
  std::string scratch(static_cast<size_t>(size), '\0');
  GetStringCText(string, scratch.data(), size, GetDefaultTextEncoding());
  *out = scratch.c_str();
  ReleaseObject(string);
}

const StringObject* GetURLString(const URLObject* url) { return url ? url->string : nullptr; }

Boolean GetURLPath(const URLObject* url, Boolean, char* buffer, SInt32 size) {
  std::string path;
  // This return leaves the buffer as it was, while a path that is too long leaves an empty string
  // in it.
  if (!url || !URLPathText(url, &path)) return 0;
  // A path that does not fit is refused rather than cut.
  if (size <= 0 || path.size() > static_cast<size_t>(size) - 1) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}

Boolean URLToFileSpec(const URLObject* url, FileSpec* outSpec) {
  char path[kPathBufferSize];
  if (!GetURLPath(url, 0, path, sizeof path)) return 0;
  return MakeFileSpecFromPath(path, outSpec) == noErr ? 1 : 0;
}

StringObject* CopyURLPathString(const URLObject* url) {
  char path[kPathBufferSize];
  if (!GetURLPath(url, 0, path, sizeof path)) return nullptr;
  return new StringObject(path);
}

URLObject* CreateURLWithString(void*, const StringObject* text, const URLObject* base) {
  if (!text) return nullptr;
  // Text with its own scheme is complete, so the base is ignored.
  if (text->text.find("://") != std::string::npos) return NewURL(text->text, nullptr);
  if (base) {
    std::string baseText = (base->base ? base->base->text : std::string()) + base->string->text;
    return NewURL(text->text, &baseText);
  }
  return NewURL("file://" + text->text, nullptr);
}

URLObject* CreateURLWithPath(void* allocator, const StringObject* path, SInt32, Boolean) {
  return CreateURLWithString(allocator, path, nullptr);
}

URLObject* CreateURLFromFileSpec(void*, const FileSpec* spec) {
  char path[kPathBufferSize];
  if (!spec || GetFileSpecPath(spec, path, sizeof path) != noErr) return nullptr;
  return NewURL(std::string("file://") + path, nullptr);
}

URLObject* CreateURLAppendingComponent(void*, const URLObject* folder, const StringObject* component, Boolean) {
  char path[kPathBufferSize];
  // GetURLPath fills path before IsFolderPath reads it, so the order of these tests matters.
  if (!folder || !component || !GetURLPath(folder, 0, path, sizeof path) || !IsFolderPath(path)) return nullptr;
  std::string text(path);
  if (text.empty() || text.back() != '/') text += '/';
  text += component->text;
  // A folder's path gets its closing '/' because later joins, such as the one for the resources
  // folder, add none themselves.
  if (IsFolderPath(text.c_str()) && text.back() != '/') text += '/';
  // The folder's path is already whole: a base in front of it would name
  // another place.
  return NewURL("file://" + text, nullptr);
}

BundleObject* CreateBundleObject(void*, URLObject* folder) {
  if (!folder) return nullptr;
  BundleObject* bundle = NewObject<BundleObject>(kBundleObjectType);
  // The bundle takes its own reference, so the caller still has to release the one it passed in.
  bundle->url = static_cast<URLObject*>(RetainObject(folder));
  return bundle;
}

URLObject* CopyBundleURL(const BundleObject* bundle) {
  if (!bundle) return nullptr;
  return static_cast<URLObject*>(RetainObject(bundle->url));
}

BundleObject* CFBundleGetMainBundle() {
  std::string path(GetAppExePath());
  // Cut down to the leading '/', the bundle's folder is the root itself.
  for (int i = 0; i < 3; ++i) {
    // Each turn drops one component: "/Games/App.app/Contents/MacOS/App" ends as "/Games/App.app",
    // and the '/' is put back after the loop. A path with fewer than three slashes, or an empty
    // one, gives nil.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    path.resize(slash);
  }
  path += '/';
  StringObject* text = new StringObject(path.c_str());
  URLObject* url = CreateURLWithPath(nullptr, text, 0, 1);
  // The URL made its own copy of the text, so this string can go at once. Releasing the URL below
  // likewise leaves the bundle as its only holder.
  ReleaseObject(text);
  BundleObject* bundle = CreateBundleObject(nullptr, url);
  ReleaseObject(url);
  return bundle;
}

URLObject* CFBundleCopyResourcesDirectoryURL(const BundleObject* bundle) {
  if (!bundle || !bundle->url) return nullptr;
  std::string base;
  if (!URLPathText(bundle->url, &base)) return nullptr;
  // The base passed here is a plain path without the scheme, a form URLPathText accepts as well.
  return NewURL("Contents/Resources/", &base);
}

OSStatus LoadFrameworkBundle(const StringObject* name, BundleObject** outBundle) {
  *outBundle = nullptr;
  FileSpec frameworks;
  OSErr err = FindSpecialFolder(kOnAppropriateDisk, FOUR_CHAR_CODE("fram"), 0, &frameworks);
  if (err != noErr) return err;
  URLObject* folder = CreateURLFromFileSpec(nullptr, &frameworks);
  URLObject* framework = folder ? CreateURLAppendingComponent(nullptr, folder, name, 1) : nullptr;
  BundleObject* bundle = framework ? CreateBundleObject(nullptr, framework) : nullptr;
  // The joined URL has its own text and the bundle has retained it, so both local references can
  // be dropped. ReleaseObject ignores nil, which lets failed steps share this path.
  ReleaseObject(folder);
  ReleaseObject(framework);
  if (!bundle) return kFrameworkNotFound;
  // Loading its executable always succeeds here.
  *outBundle = bundle;
  return noErr;
}

OSStatus AudioHardwareGetProperty(UInt32 selector, UInt32* ioSize, void* outValue) {
  if (selector != FOUR_CHAR_CODE("dOut")) return kUnknownSelectorStatus;
  // The size must match exactly; a larger buffer is refused too. The only device reported is
  // number 0.
  if (!ioSize || *ioSize != 4) return kBadSizeStatus;
  UInt32 device = 0;
  std::memcpy(outValue, &device, sizeof device);
  return noErr;
}

OSStatus AudioDeviceGetProperty(UInt32, UInt32, Boolean, UInt32 selector, UInt32* ioSize, void* outValue) {
  if (selector != FOUR_CHAR_CODE("nsrt")) return kUnknownSelectorStatus;
  if (!ioSize || *ioSize != 8) return kBadSizeStatus;
  // Every device number gets the same rate, whatever was set before.
  double rate = 44100.0;
  std::memcpy(outValue, &rate, sizeof rate);
  return noErr;
}

// Checks the selector and the size, then drops the value: a rate set here does not change what
// AudioDeviceGetProperty reports.
OSStatus AudioDeviceSetProperty(UInt32, const void*, UInt32, Boolean, UInt32 selector, UInt32 size, const void*) {
  if (selector != FOUR_CHAR_CODE("nsrt")) return kUnknownSelectorStatus;
  if (size != 8) return kBadSizeStatus;
  return noErr;
}

SInt32 CGAssociateMouseAndMouseCursorPosition(SInt32 connected) {
  SetPointerAssociated(connected != 0);
  return 0;
}

// The bundle plays no part in the search, and names must match in case too. Callers must cast the
// result back to the routine's real signature before calling it.
ProcPtr LookupFunctionByName(const BundleObject*, const StringObject* name) {
  if (!name) return nullptr;
  struct Entry {
    const char* name;
    ProcPtr routine;
  };
  const Entry table[] = {
      {"AudioHardwareGetProperty", reinterpret_cast<ProcPtr>(&AudioHardwareGetProperty)},
      {"AudioDeviceGetProperty", reinterpret_cast<ProcPtr>(&AudioDeviceGetProperty)},
      {"AudioDeviceSetProperty", reinterpret_cast<ProcPtr>(&AudioDeviceSetProperty)},
      {"CGAssociateMouseAndMouseCursorPosition",
       reinterpret_cast<ProcPtr>(&CGAssociateMouseAndMouseCursorPosition)},
      {"CGWarpMouseCursorPosition", &DoNothing},
      {"CGGetLastMouseDelta", &DoNothing},
      {"CGInhibitLocalEvents", &DoNothing},
      {"CGSetLocalEventsSuppressionInterval", &DoNothing},
      {"CGPostKeyboardEvent", &DoNothing},
  };
  for (const Entry& entry : table)
    if (name->text == entry.name) return entry.routine;
  return nullptr;
}

// Each call refills the one shared buffer, so the pointer stays valid but its text is rewritten.
// An empty result makes CFBundleGetMainBundle return nil.
const char* GetAppExePath() {
  const std::string& path = ExecutablePath();
  size_t length = path.size() < kPathBufferSize ? path.size() : 0;  // a path that cannot fit is none
  std::memcpy(gAppExePath, path.data(), length);
  gAppExePath[length] = 0;
  return gAppExePath;
}

void InitExecutablePath() { GetAppExePath(); }
