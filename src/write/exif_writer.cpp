// exif_writer.cpp - the APP1 / TIFF head serialiser, the MPF segment builder
// and the joining of segment blocks (see exif_writer.h).
//
// BuildExifBlock works in four steps: collect the entries each IFD will
// hold (tag, type, count and a pointer to the host-order values in the
// record), place the IFDs and their out-of-line values, store the computed
// values (pointers, offsets) into the record, then allocate the exact size
// and write everything in one pass. The entries point into the record, so
// the computed values stored in the third step are what the fourth writes.
#include "write/exif_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/exif_tags.h"
#include "core/ifd_walk.h"
#include "core/jpeg_segments.h"
#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "platform/platform.h"
#include "write/output_block.h"

namespace molva {
namespace {

using T = TiffType;

uint32_t UnitSize(TiffType type) {
  switch (type) {
    case T::Short:
      return 2;
    case T::Long:
    case T::SLong:
      return 4;
    case T::Rational:
    case T::SRational:
      return 8;
    default:
      return 1;
  }
}

constexpr uint16_t kTiffBigEndian = 0x4D4D;  // "MM"
constexpr uint16_t kTiffMagic = 42;
constexpr uint32_t kIfd0Offset = 8;
constexpr uint32_t kTiffHeaderSize = 8;
constexpr uint32_t kApp1HeaderSize = 10;  // FF E1, length, "Exif\0\0"

struct Entry {
  uint16_t tag;
  TiffType type;
  uint32_t count;
  // count values of the type, in host order: bytes, uint16_t, uint32_t,
  // Rational or SRational.
  const void* values;
  // The last byte is written as zero (texts measured by their length whose
  // field may hold no zero there).
  bool zero_last;
  uint64_t value_offset;  // from the TIFF header; for out-of-line values

  uint64_t ValueBytes() const { return uint64_t{count} * UnitSize(type); }
  bool OutOfLine() const { return type == T::Rational || type == T::SRational || ValueBytes() > 4; }
  uint64_t StoredBytes() const { return OutOfLine() ? ValueBytes() + (ValueBytes() & 1) : 0; }
};

class Ifd {
 public:
  static constexpr uint32_t kMaxEntries = kMaxLayoutEntries;

  void Add(uint16_t tag, TiffType type, uint32_t count, const void* values, bool zero_last = false) {
    // The tables below hold fewer tags than the room; a full IFD would be a
    // fault of these tables, and the extra entry is dropped.
    if (count_ == kMaxEntries) return;
    entries_[count_++] = Entry{tag, type, count, values, zero_last, 0};
  }

  uint32_t count() const { return count_; }
  const Entry& entry(uint32_t i) const { return entries_[i]; }
  uint64_t offset() const { return offset_; }

  // Entry count, entries, next-IFD offset and the out-of-line values.
  uint64_t Size() const {
    uint64_t size = 2 + uint64_t{kIfdEntrySize} * count_ + 4;
    for (uint32_t i = 0; i < count_; ++i) size += entries_[i].StoredBytes();
    return size;
  }

  // Sorts the entries by tag and places the IFD and its values at offset
  // (from the TIFF header).
  void Place(uint64_t offset) {
    std::stable_sort(entries_.begin(), entries_.begin() + count_,
                     [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    offset_ = offset;
    uint64_t value = offset + 2 + uint64_t{kIfdEntrySize} * count_ + 4;
    for (uint32_t i = 0; i < count_; ++i) {
      if (!entries_[i].OutOfLine()) continue;
      entries_[i].value_offset = value;
      value += entries_[i].StoredBytes();
    }
  }

  // Where the value of the entry with this tag lies (from the TIFF header):
  // its out-of-line place, or the value field of the entry itself.
  bool ValueOffsetOf(uint16_t tag, uint64_t* offset) const {
    for (uint32_t i = 0; i < count_; ++i) {
      if (entries_[i].tag != tag) continue;
      *offset =
          entries_[i].OutOfLine() ? entries_[i].value_offset : offset_ + 2 + uint64_t{kIfdEntrySize} * i + 8;
      return true;
    }
    return false;
  }

  void Write(ByteWriter& w, uint32_t next_ifd) const {
    w.U16(static_cast<uint16_t>(count_));
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry& e = entries_[i];
      w.U16(e.tag);
      w.U16(static_cast<uint16_t>(e.type));
      w.U32(e.count);
      if (e.OutOfLine()) {
        w.U32(static_cast<uint32_t>(e.value_offset));
      } else {
        const size_t start = w.position();
        WriteValues(w, e);
        w.Fill(4 - (w.position() - start), 0);
      }
    }
    w.U32(next_ifd);
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry& e = entries_[i];
      if (!e.OutOfLine()) continue;
      WriteValues(w, e);
      if (e.ValueBytes() & 1) w.U8(0);
    }
  }

