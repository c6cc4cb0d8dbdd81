// The property-list reader. It takes well-formed XML whose elements are a
// property list's, each where a list has it, under a root dict, and declines
// anything it would have to guess at as a whole: the game saves what it read
// over the file, so a guess would cost whatever the guess left out. Other
// writers' lists read as they wrote them, but for what the tree cannot hold:
// text beyond Latin-1, keys past 31 bytes and values past 254.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Memory.h"
#include "PlistBlock.h"
#include "PlistTag.h"
#include "PlistText.h"
#include "ResultCodes.h"
#include "Strings.h"
#include "TextBuffer.h"

namespace {

constexpr size_t kMaxValue = 254;
constexpr char kCdataOpen[] = "<![CDATA[";
constexpr char kCdataClose[] = "]]>";

bool IsBlank(UInt8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(UInt8 c) { return c >= '0' && c <= '9'; }

// The characters XML holds, written or as a reference: no control character
// but tab and the line ends.
bool IsXmlChar(UInt32 c) {
  return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// XML's names, with any byte above 0x7F taken as a letter.
bool IsNameStart(UInt8 c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == ':' || c >= 0x80; }
bool IsNameChar(UInt8 c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }

// The first occurrence of text from p on, or nil.
const UInt8* Find(const UInt8* p, const UInt8* end, const char* text) {
  const size_t length = std::strlen(text);
  while (end - p >= static_cast<ptrdiff_t>(length)) {
    p = static_cast<const UInt8*>(std::memchr(p, text[0], static_cast<size_t>(end - p) - length + 1));
    if (!p) return nullptr;
    if (std::memcmp(p, text, length) == 0) return p;
    ++p;
  }
  return nullptr;
}

bool StartsWith(const UInt8* p, const UInt8* end, const char* text) {
  const size_t length = std::strlen(text);
  return end - p >= static_cast<ptrdiff_t>(length) && std::memcmp(p, text, length) == 0;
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
// reference keeps a CR. False where an '&' starts no reference, or a
// reference names a character XML cannot hold; such an '&' is kept as it
// stands.
bool DecodeChars(const UInt8* p, const UInt8* end, bool utf8, bool references, std::u32string* out) {
  bool wellFormed = true;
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
      wellFormed = wellFormed && IsXmlChar(decoded);
      *out += static_cast<char32_t>(decoded);
      p = semi + 1;
    } else {
      wellFormed = false;
      *out += static_cast<char32_t>(*p++);
    }
  }
  return wellFormed;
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

std::string Text(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string Trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t from = text.find_first_not_of(blanks);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

// Digits from *at on, and how many.
size_t SkipDigits(const std::string& text, size_t* at) {
  const size_t from = *at;
  while (*at < text.size() && IsDigit(static_cast<UInt8>(text[*at]))) ++*at;
  return *at - from;
}

// A decimal integer with its sign, as every writer writes one.
bool IsInteger(const std::string& text) {
  const std::string number = Trimmed(text);
  size_t at = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  return SkipDigits(number, &at) > 0 && at == number.size();
}

bool IsReal(const std::string& text) {
  std::string number = Trimmed(text);
  for (char& c : number) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t at = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  const std::string word = number.substr(at);
  if (word == "inf" || word == "infinity" || word == "nan") return true;
  size_t digits = SkipDigits(number, &at);
  if (at < number.size() && number[at] == '.') {
    ++at;
    digits += SkipDigits(number, &at);
  }
  if (digits == 0) return false;
  if (at < number.size() && number[at] == 'e') {
    ++at;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    if (SkipDigits(number, &at) == 0) return false;
  }
  return at == number.size();
}

// "YYYY-MM-DDTHH:MM:SSZ" naming a real day and time, as writers write dates,
// blanks after it allowed.
bool IsDate(const std::string& text) {
  const size_t last = text.find_last_not_of(" \t\r\n");
  const std::string date = last == std::string::npos ? "" : text.substr(0, last + 1);
  static const char kForm[] = "dddd-dd-ddTdd:dd:ddZ";
  if (date.size() != sizeof kForm - 1) return false;
  for (size_t i = 0; i < date.size(); ++i)
    if (kForm[i] == 'd' ? !IsDigit(static_cast<UInt8>(date[i])) : date[i] != kForm[i]) return false;
  const auto field = [&](size_t at, size_t length) { return std::stoi(date.substr(at, length)); };
  const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap) && field(11, 2) <= 23 && field(14, 2) <= 59 &&
         field(17, 2) <= 59;
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(static_cast<UInt8>(c)) || c == '+' || c == '/';
}

// Whole groups of four, blanks anywhere, at most two '=' at the end.
bool IsBase64(const std::string& text) {
  size_t count = 0;
  size_t padding = 0;
  for (char c : text) {
    if (IsBlank(static_cast<UInt8>(c))) continue;
    if (c == '=')
      ++padding;
    else if (padding > 0 || !IsBase64Char(c))
      return false;
    ++count;
  }
  return padding <= 2 && count % 4 == 0;
}

// Whether a value's text is one its type holds: a number or date another
// reader would refuse, the game would read as some other one.
bool HoldsText(const std::string& type, const std::string& text) {
  if (type == "integer") return IsInteger(text);
  if (type == "real") return IsReal(text);
  if (type == "date") return IsDate(text);
  if (type == "data") return IsBase64(text);
  return true;
}

// The node type an element makes, or nil for a name no list uses where a
// value stands.
const char* ValueType(const std::string& element) {
  static const char* const kValues[] = {"dict", "array", "string", "integer", "real", "date", "data"};
  for (const char* value : kValues)
    if (element == value) return value;
  if (element == "true" || element == "false") return "boolean";
  return nullptr;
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

// An element's tag: its name, and whether it closes the element or is the
// whole element ("<name/>").
struct Tag {
  std::string name;
  bool closing = false;
  bool empty = false;
};

// Each routine answers false on damage, with the cursor where it was found.
class Reader {
 public:
  Reader(const UInt8* begin, const UInt8* end) : p_(begin), end_(end) {}

  // The whole text: a root dict, bare or in a plist element, with only
  // blanks, comments, instructions and a document type around it.
  bool ReadDocument(PlistTag* root) {
    if (std::any_of(p_, end_, [](UInt8 c) { return !IsXmlChar(c); })) return false;
    if (StartsWith(p_, end_, "\xEF\xBB\xBF")) p_ += 3;
    declaration_ = p_;
    if (!SkipMisc(true)) return false;
    Tag tag;
    if (!ReadTag(&tag) || tag.closing) return false;
    const bool wrapped = tag.name == "plist";
    if (wrapped && (tag.empty || !SkipMisc(false) || !ReadTag(&tag) || tag.closing)) return false;
    if (tag.name != "dict" || (!tag.empty && !ReadEntries(root, 1))) return false;
    Tag close;
    if (wrapped && (!SkipMisc(false) || !ReadTag(&close) || !close.closing || close.name != "plist")) return false;
    return SkipMisc(false) && p_ == end_;
  }

  // The entries of an open container up to its closing tag: in a dict each
  // value after a key of its own, in an array values alone.
  bool ReadEntries(PlistTag* tag, SInt32 depth) {
    const std::string type = Text(tag->type);
    const bool inArray = type == "array";
    bool keyed = false;  // a key read, its value not yet
    std::string key;
    std::u32string wholeKey;  // the key as the file gives it
    for (;;) {
      // Text between entries names nothing, but must be XML.
      Tag element;
      if (!ReadText(false, nullptr) || !ReadTag(&element)) return false;
      if (element.closing) return element.name == type && !keyed;
      if (element.name == "key") {
        if (inArray || keyed) return false;
        std::u32string text;
        if (!element.empty && !ReadElementText(element.name, true, &text)) return false;
        key = Latin1(text).substr(0, 31);
        wholeKey = std::move(text);
        keyed = true;
        continue;
      }
      const char* made = ValueType(element.name);
      if (!made || (!inArray && !keyed)) return false;
      keyed = false;
      const std::string childType = made;
      const std::string childKey = inArray ? std::string() : key;
      const bool container = childType == "dict" || childType == "array";
      if (tag->child.count >= static_cast<UInt32>(PlistTag::kMaxChildren) &&
          (inArray || !PlistTag::FindTag(tag, made, childKey.c_str(), 0)))
        return false;
      if (container && depth >= PlistTag::kMaxDepth) return false;
      if (!inArray && !KeyIsItsOwn(tag, childType, childKey, wholeKey)) return false;
      const char* value = childType != "boolean" ? "" : element.name == "true" ? "true/" : "false/";
      PlistTag* child = PlistTag::NewTag(tag, made, childKey.c_str(), value);
      if (container) {
        if (!element.empty && !ReadEntries(child, depth + 1)) return false;
        continue;
      }
      // What stands between a boolean's tags names nothing.
      std::u32string chars;
      if (!element.empty && !ReadElementText(element.name, childType != "data", &chars)) return false;
      const std::string text = Latin1(chars);
      if (childType == "boolean") continue;
      if (!HoldsText(childType, text)) return false;
      if (childType == "data")
        SetDataText(child, text);
      else
        SetValueText(child, text);
    }
  }

  const UInt8* Position() const { return p_; }

 private:
  bool At(const char* text) const { return StartsWith(p_, end_, text); }

  bool SkipBlanks() {
    const UInt8* from = p_;
    while (p_ < end_ && IsBlank(*p_)) ++p_;
    return p_ > from;
  }

  bool ReadName(std::string* name) {
    const UInt8* from = p_;
    if (p_ == end_ || !IsNameStart(*p_)) return false;
    while (p_ < end_ && IsNameChar(*p_)) ++p_;
    name->assign(reinterpret_cast<const char*>(from), static_cast<size_t>(p_ - from));
    return true;
  }

  // A tag at the cursor, attributes passed over: each once, its value quoted
  // and holding no '<'.
  bool ReadTag(Tag* tag) {
    if (!At("<")) return false;
    ++p_;
    tag->closing = At("/");
    if (tag->closing) ++p_;
    if (!ReadName(&tag->name)) return false;
    std::set<std::string> attributes;
    for (;;) {
      const bool spaced = SkipBlanks();
      if (At(">")) {
        ++p_;
        return true;
      }
      if (!tag->closing && At("/>")) {
        p_ += 2;
        tag->empty = true;
        return true;
      }
      std::string attribute;
      if (tag->closing || !spaced || !ReadName(&attribute) || !attributes.insert(attribute).second) return false;
      SkipBlanks();
      if (!At("=")) return false;
      ++p_;
      SkipBlanks();
      if (!At("\"") && !At("'")) return false;
      const UInt8 quote = *p_++;
      const UInt8* value = p_;
      while (p_ < end_ && *p_ != quote && *p_ != '<') ++p_;
      std::u32string ignored;
      if (!At(quote == '"' ? "\"" : "'") || !DecodeChars(value, p_, false, true, &ignored)) return false;
      ++p_;
    }
  }

  // At "<!--": past its end. XML allows no "--" inside.
  bool SkipComment() {
    const UInt8* dashes = Find(p_ + 4, end_, "--");
    if (!dashes || !StartsWith(dashes, end_, "-->")) return false;
    p_ = dashes + 3;
    return true;
  }

  // At "<?": past its end. The target "xml" (in any case) is the
  // declaration, which only the start of the text holds.
  bool SkipInstruction() {
    const bool first = p_ == declaration_;
    p_ += 2;
    std::string target;
    if (!ReadName(&target)) return false;
    const UInt8* close = Find(p_, end_, "?>");
    if (!close || (close != p_ && !IsBlank(*p_))) return false;
    for (char& c : target) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (target == "xml" && !first) return false;
    p_ = close + 2;
    return true;
  }

  // At "<!DOCTYPE": past its '>', over quoted text and an internal subset.
  bool SkipDoctype() {
    p_ += std::strlen("<!DOCTYPE");
    if (!SkipBlanks()) return false;
    bool inSubset = false;
    while (p_ < end_) {
      const UInt8 c = *p_++;
      if (c == '"' || c == '\'') {
        const auto* close = static_cast<const UInt8*>(std::memchr(p_, c, static_cast<size_t>(end_ - p_)));
        if (!close) return false;
        p_ = close + 1;
      } else if (c == '[' || c == ']') {
        inSubset = c == '[';
      } else if (c == '>' && !inSubset) {
        return true;
      }
    }
    return false;
  }

  // Blanks, comments and instructions, and where allowed one document type,
  // as they may stand around the root.
  bool SkipMisc(bool doctypeAllowed) {
    for (;;) {
      SkipBlanks();
      if (At("<!--")) {
        if (!SkipComment()) return false;
      } else if (At("<?")) {
        if (!SkipInstruction()) return false;
      } else if (doctypeAllowed && At("<!DOCTYPE")) {
        if (!SkipDoctype()) return false;
        doctypeAllowed = false;
      } else {
        return true;
      }
    }
  }

  // The character data up to the next tag: references decoded outside the
  // CDATA sections, a section's bytes taken as they stand, comments and
  // instructions dropped and the text around them joined. Text (not Base64)
  // is read as UTF-8 when it is well-formed UTF-8. chars may be nil.
  bool ReadText(bool text, std::u32string* chars) {
    struct Run {
      const UInt8* from;
      const UInt8* to;
      bool literal;
    };
    std::vector<Run> runs;
    for (;;) {
      const auto* lt = static_cast<const UInt8*>(std::memchr(p_, '<', static_cast<size_t>(end_ - p_)));
      if (!lt) lt = end_;
      if (Find(p_, lt, kCdataClose)) return false;
      runs.push_back({p_, lt, false});
      p_ = lt;
      if (At(kCdataOpen)) {
        const UInt8* body = p_ + std::strlen(kCdataOpen);
        const UInt8* close = Find(body, end_, kCdataClose);
        if (!close) return false;
        runs.push_back({body, close, true});
        p_ = close + std::strlen(kCdataClose);
      } else if (At("<!--")) {
        if (!SkipComment()) return false;
      } else if (At("<?")) {
        if (!SkipInstruction()) return false;
      } else {
        break;
      }
    }
    // Markup parts the runs, so no sequence spans two; a comment's bytes have
    // no say in how the text is read.
    const bool utf8 =
        text && std::all_of(runs.begin(), runs.end(), [](const Run& run) { return IsUtf8Text(run.from, run.to); });
    std::u32string unused;
    for (const Run& run : runs)
      if (!DecodeChars(run.from, run.to, utf8, !run.literal, chars ? chars : &unused)) return false;
    return true;
  }

  // The text of the element just opened, whose closing tag must come next.
  bool ReadElementText(const std::string& name, bool text, std::u32string* chars) {
    Tag close;
    return ReadText(text, chars) && ReadTag(&close) && close.closing && close.name == name;
  }

  // A name is held in 31 bytes, with '?' for characters beyond Latin-1, so two
  // keys of one dict may come to one name; an entry is its type and name, so
  // two such keys of one type would make one entry, the second value replacing
  // the first. False when the entry already stands for another key of the dict.
  bool KeyIsItsOwn(const PlistTag* dict, const std::string& type, const std::string& name,
                   const std::u32string& whole) {
    const auto [entry, added] = keys_[dict].try_emplace(std::make_pair(type, name), whole);
    return added || entry->second == whole;
  }

  const UInt8* p_;
  const UInt8* const end_;
  const UInt8* declaration_ = nullptr;  // where an XML declaration may stand
  // Each dict's entries by type and name, with the whole key each was made
  // from.
  std::map<const PlistTag*, std::map<std::pair<std::string, std::string>, std::u32string>> keys_;
};

}  // namespace

SInt32 PlistTag::ReadBuffer(PlistTag* root, TextBuffer* buffer) {
  DeleteChildren(root);
  CToPStr("dict", root->type);
  // The set becomes TAB '<' '>' however often one buffer is read: added at
  // each read, '<' and '>' would pile up and every later read scan them all.
  for (char c : {'<', '>'})
    if (!buffer->IsSkipChar(c)) buffer->AddSkipChar(c);
  for (char c : {' ', ',', static_cast<char>(0xCA), ';'}) buffer->RemoveSkipChar(c);
  Reader reader(buffer->GetDataPtr(), buffer->GetEndPtr());
  const bool read = reader.ReadDocument(root);
  buffer->SetCursorPtr(const_cast<UInt8*>(reader.Position()));
  if (read) return 0;
  DeleteChildren(root);
  return kErrFailed;
}

void PlistTag::ParseTags(PlistTag* tag, TextBuffer* buffer) {
  Reader reader(buffer->GetCursorPtr(), buffer->GetEndPtr());
  reader.ReadEntries(tag, 1);
  buffer->SetCursorPtr(const_cast<UInt8*>(reader.Position()));
}
