// ifd_reader.cpp - the Exif IFD reader (see ifd_reader.h).
//
// The walk is a fixed sequence of at most five IFDs (IFD0, IFD1, Exif, GPS,
// interoperability), each read once; no offset found in the data leads to
// another read of an IFD, so no chain of offsets can loop.
#include "core/ifd_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/container.h"
#include "core/exif_tags.h"
#include "core/jpeg_tables.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

constexpr uint16_t kTypeShort = 3;

constexpr uint32_t kRelatedSoundFileCount = 13;
constexpr uint32_t kDateTimeOriginalBytes = 20;
constexpr uint32_t kUserCommentCodeBytes = 8;
constexpr uint32_t kIsoValuesInField = 2;  // SHORT values that the value field holds

using Entry = IfdEntry;

// Reads values of entries inside the TIFF data, in its byte order. Every
// multi-value read is all or nothing: the field is zero-filled first and
// written only when all its bytes lie inside the data.
class Values {
 public:
  Values(const ByteView& tiff, ByteOrder order, ByteDemand* demand)
      : tiff_(tiff), order_(order), demand_(demand) {}

  const ByteView& tiff() const { return tiff_; }
  ByteOrder order() const { return order_; }

  // Tells the demand (if any) that the bytes are about to be read.
  void Need(size_t position, size_t count) const { NeedBytes(demand_, tiff_, position, count); }

  // The first SHORT of the value field.
  uint16_t Short(const Entry& e) const {
    uint16_t v = tiff_.U16OrZero(e.field, order_);
    return v;
  }
  // SHORT for type 3, any other type read as LONG.
  uint32_t ShortOrLong(const Entry& e) const { return e.type == kTypeShort ? Short(e) : e.value; }
  // The first byte of the value field.
  uint8_t Byte(const Entry& e) const {
    uint8_t v = tiff_.U8OrZero(e.field);
    return v;
  }
  // The first bytes of the value field as they stand (count <= 4).
  void Raw(const Entry& e, void* out, size_t count) const { tiff_.CopyIfInside(e.field, count, out); }

  // Where bytes of data of an entry lie: in the value field when they fit
  // in its 4 bytes, else at the offset it holds.
  static size_t Where(const Entry& e, uint64_t bytes) { return bytes <= 4 ? e.field : e.value; }

  // count bytes at position into out (room bytes, zero-filled first);
  // false (out left zero) when they do not all lie inside.
  bool Bytes(size_t position, size_t count, void* out, size_t room) const {
    std::memset(out, 0, room);
    if (tiff_.Contains(position, count)) Need(position, count);
    return tiff_.Copy(position, count, out);
  }

  // n SHORT values at position; false (out left zero) when they do not
  // all lie inside.
  bool Shorts(size_t position, uint16_t* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(position, n * 2)) return false;
    Need(position, n * 2);
    for (size_t i = 0; i < n; ++i) out[i] = tiff_.U16OrZero(position + 2 * i, order_);
    return true;
  }
  // n values of unit bytes (2: SHORT, else LONG) at position, widened.
  bool Numbers(size_t position, size_t unit, uint32_t* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(position, n * unit)) return false;
    Need(position, n * unit);
    for (size_t i = 0; i < n; ++i) {
      if (unit == 2) {
        uint16_t v = tiff_.U16OrZero(position + 2 * i, order_);
        out[i] = v;
      } else {
        out[i] = tiff_.U32OrZero(position + 4 * i, order_);
      }
    }
    return true;
  }
  // RATIONAL values are always at the offset of the value field, with the
  // number of values of their field, whatever the count says.
  void Rationals(const Entry& e, Rational* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(e.value, n * 8)) return;
    Need(e.value, n * 8);
    for (size_t i = 0; i < n; ++i) {
      out[i].Numerator = tiff_.U32OrZero(e.value + 8 * i, order_);
      out[i].Denominator = tiff_.U32OrZero(e.value + 8 * i + 4, order_);
    }
  }
  // As many as the field holds.
  void Rationals(const Entry& e, Rational& out) const { Rationals(e, &out, 1); }
  template <size_t N>
  void Rationals(const Entry& e, Rational (&out)[N]) const {
    Rationals(e, out, N);
  }
  void SRationals(const Entry& e, SRational& out) const { SRationals(e, &out, 1); }
  void SRationals(const Entry& e, SRational* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(e.value, n * 8)) return;
    Need(e.value, n * 8);
    for (size_t i = 0; i < n; ++i) {
      uint32_t numerator = 0;
      uint32_t denominator = 0;
      numerator = tiff_.U32OrZero(e.value + 8 * i, order_);
      denominator = tiff_.U32OrZero(e.value + 8 * i + 4, order_);
      out[i].Numerator = static_cast<int32_t>(numerator);
      out[i].Denominator = static_cast<int32_t>(denominator);
    }
  }

  // A text or byte string: count bytes, in the value field when the count
  // is at most 4, else at the offset; the count is capped at cap. Returns
  // the bytes stored (0 when they do not lie inside).
  uint16_t Text(const Entry& e, uint32_t cap, void* out, size_t room) const {
    uint32_t n = e.count < cap ? e.count : cap;
    return Bytes(Where(e, e.count), n, out, room) ? static_cast<uint16_t>(n) : 0;
  }

 private:
  ByteView tiff_;
  ByteOrder order_;
  ByteDemand* demand_;
};

