// tiff_builder.h - builds TIFF data for test fixtures: the TIFF head of an
// Exif APP1 segment, a whole TIFF file, or the TIFF part of an MPF APP2.
//
//   std::vector<uint8_t> tiff = TiffBuilder(kLittle)
//       .Ifd0().Short(274, 6).Ascii(271, "Maker")
//       .Exif().Rational(33434, 1, 60)
//       .Gps().Rationals(2, {{35, 1}, {40, 1}, {0, 1}})
//       .Ifd1().JpegThumbnail(MinimalJpeg())
//       .Build();
//
// Entries go to the IFD selected last (Ifd0() at the start), in the order
// they are added; a tag may be added twice. Values of more than 4 bytes are
// laid out behind their IFD with correct offsets, padded to even offsets.
// The Exif and GPS IFDs are linked from IFD0 and the interoperability IFD
// from the Exif IFD by pointer entries added at the end of the parent's
// entries, and IFD0's next-IFD offset names IFD1 when it exists. Layout:
// header, IFD0, Exif, interoperability, GPS, IFD1 (each IFD followed by its
// values), then the thumbnail, strip and free-area data, then Tail().
//
// Broken data on purpose: an entry with a tag that the builder would add
// itself (a pointer tag) replaces the automatic one, so RawEntry(34665, 4,
// 1, 0xFFFFFFF0) gives a hostile Exif pointer; Entry() takes any count for
// its data (a count that runs past its data); RawEntry() writes any value
// field; NextIfd(), EntryCount(), Ifd0Offset(), Magic() and ByteOrderWord()
// override what the layout would write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"

namespace molva::test {

inline constexpr ByteOrder kLittle = ByteOrder::kLittle;
inline constexpr ByteOrder kBig = ByteOrder::kBig;

// TIFF field types.
enum TiffType : uint16_t {
  kTypeByte = 1,
  kTypeAscii = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
  kTypeUndefined = 7,
  kTypeSLong = 9,
  kTypeSRational = 10,
};

enum class Ifd { k0, kExif, kInterop, kGps, k1 };

class TiffBuilder {
 public:
  explicit TiffBuilder(ByteOrder order = kBig);

  ByteOrder order() const { return order_; }

  // Select the IFD for the next entries (and make it exist).
  TiffBuilder& Ifd0() { return Select(Ifd::k0); }
  TiffBuilder& Ifd1() { return Select(Ifd::k1); }
  TiffBuilder& Exif() { return Select(Ifd::kExif); }
  TiffBuilder& Gps() { return Select(Ifd::kGps); }
  TiffBuilder& Interop() { return Select(Ifd::kInterop); }
  TiffBuilder& Select(Ifd ifd);

  // Entries with values in the builder's byte order.
  TiffBuilder& Byte(uint16_t tag, uint8_t value);
  TiffBuilder& Short(uint16_t tag, uint16_t value);
  TiffBuilder& Shorts(uint16_t tag, const std::vector<uint16_t>& values);
  TiffBuilder& Long(uint16_t tag, uint32_t value);
  TiffBuilder& Longs(uint16_t tag, const std::vector<uint32_t>& values);
  TiffBuilder& Rational(uint16_t tag, uint32_t numerator, uint32_t denominator);
  TiffBuilder& Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values);
  TiffBuilder& SRational(uint16_t tag, int32_t numerator, int32_t denominator);
  // ASCII with its terminating zero (count = size + 1).
  TiffBuilder& Ascii(uint16_t tag, const std::string& text);
  TiffBuilder& Undefined(uint16_t tag, const std::vector<uint8_t>& bytes);
  // Any type and count; data (in the builder's byte order) lies in the
  // value field when it has at most 4 bytes, else out of line, whatever the
  // count says.
  TiffBuilder& Entry(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& data);
  // The value field holds exactly value_field (in the builder's byte order).
  TiffBuilder& RawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value_field);

  // JPEGInterchangeFormat and JPEGInterchangeFormatLength in the current
  // IFD (usually IFD1), the stream laid out behind the IFDs.
  TiffBuilder& JpegThumbnail(const std::vector<uint8_t>& jpeg);
  // StripOffsets and StripByteCounts (LONG) in the current IFD, the strips
  // laid out behind the IFDs.
  TiffBuilder& Strips(const std::vector<std::vector<uint8_t>>& strips);
  // FreeOffsets and FreeByteCounts (LONG, count 1) in the current IFD, the
  // area laid out behind the IFDs.
  TiffBuilder& FreeArea(const std::vector<uint8_t>& bytes);

  // Overrides for broken data.
  TiffBuilder& ByteOrderWord(uint16_t word);  // written big-endian, e.g. 0x4949
  TiffBuilder& Magic(uint16_t magic);
  TiffBuilder& Ifd0Offset(uint32_t offset);
  TiffBuilder& NextIfd(uint32_t offset);    // behind the current IFD's entries
  TiffBuilder& EntryCount(uint16_t count);  // of the current IFD
  TiffBuilder& Tail(const std::vector<uint8_t>& bytes);

  std::vector<uint8_t> Build() const;
  // "Exif", two zero bytes, then Build(): the payload of an Exif APP1.
  std::vector<uint8_t> BuildExif() const;

  // Where the layout puts things, from the TIFF header.
  uint32_t IfdOffset(Ifd ifd) const;
  // The out-of-line data of the first entry with the tag in the IFD (for
  // thumbnails, strips and free areas: of their data).
  uint32_t DataOffset(Ifd ifd, uint16_t tag) const;
  uint32_t Size() const;

 private:
  struct EntrySpec {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data;
    std::optional<uint32_t> raw;  // the value field as given
    std::vector<size_t> blobs;    // the value is the offsets of these blobs (LONG)
    std::optional<Ifd> pointer;   // the value is the offset of that IFD
  };
  struct IfdSpec {
    bool present = false;
    std::vector<EntrySpec> entries;
    std::optional<uint32_t> next;
    std::optional<uint16_t> count;
  };
  struct Layout;

  TiffBuilder& Add(EntrySpec entry);
  std::vector<uint8_t> Encode16(uint16_t v) const;
  std::vector<uint8_t> Encode32(uint32_t v) const;
  std::vector<EntrySpec> EffectiveEntries(Ifd ifd) const;
  Layout ComputeLayout() const;

  ByteOrder order_;
  Ifd current_ = Ifd::k0;
  IfdSpec ifds_[5];
  std::vector<std::vector<uint8_t>> blobs_;
  std::vector<uint8_t> tail_;
  std::optional<uint16_t> byte_order_word_;
  uint16_t magic_ = 42;
  std::optional<uint32_t> ifd0_offset_;
};

}  // namespace molva::test
