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

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "platform/platform.h"
#include "write/output_block.h"

namespace molva {
namespace {

enum FieldType : uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
  kSLong = 9,
  kSRational = 10,
};

uint32_t UnitSize(uint16_t type) {
  switch (type) {
    case kShort:
      return 2;
    case kLong:
    case kSLong:
      return 4;
    case kRational:
    case kSRational:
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
constexpr uint32_t kEntrySize = 12;

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  // count values of the type, in host order: bytes, uint16_t, uint32_t,
  // Rational or SRational.
  const void* values;
  // The last byte is written as zero (texts measured by their length whose
  // field may hold no zero there).
  bool zero_last;
  uint64_t value_offset;  // from the TIFF header; for out-of-line values

  uint64_t ValueBytes() const { return uint64_t{count} * UnitSize(type); }
  bool OutOfLine() const { return type == kRational || type == kSRational || ValueBytes() > 4; }
  uint64_t StoredBytes() const { return OutOfLine() ? ValueBytes() + (ValueBytes() & 1) : 0; }
};

class Ifd {
 public:
  static constexpr uint32_t kMaxEntries = kMaxLayoutEntries;

  void Add(uint16_t tag, uint16_t type, uint32_t count, const void* values, bool zero_last = false) {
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
    uint64_t size = 2 + uint64_t{kEntrySize} * count_ + 4;
    for (uint32_t i = 0; i < count_; ++i) size += entries_[i].StoredBytes();
    return size;
  }

  // Sorts the entries by tag and places the IFD and its values at offset
  // (from the TIFF header).
  void Place(uint64_t offset) {
    std::stable_sort(entries_.begin(), entries_.begin() + count_,
                     [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    offset_ = offset;
    uint64_t value = offset + 2 + uint64_t{kEntrySize} * count_ + 4;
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
          entries_[i].OutOfLine() ? entries_[i].value_offset : offset_ + 2 + uint64_t{kEntrySize} * i + 8;
      return true;
    }
    return false;
  }

  void Write(ByteWriter& w, uint32_t next_ifd) const {
    w.U16(static_cast<uint16_t>(count_));
    for (uint32_t i = 0; i < count_; ++i) {
      const Entry& e = entries_[i];
      w.U16(e.tag);
      w.U16(e.type);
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
      out->Entries[i] =
          ExifLayoutEntry{e.tag, e.type, e.count, e.OutOfLine() ? static_cast<uint32_t>(e.value_offset) : 0u};
    }
  }

 private:
  static void WriteValues(ByteWriter& w, const Entry& e) {
    switch (e.type) {
      case kShort: {
        const auto* v = static_cast<const uint16_t*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) w.U16(v[i]);
        break;
      }
      case kLong:
      case kSLong: {
        const auto* v = static_cast<const uint32_t*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) w.U32(v[i]);
        break;
      }
      case kRational: {
        const auto* v = static_cast<const Rational*>(e.values);
        for (uint32_t i = 0; i < e.count; ++i) {
          w.U32(v[i].Numerator);
          w.U32(v[i].Denominator);
        }
        break;
      }
      case kSRational: {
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
  size_t n = 0;
  while (n + 1 < room && field[n] != 0) ++n;
  return static_cast<uint32_t>(n + 1);
}

// Strips the record can hold.
uint32_t HeldStrips(const IfdRecord& ifd) { return Capped(ifd.StripCount, kMaxStrips); }

// IFD0 and IFD1 share one table.
void CollectImageIfd(Ifd& out, const uint32_t* tags, IfdRecord& ifd) {
  using namespace ifd_tag;
  const uint32_t strips = HeldStrips(ifd);
  if (HasBit(tags, kImageWidth)) out.Add(256, kLong, 1, &ifd.ImageWidth);
  if (HasBit(tags, kImageLength)) out.Add(257, kLong, 1, &ifd.ImageLength);
  if (HasBit(tags, kBitsPerSample)) {
    const bool three = ifd.BitsPerSample[1] != 0 && ifd.BitsPerSample[2] != 0;
    out.Add(258, kShort, three ? 3 : 1, ifd.BitsPerSample);
  }
  if (HasBit(tags, kCompression)) out.Add(259, kShort, 1, &ifd.Compression);
  if (HasBit(tags, kPhotometricInterpretation)) out.Add(262, kShort, 1, &ifd.PhotometricInterpretation);
  if (HasBit(tags, kImageDescription)) {
    out.Add(270, kAscii, Capped(ifd.ImageDescriptionLength, sizeof ifd.ImageDescription),
            ifd.ImageDescription);
  }
  if (HasBit(tags, kMake)) out.Add(271, kAscii, Capped(ifd.MakeLength, sizeof ifd.Make), ifd.Make);
  if (HasBit(tags, kModel)) out.Add(272, kAscii, sizeof ifd.Model, ifd.Model);
  if (HasBit(tags, kStripOffsets)) out.Add(273, kLong, strips, ifd.StripOffsets);
  if (HasBit(tags, kOrientation)) out.Add(274, kShort, 1, &ifd.Orientation);
  if (HasBit(tags, kSamplesPerPixel)) out.Add(277, kShort, 1, &ifd.SamplesPerPixel);
  if (HasBit(tags, kRowsPerStrip)) out.Add(278, kLong, 1, &ifd.RowsPerStrip);
  if (HasBit(tags, kStripByteCounts)) out.Add(279, kLong, strips, ifd.StripByteCounts);
  if (HasBit(tags, kXResolution)) out.Add(282, kRational, 1, &ifd.XResolution);
  if (HasBit(tags, kYResolution)) out.Add(283, kRational, 1, &ifd.YResolution);
  if (HasBit(tags, kPlanarConfiguration)) out.Add(284, kShort, 1, &ifd.PlanarConfiguration);
  if (HasBit(tags, kFreeOffsets)) out.Add(288, kLong, 1, &ifd.FreeOffsets);
  if (HasBit(tags, kFreeByteCounts)) out.Add(289, kLong, 1, &ifd.FreeByteCounts);
  if (HasBit(tags, kResolutionUnit)) out.Add(296, kShort, 1, &ifd.ResolutionUnit);
  if (HasBit(tags, kSoftware))
    out.Add(305, kAscii, Capped(ifd.SoftwareLength, sizeof ifd.Software), ifd.Software);
  if (HasBit(tags, kDateTime)) out.Add(306, kAscii, sizeof ifd.DateTime, ifd.DateTime);
  if (HasBit(tags, kWhitePoint)) out.Add(318, kRational, 2, ifd.WhitePoint);
  if (HasBit(tags, kPrimaryChromaticities)) out.Add(319, kRational, 6, ifd.PrimaryChromaticities);
  if (HasBit(tags, kJPEGInterchangeFormat)) out.Add(513, kLong, 1, &ifd.JPEGInterchangeFormat);
  if (HasBit(tags, kJPEGInterchangeFormatLength)) out.Add(514, kLong, 1, &ifd.JPEGInterchangeFormatLength);
  if (HasBit(tags, kYCbCrCoefficients)) out.Add(529, kRational, 3, ifd.YCbCrCoefficients);
  if (HasBit(tags, kYCbCrSubSampling)) out.Add(530, kShort, 2, ifd.YCbCrSubSampling);
  if (HasBit(tags, kYCbCrPositioning)) out.Add(531, kShort, 1, &ifd.YCbCrPositioning);
  if (HasBit(tags, kReferenceBlackWhite)) out.Add(532, kRational, 6, ifd.ReferenceBlackWhite);
  if (HasBit(tags, kCopyright))
    out.Add(33432, kAscii, Capped(ifd.CopyrightLength, sizeof ifd.Copyright), ifd.Copyright);
  if (HasBit(tags, kExifIfdPointer)) out.Add(34665, kLong, 1, &ifd.ExifIfdPointer);
  if (HasBit(tags, kGPSInfoIfdPointer)) out.Add(34853, kLong, 1, &ifd.GPSInfoIfdPointer);
}

constexpr uint16_t kMakerNoteTag = 37500;

// The Exif IFD. user_comment: 264 bytes of room for the code and the text.
void CollectExifIfd(Ifd& out, const uint32_t* tags, ExifIfdRecord& exif, uint8_t* user_comment) {
  using namespace exif_tag;
  if (HasBit(tags, kExposureTime)) out.Add(33434, kRational, 1, &exif.ExposureTime);
  if (HasBit(tags, kFNumber)) out.Add(33437, kRational, 1, &exif.FNumber);
  if (HasBit(tags, kExposureProgram)) out.Add(34850, kShort, 1, &exif.ExposureProgram);
  if (HasBit(tags, kISOSpeedRatings)) {
    out.Add(34855, kShort, Capped(exif.ISOSpeedRatingsCount, kMaxIsoValues), exif.ISOSpeedRatings);
  }
  if (HasBit(tags, kExifVersion)) out.Add(36864, kUndefined, 4, exif.ExifVersion);
  if (HasBit(tags, kDateTimeOriginal))
    out.Add(36867, kAscii, sizeof exif.DateTimeOriginal, exif.DateTimeOriginal);
  if (HasBit(tags, kDateTimeDigitized)) {
    out.Add(36868, kAscii, sizeof exif.DateTimeDigitized, exif.DateTimeDigitized);
  }
  if (HasBit(tags, kComponentsConfiguration)) out.Add(37121, kUndefined, 4, exif.ComponentsConfiguration);
  if (HasBit(tags, kCompressedBitsPerPixel)) out.Add(37122, kRational, 1, &exif.CompressedBitsPerPixel);
  if (HasBit(tags, kShutterSpeedValue)) out.Add(37377, kSRational, 1, &exif.ShutterSpeedValue);
  if (HasBit(tags, kApertureValue)) out.Add(37378, kRational, 1, &exif.ApertureValue);
  if (HasBit(tags, kBrightnessValue)) out.Add(37379, kSRational, 1, &exif.BrightnessValue);
  if (HasBit(tags, kExposureBiasValue)) out.Add(37380, kSRational, 1, &exif.ExposureBiasValue);
  if (HasBit(tags, kMaxApertureValue)) out.Add(37381, kRational, 1, &exif.MaxApertureValue);
  if (HasBit(tags, kSubjectDistance)) out.Add(37382, kRational, 1, &exif.SubjectDistance);
  if (HasBit(tags, kMeteringMode)) out.Add(37383, kShort, 1, &exif.MeteringMode);
  if (HasBit(tags, kLightSource)) out.Add(37384, kShort, 1, &exif.LightSource);
  if (HasBit(tags, kFlash)) out.Add(37385, kShort, 1, &exif.Flash);
  if (HasBit(tags, kFocalLength)) out.Add(37386, kRational, 1, &exif.FocalLength);
  if (HasBit(tags, kMakerNote)) {
    out.Add(kMakerNoteTag, kUndefined, Capped(exif.MakerNoteLength, kMakerNoteRoom), exif.MakerNote);
  }
  if (HasBit(tags, kUserComment)) {
    // The 8 code bytes and the whole 256-byte text area, zeros included.
    std::memcpy(user_comment, exif.UserCommentCode, 8);
    std::memcpy(user_comment + 8, exif.UserComment, kTextRoom);
    out.Add(37510, kUndefined, 8 + kTextRoom, user_comment);
  }
  if (HasBit(tags, kFlashpixVersion)) out.Add(40960, kUndefined, 4, exif.FlashpixVersion);
  if (HasBit(tags, kColorSpace)) out.Add(40961, kShort, 1, &exif.ColorSpace);
  if (HasBit(tags, kPixelXDimension)) out.Add(40962, kLong, 1, &exif.PixelXDimension);
  if (HasBit(tags, kPixelYDimension)) out.Add(40963, kLong, 1, &exif.PixelYDimension);
  if (HasBit(tags, kRelatedSoundFile))
    out.Add(40964, kAscii, sizeof exif.RelatedSoundFile, exif.RelatedSoundFile);
  if (HasBit(tags, kInteroperabilityIfdPointer)) out.Add(40965, kLong, 1, &exif.InteroperabilityIfdPointer);
  if (HasBit(tags, kExposureIndex)) out.Add(41493, kRational, 1, &exif.ExposureIndex);
  if (HasBit(tags, kSensingMethod)) out.Add(41495, kShort, 1, &exif.SensingMethod);
  if (HasBit(tags, kFileSource)) out.Add(41728, kUndefined, 1, &exif.FileSource);
  if (HasBit(tags, kSceneType)) out.Add(41729, kUndefined, 1, &exif.SceneType);
  if (HasBit(tags, kExposureMode)) out.Add(41986, kShort, 1, &exif.ExposureMode);
  if (HasBit(tags, kWhiteBalance)) out.Add(41987, kShort, 1, &exif.WhiteBalance);
  if (HasBit(tags, kSceneCaptureType)) out.Add(41990, kShort, 1, &exif.SceneCaptureType);
  if (HasBit(tags, kSharpness)) out.Add(41994, kShort, 1, &exif.Sharpness);
}

void CollectGpsIfd(Ifd& out, uint32_t tags, GpsIfdRecord& gps) {
  const auto has = [tags](uint32_t tag) { return (tags & gps_tag::ForTag(tag).mask) != 0; };
  if (has(0)) out.Add(0, kByte, 4, gps.GPSVersionID);
  if (has(1)) out.Add(1, kAscii, 2, gps.GPSLatitudeRef);
  if (has(2)) out.Add(2, kRational, 3, gps.GPSLatitude);
  if (has(3)) out.Add(3, kAscii, 2, gps.GPSLongitudeRef);
  if (has(4)) out.Add(4, kRational, 3, gps.GPSLongitude);
  if (has(5)) out.Add(5, kByte, 1, &gps.GPSAltitudeRef);
  if (has(6)) out.Add(6, kRational, 1, &gps.GPSAltitude);
  if (has(7)) out.Add(7, kRational, 3, gps.GPSTimeStamp);
  if (has(8)) {
    gps.GPSSatellites[sizeof gps.GPSSatellites - 1] = 0;
    out.Add(8, kAscii, TextCountWithZero(gps.GPSSatellites, sizeof gps.GPSSatellites), gps.GPSSatellites);
  }
  if (has(9)) out.Add(9, kAscii, 2, gps.GPSStatus);
  if (has(10)) out.Add(10, kAscii, 2, gps.GPSMeasureMode);
  if (has(11)) out.Add(11, kRational, 1, &gps.GPSDOP);
  if (has(12)) out.Add(12, kAscii, 2, gps.GPSSpeedRef);
  if (has(13)) out.Add(13, kRational, 1, &gps.GPSSpeed);
  if (has(14)) out.Add(14, kAscii, 2, gps.GPSTrackRef);
  if (has(15)) out.Add(15, kRational, 1, &gps.GPSTrack);
  if (has(16)) out.Add(16, kAscii, 2, gps.GPSImgDirectionRef);
  if (has(17)) out.Add(17, kRational, 1, &gps.GPSImgDirection);
  if (has(18)) {
    gps.GPSMapDatum[sizeof gps.GPSMapDatum - 1] = 0;
    out.Add(18, kAscii, TextCountWithZero(gps.GPSMapDatum, sizeof gps.GPSMapDatum), gps.GPSMapDatum);
  }
  if (has(19)) out.Add(19, kAscii, 2, gps.GPSDestLatitudeRef);
  if (has(20)) out.Add(20, kRational, 3, gps.GPSDestLatitude);
  if (has(21)) out.Add(21, kAscii, 2, gps.GPSDestLongitudeRef);
  if (has(22)) out.Add(22, kRational, 3, gps.GPSDestLongitude);
  if (has(23)) out.Add(23, kAscii, 2, gps.GPSDestBearingRef);
  if (has(24)) out.Add(24, kRational, 1, &gps.GPSDestBearing);
  if (has(25)) out.Add(25, kAscii, 2, gps.GPSDestDistanceRef);
  if (has(26)) out.Add(26, kRational, 1, &gps.GPSDestDistance);
  if (has(27)) out.Add(27, kUndefined, sizeof gps.GPSProcessingMethod, gps.GPSProcessingMethod);
  if (has(28)) out.Add(28, kUndefined, sizeof gps.GPSAreaInformation, gps.GPSAreaInformation);
  if (has(29)) {
    // At most 10 characters and the zero byte; the zero is written even
    // when the field holds none there.
    out.Add(29, kAscii, TextCountWithZero(gps.GPSDateStamp, sizeof gps.GPSDateStamp - 1), gps.GPSDateStamp,
            /*zero_last=*/true);
  }
  if (has(30)) out.Add(30, kShort, 1, &gps.GPSDifferential);
}

void CollectInteropIfd(Ifd& out, uint32_t tags, InteropIfdRecord& interop) {
  if (tags & interop_tag::kInteroperabilityIndex.mask) out.Add(1, kAscii, 4, interop.InteroperabilityIndex);
  if (tags & interop_tag::kInteroperabilityVersion.mask) {
    out.Add(2, kUndefined, 4, interop.InteroperabilityVersion);
  }
}

// Stores strip i at base + the byte counts of the strips before it; false
// when an offset does not fit in 32 bits.
bool PlaceStrips(IfdRecord& ifd, uint64_t base) {
  uint64_t at = base;
  for (uint32_t i = 0; i < HeldStrips(ifd); ++i) {
    if (at > UINT32_MAX) return false;
    ifd.StripOffsets[i] = static_cast<uint32_t>(at);
    at += ifd.StripByteCounts[i];
  }
  return true;
}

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
  if (has_gps) CollectGpsIfd(gps, scan.GpsTags, record.GpsIfd);
  if (has_interop) CollectInteropIfd(interop, scan.InteropTags, record.InteropIfd);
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
    w.U16(0xFFE1);
    w.U16(static_cast<uint16_t>(block_size - 2));
    w.Bytes("Exif\0\0", 6);
  }
  w.U16(kTiffBigEndian);
  w.U16(kTiffMagic);
  w.U32(kIfd0Offset);
  ifd0.Write(w, i0.NextIfdOffset);
  if (has_exif) {
    uint64_t note_at = 0;
    if (exif.ValueOffsetOf(kMakerNoteTag, &note_at)) {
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
    uint32_t v = 0;
    view.U32Little(at, &v);
    bytes.PutU32(at, ByteOrder::kBig, v);
  }
  for (size_t at : {12u, 14u}) {
    uint16_t v = 0;
    view.U16Little(at, &v);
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
    index.Add(45056, kUndefined, Capped(mpf.MPFVersionCount, sizeof mpf.MPFVersion), mpf.MPFVersion);
  }
  if (mpf_tags & mpf_tag::kNumberOfImages)
    index.Add(45057, kLong, Capped(mpf.NumberOfImagesCount, 1), &images);
  if (mpf_tags & mpf_tag::kMPEntry) index.Add(45058, kUndefined, entry_bytes, mpf.MPEntry);
  index.Place(kIfd0Offset);

  const uint32_t head = mode == kMpfApp2Mode ? kMpfSegmentHeaderSize : 0;
  const uint32_t block_size = U32((head + kTiffHeaderSize + index.Size() + 3) / 4 * 4);

  OwnedBlock out;
  if (!out.Allocate(block_size)) return XIF_ERR_MEMORY;
  LockedBlock locked(out.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes(), ByteOrder::kBig);
  if (mode == kMpfApp2Mode) {
    w.U16(0xFFE2);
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
  const uint64_t total = uint64_t{app1_size} + app2_size + app5_size;
  if (total > UINT32_MAX) return XIF_ERR_MEMORY;
  if (total == 0) return XIF_OK;  // nothing to join: no block

  OwnedBlock out;
  if (!out.Allocate(U32(total))) return XIF_ERR_MEMORY;
  LockedBlock locked(out.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes());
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
