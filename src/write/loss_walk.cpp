// loss_walk.cpp - the helpers that the walks of the loss report share (see
// loss_walk.h).
#include "write/loss_walk.h"

#include <cstdio>

#include "core/exif_tags.h"

namespace molva::loss {

void Sink::Add(LossKind kind, LossPlace place, uint16_t tag, const char* name, uint64_t offset, uint64_t size,
               uint64_t kept, bool values, std::string detail) {
  // The item's fields have 32 bits. A larger number is held at UINT32_MAX, because a plain cast
  // would turn 2^32 + 5 into a believable 5.
  auto clamp = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); };
  report_->items.push_back(LossItem{kind, place, tag, name != nullptr ? name : "", clamp(offset), clamp(size),
                                    clamp(kept), values, std::move(detail)});
}

// The product is made in 64 bits, since a large count of 8-byte values passes 32. Unknown types
// count one byte per value; three SHORTs give 6.
uint64_t ValueBytes(uint16_t type, uint32_t count) {
  uint64_t unit = 1;
  switch (type) {
    case 3:
    case 8:
      unit = 2;
      break;
    case 4:
    case 9:
    case 11:
    case 13:
      unit = 4;
      break;
    case 5:
    case 10:
    case 12:
      unit = 8;
      break;
    default:
      break;
  }
  return unit * count;
}

std::string TypeName(uint16_t type) {
  static const char* const kNames[] = {nullptr,     "BYTE",  "ASCII",     "SHORT",  "LONG",
                                       "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                       "SRATIONAL", "FLOAT", "DOUBLE",    "IFD"};
  // Slot 0 is null, so type 0 falls through to "type 0", as 14 and above do by the bounds test.
  if (type < std::size(kNames) && kNames[type] != nullptr) return kNames[type];
  return "type " + std::to_string(type);
}

std::string EntryShape(uint16_t type, uint32_t count) {
  const bool bytes = type == 1 || type == 2 || type == 6 || type == 7;
  const char* unit = bytes ? (count == 1 ? " byte" : " bytes") : (count == 1 ? " value" : " values");
  return TypeName(type) + ", " + std::to_string(count) + unit;
}

size_t MeaningfulBytes(const ByteView& bytes) {
  for (size_t n = bytes.size(); n > 0; --n) {
    uint8_t b = bytes.U8OrZero(n - 1);
    if (b != 0) return n;
  }
  return 0;
}

size_t MeaningfulText(const ByteView& bytes) {
  // Closing zeros go first, then the spaces in front of them: "AB", two spaces and two zeros give
  // 4, then 2. A zero met below the spaces ends the search and is counted.
  for (size_t n = MeaningfulBytes(bytes); n > 0; --n) {
    uint8_t b = bytes.U8OrZero(n - 1);
    if (b != ' ') return n;
  }
  return 0;
}

bool HoldsData(const ByteView& bytes) {
  // An empty view holds no data, so callers need no size test of their own.
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = bytes.U8OrZero(i);
    if (b != 0 && b != 0x1A) return true;
  }
  return false;
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Hex16(uint16_t value) {
  // "0x", four digits and the closing zero take 7 of the 8 bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

void ClipImageLost(const std::string& why, Sink& sink) {
  // Offset and size are 0 because the clip image is new and has no place in the original file.
  sink.Add(LossKind::kDropped, LossPlace::kNewValue, tag_number::kMakerNote, "clip image", 0, 0,
           "the clip image would be stored, but no maker note would tell where: " + why);
}

}  // namespace molva::loss
