// The property-list text: the tree written as XML with TAB indents and CR line
// ends, and the file routines around the writer and the reader.
#include <cstring>
#include <string>

#include "Errors.h"
#include "FileClass.h"
#include "Memory.h"
#include "PlistTag.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "TextBuffer.h"

namespace {

constexpr UInt8 kCR = 13;
constexpr SInt32 kMaxIndent = 31;

// The writer's state, reset by each WriteBuffer.
SInt32 gIndentLevel;
bool gAtRoot;

bool IsType(const PlistTag* tag, const char* type) {
  const size_t length = std::strlen(type);
  return tag->type[0] == length && std::memcmp(tag->type + 1, type, length) == 0;
}

bool IsContainer(const PlistTag* tag) {
  return IsType(tag, "dict") || IsType(tag, "array");
}

void WriteText(TextBuffer* buffer, const char* text) {
  buffer->WriteData(text, static_cast<SInt32>(std::strlen(text)));
}

void WriteIndent(TextBuffer* buffer) {
  static const char tabs[kMaxIndent + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  buffer->WriteData(tabs, gIndentLevel < kMaxIndent ? gIndentLevel : kMaxIndent);
}

// Control bytes other than tab and the line ends cannot be XML, not even as
// references; the writer drops them.
bool CannotBeXml(UInt8 c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Markup characters and line ends as entities; bytes above 0x7F as numeric
// references so files stay ASCII.
void WriteEscaped(TextBuffer* buffer, const UInt8* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const UInt8 c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\t' || c == '\n' || c == '\r' || c >= 0x80) {
      out += "&#" + std::to_string(c) + ";";
    } else if (!CannotBeXml(c)) {
      out += static_cast<char>(c);
    }
  }
  buffer->WriteData(out.data(), static_cast<SInt32>(out.size()));
}

void WriteEscapedP(TextBuffer* buffer, ConstStringPtr text) {
  WriteEscaped(buffer, text + 1, text[0]);
}

// An element name as it stands, but for the bytes XML cannot hold.
void WriteName(TextBuffer* buffer, ConstStringPtr name) {
  char kept[255];
  SInt32 length = 0;
  for (int i = 1; i <= name[0]; ++i)
    if (!CannotBeXml(name[i])) kept[length++] = static_cast<char>(name[i]);
  buffer->WriteData(kept, length);
}

// A name that a save would write as "<?..." or "<!...": no element, but an
// instruction, comment or declaration to a reader.
bool IsMarkupName(ConstStringPtr name) {
  for (int i = 1; i <= name[0]; ++i)
    if (!CannotBeXml(name[i])) return name[i] == '?' || name[i] == '!';
  return false;
}

void WriteTypeTag(TextBuffer* buffer, const PlistTag* tag, bool closing) {
  WriteText(buffer, closing ? "</" : "<");
  WriteName(buffer, tag->type);
  buffer->WriteChar('>');
}

}  // namespace

void PlistTag::WriteTag(PlistTag* tag, TextBuffer* buffer) {
  const bool isRoot = gAtRoot;
  gAtRoot = false;
  const bool inArray = !isRoot && tag->parent && IsType(tag->parent, "array");
  if (IsType(tag, "array") && tag->name[0] == 0 && !inArray)
    FatalError("PlistTag::WriteTag() failed because an array was unnamed.", "");
  // No reader could take such a node back, and the text after it would be lost.
  if (IsMarkupName(IsType(tag, "boolean") ? tag->value : tag->type)) return;
  SInt32 added = 0;
  // An unnamed value in a dict gets an empty key: without one, the next read
  // would give it the name of the key before it and merge it with that entry.
  if (!isRoot && (tag->name[0] != 0 || !inArray)) {
    ++gIndentLevel;
    ++added;
    WriteIndent(buffer);
    WriteText(buffer, "<key>");
    WriteEscapedP(buffer, tag->name);
    WriteText(buffer, "</key>");
    buffer->WriteChar(kCR);
  }
  if (inArray) {
    ++gIndentLevel;
    ++added;
  }
  WriteIndent(buffer);
  if (IsContainer(tag)) {
    WriteTypeTag(buffer, tag, false);
  } else if (IsType(tag, "boolean")) {
    buffer->WriteChar('<');
    WriteName(buffer, tag->value);
    buffer->WriteChar('>');
  } else if (IsType(tag, "data")) {
    WriteTypeTag(buffer, tag, false);
    if (tag->data) WriteEscaped(buffer, reinterpret_cast<const UInt8*>(tag->data), static_cast<size_t>(GetPtrBlockSize(tag->data)));
    WriteTypeTag(buffer, tag, true);
  } else {
    WriteTypeTag(buffer, tag, false);
    WriteEscapedP(buffer, tag->value);
    WriteTypeTag(buffer, tag, true);
  }
  buffer->WriteChar(kCR);
  for (UInt32 i = 0; i < tag->child.count; ++i) WriteTag(tag->child.data[i], buffer);
  if (IsContainer(tag)) {
    WriteIndent(buffer);
    WriteTypeTag(buffer, tag, true);
    buffer->WriteChar(kCR);
  }
  gIndentLevel -= added;
}

