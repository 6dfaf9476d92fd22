// record_fields.cpp - the tag fields of the parse records formatted for
// printing (see record_fields.h).
#include "record_fields.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace molva::cli {
namespace {

using K = FieldKind;

template <class T>
T Read(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

const uint8_t* Bytes(const void* record, size_t offset) {
  return static_cast<const uint8_t*>(record) + offset;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string out;
  out.reserve(3 * size);
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    AppendHex(out, bytes[i], 2);
  }
  return out;
}

// As "%.6g" writes it (std::to_chars is specified so), without a format to
// parse for each of the many rationals of a listing.
std::string Decimal(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, end.ptr);
}

template <class Number>
std::string FormatRatio(Number numerator, Number denominator) {
  std::string text = std::to_string(numerator) + "/" + std::to_string(denominator);
  if (denominator != 0)
    text += " (" + Decimal(static_cast<double>(numerator) / static_cast<double>(denominator)) + ")";
  return text;
}

uint32_t StripValues(const void* ifd) {
  uint32_t count = Read<uint32_t>(ifd, offsetof(IfdRecord, StripCount));
  return count < kMaxStrips ? count : kMaxStrips;
}

template <class Each>
void ForEachNumber(const FieldInfo& f, const void* record, Each&& each) {
  switch (f.kind) {
    case K::kU16s:
      for (uint32_t i = 0; i < f.count; ++i) each(Read<uint16_t>(record, f.offset + 2 * i));
      break;
    case K::kStrips: {
      uint32_t n = StripValues(record);
      for (uint32_t i = 0; i < n; ++i) each(Read<uint32_t>(record, f.offset + 4 * i));
      break;
    }
    case K::kIso: {
      uint16_t n = Read<uint16_t>(record, offsetof(ExifIfdRecord, ISOSpeedRatingsCount));
      for (uint32_t i = 0; i < n; ++i) each(Read<uint16_t>(record, f.offset + 2 * i));
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::string FormatField(const FieldInfo& f, const void* record) {
  switch (f.kind) {
    case K::kU8:
      return std::to_string(Read<uint8_t>(record, f.offset));
    case K::kU16:
      return std::to_string(Read<uint16_t>(record, f.offset));
    case K::kU32:
      return std::to_string(Read<uint32_t>(record, f.offset));
    case K::kU16s:
    case K::kStrips:
    case K::kIso: {
      std::string text;
      ForEachNumber(f, record, [&](uint32_t v) { text += (text.empty() ? "" : " ") + std::to_string(v); });
      if (f.kind == K::kStrips) {
        text = "count " + std::to_string(Read<uint32_t>(record, offsetof(IfdRecord, StripCount))) +
               (text.empty() ? "" : ": " + text);
      }
      return text;
    }
    case K::kRationals: {
      std::string text;
      for (uint32_t i = 0; i < f.count; ++i) {
        auto r = Read<Rational>(record, f.offset + 8 * i);
        text += (i == 0 ? "" : ", ") + FormatRatio(uint64_t{r.Numerator}, uint64_t{r.Denominator});
      }
      return text;
    }
    case K::kSRationals: {
      auto r = Read<SRational>(record, f.offset);
      return FormatRatio(int64_t{r.Numerator}, int64_t{r.Denominator});
    }
    case K::kText:
      return "\"" + EscapeField(Bytes(record, f.offset), f.size) + "\"";
    case K::kBytes:
      return Hex(Bytes(record, f.offset), f.size) + " \"" + EscapeBytes(Bytes(record, f.offset), f.size) +
             "\"";
    case K::kMakerNote: {
      uint16_t length = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
      uint32_t offset = Read<uint32_t>(record, offsetof(ExifIfdRecord, MakerNoteOffset));
      size_t shown = length < 16 ? length : 16;
      return std::to_string(length) + " bytes at offset " + std::to_string(offset) + ": " +
             Hex(Bytes(record, f.offset), shown) + (shown < length ? " ..." : "");
    }
    case K::kUserComment:
      return "code \"" + EscapeBytes(Bytes(record, offsetof(ExifIfdRecord, UserCommentCode)), 8) +
             "\" text \"" + EscapeField(Bytes(record, f.offset), f.size) + "\"";
  }
  return "";
}

Json JsonField(const FieldInfo& f, const void* record) {
  auto rational = [](auto n, auto d) {
    return Json{{"numerator", n},
                {"denominator", d},
                {"value", d != 0 ? Json(static_cast<double>(n) / static_cast<double>(d)) : Json()}};
  };
  switch (f.kind) {
    case K::kU8:
      return Read<uint8_t>(record, f.offset);
    case K::kU16:
      return Read<uint16_t>(record, f.offset);
    case K::kU32:
      return Read<uint32_t>(record, f.offset);
    case K::kU16s:
    case K::kStrips:
    case K::kIso: {
      Json list = Json::array();
      ForEachNumber(f, record, [&](uint32_t v) { list.push_back(v); });
      return list;
    }
    case K::kRationals: {
      Json list = Json::array();
      for (uint32_t i = 0; i < f.count; ++i) {
        auto r = Read<Rational>(record, f.offset + 8 * i);
        list.push_back(rational(r.Numerator, r.Denominator));
      }
      return f.count > 1 ? list : list[0];
    }
    case K::kSRationals: {
      auto r = Read<SRational>(record, f.offset);
      return rational(r.Numerator, r.Denominator);
    }
    case K::kText:
      return Trimmed(Bytes(record, f.offset), f.size);
    case K::kBytes:
      return Hex(Bytes(record, f.offset), f.size);
    case K::kMakerNote: {
      const uint16_t length = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
      return {{"length", length},
              {"offset", Read<uint32_t>(record, offsetof(ExifIfdRecord, MakerNoteOffset))},
              {"bytes", Hex(Bytes(record, f.offset), length)}};
    }
    case K::kUserComment: {
      const uint8_t* text = Bytes(record, f.offset);
      return {{"code", Trimmed(Bytes(record, offsetof(ExifIfdRecord, UserCommentCode)), 8)},
              {"code_hex", HexBytes(Bytes(record, offsetof(ExifIfdRecord, UserCommentCode)), 8)},
              {"text", Trimmed(text, f.size)}};
    }
  }
  return nullptr;
}

}  // namespace molva::cli
