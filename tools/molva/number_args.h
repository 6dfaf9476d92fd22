// number_args.h - the numbers the commands take as option values: format
// types, and offsets and numbers of items.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace molva::cli {

// A decimal number below 65536. Numbers the library refuses are accepted
// here and passed on, so that the library's result shows.
inline bool ParseFormatType(const std::string& text, uint16_t* value) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > 0xFFFFu) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

// A number that fits the value's type, written as strtoull reads it with
// base 0 (decimal, 0x hexadecimal, 0 octal); no sign, nothing behind it.
template <class Unsigned>
bool ParseNumber(const std::string& text, Unsigned* value) {
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || v > std::numeric_limits<Unsigned>::max()) return false;
  *value = static_cast<Unsigned>(v);
  return true;
}

// A size in bytes: a decimal number, optionally followed by K, M or G
// (times 1024, 1024^2, 1024^3), at most `largest`.
inline bool ParseByteSize(const std::string& text, uint64_t largest, uint64_t* value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  uint64_t unit = 1;
  if (*end == 'K' || *end == 'k') {
    unit = uint64_t{1} << 10;
  } else if (*end == 'M' || *end == 'm') {
    unit = uint64_t{1} << 20;
  } else if (*end == 'G' || *end == 'g') {
    unit = uint64_t{1} << 30;
  }
  if (unit != 1) ++end;
  if (*end != '\0' || v > largest / unit) return false;
  *value = v * unit;
  return true;
}

}  // namespace molva::cli
