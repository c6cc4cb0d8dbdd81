/*
 * Keeps files and folders as FileClass records and supplies the searches, creation, naming and
 * start-up lookups built on them. A record's spec says where the item is, its flags say what is
 * known of it, and Open and Close keep a shared list of open records in step with them. Searches
 * walk a folder one item at a time and fill the caller's record; the find-or-create calls fall
 * back to creation. InitFileClassGlobals has to run before InitApplicationFolders, because it
 * zeroes the global records that the latter fills. The working folder is held twice, as the
 * default directory and as the process's own.
 */
#include "FileClass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AppGlobals.h"
#include "Bundle.h"
#include "Errors.h"
#include "Lists.h"
#include "Memory.h"
#include "ProcessBundle.h"
#include "RefObjects.h"
#include "ResultCodes.h"
#include "Sys.h"

FileClass gApplicationFile;
FileClass gLaunchFile;
FileClass gApplicationFolder;
FileClass gApplicationDataFolder;
FileClass gResourcesFolder;
FileClass gSaveFolder;
FileClass gSpareFileClass;

namespace {

constexpr int kMaxUniqueNameTries = 10000;

struct WorkingFolder {
  std::string path;
  FSRef reference;
};

// Both lists sit behind pointers that their accessors fill on first use, so a call made before
// InitFileClassGlobals or after ExitFileClassGlobals still finds a list.
PtrList<FileClass>* gOpenFileClasses = nullptr;
std::vector<WorkingFolder>* gWorkingFolders = nullptr;
// Set at the start of InitApplicationFolders so that the lookups run once; InitFileClassGlobals
// clears it together with the records.
bool gApplicationFoldersDone = false;

PtrList<FileClass>& OpenFileClasses() {
  if (!gOpenFileClasses) gOpenFileClasses = new PtrList<FileClass>;
  return *gOpenFileClasses;
}

std::vector<WorkingFolder>& WorkingFolders() {
  if (!gWorkingFolders) gWorkingFolders = new std::vector<WorkingFolder>;
  return *gWorkingFolders;
}

// A Pascal string carries its length in byte 0 and has no terminator, so the length byte decides
// where the copy ends. A null pointer reads as the empty string.
std::string PText(ConstStr255Param text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// Cuts the text at limit bytes without reporting it. The limit may not exceed 255, since the
// length goes into one byte, and out needs limit + 1 bytes. "Save" is stored as 4, 'S', 'a', 'v',
// 'e'.
void SetPText(StringPtr out, const std::string& text, size_t limit) {
  size_t length = text.size() < limit ? text.size() : limit;
  std::memcpy(out + 1, text.data(), length);
  out[0] = static_cast<UInt8>(length);
}

std::string SpecName(const FileSpec* spec) { return PText(spec->name); }

// Reads four bytes with the highest first, whatever the machine's byte order, so the bytes 'T',
// 'E', 'X', 'T' give 0x54455854.
OSType FinderWord(const UInt8* bytes) {
  return (static_cast<OSType>(bytes[0]) << 24) | (static_cast<OSType>(bytes[1]) << 16) |
         (static_cast<OSType>(bytes[2]) << 8) | bytes[3];
}

// The wildcard works on the wanted side only: an item whose own code equals kAnyFileType gets no
// special treatment.
bool CodeMatches(OSType wanted, OSType have) { return wanted == kAnyFileType || wanted == have; }

// Walks a folder's items; "." and "..", the folder and its parent, are not
// items of it and are passed over.
class FolderScan {
 public:
  explicit FolderScan(const FileClass* folder) {
    // A folder that can't be opened leaves the iterator null, and Next then reports no items, so
    // callers see it as an empty folder.
    if (OpenFolderIterator(folder->spec(), 0, &iterator_) != noErr) iterator_ = nullptr;
  }
  ~FolderScan() {
    if (iterator_) CloseFolderIterator(iterator_);
  }
  // Copying is barred because two scans holding one iterator would both close it.
  FolderScan(const FolderScan&) = delete;
  FolderScan& operator=(const FolderScan&) = delete;

  bool Next(FSRef* outRef) {
    if (!iterator_) return false;
    while (NextFolderItem(iterator_, 1, nullptr, nullptr, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, nullptr,
                          outRef, nullptr) == noErr) {
      // The two entries are skipped by position, not by name: the third one delivered is the first
      // returned. This relies on the iterator giving "." and ".." first. outRef is overwritten for
      // the skipped entries too.
      if (++seen_ > 2) return true;
    }
    return false;
  }

 private:
  FolderIterator* iterator_ = nullptr;
  int seen_ = 0;
};

[[noreturn]] void FatalNamed(const char* before, const std::string& name, const char* after, const char* location) {
  std::string message = before + name + after;
  FatalError(message.c_str(), location);
}

}  // namespace

// Records ------------------------------------------------------------------------

void FileClass::Clear(FileClass* file) {
  if (!file) return;
  file->isOpen = 0;
  file->isOpen2 = 0;
  file->isFolder = 0;
  file->isAlias = 0;
  file->state = 0;
  file->isValid = 0;
}

// The copy takes over the open flag and the fork number but isn't added to the open list. Original
// and copy then name the same fork, so only one of them should close it.
FileClass* FileClass::Copy(FileClass* destination, const FileClass* source) {
  if (destination == source) return destination;
  destination->reference = source->reference;
  destination->forkRefNum = source->forkRefNum;
  std::memcpy(destination->finderInfo, source->finderInfo, sizeof destination->finderInfo);
  destination->isOpen = source->isOpen;
  destination->isOpen2 = source->isOpen2;
  destination->isFolder = source->isFolder;
  destination->isAlias = source->isAlias;
  destination->state = source->state;
  destination->isValid = source->isValid;
  return destination;
}

// The flag has to be set before GetSubDirectory, which ends the program for a record that isn't
// marked as a folder.
OSErr FileClass::SetFolder(FileClass* file) {
  file->isFolder = 1;
  file->isValid = 1;
  return GetSubDirectory(file);
}

// Looks nothing up: it is a check on the isFolder flag, fatal when that is 0, so every return is
// noErr.
OSErr GetSubDirectory(FileClass* file) {
  if (!file->isFolder) FatalError("The FileClass is not a folder.", "GetSubDirectory()");
  return noErr;
}

Boolean FileExists(const FileClass* file) { return FileExists(file->spec()); }

// Asks the catalog for no fields at all; whether the lookup succeeds is the whole answer.
Boolean FileExists(const FileSpec* spec) { return FSGetCatalogInfo(spec, 0, nullptr, nullptr, nullptr) == noErr; }

FileClass* FileClassFromPath(FileClass* file, const char* path) {
  FileClass::Clear(file);
  return FileClassSetPath(file, path);
}

// Unlike FileClassFromPath this keeps the flags of the record. The result of the path conversion
// isn't passed on, so a caller who needs to know asks FileExists afterwards.
FileClass* FileClassSetPath(FileClass* file, const char* path) {
  MakeFileSpecFromPath(path, file->spec());
  return file;
}

void GetFilePath(char* outPath, const FileSpec* spec, size_t size) {
  // A failed lookup gives an empty string, so callers can use the buffer without a check of their
  // own. With size 0 nothing is written here.
  if (GetFileSpecPath(spec, outPath, size) != noErr && size) outPath[0] = 0;
}

OSErr GetItemName(const FileSpec* spec, StringPtr outName) {
  UniStr255 name;
  OSErr err = FSGetCatalogInfo(spec, kFSCatInfoTextEncoding, nullptr, &name, nullptr);
  if (err != noErr) return err;
  return UniStr255ToPStr(name, outName);
}

OSErr GetFileInfo(FileClass* file, UInt32* outFinderWords) {
  Boolean isFolder = 0;
  Boolean isAlias = 0;
  // The alias is resolved before the catalog is read, so the order matters for which item's Finder
  // info is fetched. Both flags are stored even when resolving fails, but the Finder info is then
  // left as it was.
  OSErr err = ResolveAliasFile(file->spec(), 1, &isFolder, &isAlias);
  file->isFolder = isFolder;
  file->isAlias = isAlias;
  if (err != noErr) return err;
  FSGetCatalogInfo(file->spec(), kFSCatInfoFinderInfo, &file->catalogInfo, nullptr, nullptr);
  // The first word is the file type and the second the creator, the same order in which
  // FindFileInFolder compares them.
  if (outFinderWords) {
    outFinderWords[0] = FinderWord(file->finderInfo);
    outFinderWords[1] = FinderWord(file->finderInfo + 4);
  }
  if (file->isFolder) GetSubDirectory(file);
  return noErr;
}

OSErr GetParentFolder(const FileClass* file, FileSpec* outSpec) {
  char path[kPathBufferSize];
  GetFilePath(path, file->spec(), sizeof path);
  return GetParentFolderOfPath(path, outSpec);
}

OSErr GetParentFolderOfPath(const char* path, FileSpec* outSpec) {
  // The parent is found by appending "/..", so "/games/data" becomes "/games/data/.." and the path
  // conversion works out the folder.
  std::string parent = std::string(path) + "/..";
  return MakeFileSpecFromPath(parent.c_str(), outSpec);
}

// The record is marked as a valid folder whatever the lookup gave, so the returned error is the
// only sign of failure.
OSErr GetParentFolderClass(const FileClass* file, FileClass* outFolder) {
  OSErr err = GetParentFolder(file, outFolder->spec());
  FileClass::SetFolder(outFolder);
  return err;
}

// Opening --------------------------------------------------------------------------

OSErr FileClass::Open(FileClass* file, Boolean readWrite) {
  if (!file) return 1;
  // A record that is already open is left alone, whatever access is asked for: one opened for
  // reading stays read-only even when readWrite is 1.
  if (file->isOpen) return noErr;
  UniStr255 forkName;
  GetDataForkName(&forkName);
  SInt16 refNum = 0;
  OSErr err = OpenDataFork(file->spec(), forkName.length, forkName.unicode, readWrite ? fsRdWrPerm : fsRdPerm,
                           &refNum);
  file->forkRefNum = refNum;
  if (err != noErr) return err;
  // A fork number of -1 counts as a failure even when the call itself reported none, so such a
  // record doesn't reach the list.
  if (refNum == -1) return kErrFailed;
  file->isOpen = 1;
  file->isValid = 1;
  OpenFileClasses().AddValue(file);
  return noErr;
}

OSErr FileClass::Close(FileClass* file) {
  if (!file) return 1;
  if (!file->isOpen) return noErr;
  OSErr err = CloseFork(file->forkRefNum);
  // When the fork won't close, the flags and the list entry stay, so the record still counts as
  // open and Close can be called again.
  if (err != noErr) return err;
  file->isOpen = 0;
  file->isValid = 0;
  OpenFileClasses().RemoveValue(file);
  return noErr;
}

OSErr FileClass::CloseAndFlush(FileClass* file) {
  OSErr err = Close(file);
  if (err != noErr) return err;
  return noErr;  // the volume flush has nothing to do here
}

// After the call the record describes gApplicationFile, even if closing failed; the value returned
// is that of Close.
OSErr FileClass::CloseAndReset(FileClass* file) {
  OSErr err = Close(file);
  Copy(file, &gApplicationFile);
  return err;
}

// The bundle is made only to prove that there is one at this spec, and is released at once. The
// record is then marked open and counted by GetOpenFileCount, though no fork was opened and
// forkRefNum keeps its old value.
OSErr OpenBundleResourceFile(FileClass* file) {
  URLObject* url = CreateURLFromFileSpec(nullptr, file->spec());
  BundleObject* bundle = url ? CreateBundleObject(nullptr, url) : nullptr;
  ReleaseObject(url);
  if (!bundle) FatalError("Couldn't create bundle ref.", "OpenBundleResourceFile()");
  // There is no resource map to open on this platform.
  ReleaseObject(bundle);
  file->isOpen = 1;
  OpenFileClasses().AddValue(file);
  return noErr;
}

// Writes 512 zero bytes, the blank header a PICT file starts with, and then the picture's data, to
// name + ".pct" in the folder. An existing file of that name is overwritten. The caller keeps
// ownership of the picture handle.
OSErr SavePictFile(Handle picture, ConstStr255Param name, FileClass* folder) {
  if (!picture) FatalError("The picHandle is nil", "SavePictFile()");
  unsigned char fileName[256];
  std::string text = PText(name) + ".pct";
  SetPText(fileName, text, 255);
  Ptr header = NewPtrBlockClear(512);
  if (!header)
    FatalError("Sorry, a memory error has occured.  Please increase the application's \"Preferred size\" "
               "requirements, and try again.",
               "");
  FileClass file;
  // The record starts as stack garbage, and Open would take a stray nonzero isOpen for a file
  // already open.
  std::memset(&file, 0, sizeof file);
  OSErr err = FindOrCreateFile(&file, fileName, folder, kAnyFileType, kAnyFileType);
  if (err == noErr) err = FileClass::Open(&file, 1);
  if (err == noErr) {
    // The handle is locked because *picture is passed as a plain pointer, which would go stale if
    // the block moved during the write.
    LockHandleBlock(picture);
    // Write errors go into a variable of their own so that the file is closed whatever happened.
    // Emptying the file first keeps the tail of a longer old picture from surviving behind the new
    // one.
    OSErr writeErr = SetEOF(file.forkRefNum, 0);
    if (writeErr == noErr) writeErr = SetFPos(file.forkRefNum, fsFromStart, 0);
    UInt32 count = 512;
    if (writeErr == noErr) writeErr = WriteFork(file.forkRefNum, &count, header);
    // The count is passed by address, so it is set afresh before each write.
    count = static_cast<UInt32>(GetHandleBlockSize(picture));
    if (writeErr == noErr) writeErr = WriteFork(file.forkRefNum, &count, *picture);
    UnlockHandleBlock(picture);
    err = FileClass::Close(&file);
    // An error from closing outranks one from writing; the write error is returned only when the
    // close went well.
    if (err == noErr) err = writeErr;
  }
  DisposePtrBlock(header);
  return err;
}

SInt32 GetOpenFileCount() { return static_cast<SInt32>(OpenFileClasses().Count()); }

// Searching and creating ---------------------------------------------------------

OSErr FindFileInFolder(FileClass* outItem, ConstStr255Param name, FileClass* folder, OSType creator, OSType type,
                       SInt16 mode) {
  if (!FileExists(folder)) return kErrFailed;
  FileClass::Clear(outItem);
  std::string wanted = PText(name);
  FolderScan scan(folder);
  // outItem doubles as the scan's buffer, so after a failed search it can hold the last item
  // looked at, not what the caller had in it.
  while (scan.Next(&outItem->reference)) {
    OSErr err = GetFileInfo(outItem, nullptr);
    // An item that answers kErrFileNotFound is still compared by name; any other error ends the
    // whole search.
    if (err != noErr && err != kErrFileNotFound) return err;
    unsigned char itemName[256];
    GetItemName(outItem->spec(), itemName);
    bool isFolder = outItem->isFolder != 0;
    if (mode == kFindFilesOnly && isFolder) continue;
    if (mode == kFindFoldersOnly && !isFolder) continue;
    if (wanted.empty() ? isFolder : PText(itemName) != wanted) continue;
    if (!isFolder) {
      // The codes are tested for files only, so a folder can match whatever type and creator were
      // asked for.
      if (!CodeMatches(type, FinderWord(outItem->finderInfo)) ||
          !CodeMatches(creator, FinderWord(outItem->finderInfo + 4)))
        continue;
      Boolean resolvedFolder = 0;
      Boolean alias = 0;
      ResolveAliasFile(outItem->spec(), 1, &resolvedFolder, &alias);
      outItem->isFolder = resolvedFolder;
      if (alias && resolvedFolder) GetSubDirectory(outItem);
      outItem->isValid = 1;
      return noErr;
    }
    FileClass::SetFolder(outItem);
    return noErr;
  }
  return kErrFailed;
}

OSErr FindFileInFolderC(FileClass* outItem, const char* name, FileClass* folder, OSType creator, OSType type,
                        SInt16 mode) {
  unsigned char text[256];
  SetPText(text, name ? name : "", 255);
  return FindFileInFolder(outItem, text, folder, creator, type, mode);
}

OSErr FindItemInFolder(FileClass* outItem, ConstStr255Param name, OSType creator, OSType type, FileClass* folder) {
  OSErr err = FindFileInFolder(outItem, name, folder, creator, type, kFindAnyItem);
  return err;
}

// Compares the names in the scanned specs without resolving aliases or reading Finder info, so
// files and folders both count as taken. A folder that can't be scanned gives 0, as if the name
// were free.
Boolean NameExistsInFolder(ConstStr255Param name, FileClass* folder) {
  std::string wanted = PText(name);
  FSRef reference;
  FolderScan scan(folder);
  while (scan.Next(&reference))
    if (SpecName(&reference.spec) == wanted) return 1;
  return 0;
}

// Creates the file without opening it; forkRefNum and the open flag are left for FileClass::Open.
OSErr CreateFileNamed(FileClass* outFile, ConstStr255Param name, FileClass* folder) {
  UniStr255 units;
  PStrToUniStr255(name, &units);
  FileClass::Clear(outFile);
  OSErr err = CreateFileInFolder(folder->spec(), units.length, units.unicode, 0, nullptr, outFile->spec());
  if (err == noErr) outFile->isValid = 1;
  return err;
}

// The two codes are ignored: the search takes a file of any type and a new file isn't given them.
// outCreated may be null; otherwise it is 0 unless this call made the file.
OSErr FindOrCreateFile(FileClass* outFile, ConstStr255Param name, FileClass* folder, OSType, OSType,
                       Boolean* outCreated) {
  if (outCreated) *outCreated = 0;
  OSErr err = FindFileInFolder(outFile, name, folder, kAnyFileType, kAnyFileType, kFindFilesOnly);
  // Creation follows only a result of -1. Other search errors go back to the caller, so a folder
  // that couldn't be read properly doesn't get a new file.
  if (err == -1) {
    err = CreateFileNamed(outFile, name, folder);
    if (err == noErr && outCreated) *outCreated = 1;
  }
  return err;
}

OSErr FindOrCreateFileC(FileClass* outFile, const char* name, FileClass* folder, OSType creator, OSType type,
                        Boolean* outCreated) {
  unsigned char text[256];
  SetPText(text, name ? name : "", 255);
  return FindOrCreateFile(outFile, text, folder, creator, type, outCreated);
}

OSErr CreateFolderNamed(FileClass* outFolder, ConstStr255Param name, FileClass* folder) {
  UniStr255 units;
  PStrToUniStr255(name, &units);
  FileClass::Clear(outFolder);
  OSErr err = CreateFolderInFolder(folder->spec(), units.length, units.unicode, 0, nullptr, outFolder->spec());
  if (err == noErr) FileClass::SetFolder(outFolder);
  return err;
}

OSErr FindOrCreateFolder(FileClass* outFolder, ConstStr255Param name, FileClass* folder, Boolean* outCreated) {
  if (outCreated) *outCreated = 0;
  OSErr err = FindFileInFolder(outFolder, name, folder, kAnyFileType, kAnyFileType, kFindFoldersOnly);
  if (err == -1) {
    err = CreateFolderNamed(outFolder, name, folder);
    if (err == noErr && outCreated) *outCreated = 1;
  }
  // Marks a folder that was found the same way as one just made, so both paths end with a valid
  // folder record.
  if (err == noErr) FileClass::SetFolder(outFolder);
  return err;
}

OSErr FindOrCreateFolderC(FileClass* outFolder, const char* name, FileClass* folder, Boolean* outCreated) {
  unsigned char text[256];
  SetPText(text, name ? name : "", 255);
  return FindOrCreateFolder(outFolder, text, folder, outCreated);
}

// Reads the number at the end of a name. It gives -1 for a name ending in " copy", which is left
// whole, and 0 where there is no number to use. Otherwise it returns the number and cuts the
// digits off by shortening the length byte: "Castle copy 3" returns 3 and leaves "Castle copy ".
SInt32 ParseCopyNumber(StringPtr name, Boolean numbering) {
  if (!name || name[0] < 5) return 0;
  size_t length = name[0];
  const char* text = reinterpret_cast<const char*>(name + 1);
  if (std::memcmp(text + length - 5, " copy", 5) == 0) return -1;
  size_t digits = 0;
  while (digits < length && text[length - 1 - digits] >= '0' && text[length - 1 - digits] <= '9') ++digits;
  // At least six characters must precede the digits, which keeps the comparison at start - 6
  // inside the text. "Map 12" has four, so it returns 0 and is treated as a name without a number.
  if (digits + 5 >= length) return 0;
  size_t start = length - digits;
  // Without numbering, digits count only after " copy ". "Level 7" therefore returns 0 and becomes
  // "Level 7 copy", not copy eight.
  if (!numbering && (digits == 0 || std::memcmp(text + start - 6, " copy ", 6) != 0)) return 0;
  SInt32 value = 0;
  for (size_t i = start; i < length; ++i) value = value * 10 + (text[i] - '0');
  name[0] = static_cast<UInt8>(start);
  return value;
}

// Changes name in place until the folder has no such item; a name that is free is left as it is.
// The buffer needs 32 bytes, a length byte and 31 characters. On kErrFailed it may hold a
// half-built candidate.
OSErr UniqueFileName(StringPtr name, FileClass* folder, Boolean numbering) {
  if (!FileExists(folder)) FatalError("Source folder is invalid.", "UniqueFileName()");
  if (!name) FatalError("The file name is nil.", "UniqueFileName()");
  std::string original = PText(name);
  size_t dot = original.find('.');
  // The extension starts at the first dot, so "map.v2.sav" splits into "map" and ".v2.sav". A dot
  // at the very end gives no extension, and that dot is dropped once the name is changed.
  std::string extension = dot == std::string::npos ? std::string() : "." + original.substr(dot + 1);
  if (dot != std::string::npos && dot + 1 == original.size()) extension.clear();
  for (int tries = 0; NameExistsInFolder(name, folder); ++tries) {
    if (tries == kMaxUniqueNameTries) return kErrFailed;
    std::string stem = PText(name);
    stem = stem.substr(0, stem.find('.'));
    SetPText(name, stem, 31);
    // Each round builds on the name just rejected. Without numbering, "Castle" goes to "Castle
    // copy", "Castle copy 1", "Castle copy 2"; with it, to "Castle 2", "Castle 3".
    SInt32 number = ParseCopyNumber(name, numbering);
    stem = PText(name);
    std::string tail;
    if (number == -1) {
      // The 5 is the length of " copy", which ParseCopyNumber leaves in place for -1; the 6
      // further down is " copy " with the space that stood before the digits.
      stem.resize(stem.size() - 5);
      tail = " copy 1";
    } else if (number == 0) {
      tail = numbering ? " 2" : " copy";
    } else if (!numbering) {
      stem.resize(stem.size() - 6);
      tail = " copy " + std::to_string(number + 1);
    } else {
      tail = std::to_string(number + 1);
    }
    // A numbered name that no longer fits takes room from the base name.
    if (tail.size() + extension.size() > 31) return kErrFailed;
    // For " copy 12" and ".sav" the room is 31 - 8 - 4 = 19 characters. Only the base name is
    // shortened, so the number and extension stay whole.
    size_t room = 31 - tail.size() - extension.size();
    if (stem.size() > room) stem.resize(room);
    SetPText(name, stem + tail + extension, 31);
  }
  return noErr;
}

// Builds a block of 12 + 4 * n bytes: the creator at 0, two zero bytes at 4, the count at 6 and
// the types from 8 on, with the last four bytes left zero. Two types take 20 bytes and stand at 8
// and 12. A negative count is taken as 0. The caller disposes of the handle.
Handle NewTypeList(const OSType* types, SInt8 count) {
  SInt32 n = count < 0 ? 0 : count;
  Handle list = NewHandleBlockClear(12 + 4 * n);
  if (!list || GetMemoryError() != noErr)
    FatalError("Sorry, a memory error has occured.", "NewTypeList()");
  LockHandleBlock(list);
  UInt8* bytes = reinterpret_cast<UInt8*>(*list);
  // Writes the highest byte first, so the block has the same layout on a little-endian machine.
  auto put32 = [](UInt8* at, UInt32 value) {
    at[0] = static_cast<UInt8>(value >> 24);
    at[1] = static_cast<UInt8>(value >> 16);
    at[2] = static_cast<UInt8>(value >> 8);
    at[3] = static_cast<UInt8>(value);
  };
  put32(bytes, ApplicationCreator);
  bytes[4] = 0;
  bytes[5] = 0;
  bytes[6] = static_cast<UInt8>(n >> 8);
  bytes[7] = static_cast<UInt8>(n);
  for (SInt32 i = 0; i < n; ++i) put32(bytes + 8 + 4 * i, types[i]);
  UnlockHandleBlock(list);
  return list;
}

Handle NewTypeList(OSType type) { return NewTypeList(&type, 1); }

OSErr RenameItem(FileClass*, ConstStr255Param) {
  return noErr;  // renaming has no service here
}

// Special folders ----------------------------------------------------------------

namespace {

// False, with why: the reason, then the folder tried.
bool NoAppDataFolder(std::string* why, const std::string& reason, const std::string& path) {
  if (why) *why = reason + ": \"" + path + "\"";
  return false;
}

// The folder at path, made with its missing parents where it is not there;
// false, with why, where no folder can be had there.
bool MakeFolderPath(const std::string& path, std::string* why) {
  if (IsFolderPath(path.c_str())) return true;
  // The search starts at index 1 so that the leading slash doesn't yield an empty part.
  // "/home/ann/share" is tried as "/home", "/home/ann" and then whole, when no further slash is
  // found. Parents have to come first, as mkdir makes one level only.
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    // EEXIST is passed over because the upper levels are normally there already. New folders get
    // mode 0700, open to their owner alone.
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return NoAppDataFolder(why, std::strerror(errno), path);
    if (slash == std::string::npos) break;
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return NoAppDataFolder(why, std::strerror(errno), path);
  // mkdir also answers EEXIST when a plain file has the name, so the last part is checked to be a
  // folder.
  if (!S_ISDIR(info.st_mode)) return NoAppDataFolder(why, std::strerror(ENOTDIR), path);
  return true;
}

bool FindAppDataFolderPath(char* outPath, size_t size, std::string* why) {
  std::string path;
  std::optional<std::string> appData = GetEnvironment("AppData");
  std::optional<std::string> xdg = GetEnvironment("XDG_DATA_HOME");
  std::optional<std::string> home = GetEnvironment("HOME");
  // The first usable variable wins. A relative XDG_DATA_HOME is passed over for HOME, whereas a
  // relative AppData is accepted and made absolute below. An empty variable counts as unset.
  if (appData && !appData->empty())
    path = *appData;
  else if (xdg && !xdg->empty() && (*xdg)[0] == '/')
    path = *xdg;
  else if (home && !home->empty())
    path = *home + "/.local/share";
  else {
    if (why) *why = "None of AppData, XDG_DATA_HOME and HOME is set.";
    return false;
  }
  // A relative one is taken from the working folder of its first lookup, at
  // start-up, and kept: the game works in its resources folder later. Never
  // destroyed: a save may still run from an exit handler.
  if (path[0] != '/') {
    static auto* taken = new std::pair<std::string, std::string>;
    // The pair holds the value as given and its absolute form: "data" looked up in "/games" is
    // kept as "/games/data". A different value later is taken afresh from the working folder of
    // that moment.
    if (taken->first != path) {
      char folder[kPathBufferSize];
      if (!getcwd(folder, sizeof folder)) return NoAppDataFolder(why, std::strerror(errno), path);
      *taken = {path, std::string(folder) + "/" + path};
    }
    path = taken->second;
  }
  // The extra byte is for the terminating zero. The test comes before any folder is made, and
  // outPath is written only on success.
  if (path.size() + 1 > size) return NoAppDataFolder(why, std::strerror(ENAMETOOLONG), path);
  if (!MakeFolderPath(path, why)) return false;
  std::memcpy(outPath, path.c_str(), path.size() + 1);
  return true;
}

// -108, with why, where there is none or its name is too long for a FileSpec.
OSErr FindAppDataFolder(FileSpec* outSpec, std::string* why) {
  char path[kPathBufferSize];
  if (!FindAppDataFolderPath(path, sizeof path, why)) return kErrMemFull;
  if (MakeFileSpecFromPath(path, outSpec) == noErr) return noErr;
  NoAppDataFolder(why, "Its name is longer than " + std::to_string(kMaxFileNameLength) + " bytes", path);
  return kErrMemFull;
}

}  // namespace

bool GetAppDataFolderPath(char* outPath, size_t size) { return FindAppDataFolderPath(outPath, size, nullptr); }

// Serves three kinds: "pref" and "asup" both give the application data folder, creating it if
// needed, and "fram" the bundle's Contents/MacOS folder. Every other kind gets kErrMemFull. The
// domain and the create flag have no effect.
OSErr FindSpecialFolder(SInt16, OSType kind, Boolean, FileSpec* outSpec) {
  char path[kPathBufferSize];
  if (kind == FOUR_CHAR_CODE("pref") || kind == FOUR_CHAR_CODE("asup")) return FindAppDataFolder(outSpec, nullptr);
  if (kind == FOUR_CHAR_CODE("fram")) {
    GetApplicationBundlePath(path, sizeof path);
    if (!path[0]) return kErrMemFull;
    std::string frameworks = std::string(path) + "/Contents/MacOS/";
    // The length is checked before copying back into path, the same buffer that held the bundle's
    // path; >= leaves room for the terminating zero.
    if (frameworks.size() >= sizeof path) return kErrMemFull;
    std::memcpy(path, frameworks.c_str(), frameworks.size() + 1);
  } else {
    return kErrMemFull;
  }
  OSErr err = MakeFileSpecFromPath(path, outSpec);
  return err == noErr ? noErr : kErrMemFull;
}

// Goes to FindAppDataFolder directly instead of through FindSpecialFolder, which drops the reason
// this message shows to the user. A failure ends the program.
void FindPreferencesFolder(FileClass* folder, Boolean) {
  std::string why;
  OSErr err = FindAppDataFolder(folder->spec(), &why);
  if (err != noErr) FatalErrorNum(("Unable to locate the Preferences folder. " + why).c_str(), err);
  folder->isFolder = 1;
  folder->isValid = 1;
}

Boolean FindApplicationSupportFolder(FileClass* folder, Boolean localDomain) {
  // Cleared first, since isValid is also the return value and an old 1 would pass for success.
  // Both domains lead to the same folder.
  folder->isValid = 0;
  OSErr err = FindSpecialFolder(localDomain ? kLocalDomain : kUserDomain, FOUR_CHAR_CODE("asup"), 1, folder->spec());
  if (err == noErr) {
    folder->isFolder = 1;
    folder->isValid = 1;
  }
  return folder->isValid;
}

// "desk" is not among the kinds FindSpecialFolder serves, so this call ends in the fatal error.
// The same holds for "temp" and "sdat" in the two functions after it.
void FindDesktopFolder(FileClass* folder) {
  OSErr err = FindSpecialFolder(kOnSystemDisk, FOUR_CHAR_CODE("desk"), 1, folder->spec());
  if (err != noErr) FatalErrorNum("Unable to locate the Desktop folder.", err);
  folder->isFolder = 1;
  folder->isValid = 1;
}

void FindTemporaryFolder(FileClass* folder) {
  OSErr err = FindSpecialFolder(kOnSystemDisk, FOUR_CHAR_CODE("temp"), 1, folder->spec());
  if (err != noErr) FatalErrorNum("Unable to locate the Temporary folder.", err);
  folder->isFolder = 1;
  folder->isValid = 1;
}

void FindSharedFolder(FileClass* folder) {
  OSErr err = FindSpecialFolder(kLocalDomain, FOUR_CHAR_CODE("sdat"), 1, folder->spec());
  if (err != noErr) FatalErrorNum("Unable to locate the Shared folder.", err);
  folder->isFolder = 1;
  folder->isValid = 1;
}

OSErr MoveToTrash(FileClass*) {
  // There is no trash folder here, so the move (and its bounded renaming of a
  // clashing name) is never reached.
  FileSpec trash;
  OSErr err = FindSpecialFolder(kOnSystemDisk, FOUR_CHAR_CODE("trsh"), 1, &trash);
  if (err != noErr) FatalError("Unable to locate the trash folder.", "MoveToTrash()");
  return noErr;
}

// Working folder -----------------------------------------------------------------

OSErr SetDefaultFolder(const FileSpec* folder, FileSpec* outPrevious) {
  if (!folder) return kErrParam;
  FSCatalogInfo info;
  // The lookup's result isn't tested. Zeroing the record first leaves the directory bit clear if
  // it fails, so a missing folder ends in kErrDirNotFound like a plain file.
  std::memset(&info, 0, sizeof info);
  FSGetCatalogInfo(folder, kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr);
  if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return kErrDirNotFound;
  if (outPrevious) {
    // Here parID takes the ID of the default folder itself, not of its parent, which is why the
    // name is left empty.
    GetDefaultDirectory(nullptr, &outPrevious->vRefNum, &outPrevious->parID);
    outPrevious->name[0] = 0;
  }
  return SetDefaultDirectory(nullptr, info.volume, info.nodeID);
}

void ChangeToDefaultDirectory() {
  FileSpec spec;
  GetDefaultDirectory(nullptr, &spec.vRefNum, &spec.parID);
  // A Pascal string of length 1 holding ".", which makes the spec name the default folder itself.
  spec.name[0] = 1;
  spec.name[1] = '.';
  URLObject* url = CreateURLFromFileSpec(nullptr, &spec);
  if (!url) FatalError("Can't get url", "");
  char path[kPathBufferSize];
  if (GetURLPath(url, 1, path, sizeof path) && chdir(path) != 0) {
    // The folder went away: the working folder stays where it was.
  }
  ReleaseObject(url);
}

Boolean SetWorkingFolderSpec(const FileSpec* folder) {
  Boolean done = SetDefaultFolder(folder, nullptr) == noErr;
  // Runs even when the folder was refused: the process's working folder is then brought in line
  // with the default directory still in force. The return value speaks only for the default
  // directory.
  ChangeToDefaultDirectory();
  return done;
}

Boolean SetWorkingFolder(const FileClass* folder) {
  // Works on a copy because isFolder is forced on to pass GetSubDirectory, and the caller's record
  // must not change.
  FileClass copy;
  FileClass::Copy(&copy, folder);
  copy.isFolder = 1;
  GetSubDirectory(&copy);
  return SetWorkingFolderSpec(copy.spec());
}

// Sets the default directory and the process's working folder separately. Once the URL is made,
// only chdir decides the result, so 1 doesn't prove that the default directory changed as well.
Boolean SetWorkingFolderPath(const char* path) {
  StringObject* text = CreateString(nullptr, path, GetDefaultTextEncoding());
  URLObject* url = text ? CreateURLWithPath(nullptr, text, 0, 1) : nullptr;
  ReleaseObject(text);
  if (!url) return 0;
  FileSpec spec;
  Boolean made = URLToFileSpec(url, &spec);
  ReleaseObject(url);
  if (made) SetDefaultFolder(&spec, nullptr);
  if (chdir(path) != 0) return 0;
  return 1;
}

Boolean SetWorkingFolderOfPath(const char* path) {
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  if (!slash) return 0;
  std::string folder(path, static_cast<size_t>(slash - path));
  // For "/run" the part before the last slash is empty, and the folder meant is the root.
  // "/games/run" gives "/games", and a path without a slash gives 0 and changes nothing.
  if (folder.empty()) folder = "/";
  return SetWorkingFolderPath(folder.c_str());
}

// Works in the opposite direction to ChangeToDefaultDirectory: the process's working folder
// becomes the default directory. On failure the default directory stays.
void SetDefaultFolderToCwd() {
  char path[kPathBufferSize];
  if (!getcwd(path, sizeof path)) return;
  FileSpec spec;
  if (MakeFileSpecFromPath(path, &spec) == noErr) SetDefaultFolder(&spec, nullptr);
}

// Saves both working folders, as they can differ. What couldn't be read is stored as an empty path
// or a zeroed reference, and PopWorkingFolder skips exactly those. Each push needs its own pop.
void PushWorkingFolder() {
  WorkingFolder entry;
  char path[kPathBufferSize];
  entry.path = getcwd(path, sizeof path) ? path : "";
  std::memset(&entry.reference, 0, sizeof entry.reference);
  SInt16 volume = 0;
  UInt32 id = 0;
  GetDefaultDirectory(nullptr, &volume, &id);
  // The reference names the default folder itself.
  if (const char* folder = GetDirectoryPath(id)) MakeFileSpecFromPath(folder, &entry.reference.spec);
  WorkingFolders().push_back(entry);
}

void PopWorkingFolder() {
  std::vector<WorkingFolder>& stack = WorkingFolders();
  if (stack.empty()) return;
  // Copied out before pop_back, which destroys the element that back() refers to.
  WorkingFolder entry = stack.back();
  stack.pop_back();
  if (!entry.path.empty() && chdir(entry.path.c_str()) != 0) {
    // Gone since: stay where we are.
  }
  if (entry.reference.spec.parID) SetDefaultFolder(&entry.reference.spec, nullptr);
}

// Start-up -----------------------------------------------------------------------

void InitApplicationFolders() {
  if (gApplicationFoldersDone) return;
  gApplicationFoldersDone = true;
  gApplicationFile.forkRefNum = 0;  // the current resource file
  gApplicationFile.isOpen = 1;
  if (gUseBundle) {
    ProcessSerialNumber process;
    GetCurrentProcessSerial(&process);
    GetProcessBundleSpec(&process, gApplicationFile.spec());
    FileClass::SetFolder(&gApplicationFile);
  }
  FileClass::Copy(&gLaunchFile, &gApplicationFile);
  GetParentFolderClass(&gApplicationFile, &gApplicationFolder);
  FileClass support;
  std::memset(&support, 0, sizeof support);
  // With no support folder start-up goes on and gApplicationDataFolder stays as it was. Only a
  // support folder that exists but can't take the application's own folder is fatal.
  if (FindApplicationSupportFolder(&support, 0)) {
    if (FindOrCreateFolder(&gApplicationDataFolder, ApplicationName, &support) != noErr) {
      // The player is told which folder and why: asking for it once more
      // gives the system's reason.
      char path[kPathBufferSize];
      GetFilePath(path, support.spec(), sizeof path);
      std::string message = "Couldn't create the application's folder in Application Support";
      std::string why;
      if (!MakeFolderPath(std::string(path) + "/" + PText(ApplicationName), &why)) message += ". " + why;
      FatalError(message.c_str(), "");
    }
  }
}

void ResetApplicationFoldersForTesting() { gApplicationFoldersDone = false; }

// Further routines ---------------------------------------------------------------

Boolean SwitchFileName(FileClass* file, ConstStr255Param fileName, ConstStr255Param folderName, Boolean fatalOnError) {
  FileClass folder;
  FileClass::Copy(&folder, &gApplicationFolder);
  if (folderName && folderName[0]) {
    OSErr err = FindFileInFolder(&folder, folderName, &gApplicationFolder, kAnyFileType, kAnyFileType, kFindAnyItem);
    if (err != noErr) {
      if (fatalOnError) {
        std::string message = "The folder \"" + PText(folderName) + "\" could not be found.";
        FatalErrorNum(message.c_str(), err);
      }
      return 1;
    }
  }
  OSErr err = FindFileInFolder(file, fileName, &folder, kAnyFileType, kAnyFileType, kFindAnyItem);
  if (err != noErr) {
    if (fatalOnError) FatalNamed("The file \"", PText(fileName), "\" could not be found.", "SwitchFileName()");
    return 1;
  }
  err = FileClass::Open(file, 1);
  if (err != noErr) {
    if (fatalOnError) FatalNamed("The file \"", PText(fileName), "\" could not be opened.", "SwitchFileName()");
    return 1;
  }
  return 0;
}

// Looks for the application's name, a space and the suffix: "Game" and "Data" would give "Game
// Data". Both failures end the program, so a return means the file is open.
OSErr OpenAppFolderFile(FileClass* file, ConstStr255Param suffix, OSType type) {
  std::string name = PText(ApplicationName) + " " + PText(suffix);
  unsigned char text[256];
  SetPText(text, name, 255);
  if (FindFileInFolder(file, text, &gApplicationFolder, ApplicationCreator, type, kFindAnyItem) != noErr)
    FatalNamed("The file \"", name, "\" could not be found.", "OpenAppFolderFile()");
  OSErr err = FileClass::Open(file, 1);
  if (err != noErr) FatalNamed("The file \"", name, "\" could not be opened.", "OpenAppFolderFile()");
  return err;
}

OSErr CheckItemWritable(const FileSpec* spec) {
  FSCatalogInfo info;
  // If the lookup fails the flags stay zero, so an item that can't be read is reported as
  // writable.
  std::memset(&info, 0, sizeof info);
  FSGetCatalogInfo(spec, kFSCatInfoNodeFlags | kFSCatInfoVolume, &info, nullptr, nullptr);
  if (info.nodeFlags & 1) return kErrFileLocked;
  // The volume query answers no attributes here: never locked.
  return noErr;
}

Boolean IsItemLocked(const FileSpec* spec) { return CheckItemWritable(spec) != noErr; }

// Answers from the item's own lock bit, exactly as IsItemLocked does.
Boolean IsVolumeLocked(const FileSpec* spec) { return CheckItemWritable(spec) != noErr; }

Boolean IsForkLocked(SInt16) { return 0; }

OSErr GetApplicationBundleLocation(FileClass* file) {
  URLObject* url = CreateURLFromFileSpec(nullptr, file->spec());
  if (!url) FatalError("The file URL is nil.", "GetApplicationBundleLocation()");
  Boolean done = URLToFileSpec(url, file->spec());
  ReleaseObject(url);
  return done ? noErr : kErrFileNotFound;
}

// Turns backslashes into slashes, so "Data\Maps" becomes "Data/Maps", then passes the path through
// a URL and back. Every failure leaves an empty string. text must not be the same buffer as
// outText, which is emptied before text is read.
void NormalizePathText(char* outText, const char* text, size_t size) {
  if (!size) return;
  outText[0] = 0;
  if (!text || !text[0]) return;
  std::string path(text);
  for (char& c : path)
    if (c == '\\') c = '/';
  StringObject* string = CreateString(nullptr, path.c_str(), GetDefaultTextEncoding());
  URLObject* url = CreateURLWithPath(nullptr, string, 0, 0);
  ReleaseObject(string);
  if (!url) return;
  if (!GetURLPath(url, 1, outText, static_cast<SInt32>(size))) outText[0] = 0;
  ReleaseObject(url);
}

// Tests by really opening the file, so permissions count as well as existence. A null path gives
// 0.
Boolean CanOpenForReading(const char* path) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  std::fclose(file);
  return 1;
}

