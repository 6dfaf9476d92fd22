// identify.cpp - the JPEG and TIFF rule sets and their dispatch (see
// identify.h).
#include "identify/identify.h"

#include <cstring>
#include <initializer_list>

#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "maker/readers.h"

namespace molva {

// ITU-T T.81 Annex K. Each table: 16 counts of codes of length 1 to 16,
// then the symbols in order of increasing code length.
// clang-format off
const uint8_t kStandardHuffmanDc0[kHuffmanDcBytes] = {
    0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,  // K.3 counts
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// HuffmanBits compares the whole array, counts included, so a table with the same symbols but
// other code lengths also differs. The tables read from a file must therefore be stored in this
// same layout.
const uint8_t kStandardHuffmanDc1[kHuffmanDcBytes] = {
    0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // K.4 counts
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const uint8_t kStandardHuffmanAc0[kHuffmanAcBytes] = {
    0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D,  // K.5 counts
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
    0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
    0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA};

const uint8_t kStandardHuffmanAc1[kHuffmanAcBytes] = {
    0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77,  // K.6 counts
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
    0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA};
// clang-format on

namespace {

// DhtTables bits.
constexpr uint32_t kDhtDc0 = 0x1;
// The bits are grouped by table number: 0x1 and 0x2 belong to number 0, 0x4 and 0x8 to number 1. A
// file that defines just the two tables of number 0 has the value 0x3.
constexpr uint32_t kDhtAc0 = 0x2;
constexpr uint32_t kDhtDc1 = 0x4;
constexpr uint32_t kDhtAc1 = 0x8;

// True when every listed tag was seen. It tests presence only; the rules check values separately
// where they matter.
bool HasAll(const uint32_t* words, std::initializer_list<TagBit> bits) {
  for (TagBit bit : bits) {
    if (!HasBit(words, bit)) return false;
  }
  return true;
}

// The first count bytes of a record field (text or raw bytes) are these.
template <class Byte, size_t N>
bool StartsWith(const Byte (&field)[N], const char* text, size_t count) {
  static_assert(sizeof(Byte) == 1);
  // The length is tested first so that memcmp cannot read past the field. Comparing bytes rather
  // than strings lets a zero byte be part of the pattern, as in "R98\0" with a count of 4, where a
  // longer text must not match.
  return count <= N && std::memcmp(field, text, count) == 0;
}

// The whole array is offered, but TextContains stops at the first zero byte, so the text is not
// found behind one.
bool MakerNoteHasMd49(const ExifIfdRecord& exif) {
  return TextContains(exif.MakerNote, sizeof exif.MakerNote, "Md49");
}

// ---------------------------------------------------------------------------
// JPEG rule sets
// ---------------------------------------------------------------------------

bool BasicSegmentsPresent(const JpegScanFlags& jpeg) {
  return jpeg.SoiSeen != 0 && jpeg.DqtCount != 0 && jpeg.DhtCount != 0 && jpeg.Sof0Parity != 0 &&
         jpeg.SosSeen != 0 && jpeg.EoiSeen != 0;
}

// Needs all three signs: the parity at exactly 1, the identifier text and the pointer tag in IFD0.
// The rule sets answer a false result with XIF_ERR_NO_EXIF.
bool ExifPresent(const ScanState& scan, const ImageRecord& record) {
  return scan.Jpeg.ExifApp1Parity == 1 && StartsWith(record.Tiff.ExifIdentifier, "Exif", 4) &&
         HasBit(scan.Tiff.Ifd0Tags, ifd_tag::kExifIfdPointer);
}

// 0x2 when a table that was read differs from its standard table; tables
// are compared in the order DC0, DC1, AC0, AC1.
uint32_t HuffmanBits(const ScanState& scan, const JpegTables& tables) {
  struct Table {
    uint32_t bit;
    const uint8_t* read;
    const uint8_t* standard;
    size_t size;
  };
  const Table order[] = {
      {kDhtDc0, tables.HuffmanDc0, kStandardHuffmanDc0, kHuffmanDcBytes},
      {kDhtDc1, tables.HuffmanDc1, kStandardHuffmanDc1, kHuffmanDcBytes},
      {kDhtAc0, tables.HuffmanAc0, kStandardHuffmanAc0, kHuffmanAcBytes},
      {kDhtAc1, tables.HuffmanAc1, kStandardHuffmanAc1, kHuffmanAcBytes},
  };
  for (const Table& t : order) {
    // A table the file did not define is skipped, so leaving one out is no deviation. One
    // difference settles the result, as all four tables share a single warning bit.
    if ((scan.Jpeg.DhtTables & t.bit) != 0 && std::memcmp(t.read, t.standard, t.size) != 0) {
      return XIF_WB_HUFFMAN;
    }
  }
  return 0;
}

// The high half of each byte is the horizontal sampling factor and the low half the vertical: 0x21
// against 0x11 is colour at half the horizontal resolution (4:2:2).
bool Sampling211(const JpegTables& tables) {
  return tables.SamplingY == 0x21 && tables.SamplingCb == 0x11 && tables.SamplingCr == 0x11;
}

bool Is640x480(const JpegTables& tables) { return tables.FrameWidth == 640 && tables.FrameHeight == 480; }

// Checks that the thumbnail tags exist. Rules256 looks at the values and the thumbnail's size on
// its own.
bool HasIfd1ThumbnailTags(const ScanState& scan) {
  using namespace ifd_tag;
  return HasAll(scan.Tiff.Ifd1Tags, {kCompression, kXResolution, kYResolution, kResolutionUnit,
                                     kJPEGInterchangeFormat, kJPEGInterchangeFormatLength});
}

// The interoperability tags fit in one word, so its address is passed where the other IFDs pass an
// array.
bool HasInteropTags(const ScanState& scan) {
  return HasBit(&scan.Tiff.InteropTags, interop_tag::kInteroperabilityIndex) &&
         HasBit(&scan.Tiff.InteropTags, interop_tag::kInteroperabilityVersion);
}

// The base rule set, also run by RulesDcf. After two early exits it gathers all deviations instead
// of stopping at the first, so the caller gets the full mask; any bit at all turns the result into
// XIF_WARN_JPEG.
ResultCode Rules256(const ScanState& scan, const ImageRecord& record, uint32_t* warnings) {
  *warnings = 0;
  if (!BasicSegmentsPresent(scan.Jpeg)) return XIF_ERR_FORMAT;
  // This exit comes before the Huffman and sampling checks, so a file without Exif reports the
  // structure bit alone, whatever else deviates.
  if (!ExifPresent(scan, record)) {
    *warnings = XIF_WB_STRUCTURE;
    return XIF_ERR_NO_EXIF;
  }
  const JpegTables& jpeg = record.Jpeg;
  const TiffRecord& tiff = record.Tiff;
  uint32_t bits = HuffmanBits(scan, jpeg);
  // Colour halved in both directions (0x22) is accepted here too, unlike in Rules3 and Rules4.
  if (!((jpeg.SamplingY == 0x21 || jpeg.SamplingY == 0x22) && jpeg.SamplingCb == 0x11 &&
        jpeg.SamplingCr == 0x11)) {
    bits |= XIF_WB_COLOR_LAYOUT;
  }
  if (scan.Jpeg.App1FollowsSoi == 0) bits |= XIF_WB_STRUCTURE;
  {
    using namespace ifd_tag;
    if (!HasAll(scan.Tiff.Ifd0Tags, {kYCbCrPositioning, kXResolution, kYResolution, kResolutionUnit, kMake,
                                     kModel, kExifIfdPointer})) {
      bits |= XIF_WB_DCF_TAG;
    }
  }
  {
    using namespace exif_tag;
    if (!HasAll(scan.Tiff.ExifTags,
                {kExifVersion, kFlashpixVersion, kColorSpace, kComponentsConfiguration, kPixelXDimension,
                 kPixelYDimension, kDateTimeOriginal, kDateTimeDigitized, kInteroperabilityIfdPointer})) {
      bits |= XIF_WB_DCF_TAG;
    }
  }
  if (!HasInteropTags(scan)) bits |= XIF_WB_DCF_TAG;
  // The index is compared with its terminator, so a longer text starting with R98 fails. The
  // version is four characters with no terminator to compare. A ColorSpace of 1 is sRGB.
  if (tiff.ExifIfd.ColorSpace != 1 || !StartsWith(tiff.InteropIfd.InteroperabilityIndex, "R98\0", 4) ||
      !StartsWith(tiff.InteropIfd.InteroperabilityVersion, "0100", 4)) {
    bits |= XIF_WB_DCF_TAG;
  }
  // Missing tags set both bits, since they break the tag set and the thumbnail alike; the wrong
  // values tested next set the thumbnail bit only.
  if (!HasIfd1ThumbnailTags(scan)) bits |= XIF_WB_DCF_TAG | XIF_WB_THUMBNAIL;
  if (tiff.ThumbnailSize == 0 || tiff.Ifd1.Compression != 6 || tiff.ThumbnailTables.FrameWidth != 160 ||
      tiff.ThumbnailTables.FrameHeight != 120) {
    bits |= XIF_WB_THUMBNAIL;
  }
  *warnings = bits;
  return bits != 0 ? XIF_WARN_JPEG : XIF_OK;
}

// Formats 5 and 7: the base rules, then the fuller tag set (format 5 also
// wants UserComment and RelatedSoundFile).
ResultCode RulesDcf(bool full, const ScanState& scan, const ImageRecord& record, uint32_t* warnings) {
  // The base rules must run first: they reset *warnings, and their bits are the start of the mask
  // built here.
  ResultCode base = Rules256(scan, record, warnings);
  // Only a file without its basic segments stops here. After XIF_ERR_NO_EXIF the tag checks still
  // run and add their bits.
  if (base == XIF_ERR_FORMAT) return base;
  uint32_t bits = *warnings;
  {
    using namespace ifd_tag;
    if (!HasAll(scan.Tiff.Ifd0Tags, {kMake, kModel, kOrientation, kXResolution, kYResolution, kResolutionUnit,
                                     kYCbCrPositioning, kCopyright, kExifIfdPointer})) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  {
    using namespace exif_tag;
    if (!HasAll(scan.Tiff.ExifTags, {kExifVersion, kFlashpixVersion, kColorSpace, kComponentsConfiguration,
                                     kCompressedBitsPerPixel, kPixelXDimension, kPixelYDimension, kMakerNote,
                                     kDateTimeOriginal, kDateTimeDigitized, kInteroperabilityIfdPointer}) ||
        (full && !HasAll(scan.Tiff.ExifTags, {kUserComment, kRelatedSoundFile}))) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  if (!HasInteropTags(scan) || !HasIfd1ThumbnailTags(scan)) bits |= XIF_WB_STRUCTURE;
  *warnings = bits;
  if (bits == 0) return base;
  return base != XIF_OK ? base : ResultCode{XIF_WARN_JPEG};
}

ResultCode Rules4(const ScanState& scan, const ImageRecord& record, uint32_t* warnings) {
  *warnings = 0;
  if (!BasicSegmentsPresent(scan.Jpeg)) return XIF_ERR_FORMAT;
  // The Huffman and sampling checks come before the Exif test so that their bits are reported
  // together with XIF_ERR_NO_EXIF.
  uint32_t bits = HuffmanBits(scan, record.Jpeg);
  if (!Sampling211(record.Jpeg)) bits |= XIF_WB_COLOR_LAYOUT;
  if (!ExifPresent(scan, record)) {
    *warnings = bits | XIF_WB_STRUCTURE;
    return XIF_ERR_NO_EXIF;
  }
  if (scan.Jpeg.App1FollowsSoi == 0 || scan.Jpeg.OtherSegmentSeen != 0) bits |= XIF_WB_STRUCTURE;
  {
    using namespace ifd_tag;
    if (!HasAll(scan.Tiff.Ifd0Tags, {kMake, kModel, kOrientation, kXResolution, kYResolution, kResolutionUnit,
                                     kYCbCrPositioning, kExifIfdPointer})) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  {
    using namespace exif_tag;
    if (!HasAll(scan.Tiff.ExifTags, {kExifVersion, kFlashpixVersion, kColorSpace, kComponentsConfiguration,
                                     kCompressedBitsPerPixel, kPixelXDimension, kPixelYDimension, kMakerNote,
                                     kUserComment, kRelatedSoundFile})) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  *warnings = bits;
  if (bits != 0) return XIF_WARN_JPEG;
  // This last condition sets no bit, so XIF_WARN_JPEG with an empty mask means that just the maker
  // note text was not found.
  return MakerNoteHasMd49(record.Tiff.ExifIfd) ? XIF_OK : XIF_WARN_JPEG;
}

// Image checks set bits, while the checks on Exif, segment order, make and model show up in the
// result alone. JudgeJpeg depends on this split when format 3 or 4 is asked for by the caller.
ResultCode Rules3(const ScanState& scan, const ImageRecord& record, uint32_t* warnings) {
  *warnings = 0;
  if (!BasicSegmentsPresent(scan.Jpeg)) return XIF_ERR_FORMAT;
  uint32_t bits = HuffmanBits(scan, record.Jpeg);
  if (!Is640x480(record.Jpeg)) bits |= XIF_WB_IMAGE_SIZE;
  if (!Sampling211(record.Jpeg)) bits |= XIF_WB_COLOR_LAYOUT;
  *warnings = bits;
  if (!ExifPresent(scan, record)) return XIF_ERR_NO_EXIF;
  if (bits != 0) return XIF_WARN_JPEG;
  if (scan.Jpeg.App1FollowsSoi == 0 || scan.Jpeg.OtherSegmentSeen != 0) return XIF_WARN_JPEG;
  const IfdRecord& ifd0 = record.Tiff.Ifd0;
  // All twelve bytes must match, the padding spaces and the terminator included. The model, by
  // contrast, is compared by its first characters, so any suffix is accepted.
  if (!StartsWith(ifd0.Make, "KESTO      \0", 12)) return XIF_WARN_JPEG;
  if (StartsWith(ifd0.Model, "QX-3", 4) || StartsWith(ifd0.Model, "MOLVA", 5)) return XIF_OK;
  return XIF_WARN_JPEG;
}

}  // namespace

// Searches the text up to the first zero byte or the end of the room, whichever comes first, so
// the bytes need no terminator.
bool TextContains(const uint8_t* bytes, size_t room, const char* text) {
  size_t length = 0;
  while (length < room && bytes[length] != 0) ++length;
  size_t want = std::strlen(text);
  // want <= length is tested before the subtraction because the unsigned difference would wrap for
  // a text longer than the bytes. With 6 bytes and a text of 4, positions 0 to 2 are tried.
  for (size_t i = 0; want <= length && i <= length - want; ++i) {
    if (std::memcmp(bytes + i, text, want) == 0) return true;
  }
  return false;
}

ResultCode ApplyJpegRules(uint16_t rule_set, const ScanState& scan, const ImageRecord& record,
                          uint32_t* warnings) {
  switch (rule_set) {
    case 3:
      return Rules3(scan, record, warnings);
    case 4:
      return Rules4(scan, record, warnings);
    case 5:
      return RulesDcf(true, scan, record, warnings);
    case 7:
      return RulesDcf(false, scan, record, warnings);
    case 256:
      return Rules256(scan, record, warnings);
    // Types 8 and 9 end here although IsJpegFormatType accepts them: they have no rule set of
    // their own, and JudgeJpeg judges them by the rules of 7.
    default:
      *warnings = 0;
      return XIF_ERR_FORMAT_TYPE;
  }
}

// Accepts 0 as well, which asks for detection. IdentifyJpeg tests this before it clears or scans
// anything.
bool IsJpegFormatType(uint16_t format_type) {
  switch (format_type) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 256:
      return true;
    default:
      return false;
  }
}

// Chooses rule sets by the type asked for, and for 0 stores the type found. Each rule set
// overwrites *warnings, so after a fallback the mask describes the last set that ran, not the sum
// of those tried.
ResultCode JudgeJpeg(const ScanState& scan, const ImageRecord& record, uint16_t* format_type,
                     uint32_t* warnings) {
  *warnings = 0;
  switch (*format_type) {
    case 0: {
      // The rules of 7 and 5 contain those of 256, so they have to be tried before it; otherwise
      // every file that meets them would be reported as 256.
      for (uint16_t rules : {7, 5, 256, 4}) {
        if (ApplyJpegRules(rules, scan, record, warnings) == XIF_OK) {
          *format_type = rules;
          return XIF_OK;
        }
      }
      // Format 3 is the last attempt, so its result and bits are what an unrecognised file
      // reports, with *format_type still 0.
      ResultCode result = Rules3(scan, record, warnings);
      if (result == XIF_OK) *format_type = 3;
      return result;
    }
    case 3: {
      ResultCode result = Rules3(scan, record, warnings);
      // A file without its basic segments stays refused; otherwise format 3
      // accepts whatever its rules did not mark with a bit.
      if (result == XIF_ERR_FORMAT) return result;
      // The result is not looked at again, so a mismatch in make, model or segment order passes
      // when format 3 was asked for, while detection demands XIF_OK.
      if (*warnings == 0) return XIF_OK;
      result = Rules4(scan, record, warnings);
      if (result != XIF_OK) return result;
      // The rules of format 4 do not look at the frame size, so it is tested here. Their pass left
      // the mask empty, which makes the size bit the only one reported.
      if (Is640x480(record.Jpeg)) return XIF_OK;
      *warnings |= XIF_WB_IMAGE_SIZE;
      return XIF_WARN_JPEG;
    }
    case 4: {
      ResultCode result = Rules4(scan, record, warnings);
      if (result == XIF_OK || result == XIF_ERR_FORMAT) return result;
      result = Rules3(scan, record, warnings);
      // The rules of format 3 count here only through their bits: a result other than XIF_OK with
      // an empty mask is accepted. XIF_ERR_FORMAT cannot come up, as Rules4 has already tested the
      // segments.
      return *warnings != 0 ? result : ResultCode{XIF_OK};
    }
    case 5: {
      ResultCode result = RulesDcf(true, scan, record, warnings);
      return result == XIF_OK ? result : Rules256(scan, record, warnings);
    }
    case 7:
    case 8:
    case 9: {
      ResultCode result = RulesDcf(false, scan, record, warnings);
      // Formats 8 and 9 share the rules and the fallback of 7, and the requested type is left as
      // it was.
      return result == XIF_OK ? result : Rules256(scan, record, warnings);
    }
    case 256:
      return Rules256(scan, record, warnings);
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

ResultCode IdentifyJpeg(const ByteView& image, uint16_t* format_type, uint32_t* warnings, ScanState& scan,
                        ImageRecord& record) {
  *warnings = 0;
  if (!IsJpegFormatType(*format_type)) return XIF_ERR_FORMAT_TYPE;
  // The judging reads presence bits and counts, so anything left from an earlier parse would count
  // as found in this file.
  ClearForJpegParse(scan, record);
  ResultCode result = ScanJpeg(image, kMakerReaders, scan, record);
  // A failed scan is returned before any judging, with no warning bits and the format type
  // unchanged.
  if (result != XIF_OK) return result;
  return JudgeJpeg(scan, record, format_type, warnings);
}

// ---------------------------------------------------------------------------
// TIFF rule sets
// ---------------------------------------------------------------------------

namespace {

// The tags the four TIFF rule sets all want in IFD0. Tiff8 spells out its list for IFD1 because it
// also wants PlanarConfiguration and ResolutionUnit there.
bool HasTiffBaseTags(const uint32_t* ifd_tags) {
  using namespace ifd_tag;
  return HasAll(ifd_tags, {kImageWidth, kImageLength, kBitsPerSample, kCompression,
                           kPhotometricInterpretation, kStripOffsets, kRowsPerStrip, kStripByteCounts,
                           kSamplesPerPixel, kXResolution, kYResolution});
}

// The TIFF counterpart of Sampling211: colour at half the horizontal and full vertical resolution.
bool Subsampling21(const IfdRecord& ifd) {
  return ifd.YCbCrSubSampling[0] == 2 && ifd.YCbCrSubSampling[1] == 1;
}

ResultCode Tiff4(const TiffScanState& scan, const TiffRecord& record, uint32_t* warnings) {
  using namespace ifd_tag;
  const uint32_t* ifd0 = scan.Ifd0Tags;
  // Returns without writing *warnings, which ApplyTiffRules has already cleared. The result is
  // XIF_WARN_TIFF, which the information queries treat as a failure, unlike the XIF_WARN_JPEG
  // given for the deviations below.
  if (!HasBit(ifd0, kExifIfdPointer)) return XIF_WARN_TIFF;
  uint32_t bits = 0;
  if (!Subsampling21(record.Ifd0)) bits |= XIF_WB_COLOR_LAYOUT;
  if (!HasTiffBaseTags(ifd0) ||
      !HasAll(ifd0, {kMake, kModel, kOrientation, kPlanarConfiguration, kResolutionUnit, kYCbCrSubSampling,
                     kYCbCrPositioning, kExifIfdPointer})) {
    bits |= XIF_WB_STRUCTURE;
  }
  {
    using namespace exif_tag;
    if (!HasAll(scan.ExifTags,
                {kExifVersion, kFlashpixVersion, kColorSpace, kMakerNote, kUserComment, kRelatedSoundFile})) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  *warnings = bits;
  if (bits != 0) return XIF_WARN_JPEG;
  // As in Rules4, a missing maker note text gives a warning without a bit.
  return MakerNoteHasMd49(record.ExifIfd) ? XIF_OK : XIF_WARN_JPEG;
}

// The one colour rule set that asks for no Exif IFD. A PhotometricInterpretation of 6 is YCbCr.
ResultCode Tiff7(const TiffScanState& scan, const TiffRecord& record, uint32_t* warnings) {
  using namespace ifd_tag;
  const uint32_t* ifd0 = scan.Ifd0Tags;
  uint32_t bits = 0;
  if (record.Ifd0.PhotometricInterpretation != 6 || !Subsampling21(record.Ifd0)) bits |= XIF_WB_COLOR_LAYOUT;
  if (!HasTiffBaseTags(ifd0) || !HasAll(ifd0, {kResolutionUnit, kYCbCrSubSampling, kYCbCrPositioning})) {
    bits |= XIF_WB_STRUCTURE;
  }
  *warnings = bits;
  return bits != 0 ? XIF_WARN_JPEG : XIF_OK;
}

ResultCode Bilevel(const TiffScanState& scan, const TiffRecord& record, uint32_t* warnings) {
  using namespace ifd_tag;
  const uint32_t* ifd0 = scan.Ifd0Tags;
  uint32_t bits = 0;
  if (record.Ifd0.BitsPerSample[0] != 1) bits |= XIF_WB_COLOR_LAYOUT;
  if (!HasTiffBaseTags(ifd0) || !HasAll(ifd0, {kMake, kModel, kDateTime, kCopyright})) {
    bits |= XIF_WB_STRUCTURE;
  }
  *warnings = bits;
  // Every deviation from the bilevel rules is XIF_WARN_TIFF, so a near match is never taken for a
  // usable colour file.
  if (bits != 0) return XIF_WARN_TIFF;
  // Compression 4 is CCITT Group 4. Another scheme is refused without a bit, so the mask alone
  // does not show this reason.
  return record.Ifd0.Compression == 4 ? XIF_OK : XIF_WARN_TIFF;
}

ResultCode Tiff8(const TiffScanState& scan, const TiffRecord& record, uint32_t* warnings) {
  using namespace ifd_tag;
  const uint32_t* ifd0 = scan.Ifd0Tags;
  if (!HasBit(ifd0, kExifIfdPointer)) return XIF_WARN_TIFF;
  uint32_t bits = 0;
  // A PhotometricInterpretation of 2 is RGB. Tiff7 demands 6, so no file can meet both sets and
  // their order in JudgeTiff does not change the outcome.
  if (record.Ifd0.PhotometricInterpretation != 2) bits |= XIF_WB_COLOR_LAYOUT;
  if (!HasTiffBaseTags(ifd0) ||
      !HasAll(ifd0, {kMake, kModel, kOrientation, kResolutionUnit, kExifIfdPointer})) {
    bits |= XIF_WB_STRUCTURE;
  }
  {
    using namespace exif_tag;
    if (!HasAll(scan.ExifTags, {kExifVersion, kFlashpixVersion, kColorSpace, kMakerNote, kDateTimeOriginal,
                                kDateTimeDigitized}) ||
        HasBit(scan.ExifTags, kRelatedSoundFile)) {
      bits |= XIF_WB_STRUCTURE;
    }
  }
  // IFD1 must describe an image stored in strips with a full set of tags of its own, so a file
  // without a second IFD gets the structure bit.
  if (!HasAll(scan.Ifd1Tags,
              {kImageWidth, kImageLength, kBitsPerSample, kCompression, kPhotometricInterpretation,
               kSamplesPerPixel, kPlanarConfiguration, kXResolution, kYResolution, kResolutionUnit,
               kStripOffsets, kRowsPerStrip, kStripByteCounts})) {
    bits |= XIF_WB_STRUCTURE;
  }
  *warnings = bits;
  return bits != 0 ? XIF_WARN_JPEG : XIF_OK;
}

}  // namespace

ResultCode ApplyTiffRules(TiffRuleSet rule_set, const TiffScanState& scan, const TiffRecord& record,
                          uint32_t* warnings) {
  *warnings = 0;
  switch (rule_set) {
    case TiffRuleSet::kTiff4:
      return Tiff4(scan, record, warnings);
    case TiffRuleSet::kTiff7:
      return Tiff7(scan, record, warnings);
    case TiffRuleSet::kBilevel:
      return Bilevel(scan, record, warnings);
    case TiffRuleSet::kTiff8:
      return Tiff8(scan, record, warnings);
  }
  // Placed after the switch instead of in a default case, so that compilers can warn when a new
  // rule set is left out above.
  return XIF_ERR_FORMAT_TYPE;
}

ResultCode JudgeTiff(const TiffScanState& scan, const TiffRecord& record, uint16_t* format_type,
                     uint32_t* warnings, uint16_t* file_kind) {
  *warnings = 0;
  *file_kind = XIF_KIND_TIFF;
  // Each call replaces the mask of the one before, so *warnings belongs to the last set tried.
  auto apply = [&](TiffRuleSet rules) { return ApplyTiffRules(rules, scan, record, warnings); };
  // The bilevel rules as the fallback of formats 7, 8 and 9.
  auto bilevel = [&] {
    ResultCode result = apply(TiffRuleSet::kBilevel);
    // The kind changes only on a pass; otherwise it keeps the general TIFF value set at the start.
    if (result == XIF_OK) *file_kind = XIF_KIND_TIFF_BILEVEL;
    return result;
  };
  switch (*format_type) {
    case 0: {
      if (apply(TiffRuleSet::kTiff8) == XIF_OK) {
        *format_type = 8;
        *file_kind = XIF_KIND_TIFF_RGB;
        return XIF_OK;
      }
      if (apply(TiffRuleSet::kTiff7) == XIF_OK) {
        *format_type = 7;
        return XIF_OK;
      }
      // A bilevel file has no format number of its own: it is reported as 7, and the file kind is
      // what tells it from a colour file of that format.
      if (bilevel() == XIF_OK) {
        *format_type = 7;
        return XIF_OK;
      }
      // The last attempt supplies the result and the mask for a file that fits no set.
      // *format_type then stays 0.
      ResultCode result = apply(TiffRuleSet::kTiff4);
      if (result == XIF_OK) *format_type = 4;
      return result;
    }
    case 3:
    case 5:
    case 256:
      // These types are known but exist only as JPEG, so the answer is a format mismatch and not
      // XIF_ERR_FORMAT_TYPE.
      return XIF_ERR_FORMAT;
    case 4:
      return apply(TiffRuleSet::kTiff4);
    case 7:
    case 9:
      // If both sets fail, the result and bits of the bilevel rules are returned, not those of
      // format 7.
      return apply(TiffRuleSet::kTiff7) == XIF_OK ? ResultCode{XIF_OK} : bilevel();
    case 8:
      if (apply(TiffRuleSet::kTiff8) == XIF_OK) {
        *file_kind = XIF_KIND_TIFF_RGB;
        return XIF_OK;
      }
      return bilevel();
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
}

ResultCode IdentifyTiff(const ByteView& image, uint16_t* format_type, uint32_t* warnings, uint16_t* file_kind,
                        TiffScanState& scan, TiffRecord& record) {
  *warnings = 0;
  // JudgeTiff sorts the types in the same way, but testing them here refuses an unfit one before
  // the records are cleared and the file is read. The two lists have to agree.
  switch (*format_type) {
    case 0:
    case 4:
    case 7:
    case 8:
    case 9:
      break;
    case 3:
    case 5:
    case 256:
      return XIF_ERR_FORMAT;
    default:
      return XIF_ERR_FORMAT_TYPE;
  }
  ClearForTiffParse(scan, record);
  // The reader takes a 32-bit limit. A plain cast would wrap, turning a size of 4 GiB plus 10
  // bytes into a limit of 10.
  const uint32_t limit = image.size() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(image.size());
  ResultCode result = ReadTiffData(image, limit, kMakerReaders, scan, record);
  if (result != XIF_OK) return result;
  // *file_kind is first written in this call, so after an earlier return it still holds what the
  // caller put there.
  return JudgeTiff(scan, record, format_type, warnings, file_kind);
}

}  // namespace molva
