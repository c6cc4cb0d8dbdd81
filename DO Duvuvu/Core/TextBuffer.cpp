/*
 * Holds editable text in one memory block with a cursor at which reads, searches, insertions and
 * deletions take place. The pointers keep the order dataStart, cursor, dataEnd, capacityEnd; the
 * text ends at dataEnd and the rest is spare room. Loading, SetData and growth replace the block,
 * so pointers taken from it earlier become stale. A changeable list of skip characters decides
 * where text pieces end, and a typical parse alternates ReadText with SkipChars.
 */
#include "TextBuffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "FileClass.h"
#include "FileManager.h"
#include "Memory.h"
#include "NumberText.h"
#include "ResultCodes.h"
#include "Strings.h"

namespace {

constexpr UInt32 kGrowStep = 32768;
constexpr UInt32 kMaxLength = 0x7FFFFFFF;
constexpr char kNilBuffer[] = "The text buffer is \"nil.\"";
constexpr char kNilFile[] = "The import text file is \"nil.\"";
constexpr char kClosedFile[] = "The import text file is closed.";

// Decides the word borders for FindText. Only ASCII letters, digits and '_' count, so an accented
// letter acts as a border.
bool IsWordChar(UInt8 c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

UInt8 FoldCase(UInt8 c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<UInt8>(c + ('a' - 'A')) : c;
}

bool IsDigit(UInt8 c) {
  return c >= '0' && c <= '9';
}

}  // namespace

TextBuffer::TextBuffer() : skipChar(0, PStr("skipChar").GetPtr()) {
  SetBufferSize(kGrowStep);
  ResetSkipChars();
}

TextBuffer::~TextBuffer() {
  if (dataStart) DisposePtrBlock(dataStart);
  dataStart = capacityEnd = cursor = dataEnd = nullptr;
}

void TextBuffer::RequireStorage(const char* location) const {
  if (!dataStart) FatalError(kNilBuffer, location);
}

// Throws away the present text and leaves an empty buffer with the cursor at its start.
void TextBuffer::SetBufferSize(UInt32 capacity) {
  if (dataStart) DisposePtrBlock(dataStart);
  dataStart = capacityEnd = cursor = dataEnd = nullptr;
  // A block of at least one byte, so an empty buffer still has storage.
  UInt8* block = reinterpret_cast<UInt8*>(NewPtrBlockClear(std::max<UInt32>(capacity, 1)));
  if (!block) FatalError("Not enough memory to initialize text buffer.", "");
  SetPtrBlockSize(block, static_cast<SInt32>(std::min(capacity, kMaxLength)));
  dataStart = cursor = dataEnd = block;
  // The end follows the requested capacity, not the one-byte minimum. At capacity 0 GetCapacity
  // therefore gives 0, and the first WriteData allocates a larger block.
  capacityEnd = block + capacity;
}

// The bytes must not come from this buffer, since its old block is released before they are
// copied. A negative count gives an empty text.
SInt32 TextBuffer::SetData(const void* bytes, SInt32 count) {
  count = std::max<SInt32>(count, 0);
  SetBufferSize(static_cast<UInt32>(count));
  if (count > 0) std::memcpy(dataStart, bytes, static_cast<size_t>(count));
  dataEnd = dataStart + count;
  return 0;
}

void TextBuffer::ResetSkipChars() {
  skipChar.Dispose();
  skipChar.SetName(PStr("skipChar").GetPtr(), -1);
  // 0xCA is cast to char because the list holds char and IsSkipChar compares char with char; both
  // sides then convert alike, whether or not char is signed.
  for (char c : {',', ';', ' ', static_cast<char>(0xCA), '\t'}) AddSkipChar(c);
}

void TextBuffer::AddSkipChar(char c) {
  // Resize raises count, so the new slot is the last one, count - 1. Duplicates are not filtered
  // out.
  skipChar.Resize(skipChar.count + 1, 0);
  skipChar.data[skipChar.count - 1] = c;
}

void TextBuffer::RemoveSkipChar(char c) {
  for (UInt32 i = 0; i < skipChar.count; ++i) {
    if (skipChar.data[i] == c) {
      // Only the first match goes. A character that was added twice remains a skip character until
      // it is removed again.
      skipChar.RemoveEntries(static_cast<SInt32>(i), 1);
      return;
    }
  }
}

bool TextBuffer::IsSkipChar(char c) const {
  for (UInt32 i = 0; i < skipChar.count; ++i)
    if (skipChar.data[i] == c) return true;
  return false;
}

UInt32 TextBuffer::GetCapacity() const {
  return dataStart ? static_cast<UInt32>(capacityEnd - dataStart) : 0;
}

UInt32 TextBuffer::GetLength() const {
  return dataStart ? static_cast<UInt32>(dataEnd - dataStart) : 0;
}

SInt32 TextBuffer::GetCursor() const {
  return dataStart ? static_cast<SInt32>(cursor - dataStart) : -1;
}

void TextBuffer::SetCursor(SInt32 offset) {
  if (!dataStart) return;
  // An offset outside the text ends up at its start or its end.
  cursor = dataStart + std::clamp<SInt64>(offset, 0, dataEnd - dataStart);
}

void TextBuffer::MoveCursor(SInt32 delta) {
  if (!dataStart) return;
  // The sum is formed in 64 bits: cursor 10 plus a delta of 0x7FFFFFFF would overflow 32 bits
  // before the clamp could act.
  cursor = dataStart + std::clamp<SInt64>((cursor - dataStart) + static_cast<SInt64>(delta), 0, dataEnd - dataStart);
}

void TextBuffer::CursorToEnd() {
  cursor = dataEnd;
}

// Unlike SetCursor this does not clamp: the pointer must lie in the current block, from dataStart
// through dataEnd.
void TextBuffer::SetCursorPtr(UInt8* pointer) {
  if (dataStart) cursor = pointer;
}

UInt8 TextBuffer::ReadChar() {
  RequireStorage("TextBuffer::ReadChar()");
  // A 0 can also be a zero byte in the text; to tell the two apart, compare GetCursor with
  // GetLength.
  if (cursor >= dataEnd) return 0;
  return *cursor++;
}

SInt32 TextBuffer::ReadChars(void* destination, SInt32 n) {
  RequireStorage("TextBuffer::ReadChar()");
  SInt32 count = static_cast<SInt32>(std::min<SInt64>(std::max<SInt32>(n, 0), dataEnd - cursor));
  // A nil destination skips the characters: the cursor still advances by the count returned.
  if (destination && count > 0) std::memcpy(destination, cursor, static_cast<size_t>(count));
  cursor += count;
  return count;
}

// Measures from the cursor to the next skip character or the end without moving. For "ab, c" with
// the default list the answer is 2. Line ends stop it only if they are in the list.
SInt32 TextBuffer::CheckDataSize() {
  RequireStorage("TextBuffer::CheckDataSize()");
  UInt8* p = cursor;
  while (p < dataEnd && !IsSkipChar(static_cast<char>(*p))) ++p;
  return static_cast<SInt32>(p - cursor);
}

UInt8* TextBuffer::SkipChars(UInt8** pointer) {
  if (!dataStart) return nullptr;
  // A given pointer becomes the cursor first, and afterwards both stand on the first character
  // that is not skipped.
  if (pointer) cursor = *pointer;
  while (cursor < dataEnd && IsSkipChar(static_cast<char>(*cursor))) ++cursor;
  if (pointer) *pointer = cursor;
  return cursor;
}

void TextBuffer::ReadText(StringPtr destination, UInt8 keepSkipChars) {
  RequireStorage("TextBuffer::ReadText()");
  UInt8 length = 0;
  // At 254 characters the read stops and the rest waits for the next call.
  while (cursor < dataEnd && length < 254) {
    UInt8 c = *cursor;
    // The stopping character is not consumed. After "red" is read from "red,blue" the cursor
    // stands on the comma, and another call without SkipChars gives an empty string. CR and LF end
    // the piece even when skip characters are kept.
    if (c == 13 || c == 10 || (!keepSkipChars && IsSkipChar(static_cast<char>(c)))) break;
    destination[++length] = c;
    ++cursor;
  }
  destination[0] = length;
}

SInt32 TextBuffer::ReadNum() {
  RequireStorage("TextBuffer::ReadNum()");
  while (cursor < dataEnd && !IsDigit(*cursor)) ++cursor;
  Str255 digits;
  digits[0] = 0;
  while (cursor < dataEnd && IsDigit(*cursor)) {
    // Digits beyond 255 are consumed but not stored, so the cursor still ends up behind the whole
    // run.
    if (digits[0] < 255) digits[++digits[0]] = *cursor;
    ++cursor;
  }
  return PStrToNum(digits);
}

// Gives the offset just behind the match, counted from dataStart, not the offset where it begins.
// The search runs from the cursor to the end without wrapping round, and an unsuccessful one
// leaves the cursor alone.
SInt32 TextBuffer::FindText(ConstStr255Param pattern, UInt8 wholeWord, UInt8 moveCursor, UInt8 caseSensitive) {
  RequireStorage("TextBuffer::FindText()");
  const SInt32 length = pattern[0];
  if (length > 31) return -1;
  // Stops once fewer bytes than the pattern are left, so p[i] stays inside the text.
  for (UInt8* p = cursor; dataEnd - p >= length; ++p) {
    SInt32 i = 0;
    if (caseSensitive) {
      while (i < length && p[i] == pattern[i + 1]) ++i;
    } else {
      while (i < length && FoldCase(p[i]) == FoldCase(pattern[i + 1])) ++i;
    }
    if (i < length) continue;
    if (wholeWord) {
      // This may look at the character before the cursor, so a search begun inside a word does not
      // take its tail for a whole word. In "concat cat", "cat" is refused at 3, found at 7, and
      // the result is 10.
      if (p > dataStart && IsWordChar(p[-1])) continue;
      if (p + length < dataEnd && IsWordChar(p[length])) continue;
    }
    if (moveCursor) cursor = p + length;
    return static_cast<SInt32>(p + length - dataStart);
  }
  return -1;
}

SInt32 TextBuffer::FindChar(char c, UInt8 moveCursor) {
  RequireStorage("TextBuffer::FindChar()");
  if (cursor >= dataEnd) return -1;
  auto* found = static_cast<UInt8*>(std::memchr(cursor, static_cast<UInt8>(c), static_cast<size_t>(dataEnd - cursor)));
  if (!found) return -1;
  if (moveCursor) cursor = found + 1;
  // As in FindText the offset lies behind the hit, so a found character gives at least 1.
  return static_cast<SInt32>(found + 1 - dataStart);
}

// Inserts at the cursor and pushes the following text back; nothing is overwritten. The bytes must
// lie outside this buffer, whose contents move or are released before the copy. The result is the
// new cursor, or nil when n is below 1.
UInt8* TextBuffer::WriteData(const void* bytes, SInt32 n) {
  RequireStorage("TextBuffer::WriteData()");
  if (n <= 0) return nullptr;
  const UInt64 length = static_cast<UInt64>(dataEnd - dataStart);
  // The 64-bit sum cannot wrap, so the limit test sees the true length.
  const UInt64 newLength = length + static_cast<UInt64>(n);
  if (newLength > kMaxLength) FatalError("Not enough memory to expand buffer size.", "TextBuffer::WriteData()");
  if (newLength <= GetCapacity()) {
    // Opens a gap of n bytes; the regions may overlap, hence memmove.
    std::memmove(cursor + n, cursor, static_cast<size_t>(dataEnd - cursor));
  } else {
    // Grows in whole steps from the present capacity: 32768 with 32780 bytes needed becomes 65536.
    // The cap below still leaves enough room, since newLength has already passed the limit test.
    UInt64 capacity = GetCapacity();
    while (capacity < newLength) capacity += kGrowStep;
    capacity = std::min<UInt64>(capacity, kMaxLength);
    auto* block = reinterpret_cast<UInt8*>(NewPtrBlockClear(static_cast<UInt32>(capacity)));
    if (!block) FatalError("Not enough memory to expand buffer size.", "TextBuffer::WriteData()");
    const size_t head = static_cast<size_t>(cursor - dataStart);
    const size_t tail = static_cast<size_t>(dataEnd - cursor);
    std::memcpy(block, dataStart, head);
    std::memcpy(block + head + n, cursor, tail);
    // Released only now, because head and tail were copied out of it.
    DisposePtrBlock(dataStart);
    dataStart = block;
    capacityEnd = block + capacity;
    cursor = block + head;
    // The gap is left out here, because the shared lines below add n for both branches.
    dataEnd = block + head + tail;
  }
  std::memcpy(cursor, bytes, static_cast<size_t>(n));
  dataEnd += n;
  cursor += n;
  return cursor;
}

void TextBuffer::WritePStr(ConstStr255Param text) {
  WriteData(text + 1, text[0]);
}

void TextBuffer::WriteChar(UInt8 c) {
  WriteData(&c, 1);
}

void TextBuffer::WriteNum(SInt32 number) {
  Str255 text;
  NumToPStr(number, text);
  WritePStr(text);
}

// The cursor stays put and the following text closes up; a count beyond the end is cut to what is
// there. Capacity does not shrink.
void TextBuffer::DeleteChars(UInt32 n) {
  RequireStorage("TextBuffer::DeleteChars()");
  const size_t count = std::min<size_t>(n, static_cast<size_t>(dataEnd - cursor));
  std::memmove(cursor, cursor + count, static_cast<size_t>(dataEnd - cursor) - count);
  dataEnd -= count;
}

// Leaves the cursor where the number stood, so a WriteNum straight after puts a new one in its
// place: "a12b" becomes "ab" with the cursor at 1.
void TextBuffer::DeleteNum() {
  RequireStorage("TextBuffer::DeleteNum()");
  while (cursor < dataEnd && !IsDigit(*cursor)) ++cursor;
  UInt8* end = cursor;
  while (end < dataEnd && IsDigit(*end)) ++end;
  DeleteChars(static_cast<UInt32>(end - cursor));
}

// Length 0 loads the whole file from its start, 0xFFFFFFFF takes the length from a four-byte
// prefix, and other values count from the current file position. The old text is lost. On kErrIO
// the buffer keeps whatever could be read.
OSErr TextBuffer::LoadFile(FILE* file, UInt32 length) {
  if (!file) FatalError(kNilFile, "TextBuffer::LoadFile()");
  RequireStorage("TextBuffer::LoadFile()");
  // A folder opens as a stream here, and on some file systems its end
  // position is near 2^63: taken for its length, it cost a 2 GiB block
  // before the first read failed. It holds no text to read.
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetBufferSize(kGrowStep);
    return kErrIO;
  }
  OSErr result = noErr;
  // Settled before a prefix is read, so a prefix of 0 means an empty text and not the whole file.
  const bool wholeFile = length == 0;
  if (wholeFile) {
    std::rewind(file);
  } else if (length == 0xFFFFFFFF) {
    UInt8 prefix[4];
    if (std::fread(prefix, 1, 4, file) == 4) {
      // Most significant byte first: 00 00 01 02 gives 258.
      length = (UInt32(prefix[0]) << 24) | (UInt32(prefix[1]) << 16) | (UInt32(prefix[2]) << 8) | prefix[3];
    } else {
      length = 0;
      result = kErrIO;
    }
  }
  // The bytes left in the file bound what is read: a length from the file is
  // not trusted with an allocation.
  SInt64 available = -1;
  // Taken after the prefix, so those four bytes are not counted as available.
  const long here = std::ftell(file);
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (end >= here) available = end - here;
  }
  UInt64 wanted = length;
  if (wholeFile) wanted = available >= 0 ? static_cast<UInt64>(available) : kMaxLength;
  // A request for 100 bytes with 60 left loads the 60 and still returns kErrIO.
  if (available >= 0 && wanted > static_cast<UInt64>(available)) {
    wanted = static_cast<UInt64>(available);
    result = kErrIO;
  }
  if (wanted > kMaxLength) {
    wanted = kMaxLength;
    result = kErrIO;
  }
  if (available >= 0) {
    SetBufferSize(static_cast<UInt32>(wanted));
    const size_t got = std::fread(dataStart, 1, static_cast<size_t>(wanted), file);
    dataEnd = dataStart + got;
    if (got < wanted) result = kErrIO;
  } else {
    // A stream that cannot seek: read in steps, never trusting the length.
    SetBufferSize(kGrowStep);
    UInt8 chunk[4096];
    UInt64 got = 0;
    while (got < wanted) {
      const size_t n = std::fread(chunk, 1, static_cast<size_t>(std::min<UInt64>(sizeof chunk, wanted - got)), file);
      if (n == 0) break;
      // Each chunk lands at the end because WriteData leaves the cursor behind what it wrote.
      WriteData(chunk, static_cast<SInt32>(n));
      got += n;
    }
    // For a whole file wanted was only an upper limit, so reaching the end of the stream early is
    // normal.
    if (got < wanted && !wholeFile) result = kErrIO;
  }
  cursor = dataStart;
  return result;
}