// The IFD at offset, its count, entries and next offset needed first.
template <class Handle>
uint32_t ReadIfd(const Values& values, uint32_t offset, Handle&& handle) {
  values.Need(offset, 2);
  uint16_t count = 0;
  if (values.tiff().U16(offset, values.order(), &count))
    values.Need(size_t{offset} + 2, 12 * size_t{count} + 4);
  return WalkIfd(values.tiff(), values.order(), offset, handle);
}

uint32_t Capped(uint32_t count, uint32_t cap) { return count < cap ? count : cap; }

// Strip offsets and byte counts: SHORT values take 2 bytes each, any other
// type is read as LONG; the values lie in the value field when they fit in
// its 4 bytes. At most kMaxStrips values are kept.
void ReadStripValues(const Values& values, const Entry& e, uint32_t* out) {
  size_t unit = e.type == kTypeShort ? 2 : 4;
  std::memset(out, 0, kMaxStrips * sizeof *out);
  values.Numbers(Values::Where(e, uint64_t{e.count} * unit), unit, out, Capped(e.count, kMaxStrips));
}

// What the entries of one IFD0 or IFD1 remember about its free area.
struct FreeAreaStart {
  const MakerReaders& readers;  // the walk of the area
  bool seen = false;
  uint32_t start = 0;
  // IFD0's free area length is kept as far as the area lies inside the
  // TIFF data (0 when it starts behind it): the writer reserves that many
  // bytes in a rebuilt TIFF head, so a stated length beyond the file must
  // not make a small file ask for gigabytes. IFD1's is written back as it
  // stands and reserves nothing, so it is kept as stated.
  bool cut_to_data = false;

  uint32_t Length(const ByteView& tiff, uint64_t area_start, uint32_t length) const {
    if (!cut_to_data) return length;
    if (area_start >= tiff.size()) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(length, tiff.size() - area_start));
  }
};

// The tags whose reading is more than one step.

void ReadBitsPerSample(const Values& values, const Entry& e, IfdRecord& ifd) {
  if (e.count == 1) {
    std::memset(ifd.BitsPerSample, 0, sizeof ifd.BitsPerSample);
    ifd.BitsPerSample[0] = values.Short(e);
  } else {
    values.Shorts(e.value, ifd.BitsPerSample, 3);
  }
}

// An area stored as the value of FreeOffsets itself, with its length as
// the count, is walked here; with the usual count of 1 the walk finds
// nothing in the value field.
void ReadFreeOffsets(const Values& values, const Entry& e, IfdRecord& ifd, uint32_t* tags,
                     FreeAreaStart& free_area) {
  size_t own = Values::Where(e, e.count);
  ifd.FreeOffsets = e.value;
  ifd.FreeByteCounts = free_area.Length(values.tiff(), own, e.count);
  SetBit(tags, ifd_tag::kFreeByteCounts);
  free_area.seen = true;
  free_area.start = e.value;
  values.Need(own, e.count);
  free_area.readers.free_area(values.tiff(), static_cast<uint32_t>(own), e.count, values.order(), tags,
                              ifd.FreeArea);
}

void ReadFreeByteCounts(const Values& values, const Entry& e, IfdRecord& ifd, uint32_t* tags,
                        FreeAreaStart& free_area) {
  if (e.count > 4) {
    // Several free areas: none of them is one this library walks.
    ifd.FreeByteCounts = 0;
    return;
  }
  ifd.FreeByteCounts = free_area.Length(values.tiff(), free_area.seen ? free_area.start : 0, e.value);
  if (free_area.seen) {
    values.Need(free_area.start, e.value);
    free_area.readers.free_area(values.tiff(), free_area.start, e.value, values.order(), tags, ifd.FreeArea);
  }
}

