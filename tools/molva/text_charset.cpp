// text_charset.cpp - text between UTF-8 and the files' character sets (see
// text_charset.h).
#include "text_charset.h"

#include "library.h"

namespace molva::cli {

bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out) {
  return tool::ConvertText(from, to, in, out);
}

// The code point is not checked here, so callers must pass no surrogate and nothing above
// 0x10FFFF. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool DecodeUtf8(const std::string& text, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; 0 marks a stray continuation byte or a lead of 0xF8 and
    // above.
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    // The mask keeps the lead byte's payload: for n = 3 it is 0x0F.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point allowed for each length, indexed by n. C0 80 decodes to 0, which is
    // below 0x80, and is refused as overlong.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += n;
  }
  return true;
}

bool Utf8ToUtf16(const std::string& text, bool little, std::string* units) {
  units->clear();
  std::vector<uint32_t> cps;
  // Decoding the whole text first leaves units empty when it is invalid.
  if (!DecodeUtf8(text, &cps)) return false;
  auto put = [&](uint32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    *units += little ? low : high;
    *units += little ? high : low;
  };
  for (uint32_t cp : cps) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return true;
}

bool Utf16ToUtf8(const std::string& units, bool little, bool replace, std::string* text) {
  text->clear();
  auto unit = [&](size_t at) {
    const auto a = static_cast<unsigned char>(units[at]), b = static_cast<unsigned char>(units[at + 1]);
    return little ? static_cast<uint32_t>(b << 8 | a) : static_cast<uint32_t>(a << 8 | b);
  };
  // Clearing the lowest bit drops an odd last byte, so unit() can always read at + 1.
  const size_t whole = units.size() & ~size_t{1};
  for (size_t i = 0; i < whole; i += 2) {
    uint32_t cp = unit(i);
    // The bound is tested before the second unit is read, as a high surrogate may be the last one.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 4 <= whole && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (!replace) return false;
      // Only this unit is replaced; the next one is decoded on its own.
      cp = 0xFFFD;
    }
    AppendUtf8(cp, text);
  }
  return true;
}

}  // namespace molva::cli
