// format_arg.h - the "--format N" value of the commands that take a format
// type.
#pragma once

#include <cstdint>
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

}  // namespace molva::cli