void ReadMakerNote(const Values& values, const Entry& e, ExifIfdRecord& exif) {
  size_t at = Values::Where(e, e.count);
  exif.MakerNoteOffset = static_cast<uint32_t>(at);
  exif.MakerNoteLength = values.Text(e, kMakerNoteRoom, exif.MakerNote, sizeof exif.MakerNote);
}

void ReadUserComment(const Values& values, const Entry& e, ExifIfdRecord& exif) {
  std::memset(exif.UserCommentCode, 0, sizeof exif.UserCommentCode);
  if (e.count <= 7) {
    values.Text(e, e.count, exif.UserComment, sizeof exif.UserComment);
    return;
  }
  // The 8-byte character code, then the text; both or neither.
  uint32_t text = Capped(e.count - kUserCommentCodeBytes, kTextRoom);
  std::memset(exif.UserComment, 0, sizeof exif.UserComment);
  if (values.tiff().Contains(e.value, size_t{kUserCommentCodeBytes} + text)) {
    values.Bytes(e.value, kUserCommentCodeBytes, exif.UserCommentCode, sizeof exif.UserCommentCode);
    values.Bytes(size_t{e.value} + kUserCommentCodeBytes, text, exif.UserComment, sizeof exif.UserComment);
  }
}

void ReadRelatedSoundFile(const Values& values, const Entry& e, ExifIfdRecord& exif) {
  std::memset(exif.RelatedSoundFile, 0, sizeof exif.RelatedSoundFile);
  if (e.count == kRelatedSoundFileCount) {
    values.Bytes(e.value, kRelatedSoundFileCount, exif.RelatedSoundFile, sizeof exif.RelatedSoundFile);
  }
}

void ReadIsoValues(const Values& values, const Entry& e, ExifIfdRecord& exif) {
  uint32_t n = Capped(e.count, kMaxIsoValues);
  size_t at = e.count <= kIsoValuesInField ? e.field : e.value;
  std::memset(exif.ISOSpeedRatings, 0, sizeof exif.ISOSpeedRatings);
  exif.ISOSpeedRatingsCount = values.Shorts(at, exif.ISOSpeedRatings, n) ? static_cast<uint16_t>(n) : 0;
}

// What each read rule of the tag table does with an entry `e` for the field
// `record.Name` (see exif_tags.h). The specials that need more than the
// record (the free area's start, the tag bits) find them as `tags` and
// `free_area` where their IFD has them.
#define MOLVA_READ_FirstShort(Name, Room) record.Name = values.Short(e)
#define MOLVA_READ_ShortOrLong(Name, Room) record.Name = values.ShortOrLong(e)
#define MOLVA_READ_FirstByte(Name, Room) record.Name = values.Byte(e)
#define MOLVA_READ_FieldLong(Name, Room) record.Name = e.value
#define MOLVA_READ_FieldBytes(Name, Room) values.Raw(e, record.Name, sizeof record.Name)
#define MOLVA_READ_Rationals(Name, Room) values.Rationals(e, record.Name)
#define MOLVA_READ_SRationals(Name, Room) values.SRationals(e, record.Name)
#define MOLVA_READ_Text(Name, Room) values.Text(e, Room, record.Name, sizeof record.Name)
#define MOLVA_READ_CountedText(Name, Room) \
  record.Name##Length = values.Text(e, Room, record.Name, sizeof record.Name)
#define MOLVA_READ_DateAt(Name, Room) \
  values.Bytes(e.value, kDateTimeOriginalBytes, record.Name, sizeof record.Name)
#define MOLVA_READ_BitsPerSample(Name, Room) ReadBitsPerSample(values, e, record)
#define MOLVA_READ_FieldShorts(Name, Room) values.Shorts(e.field, record.Name, std::size(record.Name))
#define MOLVA_READ_Strips(Name, Room) ReadStripValues(values, e, record.Name)
#define MOLVA_READ_StripOffsets(Name, Room) \
  record.StripCount = e.count;              \
  ReadStripValues(values, e, record.Name)
