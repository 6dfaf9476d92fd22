// exif_values.h - the tags of a JPEG or TIFF image as the file stores them:
// every entry of IFD0, the Exif, GPS and interoperability IFDs and IFD1,
// with its type, count and value bytes. The parse records keep what the
// library's functions need, some of it cut to a fixed room (a model name
// to 15 characters) or converted (an exposure time to microseconds); what
// a person reads of a file's tags comes from here instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/tag_fields.h"
#include "molva.h"

namespace molva {

// The IFDs read, in the order they are listed.
enum class ExifIfd : uint8_t { kIfd0, kExif, kGps, kInterop, kIfd1 };

// "IFD0", "Exif IFD", "GPS IFD", "Interoperability IFD", "IFD1".
const char* ExifIfdName(ExifIfd ifd);
// The tag numbering of the IFD.
IfdKind NumberingOf(ExifIfd ifd);

// The most value bytes kept of one entry (a maker note or a strip list is
// longer at times; `complete` then says the rest was left out).
inline constexpr size_t kExifValueRoom = 4096;
// The most value bytes kept of all entries together: a hostile file of
// thousands of entries that all point at long values is held in a bounded
// amount of memory (camera files hold some 10 KB).
inline constexpr size_t kExifValuesRoom = size_t{1} << 20;

struct ExifValue {
  ExifIfd ifd = ExifIfd::kIfd0;
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  ByteOrder order = ByteOrder::kBig;
  // The value's bytes as stored (at most kExifValueRoom of them).
  std::vector<uint8_t> bytes;
  // False when the value lies (partly) outside the TIFF data or was cut to
  // the room.
  bool complete = true;

  // The size of one value of the type (1 for an unknown type).
  size_t unit() const;
  // The number of values held in `bytes`.
  size_t held() const { return bytes.size() / unit(); }
  // An ASCII value up to its first zero byte, trailing spaces removed.
  std::string Text() const;
  // Value i of a BYTE, SHORT, LONG, SBYTE, SSHORT or SLONG entry; false for
  // another type or an index beyond the held values.
  bool Integer(size_t i, int64_t* value) const;
  // Value i of a RATIONAL or SRATIONAL entry as numerator and denominator.
  bool Rational(size_t i, int64_t* numerator, int64_t* denominator) const;
};

// TIFF types.
namespace tiff_type {
inline constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6,
                          kUndefined = 7, kSShort = 8, kSLong = 9, kSRational = 10;
}

// The entries of the image's IFDs, IFD by IFD in the order of ExifIfd and
// within an IFD as stored. The TIFF data is the image itself for a TIFF
// file, the first Exif APP1 segment before the scan for a JPEG file.
// XIF_OK with no values for a JPEG image without Exif data; 37 for an
// image that is neither, or whose TIFF header is broken.
ResultCode ReadExifValues(const ByteView& image, std::vector<ExifValue>* values);
// The same over JPEG marker segments without SOI (a movie's maker atom):
// the first Exif APP1 segment among them; XIF_OK with no values without one.
ResultCode ReadSegmentExifValues(const ByteView& segments, std::vector<ExifValue>* values);
// The same over TIFF data: 37 when its header is broken.
ResultCode ReadTiffValues(const ByteView& tiff, std::vector<ExifValue>* values);

// The first entry of the tag in the IFD; nullptr when it has none.
const ExifValue* FindExifValue(const std::vector<ExifValue>& values, ExifIfd ifd, uint16_t tag);

}  // namespace molva