void PlistTag::WriteBuffer(PlistTag* root, TextBuffer* buffer) {
  buffer->SetBufferSize(32768);
  gIndentLevel = 0;
  gAtRoot = true;
  WriteTag(root, buffer);
  const SInt32 length = static_cast<SInt32>(buffer->GetLength());
  if (length > 0 && buffer->GetDataPtr()[length - 1] == kCR) {
    buffer->SetCursor(length - 1);
    buffer->DeleteChars(1);
  }
}

OSErr PlistTag::WriteStdFile(PlistTag* root, FILE* file) {
  TextBuffer buffer;
  WriteBuffer(root, &buffer);
  return buffer.SaveToStdFile(file);
}

OSErr PlistTag::WriteFileClass(PlistTag* root, FileClass* file) {
  TextBuffer buffer;
  WriteBuffer(root, &buffer);
  return buffer.SaveFile(file);
}

SInt32 PlistTag::ReadStdFile(PlistTag* root, FILE* file) {
  TextBuffer buffer;
  buffer.LoadFile(file, 0);
  return ReadBuffer(root, &buffer);
}

SInt32 PlistTag::ReadFileClass(PlistTag* root, FileClass* file) {
  TextBuffer buffer;
  buffer.LoadFileClass(file);
  return ReadBuffer(root, &buffer);
}

void PlistTag::SavePlistFile(PlistTag* root, const char* fileName) {
  if (!fileName) return;
  // No desktop folder here: FindDesktopFolder ends the program.
  if (!gSaveFolder.isValid) FindDesktopFolder(&gSaveFolder);
  Str255 name;
  CToPStr(fileName, name);
  if (name[0] > 31) name[0] = 31;
  Str255 withExtension;
  PStrCopy(name, withExtension);
  if (PStrAppend31(PStr(".plist").GetPtr(), withExtension) != 0) PStrCopy(name, withExtension);
  FileClass file;
  std::memset(&file, 0, sizeof file);
  OSErr err = CreateFileNamed(&file, withExtension, &gSaveFolder);
  if (err == -48 && UniqueFileName(withExtension, &gSaveFolder, 0) == 0)
    err = CreateFileNamed(&file, withExtension, &gSaveFolder);
  if (err != noErr) FatalErrorNum("Unable to create an output file.", err);
  FileClass::Open(&file, 1);
  WriteFileClass(root, &file);
  FileClass::Close(&file);
}

void PlistTag::ReadVersionPlist(PlistTag* root) {
  if (!gSaveFolder.isValid) FindDesktopFolder(&gSaveFolder);
  FileClass file;
  std::memset(&file, 0, sizeof file);
  if (FindFileInFolderC(&file, "version.plist", &gSaveFolder, kAnyFileType, kAnyFileType, kFindAnyItem) != noErr) {
    AlertMessage("Couldn't find the specified plist file.", "", "OK");
    return;
  }
  if (FileClass::Open(&file, 0) != noErr) {
    AlertMessage("Couldn't open the specified plist file.", "", "OK");
    return;
  }
  ReadFileClass(root, &file);
  FileClass::Close(&file);
}