#define MOLVA_READ_FreeOffsets(Name, Room) ReadFreeOffsets(values, e, record, tags, free_area)
#define MOLVA_READ_FreeByteCounts(Name, Room) ReadFreeByteCounts(values, e, record, tags, free_area)
#define MOLVA_READ_MakerNote(Name, Room) ReadMakerNote(values, e, record)
#define MOLVA_READ_UserComment(Name, Room) ReadUserComment(values, e, record)
#define MOLVA_READ_RelatedSoundFile(Name, Room) ReadRelatedSoundFile(values, e, record)
#define MOLVA_READ_IsoValues(Name, Room) ReadIsoValues(values, e, record)

// How the presence bit is marked (the Mark column).
void FlipMark(uint32_t* tags, TagBit bit) { FlipBit(tags, bit); }
void SetMark(uint32_t* tags, TagBit bit) { SetBit(tags, bit); }
void KeptMark(uint32_t*, TagBit) {}

#define MOLVA_READ_CASE(Tag, Name, Word, Mask, Marking, Read, Kind, Type, Count, Room) \
  case Tag:                                                                            \
    MOLVA_READ_##Read(Name, Room);                                                     \
    Marking##Mark(tags, TagBit{Word, Mask});                                           \
    break;

void HandleIfdEntry(const Values& values, const Entry& e, IfdRecord& record, uint32_t* tags,
                    FreeAreaStart& free_area) {
  switch (e.tag) {
    MOLVA_IMAGE_TAGS(MOLVA_READ_CASE)
    default:
      SetBit(tags, ifd_tag::kOtherTag);
      break;
  }
}

void HandleExifEntry(const Values& values, const Entry& e, ExifIfdRecord& record, uint32_t* tags) {
  switch (e.tag) {
    MOLVA_EXIF_TAGS(MOLVA_READ_CASE)
    default:
      SetBit(tags, exif_tag::kOtherTag);
      break;
  }
}

void HandleGpsEntry(const Values& values, const Entry& e, GpsIfdRecord& record, uint32_t* tags) {
  switch (e.tag) {
    MOLVA_GPS_TAGS(MOLVA_READ_CASE)
    default:
      SetBit(tags, gps_tag::kOtherTag);
      break;
  }
}

void HandleInteropEntry(const Values& values, const Entry& e, InteropIfdRecord& record, uint32_t* tags) {
  switch (e.tag) {
    MOLVA_INTEROP_TAGS(MOLVA_READ_CASE)
    default:
      SetBit(tags, interop_tag::kOtherTag);
      break;
  }
}

#undef MOLVA_READ_CASE
#undef MOLVA_READ_FirstShort
#undef MOLVA_READ_ShortOrLong
#undef MOLVA_READ_FirstByte
#undef MOLVA_READ_FieldLong
#undef MOLVA_READ_FieldBytes
#undef MOLVA_READ_Rationals
#undef MOLVA_READ_SRationals
#undef MOLVA_READ_Text
#undef MOLVA_READ_CountedText
#undef MOLVA_READ_DateAt
#undef MOLVA_READ_BitsPerSample
#undef MOLVA_READ_FieldShorts
#undef MOLVA_READ_Strips
#undef MOLVA_READ_StripOffsets
#undef MOLVA_READ_FreeOffsets
#undef MOLVA_READ_FreeByteCounts
#undef MOLVA_READ_MakerNote
#undef MOLVA_READ_UserComment
#undef MOLVA_READ_RelatedSoundFile
#undef MOLVA_READ_IsoValues

uint32_t ReadMainIfd(const Values& values, const MakerReaders& readers, uint32_t offset, IfdRecord& ifd,
                     uint32_t* tags, bool is_ifd0) {
  FreeAreaStart free_area{readers};
  free_area.cut_to_data = is_ifd0;
  return ReadIfd(values, offset, [&](const Entry& e) { HandleIfdEntry(values, e, ifd, tags, free_area); });
}

// IFD1's thumbnail: the first strip when its byte count is not 0, else the
// JPEG interchange format stream. It is copied only when it lies wholly
// inside the data; a thumbnail taken before (from an earlier Exif APP1 of
// the same image) is replaced.
ResultCode TakeThumbnail(const Values& values, TiffScanState& scan, TiffRecord& record) {
  const IfdRecord& ifd1 = record.Ifd1;
  uint32_t offset = ifd1.StripOffsets[0];
  uint32_t length = ifd1.StripByteCounts[0];
  if (length == 0) {
    offset = ifd1.JPEGInterchangeFormat;
    length = ifd1.JPEGInterchangeFormatLength;
  }
  if (length == 0) return XIF_OK;
  ReleaseRecord(record);
  record.ThumbnailSize = 0;
  ByteView thumbnail;
  if (!values.tiff().Sub(offset, length, &thumbnail)) return XIF_OK;
  values.Need(offset, length);
  return CopyAndScanThumbnail(thumbnail, scan.ThumbnailScan, record.ThumbnailTables, &record.ThumbnailBlock,
                              &record.ThumbnailSize);
}

}  // namespace

