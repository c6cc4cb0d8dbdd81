// The property-list reader's decoding of character data, apart for its tests.
#pragma once

#include <string>

#include "MacTypes.h"

namespace plisttext {

// The text from p to end with the five named entities and numeric references
// decoded, one byte a character: references and UTF-8 characters above 255
// become '?'. utf8: the text's high bytes are read as UTF-8 sequences, each
// byte that starts none as one Latin-1 byte. Anything else stays as written.
std::string DecodeText(const UInt8* p, const UInt8* end, bool utf8);

}  // namespace plisttext
