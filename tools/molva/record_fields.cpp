// record_fields.cpp - the values of the parse records' tag fields formatted
// for printing (see record_fields.h).
#include "record_fields.h"

#include <charconv>
#include <cstdio>

namespace molva::cli {
namespace {

using K = tool::FieldValue::Kind;

// Stops at size or at the end of bytes, whichever comes first, so a caller may ask for more than
// is held. Bytes 0x12 and 0x34 give "12 34". The cast keeps bytes from 0x80 up from turning
// negative.
std::string Hex(const std::string& bytes, size_t size) {
  std::string out;
  out.reserve(3 * size);
  for (size_t i = 0; i < size && i < bytes.size(); ++i) {
    if (i != 0) out += ' ';
    AppendHex(out, static_cast<uint8_t>(bytes[i]), 2);
  }
  return out;
}

// As "%.6g" writes it (std::to_chars is specified so), without a format to
// parse for each of the many rationals of a listing.
std::string Decimal(double value) {
  // Six significant digits with sign, point and exponent fit easily, so the error code is not
  // looked at. to_chars writes no terminating zero, hence the string is built from the end
  // pointer.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, end.ptr);
}

// With with_value, 10 and 1600 give "10/1600 (0.00625)". A denominator of 0 is printed as stored,
// without a quotient.
std::string Ratio(int64_t numerator, int64_t denominator, bool with_value) {
  std::string text = std::to_string(numerator) + "/" + std::to_string(denominator);
  if (with_value && denominator != 0) {
    text += " (" + Decimal(static_cast<double>(numerator) / static_cast<double>(denominator)) + ")";
  }
  return text;
}

std::string Joined(const std::vector<uint64_t>& numbers) {
  std::string text;
  for (uint64_t v : numbers) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

// For a zero denominator the pair is kept and only the value is left empty, as JSON has no number
// for infinity or NaN.
Json RationalJson(int64_t n, int64_t d) {
  return {{"numerator", n},
          {"denominator", d},
          {"value", d != 0 ? Json(static_cast<double>(n) / static_cast<double>(d)) : Json()}};
}

}  // namespace

// The switch has no default; the return behind it serves a kind outside the listed ones.
std::string FormatField(const tool::FieldValue& v) {
  switch (v.kind) {
    case K::kNumber:
      return v.numbers.empty() ? "" : std::to_string(v.numbers[0]);
    case K::kNumbers:
      return Joined(v.numbers);
    // The count is printed on its own and does not depend on how many numbers are held: "count 2:
    // 8 500", or just "count 2" when there are none.
    case K::kStrips: {
      const std::string values = Joined(v.numbers);
      return "count " + std::to_string(v.count) + (values.empty() ? "" : ": " + values);
    }
    case K::kRationals:
    case K::kSRational: {
      std::string text;
      // A comma separates the rationals because each may itself contain a space before its
      // quotient. PlainField leaves the quotient out and can use a space.
      for (const auto& [n, d] : v.rationals) text += (text.empty() ? "" : ", ") + Ratio(n, d, true);
      return text;
    }
    case K::kText:
      return "\"" + EscapeBytes(v.bytes.data(), v.bytes.size()) + "\"";
    case K::kBytes:
      return Hex(v.bytes, v.bytes.size()) + " \"" + EscapeBytes(v.bytes.data(), v.bytes.size()) + "\"";
    case K::kMakerNote: {
      // At most 16 bytes are shown. The dots follow from the stored count, not from the bytes
      // held: a count of 200 prints up to 16 bytes and then " ...".
      const size_t shown = v.count < 16 ? v.count : 16;
      return std::to_string(v.count) + " bytes at offset " + std::to_string(v.offset) + ": " +
             Hex(v.bytes, shown) + (shown < v.count ? " ..." : "");
    }
    case K::kUserComment:
      return "code \"" + EscapeBytes(v.code.data(), v.code.size()) + "\" text \"" +
             EscapeBytes(v.bytes.data(), v.bytes.size()) + "\"";
  }
  return "";
}

// Unlike FormatField, this gives strips without their count and the maker note with all the bytes
// held, not just the first 16.
Json JsonField(const tool::FieldValue& v) {
  switch (v.kind) {
    case K::kNumber:
      return v.numbers.empty() ? Json() : Json(v.numbers[0]);
    case K::kNumbers:
    case K::kStrips:
      return Json(v.numbers);
    case K::kRationals: {
      Json list = Json::array();
      for (const auto& [n, d] : v.rationals) list.push_back(RationalJson(n, d));
      // One rational stands alone as an object unless the field is marked multiple, which keeps it
      // an array even with a single entry. An empty list stays an empty array, so list[0] is never
      // taken from nothing.
      return v.multiple || list.empty() ? list : list[0];
    }
    case K::kSRational:
      return v.rationals.empty() ? Json() : RationalJson(v.rationals[0].first, v.rationals[0].second);
    case K::kText:
      return Trimmed(v.bytes.data(), v.bytes.size());
    case K::kBytes:
      return Hex(v.bytes, v.bytes.size());
    case K::kMakerNote:
      return {{"length", v.count}, {"offset", v.offset}, {"bytes", Hex(v.bytes, v.bytes.size())}};
    case K::kUserComment:
      // The code is given twice, since its bytes need not be readable as text.
      return {{"code", Trimmed(v.code.data(), v.code.size())},
              {"code_hex", HexBytes(v.code.data(), v.code.size())},
              {"text", Trimmed(v.bytes.data(), v.bytes.size())}};
  }
  return nullptr;
}

// Without quotes, labels or counts, so a value can stand in a row. A maker note is reduced to its
// bytes, and a user comment to its text without the code.
std::string PlainField(const tool::FieldValue& v) {
  switch (v.kind) {
    case K::kNumber:
    case K::kNumbers:
    case K::kStrips:
      return Joined(v.numbers);
    case K::kRationals:
    case K::kSRational: {
      std::string text;
      for (const auto& [n, d] : v.rationals) text += (text.empty() ? "" : " ") + Ratio(n, d, false);
      return text;
    }
    case K::kText:
      return Trimmed(v.bytes.data(), v.bytes.size());
    case K::kBytes:
    case K::kMakerNote:
      return HexBytes(v.bytes.data(), v.bytes.size());
    case K::kUserComment:
      return Trimmed(v.bytes.data(), v.bytes.size());
  }
  return "";
}

}  // namespace molva::cli
