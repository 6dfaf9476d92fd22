// memo_text.cpp - memo texts between the bytes of the files and UTF-8
// (see memo_text.h).
#include "memo_text.h"

#include "text_charset.h"

namespace molva::cli {

const char* MemoCodeName(uint16_t code) {
  switch (code) {
    case XIF_MEMO_ASCII:
      return "ascii";
    case XIF_MEMO_JIS:
      return "jis";
    case XIF_MEMO_UNICODE:
      return "unicode";
    default:
      return "none";
  }
}

size_t MemoUnitBytes(const char* text, size_t bytes) {
  // Steps over whole units, so a unit with one zero byte, such as 41 00, does not end the text: 41
  // 00 42 00 00 00 gives 4. An odd last byte is left out.
  size_t n = 0;
  while (n + 1 < bytes && (text[n] != 0 || text[n + 1] != 0)) n += 2;
  return n;
}

std::string MemoUnicodeText(const char* text, size_t bytes) {
  std::string utf8;
  Utf16ToUtf8(std::string(text, MemoUnitBytes(text, bytes)), true, true, &utf8);
  return utf8;
}

bool MemoUnicode(const std::string& text, std::string* out) {
  if (!Utf8ToUtf16(text, true, out)) return false;
  out->append(2, '\0');
  return true;
}

bool Utf8ToJis(const std::string& text, std::string* out) {
  out->clear();
  std::string euc;
  if (!ConvertText("UTF-8", "EUC-JP", text, &euc)) return false;
  // A JIS X 0208 character is two bytes 0xA1-0xFE in EUC-JP; ASCII, the
  // half-width katakana (0x8E) and JIS X 0212 (0x8F) have no code here.
  for (size_t i = 0; i < euc.size(); i += 2) {
    const auto lead = static_cast<uint8_t>(euc[i]);
    // The test for the last byte stands before the second byte of the pair is read. Hiragana A is
    // A4 A2 in EUC-JP and is stored as 24 22.
    if (lead < 0xA1 || lead > 0xFE || i + 1 == euc.size()) return false;
    *out += static_cast<char>(lead & 0x7F);
    *out += static_cast<char>(euc[i + 1] & 0x7F);
  }
  return true;
}

bool JisToUtf8(const char* text, size_t bytes, std::string* out) {
  out->clear();
  if (bytes % 2 != 0) return false;
  std::string euc;
  for (size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x21 || b > 0x7E) return false;
    // The reverse of Utf8ToJis: 24 22 becomes A4 A2 again.
    euc += static_cast<char>(b | 0x80);
  }
  return ConvertText("EUC-JP", "UTF-8", euc, out);
}

size_t MemoLength(const char* text) {
  size_t length = 0;
  while (length < kMemoTextBuffer && text[length] != 0) ++length;
  return length;
}

std::string MemoShown(uint16_t code, const char* text) {
  // The closing zero byte is left out, which leaves 256 bytes or 128 units.
  if (code == XIF_MEMO_UNICODE) return MemoUnicodeText(text, kMemoTextBuffer - 1);
  const size_t length = MemoLength(text);
  std::string jis;
  // Bytes marked as jis that do not decode fall through and are shown escaped.
  if (code == XIF_MEMO_JIS && JisToUtf8(text, length, &jis)) return jis;
  return EscapeBytes(text, length);
}

std::string MemoText(uint16_t code, const char* text) {
  if (code == XIF_MEMO_UNICODE) return MemoUnicodeText(text, kMemoTextBuffer - 1);
  const size_t length = MemoLength(text);
  std::string jis;
  if (code == XIF_MEMO_JIS && JisToUtf8(text, length, &jis)) return jis;
  return Trimmed(text, length);
}

std::string MemoHex(uint16_t code, const char* text) {
  // MemoLength would stop at the zero byte inside 41 00, so 16-bit text is measured in units.
  const size_t bytes = code == XIF_MEMO_UNICODE ? MemoUnitBytes(text, kMemoTextBuffer - 1) : MemoLength(text);
  return HexBytes(text, bytes);
}

bool MemoCodeOf(const std::string& name, uint16_t* code) {
  // Searching through MemoCodeName keeps both directions in step. For an unknown name the output
  // is left untouched.
  for (uint16_t c : {XIF_MEMO_NONE, XIF_MEMO_ASCII, XIF_MEMO_JIS, XIF_MEMO_UNICODE}) {
    if (name == MemoCodeName(c)) {
      *code = c;
      return true;
    }
  }
  return false;
}

}  // namespace molva::cli
