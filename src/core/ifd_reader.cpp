// ifd_reader.cpp - the Exif IFD reader (see ifd_reader.h).
//
// The walk is a fixed sequence of at most five IFDs (IFD0, IFD1, Exif, GPS,
// interoperability), each read once; no offset found in the data leads to
// another read of an IFD, so no chain of offsets can loop.
#include "core/ifd_reader.h"

#include <algorithm>
#include <cstring>

#include "core/container.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "maker/kmeta.h"

namespace molva {
namespace {

constexpr uint16_t kTypeShort = 3;

// Tags of IFD0 and IFD1.
enum IfdTagNumber : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometricInterpretation = 262,
  kImageDescription = 270,
  kMake = 271,
  kModel = 272,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kFreeOffsets = 288,
  kFreeByteCounts = 289,
  kResolutionUnit = 296,
  kSoftware = 305,
  kDateTime = 306,
  kArtist = 315,
  kWhitePoint = 318,
  kPrimaryChromaticities = 319,
  kJPEGInterchangeFormat = 513,
  kJPEGInterchangeFormatLength = 514,
  kYCbCrCoefficients = 529,
  kYCbCrSubSampling = 530,
  kYCbCrPositioning = 531,
  kReferenceBlackWhite = 532,
  kCopyright = 33432,
  kExifIfdPointer = 34665,
  kGPSInfoIfdPointer = 34853,
};

// Tags of the Exif IFD.
enum ExifTagNumber : uint16_t {
  kExposureTime = 33434,
  kFNumber = 33437,
  kExposureProgram = 34850,
  kISOSpeedRatings = 34855,
  kExifVersion = 36864,
  kDateTimeOriginal = 36867,
  kDateTimeDigitized = 36868,
  kComponentsConfiguration = 37121,
  kCompressedBitsPerPixel = 37122,
  kShutterSpeedValue = 37377,
  kApertureValue = 37378,
  kBrightnessValue = 37379,
  kExposureBiasValue = 37380,
  kMaxApertureValue = 37381,
  kSubjectDistance = 37382,
  kMeteringMode = 37383,
  kLightSource = 37384,
  kFlash = 37385,
  kFocalLength = 37386,
  kMakerNote = 37500,
  kUserComment = 37510,
  kFlashpixVersion = 40960,
  kColorSpace = 40961,
  kPixelXDimension = 40962,
  kPixelYDimension = 40963,
  kRelatedSoundFile = 40964,
  kInteroperabilityIfdPointer = 40965,
  kExposureIndex = 41493,
  kSensingMethod = 41495,
  kFileSource = 41728,
  kSceneType = 41729,
  kExposureMode = 41986,
  kWhiteBalance = 41987,
  kSceneCaptureType = 41990,
  kSharpness = 41994,
};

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
  Values(const ByteView& tiff, ByteOrder order) : tiff_(tiff), order_(order) {}

  const ByteView& tiff() const { return tiff_; }
  ByteOrder order() const { return order_; }

  // The first SHORT of the value field.
  uint16_t Short(const Entry& e) const {
    uint16_t v = 0;
    tiff_.U16(e.field, order_, &v);
    return v;
  }
  // SHORT for type 3, any other type read as LONG.
  uint32_t ShortOrLong(const Entry& e) const { return e.type == kTypeShort ? Short(e) : e.value; }
  // The first byte of the value field.
  uint8_t Byte(const Entry& e) const {
    uint8_t v = 0;
    tiff_.U8(e.field, &v);
    return v;
  }
  // The first bytes of the value field as they stand (count <= 4).
  void Raw(const Entry& e, void* out, size_t count) const { tiff_.Copy(e.field, count, out); }

  // Where bytes of data of an entry lie: in the value field when they fit
  // in its 4 bytes, else at the offset it holds.
  static size_t Where(const Entry& e, uint64_t bytes) { return bytes <= 4 ? e.field : e.value; }

  // count bytes at position into out (room bytes, zero-filled first);
  // false (out left zero) when they do not all lie inside.
  bool Bytes(size_t position, size_t count, void* out, size_t room) const {
    std::memset(out, 0, room);
    return tiff_.Copy(position, count, out);
  }

