// memo_text.cpp - memo texts between the bytes of the files and UTF-8
// (see memo_text.h).
#include "memo_text.h"

#include "text_charset.h"

namespace molva::cli {
namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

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

std::vector<uint16_t> MemoUnits(const char* text, size_t bytes) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto u =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  return units;
}

std::string Utf16ToUtf8(const char* text, size_t bytes) {
  const std::vector<uint16_t> units = MemoUnits(text, bytes);
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool Utf8ToUtf16(const std::string& text, std::string* out) {
  out->clear();
  auto put = [&](uint32_t u) {
    *out += static_cast<char>(u & 0xFF);
    *out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    const size_t n = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<uint8_t>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
    i += n;
  }
  put(0);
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
  if (code == XIF_MEMO_UNICODE) return Utf16ToUtf8(text, kMemoTextBuffer - 1);
  const size_t length = MemoLength(text);
  std::string jis;
  if (code == XIF_MEMO_JIS && JisToUtf8(text, length, &jis)) return jis;
  return EscapeBytes(text, length);
}

std::string MemoText(uint16_t code, const char* text) {
  if (code == XIF_MEMO_UNICODE) return Utf16ToUtf8(text, kMemoTextBuffer - 1);
  const size_t length = MemoLength(text);
  std::string jis;
  if (code == XIF_MEMO_JIS && JisToUtf8(text, length, &jis)) return jis;
  return Trimmed(text, length);
}

std::string MemoHex(uint16_t code, const char* text) {
  const size_t bytes =
      code == XIF_MEMO_UNICODE ? 2 * MemoUnits(text, kMemoTextBuffer - 1).size() : MemoLength(text);
  return HexBytes(text, bytes);
}

bool MemoCodeOf(const std::string& name, uint16_t* code) {
  for (uint16_t c : {XIF_MEMO_NONE, XIF_MEMO_ASCII, XIF_MEMO_JIS, XIF_MEMO_UNICODE}) {
    if (name == MemoCodeName(c)) {
      *code = c;
      return true;
    }
  }
  return false;
}

}  // namespace molva::cli
