// The property-list text: the tree written as XML with TAB indents and CR line
// ends, and a tolerant reader for that text and for other writers' files.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Errors.h"
#include "FileClass.h"
#include "Memory.h"
#include "PlistBlock.h"
#include "PlistTag.h"
#include "PlistText.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "TextBuffer.h"

namespace {

constexpr UInt8 kCR = 13;
constexpr SInt32 kMaxIndent = 31;
constexpr size_t kMaxValue = 254;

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

// Reading ---------------------------------------------------------------------

struct ReadState {
  bool failed = false;      // a limit broken: nothing read is kept
  bool unfinished = false;  // the text ended inside an instruction, comment or section
  // Each dict's entries by type and name, with the whole key each was made
  // from.
  std::map<const PlistTag*, std::map<std::pair<std::string, std::string>, std::u32string>> keys;
};

constexpr char kCdataOpen[] = "<![CDATA[";
constexpr char kCdataClose[] = "]]>";

bool IsBlank(UInt8 c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const UInt8* Find(const UInt8* p, const UInt8* end, const char* text) {
  const size_t length = std::strlen(text);
  for (; end - p >= static_cast<ptrdiff_t>(length); ++p)
    if (std::memcmp(p, text, length) == 0) return p;
  return nullptr;
}

bool StartsWith(const UInt8* p, const UInt8* end, const char* text) {
  const size_t length = std::strlen(text);
  return end - p >= static_cast<ptrdiff_t>(length) && std::memcmp(p, text, length) == 0;
}

// Past the next occurrence of text, or the end.
const UInt8* SkipPast(const UInt8* p, const UInt8* end, const char* text) {
  const UInt8* found = Find(p, end, text);
  return found ? found + std::strlen(text) : end;
}

// An element name ends at white space, '/', '>' or '<'; kept to 31 bytes,
// without the control bytes a save drops.
const UInt8* ReadName(const UInt8* p, const UInt8* end, std::string* name) {
  name->clear();
  for (; p < end && !IsBlank(*p) && *p != '/' && *p != '>' && *p != '<'; ++p)
    if (!CannotBeXml(*p) && name->size() < 31) *name += static_cast<char>(*p);
  return p;
}

bool ParseNumber(const std::string& digits, bool hex, UInt32* value) {
  if (digits.empty()) return false;
  UInt32 v = 0;
  for (char ch : digits) {
    UInt32 d;
    if (ch >= '0' && ch <= '9')
      d = static_cast<UInt32>(ch - '0');
    else if (hex && ch >= 'a' && ch <= 'f')
      d = static_cast<UInt32>(ch - 'a' + 10);
    else if (hex && ch >= 'A' && ch <= 'F')
      d = static_cast<UInt32>(ch - 'A' + 10);
    else
      return false;
    v = v > 0x10FFFF ? v : v * (hex ? 16 : 10) + d;
  }
  *value = v;
  return true;
}

// The length of the well-formed UTF-8 sequence at p, with its character in
// *character; 0 for a lone or stray byte, an overlong form, a surrogate or a
// character past U+10FFFF.
size_t Utf8Sequence(const UInt8* p, const UInt8* end, UInt32* character) {
  size_t length;
  UInt32 c;
  UInt32 least;
  if (*p >= 0xC2 && *p <= 0xDF) {
    length = 2;
    c = *p & 0x1Fu;
    least = 0x80;
  } else if (*p >= 0xE0 && *p <= 0xEF) {
    length = 3;
    c = *p & 0x0Fu;
    least = 0x800;
  } else if (*p >= 0xF0 && *p <= 0xF4) {
    length = 4;
    c = *p & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  if (end - p < static_cast<ptrdiff_t>(length)) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = c << 6 | (p[i] & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *character = c;
  return length;
}

// Text whose every byte above 0x7F belongs to a well-formed UTF-8 sequence
// came from a UTF-8 writer (XML's own encoding); anything else is taken as
// Latin-1, byte for byte, as this engine's older files may hold.
bool IsUtf8Text(const UInt8* p, const UInt8* end) {
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    UInt32 character;
    const size_t length = Utf8Sequence(p, end, &character);
    if (length == 0) return false;
    p += length;
  }
  return true;
}

// The characters from p to end, a code point each, appended to out. With
// references, the five named entities and numeric references are decoded
// (the writer's references name one Latin-1 byte); with utf8, high bytes are
// read as UTF-8 sequences, each byte that starts none as one Latin-1 byte.
// A line end as written (CR LF, CR or LF) is one LF, as XML reads it; only a
// reference keeps a CR.
void DecodeChars(const UInt8* p, const UInt8* end, bool utf8, bool references, std::u32string* out) {
  while (p < end) {
    if (*p == '\r') {
      *out += U'\n';
      p += end - p > 1 && p[1] == '\n' ? 2 : 1;
      continue;
    }
    UInt32 character = 0;
    const size_t sequence = utf8 && *p >= 0x80 ? Utf8Sequence(p, end, &character) : 0;
    if (sequence > 0) {
      p += sequence;
      *out += static_cast<char32_t>(character);
      continue;
    }
    if (!references || *p != '&') {
      *out += static_cast<char32_t>(*p++);
      continue;
    }
    const UInt8* semi = static_cast<const UInt8*>(std::memchr(p, ';', static_cast<size_t>(std::min<ptrdiff_t>(end - p, 32))));
    UInt32 decoded = 0;
    bool known = false;
    if (semi) {
      const std::string entity(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(semi - p - 1));
      static const struct {
        const char* name;
        char c;
      } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
      for (const auto& named : kNamed) {
        if (entity == named.name) {
          decoded = static_cast<UInt8>(named.c);
          known = true;
        }
      }
      if (!known && entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        known = ParseNumber(entity.substr(hex ? 2 : 1), hex, &decoded);
      }
    }
    if (known) {
      *out += static_cast<char32_t>(decoded);
      p = semi + 1;
    } else {
      *out += static_cast<char32_t>(*p++);
    }
  }
}

// One byte a character; characters beyond Latin-1 as '?'.
std::string Latin1(const std::u32string& chars) {
  std::string out(chars.size(), '?');
  for (size_t i = 0; i < chars.size(); ++i)
    if (chars[i] <= 255) out[i] = static_cast<char>(chars[i]);
  return out;
}

}  // namespace

std::string plisttext::DecodeText(const UInt8* p, const UInt8* end, bool utf8) {
  std::u32string chars;
  DecodeChars(p, end, utf8, true, &chars);
  return Latin1(chars);
}

namespace {

// The character data from the cursor up to the next '<' that opens no CDATA
// section, comment or instruction: references decoded outside the sections, a
// section's bytes up to its "]]>" taken as they stand, comments and
// instructions dropped and the text around them joined. Text (not Base64) is
// read as UTF-8 when it is well-formed UTF-8. A section, comment or
// instruction without an end is damage: the text before it is read and the
// cursor left at the end.
std::u32string ReadCharData(TextBuffer* buffer, bool text, ReadState* state) {
  struct Run {
    const UInt8* from;
    const UInt8* to;
    bool literal;
  };
  static const struct {
    const char* open;
    const char* close;
    bool kept;
  } kInText[] = {{kCdataOpen, kCdataClose, true}, {"<!--", "-->", false}, {"<?", "?>", false}};
  std::vector<Run> runs;
  const UInt8* const end = buffer->GetEndPtr();
  const UInt8* p = buffer->GetCursorPtr();
  for (;;) {
    const auto* lt = static_cast<const UInt8*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!lt) lt = end;
    runs.push_back({p, lt, false});
    p = lt;
    const auto markup = std::find_if(std::begin(kInText), std::end(kInText),
                                     [&](const auto& m) { return StartsWith(lt, end, m.open); });
    if (markup == std::end(kInText)) break;
    const UInt8* body = lt + std::strlen(markup->open);
    const UInt8* close = Find(body, end, markup->close);
    if (!close) {
      state->unfinished = true;
      p = end;
      break;
    }
    if (markup->kept) runs.push_back({body, close, true});
    p = close + std::strlen(markup->close);
  }
  buffer->SetCursorPtr(const_cast<UInt8*>(p));
  // Markup parts the runs, so no sequence spans two; a comment's bytes have
  // no say in how the text is read.
  const bool utf8 =
      text && std::all_of(runs.begin(), runs.end(), [](const Run& run) { return IsUtf8Text(run.from, run.to); });
  std::u32string chars;
  for (const Run& run : runs) DecodeChars(run.from, run.to, utf8, !run.literal, &chars);
  return chars;
}

// Key and value text as a save writes it: without the characters XML cannot
// hold, so that what is read saves and reads again unchanged.
std::u32string ReadXmlChars(TextBuffer* buffer, ReadState* state) {
  std::u32string chars = ReadCharData(buffer, true, state);
  std::erase_if(chars, [](char32_t c) { return c < 0x20 && CannotBeXml(static_cast<UInt8>(c)); });
  return chars;
}

// A name is held in 31 bytes, with '?' for characters beyond Latin-1, so two
// keys of one dict may come to one name; an entry is its type and name, so
// two such keys of one type would make one entry, the second value replacing
// the first. False when the entry already stands for another key of the dict.
bool KeyIsItsOwn(ReadState* state, const PlistTag* dict, const std::string& type, const std::string& name,
                 const std::u32string& whole) {
  const auto [entry, added] = state->keys[dict].try_emplace(std::make_pair(type, name), whole);
  return added || entry->second == whole;
}

void SetValueText(PlistTag* tag, const std::string& text) {
  const size_t length = std::min(text.size(), kMaxValue);
  tag->value[0] = static_cast<UInt8>(length);
  std::memcpy(tag->value + 1, text.data(), length);
}

void SetDataText(PlistTag* tag, const std::string& text) {
  std::string base64;
  for (char c : text)
    if (!IsBlank(static_cast<UInt8>(c))) base64 += c;
  Ptr block = nullptr;
  if (!base64.empty()) {
    block = NewPlistBlock(static_cast<SInt32>(base64.size()), "PlistTag::ParseTags()");
    std::memcpy(block, base64.data(), base64.size());
  }
  if (tag->data) DisposePtrBlock(tag->data);
  tag->data = block;
}

void ParseContainer(PlistTag* tag, TextBuffer* buffer, SInt32 depth, ReadState* state) {
  const bool inArray = IsType(tag, "array");
  std::string key;  // kept for following values without a key of their own
  std::u32string wholeKey;  // the key as the file gives it
  const UInt8* end = buffer->GetEndPtr();
  for (;;) {
    const UInt8* p = buffer->GetCursorPtr();
    const auto* lt = static_cast<const UInt8*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    if (!lt) {
      buffer->CursorToEnd();
      return;
    }
    p = lt + 1;
    std::string element;
    if (p < end && *p == '/') {
      p = ReadName(p + 1, end, &element);
      buffer->SetCursorPtr(const_cast<UInt8*>(SkipPast(p, end, ">")));
      if (element.size() == tag->type[0] && std::memcmp(element.data(), tag->type + 1, element.size()) == 0) return;
      continue;
    }
    if (p < end && (*p == '!' || *p == '?')) {
      // A section between entries is passed over whole: its text may hold markup.
      const bool section = StartsWith(lt, end, kCdataOpen);
      const char* close = "?>";
      if (*p == '!') close = section ? kCdataClose : (end - p >= 3 && p[1] == '-' && p[2] == '-') ? "-->" : ">";
      const UInt8* closed = Find(section ? lt + std::strlen(kCdataOpen) : p + 1, end, close);
      // Still open at the end: whatever followed it was taken for its text,
      // so the text read is not the whole file.
      if (!closed) {
        state->unfinished = true;
        buffer->CursorToEnd();
        return;
      }
      buffer->SetCursorPtr(const_cast<UInt8*>(closed + std::strlen(close)));
      continue;
    }
    p = ReadName(p, end, &element);
    // Attributes are passed over, a quoted value whole, since it may hold a
    // '>' (never a '<'); a '/' just before the '>' closes the element.
    UInt8 last = 0;
    while (p < end && *p != '>' && *p != '<') {
      if (*p == '"' || *p == '\'') {
        const UInt8 quote = last = *p++;
        while (p < end && *p != quote && *p != '<') ++p;
        if (p < end && *p == quote) ++p;
        continue;
      }
      if (!IsBlank(*p)) last = *p;
      ++p;
    }
    const bool selfClosing = p < end && *p == '>' && last == '/';
    if (p < end && *p == '>') ++p;
    buffer->SetCursorPtr(const_cast<UInt8*>(p));
    // A name that began "?" or "!" only once its control bytes were dropped is
    // damage, and a save would make an instruction or a comment of it.
    if (element.empty() || element[0] == '?' || element[0] == '!') continue;

    if (element == "key") {
      // As a save would write it: a key keeping such bytes would name another
      // entry, or merge with one, at the next load.
      std::u32string text;
      if (!selfClosing) text = ReadXmlChars(buffer, state);
      // In an array a key names nothing: the value that follows is unnamed.
      if (!inArray) {
        key = Latin1(text).substr(0, 31);
        wholeKey = std::move(text);
      }
      continue;
    }
    std::string type = element;
    const char* value = "";
    // Written open and closed, a boolean is the same element; what stands
    // between the tags names nothing.
    if (element == "true" || element == "false") {
      type = "boolean";
      value = element == "true" ? "true/" : "false/";
    }
    const std::string childKey = inArray ? std::string() : key;
    const bool container = type == "dict" || type == "array";
    if (tag->child.count >= static_cast<UInt32>(PlistTag::kMaxChildren) &&
        (inArray || !PlistTag::FindTag(tag, type.c_str(), childKey.c_str(), 0))) {
      state->failed = true;
      return;
    }
    if (container && depth >= PlistTag::kMaxDepth) {
      state->failed = true;
      return;
    }
    if (!inArray && !KeyIsItsOwn(state, tag, type, childKey, wholeKey)) {
      state->failed = true;
      return;
    }
    PlistTag* child = PlistTag::NewTag(tag, type.c_str(), childKey.c_str(), value);
    if (type == "boolean") continue;
    if (selfClosing) {
      if (type == "data") SetDataText(child, std::string());
      continue;
    }
    if (container) {
      ParseContainer(child, buffer, depth + 1, state);
      if (state->failed) return;
      continue;
    }
    if (type == "data")
      SetDataText(child, Latin1(ReadCharData(buffer, false, state)));
    else
      SetValueText(child, Latin1(ReadXmlChars(buffer, state)));
  }
}

// The root: the first "<dict>" or "<dict/>" standing as a whole word outside
// the comments and instructions before it, which may hold an old version of
// the list. The offset past it, with *empty for the second form; -1 when there
// is none, or the text ends inside such a note.
SInt32 FindRoot(TextBuffer* buffer, bool* empty) {
  static const char* const kForms[] = {"<dict>", "<dict/>"};
  const UInt8* const start = buffer->GetDataPtr();
  const UInt8* const end = buffer->GetEndPtr();
  const UInt8* from = buffer->GetCursorPtr();  // where the search resumes
  const UInt8* scanned = from;                 // the notes before here are passed
  const UInt8* at[2] = {end, end};             // each form's next match, or end
  bool stale[2] = {true, true};
  for (;;) {
    // Each form is sought again only once its match lay in a note, from past
    // that note, so no text is searched twice.
    for (int i = 0; i < 2; ++i) {
      if (!stale[i]) continue;
      buffer->SetCursorPtr(const_cast<UInt8*>(from));
      const SInt32 found = buffer->FindText(PStr(kForms[i]).GetPtr(), 1, 0, 1);
      at[i] = found < 0 ? end : start + found - std::strlen(kForms[i]);
      stale[i] = false;
    }
    const int first = at[1] < at[0] ? 1 : 0;
    const UInt8* candidate = at[first];
    if (candidate == end) return kErrFailed;
    const UInt8* pastNote = nullptr;  // set when the candidate lies in a note
    while (!pastNote) {
      const auto* lt = static_cast<const UInt8*>(std::memchr(scanned, '<', static_cast<size_t>(candidate - scanned)));
      if (!lt) break;
      const char* open = StartsWith(lt, end, "<!--") ? "<!--" : StartsWith(lt, end, "<?") ? "<?" : nullptr;
      if (!open) {
        scanned = lt + 1;
        continue;
      }
      const char* close = open[1] == '!' ? "-->" : "?>";
      const UInt8* closed = Find(lt + std::strlen(open), end, close);
      if (!closed) return kErrFailed;
      scanned = closed + std::strlen(close);
      if (scanned > candidate) pastNote = scanned;
    }
    if (!pastNote) {
      *empty = first == 1;
      return static_cast<SInt32>(candidate - start) + static_cast<SInt32>(std::strlen(kForms[first]));
    }
    from = pastNote;
    for (int i = 0; i < 2; ++i) stale[i] = at[i] < from;
  }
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

SInt32 PlistTag::ReadBuffer(PlistTag* root, TextBuffer* buffer) {
  DeleteChildren(root);
  buffer->SetCursor(0);
  buffer->AddSkipChar('<');
  buffer->AddSkipChar('>');
  for (char c : {' ', ',', static_cast<char>(0xCA), ';'}) buffer->RemoveSkipChar(c);
  bool empty = false;
  const SInt32 open = FindRoot(buffer, &empty);
  if (open < 0) return kErrFailed;
  CToPStr("dict", root->type);
  if (empty) return 0;
  buffer->SetCursor(open);
  ReadState state;
  ParseContainer(root, buffer, 1, &state);
  if (state.failed) {
    DeleteChildren(root);
    return kErrFailed;
  }
  return state.unfinished ? kErrFailed : 0;
}

void PlistTag::ParseTags(PlistTag* tag, TextBuffer* buffer) {
  ReadState state;
  ParseContainer(tag, buffer, 1, &state);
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
