// record_fields.h - the tag fields of the parse records, for printing: for
// every value the IFD reader keeps, its tag number, its name, its presence
// bit and where and how it is stored in its IFD record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "core/records.h"
#include "core/tag_bits.h"

namespace molva::cli {

enum class FieldKind {
  kU8,
  kU16,
  kU32,
  kU16s,         // count u16 values
  kRationals,    // count RATIONAL values
  kSRationals,   // count SRATIONAL values
  kText,         // zero-terminated within size bytes
  kBytes,        // size raw bytes
  kStrips,       // IfdRecord strip array: min(StripCount, 384) values
  kIso,          // ExifIfdRecord ISOSpeedRatings, ISOSpeedRatingsCount values
  kMakerNote,    // ExifIfdRecord MakerNote: length, offset, bytes
  kUserComment,  // ExifIfdRecord UserCommentCode and UserComment
};

struct FieldInfo {
  uint16_t tag;
  const char* name;
  TagBit bit;
  FieldKind kind;
  size_t offset;  // in the IFD record
  size_t size;    // bytes of the field
  uint32_t count;
};

// The fields of one kind of IFD record, in tag order.
const std::vector<FieldInfo>& IfdFields();      // IfdRecord (IFD0, IFD1)
const std::vector<FieldInfo>& ExifFields();     // ExifIfdRecord
const std::vector<FieldInfo>& GpsFields();      // GpsIfdRecord
const std::vector<FieldInfo>& InteropFields();  // InteropIfdRecord

// Whether the field holds anything but zero bytes.
bool FieldHasValue(const FieldInfo& field, const void* record);
// The value as text: numbers in decimal, rationals as "n/d (decimal)",
// texts quoted and escaped, raw bytes as hex.
std::string FormatField(const FieldInfo& field, const void* record);
// The value as JSON.
void JsonField(Json& json, const FieldInfo& field, const void* record);

}  // namespace molva::cli
