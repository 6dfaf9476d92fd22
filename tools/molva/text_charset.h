// text_charset.h - text between the command line's UTF-8 and the character
// sets the files hold it in: the conversions of the library's iconv, and
// UTF-8 and UTF-16 here, for the memo and KMETA commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molva::cli {

// The bytes of in (text in the character set from) in the character set to,
// both by their iconv names; a shift state of to is closed at the end.
// False when a character has no place in to, when in is not text in from,
// or when iconv cannot convert between the two.
bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out);

// True when every byte is a 7-bit ASCII character.
inline bool IsAscii(const std::string& bytes) {
  for (unsigned char b : bytes) {
    if (b >= 0x80) return false;
  }
  return true;
}

// A code point appended as UTF-8.
void AppendUtf8(uint32_t code_point, std::string* out);
// The code points of UTF-8 text; false when it is not valid UTF-8 (no
// overlong forms, no surrogates, nothing beyond U+10FFFF).
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* code_points);
// UTF-8 text as 16-bit units in the byte order given (surrogate pairs
// beyond U+FFFF); false when it is not valid UTF-8.
bool Utf8ToUtf16(const std::string& text, bool little, std::string* units);
// 16-bit units in the byte order given as UTF-8 (an odd last byte is left
// out). An unpaired surrogate becomes U+FFFD with replace, else the answer
// is false.
bool Utf16ToUtf8(const std::string& units, bool little, bool replace, std::string* text);

}  // namespace molva::cli
