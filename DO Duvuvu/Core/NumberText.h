// Number text in both string forms, printf into 256-byte buffers, joins,
// "^0".."^3" parameter substitution, hex, percent-encoding, backslash escapes,
// Base64 and the URL splitter.
//
// Text-producing encoders take `limit` as the destination's size in bytes: the
// text and its NUL always fit inside it.
#pragma once

#include <string>
#include <type_traits>

#include "MacTypes.h"

// Numbers and text ------------------------------------------------------------

// "%d" as a length-prefixed string.
void NumToPStr(SInt32 number, StringPtr destination);
inline void IntToPStr(SInt32 number, StringPtr destination) { NumToPStr(number, destination); }

// atoi of the text (0 when it holds no number); stored through out when it is
// given, and returned.
SInt32 PStrToNum(ConstStringPtr string, SInt32* out);
SInt32 PStrToNum(ConstStringPtr string);
SInt32 PStrToNum(const char* text, SInt32* out);
inline SInt32 PStrToInt(ConstStringPtr string, SInt32* out) { return PStrToNum(string, out); }

// Appends the decimal text; -1 when the destination is nil or the result would
// pass 31 / 255 characters (destination unchanged).
SInt32 PStrAppendNum31(SInt32 number, StringPtr destination);
SInt32 PStrAppendNum255(SInt32 number, StringPtr destination);

// Leading '+', '0', space, TAB, CR and LF skipped, one '-' allowed, then
// digits only: *ok = 1 and the value; otherwise *ok = 0 and 0. ok may be nil.
SInt32 CStrToIntStrict(const char* text, UInt8* ok);

// "%d" right-aligned in width (at most 11) characters with '0' in front; the
// buffer holds 12 bytes. Returns where the number's own text begins.
char* NumToZeroPadded(SInt32 number, char* buffer, SInt32 width);

// The value with n decimals, trailing zeros (at most n) and then a trailing
// '.' removed; NaN gives the empty string. Returns the length before the '.'
// was removed, or -1 when the text would pass 31 characters (destination
// unchanged).
SInt32 FloatToPStr(double value, SInt32 decimals, StringPtr destination);
inline SInt32 FloatToPStr(StringPtr destination, double value, SInt32 decimals) {
  return FloatToPStr(value, decimals, destination);
}

// nil or empty: a quiet NaN and 1; "." gives 0.0 and 1; otherwise sscanf
// "%lf" (0.0 when nothing is read) and sscanf's count.
SInt32 PStrToFloat(ConstStringPtr string, double* out);
double PStrToFloat(ConstStringPtr string);
SInt32 PStrToFloat(const char* text, double* out);

// Formatting and joining ------------------------------------------------------
// Every buffer here is 256 bytes; results are cut at 255 characters.

char* CStrNumChar(char* buffer, const char* format, unsigned char value);
char* CStrNumInt(char* buffer, const char* format, UInt32 value);
char* CStrNumDouble(char* buffer, const char* format, double value);
char* CStrNumPointer(char* buffer, const char* format, const void* value);

// vsnprintf(buffer, 256, format, value); nothing when the buffer is the format.
// A char travels as one byte, every other integer as 32 bits, a float as a
// double; pointers (C text for "%s") pass as they are.
inline char* CStrNum(char* buffer, const char* format, char value) {
  return CStrNumChar(buffer, format, static_cast<unsigned char>(value));
}
inline char* CStrNum(char* buffer, const char* format, double value) { return CStrNumDouble(buffer, format, value); }
inline char* CStrNum(char* buffer, const char* format, const void* value) {
  return CStrNumPointer(buffer, format, value);
}
template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, char>)
char* CStrNum(char* buffer, const char* format, T value) {
  return CStrNumInt(buffer, format, static_cast<UInt32>(value));
}

// The buffer emptied, then every C string up to the nil appended, 255 in all.
void JoinCStrs(char* buffer, ...);

// CStrCopy255; the second form copies a length-prefixed string.
char* CStrAssign(char* buffer, const char* text);
char* CStrAssign(char* buffer, ConstStringPtr string);

// For k = 0..3 the first "^k" is replaced by sk; a nil sk stops. Inserted text
// is searched too. Nothing happens when text is nil.
void SubstituteParams(std::string* text, const char* s0, const char* s1 = nullptr, const char* s2 = nullptr,
                      const char* s3 = nullptr);

// Encodings -------------------------------------------------------------------

// Two upper-case hex characters, the first in the high byte.
UInt16 ByteToHex(UInt8 byte);
UInt8 HexToByte(UInt16 pair);
// 2n upper-case characters and a NUL; returns 2n.
SInt32 BytesToHex(const void* bytes, SInt32 count, char* destination);
// count / 2 bytes from count characters; returns count / 2.
SInt32 HexToBytes(const char* text, SInt32 count, void* destination);

// Letters, digits, '-' and '_' copied, other bytes "%XX". Length -1: up to the
// NUL; limit -1: room for everything. Stops before a piece that would not fit;
// returns the source bytes consumed.
SInt32 URLEncode(const char* source, char* destination, SInt32 length = -1, SInt32 limit = -1);
// '+' to a space, "%XX" to a byte. Length -1: up to the NUL; limit -1: room
// for everything. Returns the source bytes consumed.
SInt32 URLDecode(const char* source, char* destination, SInt32 length = -1, SInt32 limit = -1);
// ' " and \ get a backslash, a NUL becomes "\0". Returns the output length; a
// length or limit below 1 gives the empty string.
SInt32 CStrEscape(const char* source, char* destination, SInt32 length, SInt32 limit);
// "\0" becomes a NUL byte, "\x" becomes x. Returns the output length.
SInt32 CStrUnescape(const char* source, char* destination, SInt32 limit);

constexpr SInt32 kBase64DefaultLimit = 0x7FFFFFF;

// A buffer of this size holds the text of n bytes and its NUL.
SInt32 Base64EncodedSize(SInt32 count);
// A buffer of this size holds the bytes of n characters.
SInt32 Base64DecodedSize(SInt32 count);
// Standard alphabet, '=' padding, no line breaks, then a NUL. Count -1: up to
// the first NUL; limit -1: 134,217,727. Returns the text length, or -1 with
// the destination emptied when it would not fit.
SInt32 Base64Encode(const void* bytes, char* destination, SInt32 count = -1, SInt32 limit = -1);
// Stops at '=' and at the first character outside the alphabet. Count -1: up
// to the NUL; limit -1: 134,217,727 bytes. Returns the byte count, or -1 when
// the limit is reached (the bytes written stay).
SInt32 Base64Decode(const char* text, void* destination, SInt32 count = -1, SInt32 limit = -1);
// The alphabet, built by Core's start-up entry (or on first use before it).
const std::string& Base64Alphabet();
void InitBase64Alphabet();
void ReleaseBase64Alphabet();

// Cuts the URL in place: scheme://user:password@host:port/path?query#fragment.
// Each out pointer may be nil; absent parts come back nil. Returns 1.
SInt32 SplitURL(char* url, char** scheme, char** host, char** port, char** user, char** password, char** path,
                char** query, char** fragment);
