// tag_fields.h - the rows of the tag table (exif_tags.h) with the place of
// each field in its IFD record: for every value that the IFD reader keeps,
// its tag number, its name, its presence bit, where and how it is stored,
// how it is read and what is written of it; and the names of the standard
// tags that it does not keep (TIFF 6.0 and its extensions, Exif, GPS,
// interoperability and multi-picture tags), for reports that name what a
// file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/exif_tags.h"
#include "core/records.h"
#include "core/tag_bits.h"

namespace molva {

// The tag numberings: IFD0 and IFD1 share one, so do the names of the
// image and Exif IFDs (writers put Exif tags into IFD0 at times).
enum class IfdKind : uint8_t { kImage, kExif, kGps, kInterop, kMpf };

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
  size_t offset;   // in the IFD record
  size_t size;     // bytes of the field
  uint32_t count;  // values of the field (1, or the elements of an array of numbers)
  ReadRule read;
  TiffType type;     // as written; TiffType::None: read, never written
  WriteCount write;  // the count written
  uint32_t room;     // the most bytes the reader keeps of a text, else 0

  bool written() const { return type != TiffType::None; }
};

// The fields of one kind of IFD record, in tag order.
const std::vector<FieldInfo>& IfdFields();      // IfdRecord (IFD0, IFD1)
const std::vector<FieldInfo>& ExifFields();     // ExifIfdRecord
const std::vector<FieldInfo>& GpsFields();      // GpsIfdRecord
const std::vector<FieldInfo>& InteropFields();  // InteropIfdRecord
// The same by kind (none for the MPF index, which has a record of its own).
const std::vector<FieldInfo>& FieldsOf(IfdKind kind);
// The field that keeps the tag in that kind of IFD; nullptr when the
// reader does not keep it.
const FieldInfo* FindField(IfdKind kind, uint16_t tag);

// The standard name of a tag, kept or not; nullptr when it is not known.
const char* TagName(IfdKind kind, uint16_t tag);
// The other way round: the numbering and number of a tag by its standard
// name (the image and Exif numbering, GPS, interoperability; names are
// unique across them), compared exactly; false for a name not known.
bool TagByName(const char* name, IfdKind* kind, uint16_t* tag);

// Whether the field holds anything but zero bytes.
bool FieldHasValue(const FieldInfo& field, const void* record);

}  // namespace molva
