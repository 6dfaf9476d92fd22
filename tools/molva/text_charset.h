// text_charset.h - text converted between character sets with iconv, for
// the commands that store the command line's UTF-8 text in the character
// set a file names and show it again.
#pragma once

#include <string>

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

}  // namespace molva::cli
