// memo_text.h - memo texts (user comments) between the bytes the library
// hands over and the command line's UTF-8: code names, UTF-16 and JIS X
// 0208 conversions, and the text as the commands show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {

// The library's memo buffers: 256 text bytes and a zero byte.
inline constexpr size_t kMemoTextBuffer = 257;

// "ascii", "jis", "unicode", or "none" for any other code.
const char* MemoCodeName(uint16_t code);

// The bytes of the 16-bit units of a code 3 memo (in the byte order of
// the machine, little-endian here) up to a zero unit.
size_t MemoUnitBytes(const char* text, size_t bytes);
// A code 3 memo as UTF-8; unpaired surrogates show as U+FFFD.
std::string MemoUnicodeText(const char* text, size_t bytes);
// UTF-8 as the units of a code 3 memo with a zero unit; false for text
// that is not UTF-8.
bool MemoUnicode(const std::string& text, std::string* out);
// A jis memo holds JIS X 0208 codes, two bytes of 0x21-0x7E for every
// character, with neither escape sequences nor single-byte characters: the
// way readers of the Exif user comment take it (so ASCII letters and spaces
// have to be given in their full-width forms). The codes are the EUC-JP
// bytes of the characters with their high bits cleared.
bool Utf8ToJis(const std::string& text, std::string* out);
// A jis memo as UTF-8; false when its bytes are not JIS X 0208 codes.
bool JisToUtf8(const char* text, size_t bytes, std::string* out);

// A memo read back (its code and its 257-byte buffer) as the commands show
// it: code 3 and JIS X 0208 text decoded to UTF-8, other bytes escaped.
std::string MemoShown(uint16_t code, const char* text);
// The same for JSON: decoded text as UTF-8, other bytes as they are
// (without the padding behind them; the JSON writer escapes what is not
// UTF-8); and the stored bytes in hexadecimal.
std::string MemoText(uint16_t code, const char* text);
std::string MemoHex(uint16_t code, const char* text);
// The code of a name of MemoCodeName; false for another name.
bool MemoCodeOf(const std::string& name, uint16_t* code);

}  // namespace molva::cli