  // n SHORT values at position; false (out left zero) when they do not
  // all lie inside.
  bool Shorts(size_t position, uint16_t* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(position, n * 2)) return false;
    for (size_t i = 0; i < n; ++i) tiff_.U16(position + 2 * i, order_, &out[i]);
    return true;
  }
  // n values of unit bytes (2: SHORT, else LONG) at position, widened.
  bool Numbers(size_t position, size_t unit, uint32_t* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(position, n * unit)) return false;
    for (size_t i = 0; i < n; ++i) {
      if (unit == 2) {
        uint16_t v = 0;
        tiff_.U16(position + 2 * i, order_, &v);
        out[i] = v;
      } else {
        tiff_.U32(position + 4 * i, order_, &out[i]);
      }
    }
    return true;
  }
  // RATIONAL values are always at the offset of the value field, with the
  // number of values of their field, whatever the count says.
  void Rationals(const Entry& e, Rational* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(e.value, n * 8)) return;
    for (size_t i = 0; i < n; ++i) {
      tiff_.U32(e.value + 8 * i, order_, &out[i].Numerator);
      tiff_.U32(e.value + 8 * i + 4, order_, &out[i].Denominator);
    }
  }
  void SRationals(const Entry& e, SRational* out, size_t n) const {
    std::memset(out, 0, n * sizeof *out);
    if (!tiff_.Contains(e.value, n * 8)) return;
    for (size_t i = 0; i < n; ++i) {
      uint32_t numerator = 0;
      uint32_t denominator = 0;
      tiff_.U32(e.value + 8 * i, order_, &numerator);
      tiff_.U32(e.value + 8 * i + 4, order_, &denominator);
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
};

template <class Handle>
uint32_t ReadIfd(const Values& values, uint32_t offset, Handle&& handle) {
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

void HandleIfdEntry(const Values& values, const Entry& e, IfdRecord& ifd, uint32_t* tags,
                    FreeAreaStart& free_area) {
  namespace t = ifd_tag;
  switch (e.tag) {
    case kImageWidth:
      ifd.ImageWidth = values.ShortOrLong(e);
      FlipBit(tags, t::kImageWidth);
      break;
    case kImageLength:
      ifd.ImageLength = values.ShortOrLong(e);
      FlipBit(tags, t::kImageLength);
      break;
    case kBitsPerSample:
      if (e.count == 1) {
        std::memset(ifd.BitsPerSample, 0, sizeof ifd.BitsPerSample);
        ifd.BitsPerSample[0] = values.Short(e);
      } else {
        values.Shorts(e.value, ifd.BitsPerSample, 3);
      }
      FlipBit(tags, t::kBitsPerSample);
      break;
    case kCompression:
      ifd.Compression = values.Short(e);
      FlipBit(tags, t::kCompression);
      break;
    case kPhotometricInterpretation:
      ifd.PhotometricInterpretation = values.Short(e);
      FlipBit(tags, t::kPhotometricInterpretation);
      break;
    case kOrientation:
      ifd.Orientation = values.Short(e);
      FlipBit(tags, t::kOrientation);
      break;
    case kSamplesPerPixel:
      ifd.SamplesPerPixel = values.Short(e);
      FlipBit(tags, t::kSamplesPerPixel);
      break;
    case kPlanarConfiguration:
      ifd.PlanarConfiguration = values.Short(e);
      FlipBit(tags, t::kPlanarConfiguration);
      break;
    case kYCbCrSubSampling:
      values.Shorts(e.field, ifd.YCbCrSubSampling, 2);
      FlipBit(tags, t::kYCbCrSubSampling);
      break;
    case kYCbCrPositioning:
      ifd.YCbCrPositioning = values.Short(e);
      FlipBit(tags, t::kYCbCrPositioning);
      break;
    case kXResolution:
      values.Rationals(e, &ifd.XResolution, 1);
      FlipBit(tags, t::kXResolution);
      break;
    case kYResolution:
      values.Rationals(e, &ifd.YResolution, 1);
      FlipBit(tags, t::kYResolution);
      break;
    case kResolutionUnit:
      ifd.ResolutionUnit = values.Short(e);
      FlipBit(tags, t::kResolutionUnit);
      break;
    case kStripOffsets:
      ifd.StripCount = e.count;
      ReadStripValues(values, e, ifd.StripOffsets);
      FlipBit(tags, t::kStripOffsets);
      break;
    case kRowsPerStrip:
      ifd.RowsPerStrip = values.ShortOrLong(e);
      FlipBit(tags, t::kRowsPerStrip);
      break;
    case kStripByteCounts:
      ReadStripValues(values, e, ifd.StripByteCounts);
      FlipBit(tags, t::kStripByteCounts);
      break;
    case kJPEGInterchangeFormat:
      ifd.JPEGInterchangeFormat = e.value;
      FlipBit(tags, t::kJPEGInterchangeFormat);
      break;
    case kJPEGInterchangeFormatLength:
      ifd.JPEGInterchangeFormatLength = e.value;
      FlipBit(tags, t::kJPEGInterchangeFormatLength);
      break;
    case kWhitePoint:
      values.Rationals(e, ifd.WhitePoint, 2);
      FlipBit(tags, t::kWhitePoint);
      break;
    case kPrimaryChromaticities:
      values.Rationals(e, ifd.PrimaryChromaticities, 6);
      FlipBit(tags, t::kPrimaryChromaticities);
      break;
    case kYCbCrCoefficients:
      values.Rationals(e, ifd.YCbCrCoefficients, 3);
      FlipBit(tags, t::kYCbCrCoefficients);
      break;
    case kReferenceBlackWhite:
      values.Rationals(e, ifd.ReferenceBlackWhite, 6);
      FlipBit(tags, t::kReferenceBlackWhite);
      break;
    case kDateTime:
      values.Text(e, kDateTimeRoom, ifd.DateTime, sizeof ifd.DateTime);
      FlipBit(tags, t::kDateTime);
      break;
    case kImageDescription:
      ifd.ImageDescriptionLength =
          values.Text(e, kTextRoom, ifd.ImageDescription, sizeof ifd.ImageDescription);
      FlipBit(tags, t::kImageDescription);
      break;
    case kMake:
      ifd.MakeLength = values.Text(e, kTextRoom, ifd.Make, sizeof ifd.Make);
      FlipBit(tags, t::kMake);
      break;
    case kModel:
      values.Text(e, kModelRoom, ifd.Model, sizeof ifd.Model);
      FlipBit(tags, t::kModel);
      break;
    case kSoftware:
      ifd.SoftwareLength = values.Text(e, kTextRoom, ifd.Software, sizeof ifd.Software);
      FlipBit(tags, t::kSoftware);
      break;
    case kArtist:
      values.Text(e, kArtistRoom, ifd.Artist, sizeof ifd.Artist);
      FlipBit(tags, t::kArtist);
      break;
    case kCopyright:
      ifd.CopyrightLength = values.Text(e, kTextRoom, ifd.Copyright, sizeof ifd.Copyright);
      FlipBit(tags, t::kCopyright);
      break;
    case kFreeOffsets: {
      // An area stored as the value of FreeOffsets itself, with its length
      // as the count, is walked here; with the usual count of 1 the walk
      // finds nothing in the value field.
      size_t own = Values::Where(e, e.count);
      ifd.FreeOffsets = e.value;
      ifd.FreeByteCounts = free_area.Length(values.tiff(), own, e.count);
      SetBit(tags, t::kFreeOffsets);
      SetBit(tags, t::kFreeByteCounts);
      free_area.seen = true;
      free_area.start = e.value;
      WalkFreeArea(values.tiff(), static_cast<uint32_t>(own), e.count, values.order(), tags, ifd.FreeArea);
      break;
    }
    case kFreeByteCounts:
      if (e.count > 4) {
        // Several free areas: none of them is one this library walks.
        ifd.FreeByteCounts = 0;
        break;
      }
      ifd.FreeByteCounts = free_area.Length(values.tiff(), free_area.seen ? free_area.start : 0, e.value);
      if (free_area.seen) {
        WalkFreeArea(values.tiff(), free_area.start, e.value, values.order(), tags, ifd.FreeArea);
      }
      break;
    case kExifIfdPointer:
      ifd.ExifIfdPointer = e.value;
      FlipBit(tags, t::kExifIfdPointer);
      break;
    case kGPSInfoIfdPointer:
      ifd.GPSInfoIfdPointer = e.value;
      FlipBit(tags, t::kGPSInfoIfdPointer);
      break;
    default:
      SetBit(tags, t::kOtherTag);
      break;
  }
}

void HandleExifEntry(const Values& values, const Entry& e, ExifIfdRecord& exif, uint32_t* tags) {
  namespace t = exif_tag;
  switch (e.tag) {
    case kExifVersion:
      values.Raw(e, exif.ExifVersion, 4);
      FlipBit(tags, t::kExifVersion);
      break;
    case kFlashpixVersion:
      values.Raw(e, exif.FlashpixVersion, 4);
      FlipBit(tags, t::kFlashpixVersion);
      break;
    case kColorSpace:
      exif.ColorSpace = values.Short(e);
      FlipBit(tags, t::kColorSpace);
      break;
    case kComponentsConfiguration:
      values.Raw(e, exif.ComponentsConfiguration, 4);
      FlipBit(tags, t::kComponentsConfiguration);
      break;
    case kCompressedBitsPerPixel:
      values.Rationals(e, &exif.CompressedBitsPerPixel, 1);
      FlipBit(tags, t::kCompressedBitsPerPixel);
      break;
    case kPixelXDimension:
      exif.PixelXDimension = values.ShortOrLong(e);
      FlipBit(tags, t::kPixelXDimension);
      break;
    case kPixelYDimension:
      exif.PixelYDimension = values.ShortOrLong(e);
      FlipBit(tags, t::kPixelYDimension);
      break;
    case kMakerNote: {
      size_t at = Values::Where(e, e.count);
      exif.MakerNoteOffset = static_cast<uint32_t>(at);
      exif.MakerNoteLength = values.Text(e, kMakerNoteRoom, exif.MakerNote, sizeof exif.MakerNote);
      FlipBit(tags, t::kMakerNote);
      break;
    }
    case kUserComment:
      std::memset(exif.UserCommentCode, 0, sizeof exif.UserCommentCode);
      if (e.count <= 7) {
        values.Text(e, e.count, exif.UserComment, sizeof exif.UserComment);
      } else {
        // The 8-byte character code, then the text; both or neither.
        uint32_t text = Capped(e.count - kUserCommentCodeBytes, kTextRoom);
        std::memset(exif.UserComment, 0, sizeof exif.UserComment);
        if (values.tiff().Contains(e.value, size_t{kUserCommentCodeBytes} + text)) {
          values.Bytes(e.value, kUserCommentCodeBytes, exif.UserCommentCode, sizeof exif.UserCommentCode);
          values.Bytes(size_t{e.value} + kUserCommentCodeBytes, text, exif.UserComment,
                       sizeof exif.UserComment);
        }
      }
      FlipBit(tags, t::kUserComment);
      break;
    case kRelatedSoundFile:
      std::memset(exif.RelatedSoundFile, 0, sizeof exif.RelatedSoundFile);
      if (e.count == kRelatedSoundFileCount) {
        values.Bytes(e.value, kRelatedSoundFileCount, exif.RelatedSoundFile, sizeof exif.RelatedSoundFile);
      }
      FlipBit(tags, t::kRelatedSoundFile);
      break;
    case kDateTimeOriginal:
      values.Bytes(e.value, kDateTimeOriginalBytes, exif.DateTimeOriginal, sizeof exif.DateTimeOriginal);
      FlipBit(tags, t::kDateTimeOriginal);
      break;
    case kDateTimeDigitized:
      values.Bytes(e.value, kDateTimeOriginalBytes, exif.DateTimeDigitized, sizeof exif.DateTimeDigitized);
      FlipBit(tags, t::kDateTimeDigitized);
      break;
    case kExposureTime:
      values.Rationals(e, &exif.ExposureTime, 1);
      FlipBit(tags, t::kExposureTime);
      break;
    case kFNumber:
      values.Rationals(e, &exif.FNumber, 1);
      FlipBit(tags, t::kFNumber);
      break;
    case kExposureProgram:
      exif.ExposureProgram = values.Short(e);
      FlipBit(tags, t::kExposureProgram);
      break;
    case kISOSpeedRatings: {
      uint32_t n = Capped(e.count, kMaxIsoValues);
      size_t at = e.count <= kIsoValuesInField ? e.field : e.value;
      std::memset(exif.ISOSpeedRatings, 0, sizeof exif.ISOSpeedRatings);
      exif.ISOSpeedRatingsCount = values.Shorts(at, exif.ISOSpeedRatings, n) ? static_cast<uint16_t>(n) : 0;
      FlipBit(tags, t::kISOSpeedRatings);
      break;
    }
    case kShutterSpeedValue:
      values.SRationals(e, &exif.ShutterSpeedValue, 1);
      FlipBit(tags, t::kShutterSpeedValue);
      break;
    case kApertureValue:
      values.Rationals(e, &exif.ApertureValue, 1);
      FlipBit(tags, t::kApertureValue);
      break;
    case kBrightnessValue:
      values.SRationals(e, &exif.BrightnessValue, 1);
      FlipBit(tags, t::kBrightnessValue);
      break;
    case kExposureBiasValue:
      values.SRationals(e, &exif.ExposureBiasValue, 1);
      FlipBit(tags, t::kExposureBiasValue);
      break;
    case kMaxApertureValue:
      values.Rationals(e, &exif.MaxApertureValue, 1);
      FlipBit(tags, t::kMaxApertureValue);
      break;
    case kSubjectDistance:
      values.Rationals(e, &exif.SubjectDistance, 1);
      FlipBit(tags, t::kSubjectDistance);
      break;
    case kMeteringMode:
      exif.MeteringMode = values.Short(e);
      FlipBit(tags, t::kMeteringMode);
      break;
    case kLightSource:
      exif.LightSource = values.Short(e);
      FlipBit(tags, t::kLightSource);
      break;
    case kFlash:
      exif.Flash = values.Short(e);
      FlipBit(tags, t::kFlash);
      break;
    case kFocalLength:
      values.Rationals(e, &exif.FocalLength, 1);
      FlipBit(tags, t::kFocalLength);
      break;
    case kExposureIndex:
      values.Rationals(e, &exif.ExposureIndex, 1);
      FlipBit(tags, t::kExposureIndex);
      break;
    case kSensingMethod:
      exif.SensingMethod = values.Short(e);
      FlipBit(tags, t::kSensingMethod);
      break;
    case kFileSource:
      exif.FileSource = values.Byte(e);
      FlipBit(tags, t::kFileSource);
      break;
    case kSceneType:
      exif.SceneType = values.Byte(e);
      FlipBit(tags, t::kSceneType);
      break;
    case kExposureMode:
      exif.ExposureMode = values.Short(e);
      SetBit(tags, t::kExposureMode);
      break;
    case kWhiteBalance:
      exif.WhiteBalance = values.Short(e);
      SetBit(tags, t::kWhiteBalance);
      break;
    case kSceneCaptureType:
      exif.SceneCaptureType = values.Short(e);
      SetBit(tags, t::kSceneCaptureType);
      break;
    case kSharpness:
      exif.Sharpness = values.Short(e);
      SetBit(tags, t::kSharpness);
      break;
    case kInteroperabilityIfdPointer:
      exif.InteroperabilityIfdPointer = e.value;
      FlipBit(tags, t::kInteroperabilityIfdPointer);
      break;
    default:
      SetBit(tags, t::kOtherTag);
      break;
  }
}

void HandleGpsEntry(const Values& values, const Entry& e, GpsIfdRecord& gps, uint32_t* tags) {
  switch (e.tag) {
    case 0:
      values.Raw(e, gps.GPSVersionID, 4);
      break;
    case 1:
      values.Raw(e, gps.GPSLatitudeRef, 2);
      break;
    case 2:
      values.Rationals(e, gps.GPSLatitude, 3);
      break;
    case 3:
      values.Raw(e, gps.GPSLongitudeRef, 2);
      break;
    case 4:
      values.Rationals(e, gps.GPSLongitude, 3);
      break;
    case 5:
      gps.GPSAltitudeRef = values.Byte(e);
      break;
    case 6:
      values.Rationals(e, &gps.GPSAltitude, 1);
      break;
    case 7:
      values.Rationals(e, gps.GPSTimeStamp, 3);
      break;
    case 8:
      values.Text(e, kGpsLongTextRoom, gps.GPSSatellites, sizeof gps.GPSSatellites);
      break;
    case 9:
      values.Raw(e, gps.GPSStatus, 2);
      break;
    case 10:
      values.Raw(e, gps.GPSMeasureMode, 2);
      break;
    case 11:
      values.Rationals(e, &gps.GPSDOP, 1);
      break;
    case 12:
      values.Raw(e, gps.GPSSpeedRef, 2);
      break;
    case 13:
      values.Rationals(e, &gps.GPSSpeed, 1);
      break;
    case 14:
      values.Raw(e, gps.GPSTrackRef, 2);
      break;
    case 15:
      values.Rationals(e, &gps.GPSTrack, 1);
      break;
    case 16:
      values.Raw(e, gps.GPSImgDirectionRef, 2);
      break;
    case 17:
      values.Rationals(e, &gps.GPSImgDirection, 1);
      break;
    case 18:
      values.Text(e, kGpsMapDatumRoom, gps.GPSMapDatum, sizeof gps.GPSMapDatum);
      break;
    case 19:
      values.Raw(e, gps.GPSDestLatitudeRef, 2);
      break;
    case 20:
      values.Rationals(e, gps.GPSDestLatitude, 3);
      break;
    case 21:
      values.Raw(e, gps.GPSDestLongitudeRef, 2);
      break;
    case 22:
      values.Rationals(e, gps.GPSDestLongitude, 3);
      break;
    case 23:
      values.Raw(e, gps.GPSDestBearingRef, 2);
      break;
    case 24:
      values.Rationals(e, &gps.GPSDestBearing, 1);
      break;
    case 25:
      values.Raw(e, gps.GPSDestDistanceRef, 2);
      break;
    case 26:
      values.Rationals(e, &gps.GPSDestDistance, 1);
      break;
    case 27:
      values.Text(e, kGpsLongTextRoom, gps.GPSProcessingMethod, sizeof gps.GPSProcessingMethod);
      break;
    case 28:
      values.Text(e, kGpsLongTextRoom, gps.GPSAreaInformation, sizeof gps.GPSAreaInformation);
      break;
    case 29:
      values.Text(e, kGpsDateStampRoom, gps.GPSDateStamp, sizeof gps.GPSDateStamp);
      break;
    case 30:
      gps.GPSDifferential = values.Short(e);
      break;
    default:
      SetBit(tags, gps_tag::kOtherTag);
      return;
  }
  FlipBit(tags, gps_tag::ForTag(e.tag));
}

void HandleInteropEntry(const Values& values, const Entry& e, InteropIfdRecord& interop, uint32_t* tags) {
  switch (e.tag) {
    case 1:
      values.Raw(e, interop.InteroperabilityIndex, 4);
      FlipBit(tags, interop_tag::kInteroperabilityIndex);
      break;
    case 2:
      values.Raw(e, interop.InteroperabilityVersion, 4);
      FlipBit(tags, interop_tag::kInteroperabilityVersion);
      break;
    default:
      SetBit(tags, interop_tag::kOtherTag);
      break;
  }
}

uint32_t ReadMainIfd(const Values& values, uint32_t offset, IfdRecord& ifd, uint32_t* tags, bool is_ifd0) {
  FreeAreaStart free_area;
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
  return CopyAndScanThumbnail(thumbnail, scan.ThumbnailScan, record.ThumbnailTables, &record.ThumbnailBlock,
                              &record.ThumbnailSize);
}

}  // namespace

size_t ExifPrefixSize(const ByteView& data) { return data.Equals(0, "Exif", 4) ? 6 : 0; }

ResultCode ReadTiffData(const ByteView& data, uint32_t offset_limit, TiffScanState& scan,
                        TiffRecord& record) {
  size_t prefix = ExifPrefixSize(data);
  if (prefix != 0) std::memcpy(record.ExifIdentifier, "Exif", 4);
  ByteView tiff = data.From(prefix);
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

  Values values(tiff, order);
  IfdRecord& ifd0 = record.Ifd0;
  ifd0.NextIfdOffset = ReadMainIfd(values, record.Ifd0Offset, ifd0, scan.Ifd0Tags, true);
  if (ifd0.NextIfdOffset > offset_limit) ifd0.NextIfdOffset = 0;
  if (ifd0.ExifIfdPointer > offset_limit) ifd0.ExifIfdPointer = 0;
  if (ifd0.GPSInfoIfdPointer > offset_limit) ifd0.GPSInfoIfdPointer = 0;

  if (ifd0.NextIfdOffset != 0) {
    IfdRecord& ifd1 = record.Ifd1;
    ifd1.NextIfdOffset = ReadMainIfd(values, ifd0.NextIfdOffset, ifd1, scan.Ifd1Tags, false);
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