  void Describe(ExifLayoutIfd* out) const {
    out->Written = true;
    out->Offset = static_cast<uint32_t>(offset_);
    out->Size = static_cast<uint32_t>(Size());
    out->EntryCount = count_;
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry& e = entries_[i];
      out->Entries[i] = ExifLayoutEntry{e.tag, static_cast<uint16_t>(e.type), e.count,
                                        e.OutOfLine() ? static_cast<uint32_t>(e.value_offset) : 0u};
    }
  }

 private:
  static void WriteValues(ByteWriter& w, const Entry& e) {
    switch (e.type) {
      case T::Short: {
        const auto* v = static_cast<const uint16_t*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) w.U16(v[i]);
        break;
      }
      case T::Long:
      case T::SLong: {
        const auto* v = static_cast<const uint32_t*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) w.U32(v[i]);
        break;
      }
      case T::Rational: {
        const auto* v = static_cast<const Rational*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) {
          w.U32(v[i].Numerator);
          w.U32(v[i].Denominator);
        }
        break;
      }
      case T::SRational: {
        const auto* v = static_cast<const SRational*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) {
          w.U32(static_cast<uint32_t>(v[i].Numerator));
          w.U32(static_cast<uint32_t>(v[i].Denominator));
        }
        break;
      }
      default:
        if (e.zero_last && e.count != 0) {
          w.Bytes(e.values, e.count - 1);
          w.U8(0);
        } else {
          w.Bytes(e.values, e.count);
        }
        break;
    }
  }

  std::array<Entry, kMaxEntries> entries_{};
  uint32_t count_ = 0;
  uint64_t offset_ = 0;
};

// A text or byte count that the field can hold.
uint32_t Capped(uint32_t count, size_t room) { return count < room ? count : static_cast<uint32_t>(room); }

// The length of a zero-terminated text in a field of room bytes, counting
// at most room - 1 characters, plus its zero byte.
uint32_t TextCountWithZero(const uint8_t* field, size_t room) {
  // The scan stops one short of room, so an unterminated field gives at most room: with room 11, a
  // text of 10 characters gives 11 and an empty one gives 1.
  size_t n = 0;
  while (n + 1 < room && field[n] != 0) ++n;
  return static_cast<uint32_t>(n + 1);
}

// Strips the record can hold.
uint32_t HeldStrips(const IfdRecord& ifd) { return Capped(ifd.StripCount, kMaxStrips); }

// The number of values of a field as Whole writes it: the elements of an
// array (the bytes of a text), 1 for a single value.
template <class Field>
constexpr uint32_t ValuesIn(const Field&) {
  return static_cast<uint32_t>(sizeof(Field) / sizeof(std::remove_all_extents_t<Field>));
}