void ShowFileSpecPath(const FileSpec* spec) {
  char path[kPathBufferSize];
  GetFilePath(path, spec, sizeof path);
  AlertMessage(path, "", "OK");
}

OSErr LockFileName() { return noErr; }

void FileClassFromSpec(FileClass*, SInt16, UInt32, ConstStr255Param) {}

SInt16 NavChooseFileDialog(FileClass*) { return 2; }

SInt16 NavOpenFileDialog(FileClass*, const OSType* types, SInt8 count) {
  // The list is built and disposed of within the call, so the caller has nothing to free; a count
  // of 0 or less builds none.
  Handle typeList = count > 0 ? NewTypeList(types, count) : nullptr;
  if (typeList) DisposeHandleBlock(typeList);
  return 2;
}

void InitFileClassGlobals() {
  FileClass* globals[] = {&gApplicationFile, &gLaunchFile,  &gApplicationFolder, &gApplicationDataFolder,
                          &gResourcesFolder, &gSaveFolder, &gSpareFileClass};
  for (FileClass* file : globals) {
    // Clearing by memset requires FileClass to stay plain data; a member such as std::string would
    // be corrupted here.
    std::memset(file, 0, sizeof *file);
  }
  OpenFileClasses();
  WorkingFolders();
  gApplicationFoldersDone = false;
}

// The records belong to their owners, so they are taken off the list without being closed or
// freed. Files should therefore be closed before this. The pointers are nulled so that a late
// accessor call builds a new list and doesn't touch a deleted one.
void ExitFileClassGlobals() {
  if (gOpenFileClasses) {
    while (gOpenFileClasses->Count()) gOpenFileClasses->RemoveValue(gOpenFileClasses->LastValue());
    delete gOpenFileClasses;
    gOpenFileClasses = nullptr;
  }
  delete gWorkingFolders;
  gWorkingFolders = nullptr;
}
