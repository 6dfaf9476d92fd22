// stored_tags.cpp - the tags a file stores, in words (see stored_tags.h).
#include "stored_tags.h"

#include <cinttypes>
#include <cstdio>

namespace molva::cli {
namespace {

constexpr uint16_t kAscii = 2;

// A zero denominator is printed as "n/0" with no quotient. Two 64-bit numbers and a %g value stay
// well within 80 characters.
std::string RationalText(int64_t n, int64_t d) {
  char text[80];
  if (d == 0) {
    std::snprintf(text, sizeof text, "%" PRId64 "/0", n);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 "/%" PRId64 " (%g)", n, d, double(n) / double(d));
  }
  return text;
}

// The values as text, without the mark of a cut value.
std::string ValuesText(const tool::StoredTag& t, bool quoted) {
  if (t.type == kAscii) return quoted ? "\"" + EscapeBytes(t.text.data(), t.text.size()) + "\"" : t.text;
  std::string text;
  for (const int64_t n : t.integers) text += (text.empty() ? "" : " ") + std::to_string(n);
  for (const auto& [n, d] : t.rationals) text += (text.empty() ? "" : " ") + RationalText(n, d);
  // Hex is the fallback for a tag with neither integers nor rationals; quoted matters for ASCII
  // tags alone.
  if (!t.integers.empty() || !t.rationals.empty()) return text;
  return HexBytes(t.bytes.data(), t.bytes.size());
}

}  // namespace

std::string StoredTagName(const tool::StoredTag& tag) {
  if (!tag.name.empty()) return tag.name;
  std::string text = "0x";
  AppendHex(text, tag.tag, 4);
  return text;
}

std::string StoredText(const tool::StoredTag& tag) {
  std::string text = ValuesText(tag, true);
  if (!tag.complete) {
    // Both figures are bytes, not values: "[64 of 200 bytes read]" means that 64 of the 200 stored
    // bytes were available.
    text +=
        " [" + std::to_string(tag.bytes.size()) + " of " + std::to_string(tag.stored_bytes) + " bytes read]";
  }
  return text;
}

std::string StoredCell(const tool::StoredTag& tag) { return ValuesText(tag, false); }

Json StoredJson(const tool::StoredTag& tag) {
  if (tag.type == kAscii) return tag.text;
  Json values = Json::array();
  for (const int64_t n : tag.integers) values.push_back(n);
  for (const auto& [n, d] : tag.rationals) values.push_back(Json::array({n, d}));
  if (values.empty()) return HexBytes(tag.bytes.data(), tag.bytes.size());
  // Both tests are needed: a tag that stores several values but was cut to one stays an array, so
  // its shape does not depend on how much was read.
  if (values.size() == 1 && tag.count == 1) return values[0];
  return values;
}

// A linear search, in which the first of duplicate entries wins. The pointer leads into tags and
// holds only while that vector lives unchanged.
const tool::StoredTag* FindStored(const std::vector<tool::StoredTag>& tags, tool::StoredIfd ifd,
                                  uint16_t tag) {
  for (const tool::StoredTag& t : tags) {
    if (t.ifd == ifd && t.tag == tag) return &t;
  }
  return nullptr;
}

}  // namespace molva::cli