size_t ExifPrefixSize(const ByteView& data) { return data.Equals(0, "Exif", 4) ? 6 : 0; }

ResultCode ReadTiffData(const ByteView& data, uint32_t offset_limit, const MakerReaders& readers,
                        TiffScanState& scan, TiffRecord& record, ByteDemand* demand) {
  NeedBytes(demand, data, 0, 16);  // the identifier and the header
  size_t prefix = ExifPrefixSize(data);
  if (prefix != 0) std::memcpy(record.ExifIdentifier, "Exif", 4);
  ByteView tiff = data.FromOrEmpty(prefix);
  if (tiff.empty()) return XIF_ERR_FORMAT;

  // The header: byte order, magic (not checked) and the IFD0 offset.
  scan.TiffHeaderBits |= header_bit::kByteOrderRead;
  ByteOrder order;
  if (!tiff.U16Big(0, &record.TiffByteOrder) || !TiffByteOrderOf(tiff, &order)) return XIF_ERR_FORMAT;
  if (order == ByteOrder::kLittle) {
    scan.TiffHeaderBits |= header_bit::kLittleEndian;
  } else {
    scan.TiffHeaderBits &= ~header_bit::kLittleEndian;
  }
  scan.TiffHeaderBits |= header_bit::kMagicRead | header_bit::kIfd0OffsetRead;
  if (!tiff.U16(2, order, &record.TiffMagic) || !tiff.U32(4, order, &record.Ifd0Offset)) {
    return XIF_ERR_FORMAT;
  }
  if (record.Ifd0Offset >= tiff.size()) return XIF_ERR_FORMAT;

  Values values(tiff, order, demand);
  IfdRecord& ifd0 = record.Ifd0;
  ifd0.NextIfdOffset = ReadMainIfd(values, readers, record.Ifd0Offset, ifd0, scan.Ifd0Tags, true);
  if (ifd0.NextIfdOffset > offset_limit) ifd0.NextIfdOffset = 0;
  if (ifd0.ExifIfdPointer > offset_limit) ifd0.ExifIfdPointer = 0;
  if (ifd0.GPSInfoIfdPointer > offset_limit) ifd0.GPSInfoIfdPointer = 0;

  if (ifd0.NextIfdOffset != 0) {
    IfdRecord& ifd1 = record.Ifd1;
    ifd1.NextIfdOffset = ReadMainIfd(values, readers, ifd0.NextIfdOffset, ifd1, scan.Ifd1Tags, false);
    if (ifd1.NextIfdOffset > offset_limit) ifd1.NextIfdOffset = 0;  // never followed
    ResultCode r = TakeThumbnail(values, scan, record);
    if (r != XIF_OK) return r;
  }

  ExifIfdRecord& exif = record.ExifIfd;
  if (ifd0.ExifIfdPointer != 0) {
    exif.NextIfdOffset = ReadIfd(values, ifd0.ExifIfdPointer,
                                 [&](const Entry& e) { HandleExifEntry(values, e, exif, scan.ExifTags); });
  }
  if (ifd0.GPSInfoIfdPointer != 0) {
    GpsIfdRecord& gps = record.GpsIfd;
    gps.NextIfdOffset = ReadIfd(values, ifd0.GPSInfoIfdPointer,
                                [&](const Entry& e) { HandleGpsEntry(values, e, gps, &scan.GpsTags); });
  }
  if (exif.InteroperabilityIfdPointer > offset_limit) exif.InteroperabilityIfdPointer = 0;
  if (exif.InteroperabilityIfdPointer != 0) {
    InteropIfdRecord& interop = record.InteropIfd;
    interop.NextIfdOffset = ReadIfd(values, exif.InteroperabilityIfdPointer, [&](const Entry& e) {
      HandleInteropEntry(values, e, interop, &scan.InteropTags);
    });
  }
  return XIF_OK;
}

}  // namespace molva