OSErr TextBuffer::SaveToStdFile(FILE* file) {
  if (!file) FatalError(kNilFile, "TextBuffer::LoadFile()");
  RequireStorage("SaveTextBuffer()");
  std::rewind(file);
  const size_t length = static_cast<size_t>(dataEnd - dataStart);
  const size_t written = length ? std::fwrite(dataStart, 1, length, file) : 0;
  // Flushing here makes a failure of the buffered write show up in this result and not later.
  if (written != length || std::fflush(file) != 0 || std::ferror(file)) return kErrIO;
  return noErr;
}

OSErr TextBuffer::LoadFileClass(FileClass* file) {
  if (!file) FatalError(kNilFile, "TextBuffer::LoadFile()");
  if (!file->isOpen) FatalError(kClosedFile, "TextBuffer::LoadFile()");
  RequireStorage("TextBuffer::LoadFile()");
  UInt32 length = 0;
  OSErr err = GetFileEOF(file->forkRefNum, &length);
  if (err != noErr) return err;
  err = SetFPos(file->forkRefNum, fsFromStart, 0);
  // Errors up to this point return before SetBufferSize, so the old text survives them.
  if (err != noErr) return err;
  const UInt32 wanted = std::min(length, kMaxLength);
  SetBufferSize(wanted);
  // Goes in as the number of bytes wanted and comes back as the number read.
  UInt32 count = wanted;
  err = ReadFork(file->forkRefNum, &count, dataStart);
  dataEnd = dataStart + std::min(count, wanted);
  cursor = dataStart;
  // Comparing with the full file length catches both a short read and a file cut at kMaxLength.
  if (err == noErr && count < length) err = kErrIO;
  return err;
}

OSErr TextBuffer::SaveFile(FileClass* file) {
  RequireStorage("SaveTextBuffer()");
  if (!file) FatalError(kNilFile, "TextBuffer::SaveFile()");
  if (!file->isOpen) FatalError(kClosedFile, "TextBuffer::SaveFile()");
  // Saves the text from dataStart to dataEnd, wherever the cursor stands; spare capacity is not
  // written.
  return ReplaceForkContents(file->forkRefNum, dataStart, static_cast<UInt32>(dataEnd - dataStart));
}