// What each count rule of the tag table writes for the field `record.Name`
// (see exif_tags.h); a rule of one tag has its tag's code.
#define MOLVA_WRITE_Whole(Tag, Type, Name) out.Add(Tag, T::Type, ValuesIn(record.Name), &record.Name)
#define MOLVA_WRITE_Length(Tag, Type, Name) \
  out.Add(Tag, T::Type, Capped(record.Name##Length, sizeof record.Name), record.Name)
#define MOLVA_WRITE_ZeroedText(Tag, Type, Name) \
  record.Name[sizeof record.Name - 1] = 0;      \
  out.Add(Tag, T::Type, TextCountWithZero(record.Name, sizeof record.Name), record.Name)
// At most 10 characters and the zero byte; the zero is written even when
// the field holds none there.
#define MOLVA_WRITE_DateStamp(Tag, Type, Name) \
  out.Add(Tag, T::Type, TextCountWithZero(record.Name, sizeof record.Name - 1), record.Name, true)
#define MOLVA_WRITE_HeldStrips(Tag, Type, Name) out.Add(Tag, T::Type, HeldStrips(record), record.Name)
#define MOLVA_WRITE_BitsPerSample(Tag, Type, Name) \
  out.Add(Tag, T::Type, record.Name[1] != 0 && record.Name[2] != 0 ? 3 : 1, record.Name)
#define MOLVA_WRITE_IsoCount(Tag, Type, Name) \
  out.Add(Tag, T::Type, Capped(record.ISOSpeedRatingsCount, kMaxIsoValues), record.Name)
#define MOLVA_WRITE_MakerNoteLength(Tag, Type, Name) \
  out.Add(Tag, T::Type, Capped(record.MakerNoteLength, kMakerNoteRoom), record.Name)
// The 8 code bytes and the whole 256-byte text area, zeros included.
#define MOLVA_WRITE_UserCommentArea(Tag, Type, Name)            \
  std::memcpy(user_comment, record.UserCommentCode, 8);         \
  std::memcpy(user_comment + 8, record.UserComment, kTextRoom); \
  out.Add(Tag, T::Type, 8 + kTextRoom, user_comment)
#define MOLVA_WRITE_None(Tag, Type, Name)

#define MOLVA_WRITE_ENTRY(Tag, Name, Word, Mask, Mark, Read, Kind, Type, Count, Room) \
  if (HasBit(tags, TagBit{Word, Mask})) {                                             \
    MOLVA_WRITE_##Count(Tag, Type, Name);                                             \
  }

// IFD0 and IFD1 share one table.
void CollectImageIfd(Ifd& out, const uint32_t* tags, IfdRecord& record) {
  MOLVA_IMAGE_TAGS(MOLVA_WRITE_ENTRY)
}

// The Exif IFD. user_comment: 264 bytes of room for the code and the text.
void CollectExifIfd(Ifd& out, const uint32_t* tags, ExifIfdRecord& record, uint8_t* user_comment) {
  MOLVA_EXIF_TAGS(MOLVA_WRITE_ENTRY)
}

void CollectGpsIfd(Ifd& out, const uint32_t* tags, GpsIfdRecord& record) { MOLVA_GPS_TAGS(MOLVA_WRITE_ENTRY) }

void CollectInteropIfd(Ifd& out, const uint32_t* tags, InteropIfdRecord& record) {
  MOLVA_INTEROP_TAGS(MOLVA_WRITE_ENTRY)
}

#undef MOLVA_WRITE_ENTRY
#undef MOLVA_WRITE_Whole
#undef MOLVA_WRITE_Length
#undef MOLVA_WRITE_ZeroedText
#undef MOLVA_WRITE_DateStamp
#undef MOLVA_WRITE_HeldStrips
#undef MOLVA_WRITE_BitsPerSample
#undef MOLVA_WRITE_IsoCount
#undef MOLVA_WRITE_MakerNoteLength
#undef MOLVA_WRITE_UserCommentArea
#undef MOLVA_WRITE_None

// Stores strip i at base + the byte counts of the strips before it; false
// when an offset does not fit in 32 bits.
bool PlaceStrips(IfdRecord& ifd, uint64_t base) {
  // Kept in 64 bits so that a start past the 32-bit range is noticed instead of wrapping. With
  // base 1000 and byte counts 300 and 200 the strips go to 1000 and 1300.
  uint64_t at = base;
  for (uint32_t i = 0; i < HeldStrips(ifd); ++i) {
    if (at > UINT32_MAX) return false;
    ifd.StripOffsets[i] = static_cast<uint32_t>(at);
    at += ifd.StripByteCounts[i];
  }
  return true;
}

// The record may come from a little-endian file, but the output is big-endian throughout, so the
// header fields and bits are reset to describe the new block. The values the entries point to are
// in host order and are converted only when written.
void NormaliseHeader(TiffScanState& scan, TiffRecord& record) {
  std::memcpy(record.ExifIdentifier, "Exif", 4);
  record.TiffByteOrder = kTiffBigEndian;
  record.TiffMagic = kTiffMagic;
  record.Ifd0Offset = kIfd0Offset;
  scan.TiffHeaderBits |= header_bit::kByteOrderRead | header_bit::kMagicRead | header_bit::kIfd0OffsetRead;
  scan.TiffHeaderBits &= ~header_bit::kLittleEndian;
}

uint32_t U32(uint64_t v) { return static_cast<uint32_t>(v); }

}  // namespace

uint32_t WrittenTextBytes(const FieldInfo& field) {
  const uint32_t room = field.room != 0 ? field.room : static_cast<uint32_t>(field.size);
  switch (field.write) {
    case WriteCount::ZeroedText:
      return room - 1;
    case WriteCount::DateStamp:
      return room - 2;
    default:
      return room;
  }
}

ResultCode BuildExifBlock(MemBlock* block, uint32_t* size, uint32_t mode, TiffScanState& scan,
                          TiffRecord& record, MemBlock thumbnail, uint32_t thumbnail_size,
                          ExifLayout* layout) {
  *block = 0;
  *size = 0;
  mode &= 0xFFFF;
  if (mode != kExifApp1Mode && mode != kExifTiffHeadMode && mode != kExifTiffHeadMode7) return XIF_ERR_PARAM;
  const bool has_thumbnail = thumbnail != 0;
  if (has_thumbnail && CheckStatedSize(thumbnail, thumbnail_size) != XIF_OK) return XIF_ERR_PARAM;

  NormaliseHeader(scan, record);

  // 1. The entries of every IFD that is written.
  const bool has_exif = HasBit(scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  const bool has_gps = HasBit(scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer);
  const bool has_interop = has_exif && HasBit(scan.ExifTags, exif_tag::kInteroperabilityIfdPointer);
  Ifd ifd0, exif, gps, interop, ifd1;
  uint8_t user_comment[8 + kTextRoom];
  CollectImageIfd(ifd0, scan.Ifd0Tags, record.Ifd0);
  if (has_exif) CollectExifIfd(exif, scan.ExifTags, record.ExifIfd, user_comment);
  if (has_gps) CollectGpsIfd(gps, &scan.GpsTags, record.GpsIfd);
  if (has_interop) CollectInteropIfd(interop, &scan.InteropTags, record.InteropIfd);
  if (has_thumbnail) CollectImageIfd(ifd1, scan.Ifd1Tags, record.Ifd1);

  // 2. Places, from the TIFF header; the free area is the block's last
  // bytes, behind the zero bytes that make the rest a multiple of 4.
  const uint64_t tiff_start = mode == kExifApp1Mode ? kApp1HeaderSize : 0;
  uint64_t at = kTiffHeaderSize;
  ifd0.Place(at);
  at += ifd0.Size();
  if (has_exif) {
    exif.Place(at);
    at += exif.Size();
  }
  if (has_gps) {
    gps.Place(at);
    at += gps.Size();
  }
  if (has_interop) {
    interop.Place(at);
    at += interop.Size();
  }
  uint64_t thumbnail_at = 0;
  if (has_thumbnail) {
    ifd1.Place(at);
    at += ifd1.Size();
    thumbnail_at = at;
    at += thumbnail_size;
  }
  const bool free_marked = HasBit(scan.Ifd0Tags, ifd_tag::kFreeByteCounts);
  const uint64_t free_size = free_marked && record.Ifd0.FreeByteCounts > 1 ? record.Ifd0.FreeByteCounts : 0;
  const uint64_t block_size = (tiff_start + at + free_size + 3) / 4 * 4;
  const uint64_t free_at = block_size - free_size - tiff_start;

  if (layout != nullptr) {
    std::memset(layout, 0, sizeof *layout);
    layout->BlockSize = U32(block_size);
    layout->TiffHeaderStart = U32(tiff_start);
    ifd0.Describe(&layout->Ifds[kLayoutIfd0]);
    if (has_exif) exif.Describe(&layout->Ifds[kLayoutExif]);
    if (has_gps) gps.Describe(&layout->Ifds[kLayoutGps]);
    if (has_interop) interop.Describe(&layout->Ifds[kLayoutInterop]);
    if (has_thumbnail) ifd1.Describe(&layout->Ifds[kLayoutIfd1]);
    layout->ThumbnailOffset = U32(thumbnail_at);
    layout->ThumbnailSize = has_thumbnail ? thumbnail_size : 0;
    layout->FreeAreaOffset = U32(free_at);
    layout->FreeAreaSize = U32(free_size);
  }
  if (mode == kExifApp1Mode && block_size > kMaxApp1Block) return XIF_ERR_FORMAT;
  if (block_size > UINT32_MAX) return XIF_ERR_FORMAT;

  // 3. The computed values, into the record.
  IfdRecord& i0 = record.Ifd0;
  if (!PlaceStrips(i0, block_size)) return XIF_ERR_FORMAT;
  if (has_thumbnail && !PlaceStrips(record.Ifd1, thumbnail_at)) return XIF_ERR_FORMAT;
  if (has_exif) i0.ExifIfdPointer = U32(exif.offset());
  if (has_gps) {
    i0.GPSInfoIfdPointer = U32(gps.offset());
    record.GpsIfd.NextIfdOffset = 0;
  }
  if (has_exif) record.ExifIfd.NextIfdOffset = 0;
  if (has_interop) {
    record.ExifIfd.InteroperabilityIfdPointer = U32(interop.offset());
    record.InteropIfd.NextIfdOffset = 0;
  }
  i0.NextIfdOffset = has_thumbnail ? U32(ifd1.offset()) : 0;
  i0.FreeOffsets = U32(free_at);
  if (has_thumbnail) {
    record.Ifd1.JPEGInterchangeFormat = U32(thumbnail_at);
    record.Ifd1.JPEGInterchangeFormatLength = thumbnail_size;
    record.Ifd1.NextIfdOffset = 0;
  }

  // 4. One block of the exact size, written in one pass.
  LockedBlock thumbnail_lock;
  ByteView thumbnail_bytes;
  if (has_thumbnail) {
    ResultCode result = LockInput(thumbnail, thumbnail_size, &thumbnail_lock, &thumbnail_bytes);
    if (result != XIF_OK) return result;
  }
  OwnedBlock out;
  if (!out.Allocate(U32(block_size))) return XIF_ERR_MEMORY;
  LockedBlock locked(out.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes(), ByteOrder::kBig);
  if (mode == kExifApp1Mode) {
    w.U16(jpeg_marker::kApp1);
    w.U16(static_cast<uint16_t>(block_size - 2));
    w.Bytes("Exif\0\0", 6);
  }
  w.U16(kTiffBigEndian);
  w.U16(kTiffMagic);
  w.U32(kIfd0Offset);
  ifd0.Write(w, i0.NextIfdOffset);
  if (has_exif) {
    uint64_t note_at = 0;
    if (exif.ValueOffsetOf(tag_number::kMakerNote, &note_at)) {
      // Rebuilds the maker note for its new place; one that cannot be
      // rebuilt (it would grow, or the reader refuses it) is written as it
      // stands, its offsets moved along with it.
      if (BuildMakerNote(record.ExifIfd, U32(note_at), scan.ExifTags) != XIF_OK) {
        MoveMakerNote(record.ExifIfd, U32(note_at), scan.ExifTags);
      }
    }
    exif.Write(w, 0);
  }
  if (has_gps) gps.Write(w, 0);
  if (has_interop) interop.Write(w, 0);
  if (has_thumbnail) {
    ifd1.Write(w, 0);
    w.View(thumbnail_bytes);
  }
  // The rest (padding and free area) is already zero.
  if (!w.ok() || w.position() != tiff_start + at) return XIF_ERR_FORMAT;
  locked.Unlock();
  *block = out.Release();
  *size = U32(block_size);
  return XIF_OK;
}

namespace {

constexpr uint32_t kMpfSegmentHeaderSize = 8;  // FF E2, length, "MPF\0"
constexpr uint32_t kMpEntryBytes = 16;

// Turns one little-endian MP entry (attribute, size, offset: u32; two
// dependent-image entry numbers: u16) into big-endian, in place.
void MpEntryToBigEndian(uint8_t* entry) {
  MutableByteView bytes(entry, kMpEntryBytes);
  const ByteView view = bytes.view();
  for (size_t at : {0u, 4u, 8u}) {
    uint32_t v = view.U32OrZero(at, ByteOrder::kLittle);
    bytes.PutU32(at, ByteOrder::kBig, v);
  }
  for (size_t at : {12u, 14u}) {
    uint16_t v = view.U16OrZero(at, ByteOrder::kLittle);
    bytes.PutU16(at, ByteOrder::kBig, v);
  }
}

}  // namespace

ResultCode BuildMpfSegment(MemBlock* block, uint32_t* size, uint32_t mode, uint32_t& mpf_header_bits,
                           uint32_t mpf_tags, MpfRecord& mpf) {
  *block = 0;
  *size = 0;
  if (mode != kMpfApp2Mode && mode != kMpfBareMode) return XIF_ERR_PARAM;

  if ((mpf_header_bits & header_bit::kLittleEndian) != 0) {
    for (auto& entry : mpf.MPEntry) MpEntryToBigEndian(entry);
  }
  std::memcpy(mpf.Identifier, "MPF", 4);
  mpf.ByteOrder = kTiffBigEndian;
  mpf.Magic = kTiffMagic;
  mpf.FirstIfdOffset = kIfd0Offset;
  mpf.NextIfdOffset = 0;
  mpf_header_bits |= header_bit::kByteOrderRead | header_bit::kMagicRead | header_bit::kIfd0OffsetRead;
  mpf_header_bits &= ~header_bit::kLittleEndian;

  // Only what the area holds is written.
  const uint32_t entry_bytes = Capped(mpf.MPEntryCount, sizeof mpf.MPEntry);
  uint32_t images = mpf.NumberOfImages;
  if ((mpf_tags & mpf_tag::kMPEntry) != 0 && mpf.MPEntryCount > sizeof mpf.MPEntry) {
    images = std::min(images, kMaxMpEntries);
  }
  Ifd index;
  if (mpf_tags & mpf_tag::kMPFVersion) {
    index.Add(45056, T::Undefined, Capped(mpf.MPFVersionCount, sizeof mpf.MPFVersion), mpf.MPFVersion);
  }
  if (mpf_tags & mpf_tag::kNumberOfImages)
    index.Add(45057, T::Long, Capped(mpf.NumberOfImagesCount, 1), &images);
  if (mpf_tags & mpf_tag::kMPEntry) index.Add(45058, T::Undefined, entry_bytes, mpf.MPEntry);
  index.Place(kIfd0Offset);

  const uint32_t head = mode == kMpfApp2Mode ? kMpfSegmentHeaderSize : 0;
  const uint32_t block_size = U32((head + kTiffHeaderSize + index.Size() + 3) / 4 * 4);

  OwnedBlock out;
  if (!out.Allocate(block_size)) return XIF_ERR_MEMORY;
  LockedBlock locked(out.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes(), ByteOrder::kBig);
  if (mode == kMpfApp2Mode) {
    w.U16(jpeg_marker::kApp2);
    w.U16(static_cast<uint16_t>(block_size - 2));
    w.Bytes("MPF", 4);
  }
  w.U16(kTiffBigEndian);
  w.U16(kTiffMagic);
  w.U32(kIfd0Offset);
  index.Write(w, 0);
  if (!w.ok()) return XIF_ERR_FORMAT;
  locked.Unlock();
  *block = out.Release();
  *size = block_size;
  return XIF_OK;
}

ResultCode JoinSegmentBlocks(MemBlock* block, uint32_t* size, MemBlock app1, uint32_t app1_size,
                             MemBlock app2, uint32_t app2_size, MemBlock app5, uint32_t app5_size) {
  *block = 0;
  *size = 0;
  const MemBlock parts[3] = {app1, app2, app5};
  const uint32_t sizes[3] = {app1_size, app2_size, app5_size};
  for (int i = 0; i < 3; ++i) {
    if (sizes[i] != 0 && CheckStatedSize(parts[i], sizes[i]) != XIF_OK) return XIF_ERR_PARAM;
  }
  // The first operand makes the whole sum 64-bit, so three large sizes cannot wrap around to a
  // small total that would pass the next test.
  const uint64_t total = uint64_t{app1_size} + app2_size + app5_size;
  if (total > UINT32_MAX) return XIF_ERR_MEMORY;
  if (total == 0) return XIF_OK;  // nothing to join: no block

  OwnedBlock out;
  if (!out.Allocate(U32(total))) return XIF_ERR_MEMORY;
  LockedBlock locked(out.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes());
  // The parts go out in the fixed order APP1, APP2, APP5, and each is locked only while it is
  // copied.
  for (int i = 0; i < 3; ++i) {
    LockedBlock part;
    ByteView bytes;
    ResultCode result = LockInput(parts[i], sizes[i], &part, &bytes);
    if (result != XIF_OK) return result;
    w.View(bytes);
  }
  if (!w.ok()) return XIF_ERR_FORMAT;
  locked.Unlock();
  *block = out.Release();
  *size = U32(total);
  return XIF_OK;
}

}  // namespace molva
