// record_fields.cpp - the tag fields of the parse records (see
// record_fields.h).
#include "record_fields.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace molva::cli {
namespace {

using K = FieldKind;

#define MOLVA_FIELD(Record, tag, Name, bit, kind, count) \
  FieldInfo { tag, #Name, bit, kind, offsetof(Record, Name), sizeof(Record::Name), count }

template <class T>
T Read(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

const uint8_t* Bytes(const void* record, size_t offset) {
  return static_cast<const uint8_t*>(record) + offset;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  std::string out;
  out.reserve(3 * size);
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) out += ' ';
    AppendHex(out, bytes[i], 2);
  }
  return out;
}

// As "%.6g" writes it (std::to_chars is specified so), without a format to
// parse for each of the many rationals of a listing.
std::string Decimal(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, end.ptr);
}

template <class Number>
std::string FormatRatio(Number numerator, Number denominator) {
  std::string text = std::to_string(numerator) + "/" + std::to_string(denominator);
  if (denominator != 0)
    text += " (" + Decimal(static_cast<double>(numerator) / static_cast<double>(denominator)) + ")";
  return text;
}

uint32_t StripValues(const void* ifd) {
  uint32_t count = Read<uint32_t>(ifd, offsetof(IfdRecord, StripCount));
  return count < kMaxStrips ? count : kMaxStrips;
}

template <class Each>
void ForEachNumber(const FieldInfo& f, const void* record, Each&& each) {
  switch (f.kind) {
    case K::kU16s:
      for (uint32_t i = 0; i < f.count; ++i) each(Read<uint16_t>(record, f.offset + 2 * i));
      break;
    case K::kStrips: {
      uint32_t n = StripValues(record);
      for (uint32_t i = 0; i < n; ++i) each(Read<uint32_t>(record, f.offset + 4 * i));
      break;
    }
    case K::kIso: {
      uint16_t n = Read<uint16_t>(record, offsetof(ExifIfdRecord, ISOSpeedRatingsCount));
      for (uint32_t i = 0; i < n; ++i) each(Read<uint16_t>(record, f.offset + 2 * i));
      break;
    }
    default:
      break;
  }
}

}  // namespace

const std::vector<FieldInfo>& IfdFields() {
  namespace t = ifd_tag;
  static const std::vector<FieldInfo> fields = {
      MOLVA_FIELD(IfdRecord, 256, ImageWidth, t::kImageWidth, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 257, ImageLength, t::kImageLength, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 258, BitsPerSample, t::kBitsPerSample, K::kU16s, 3),
      MOLVA_FIELD(IfdRecord, 259, Compression, t::kCompression, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 262, PhotometricInterpretation, t::kPhotometricInterpretation, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 270, ImageDescription, t::kImageDescription, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 271, Make, t::kMake, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 272, Model, t::kModel, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 273, StripOffsets, t::kStripOffsets, K::kStrips, 1),
      MOLVA_FIELD(IfdRecord, 274, Orientation, t::kOrientation, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 277, SamplesPerPixel, t::kSamplesPerPixel, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 278, RowsPerStrip, t::kRowsPerStrip, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 279, StripByteCounts, t::kStripByteCounts, K::kStrips, 1),
      MOLVA_FIELD(IfdRecord, 282, XResolution, t::kXResolution, K::kRationals, 1),
      MOLVA_FIELD(IfdRecord, 283, YResolution, t::kYResolution, K::kRationals, 1),
      MOLVA_FIELD(IfdRecord, 284, PlanarConfiguration, t::kPlanarConfiguration, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 288, FreeOffsets, t::kFreeOffsets, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 289, FreeByteCounts, t::kFreeByteCounts, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 296, ResolutionUnit, t::kResolutionUnit, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 305, Software, t::kSoftware, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 306, DateTime, t::kDateTime, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 315, Artist, t::kArtist, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 318, WhitePoint, t::kWhitePoint, K::kRationals, 2),
      MOLVA_FIELD(IfdRecord, 319, PrimaryChromaticities, t::kPrimaryChromaticities, K::kRationals, 6),
      MOLVA_FIELD(IfdRecord, 513, JPEGInterchangeFormat, t::kJPEGInterchangeFormat, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 514, JPEGInterchangeFormatLength, t::kJPEGInterchangeFormatLength, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 529, YCbCrCoefficients, t::kYCbCrCoefficients, K::kRationals, 3),
      MOLVA_FIELD(IfdRecord, 530, YCbCrSubSampling, t::kYCbCrSubSampling, K::kU16s, 2),
      MOLVA_FIELD(IfdRecord, 531, YCbCrPositioning, t::kYCbCrPositioning, K::kU16, 1),
      MOLVA_FIELD(IfdRecord, 532, ReferenceBlackWhite, t::kReferenceBlackWhite, K::kRationals, 6),
      MOLVA_FIELD(IfdRecord, 33432, Copyright, t::kCopyright, K::kText, 1),
      MOLVA_FIELD(IfdRecord, 34665, ExifIfdPointer, t::kExifIfdPointer, K::kU32, 1),
      MOLVA_FIELD(IfdRecord, 34853, GPSInfoIfdPointer, t::kGPSInfoIfdPointer, K::kU32, 1),
  };
  return fields;
}

const std::vector<FieldInfo>& ExifFields() {
  namespace t = exif_tag;
  static const std::vector<FieldInfo> fields = {
      MOLVA_FIELD(ExifIfdRecord, 33434, ExposureTime, t::kExposureTime, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 33437, FNumber, t::kFNumber, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 34850, ExposureProgram, t::kExposureProgram, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 34855, ISOSpeedRatings, t::kISOSpeedRatings, K::kIso, 1),
      MOLVA_FIELD(ExifIfdRecord, 36864, ExifVersion, t::kExifVersion, K::kBytes, 1),
      MOLVA_FIELD(ExifIfdRecord, 36867, DateTimeOriginal, t::kDateTimeOriginal, K::kText, 1),
      MOLVA_FIELD(ExifIfdRecord, 36868, DateTimeDigitized, t::kDateTimeDigitized, K::kText, 1),
      MOLVA_FIELD(ExifIfdRecord, 37121, ComponentsConfiguration, t::kComponentsConfiguration, K::kBytes, 1),
      MOLVA_FIELD(ExifIfdRecord, 37122, CompressedBitsPerPixel, t::kCompressedBitsPerPixel, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37377, ShutterSpeedValue, t::kShutterSpeedValue, K::kSRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37378, ApertureValue, t::kApertureValue, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37379, BrightnessValue, t::kBrightnessValue, K::kSRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37380, ExposureBiasValue, t::kExposureBiasValue, K::kSRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37381, MaxApertureValue, t::kMaxApertureValue, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37382, SubjectDistance, t::kSubjectDistance, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37383, MeteringMode, t::kMeteringMode, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 37384, LightSource, t::kLightSource, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 37385, Flash, t::kFlash, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 37386, FocalLength, t::kFocalLength, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 37500, MakerNote, t::kMakerNote, K::kMakerNote, 1),
      MOLVA_FIELD(ExifIfdRecord, 37510, UserComment, t::kUserComment, K::kUserComment, 1),
      MOLVA_FIELD(ExifIfdRecord, 40960, FlashpixVersion, t::kFlashpixVersion, K::kBytes, 1),
      MOLVA_FIELD(ExifIfdRecord, 40961, ColorSpace, t::kColorSpace, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 40962, PixelXDimension, t::kPixelXDimension, K::kU32, 1),
      MOLVA_FIELD(ExifIfdRecord, 40963, PixelYDimension, t::kPixelYDimension, K::kU32, 1),
      MOLVA_FIELD(ExifIfdRecord, 40964, RelatedSoundFile, t::kRelatedSoundFile, K::kText, 1),
      MOLVA_FIELD(ExifIfdRecord, 40965, InteroperabilityIfdPointer, t::kInteroperabilityIfdPointer, K::kU32,
                  1),
      MOLVA_FIELD(ExifIfdRecord, 41493, ExposureIndex, t::kExposureIndex, K::kRationals, 1),
      MOLVA_FIELD(ExifIfdRecord, 41495, SensingMethod, t::kSensingMethod, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 41728, FileSource, t::kFileSource, K::kU8, 1),
      MOLVA_FIELD(ExifIfdRecord, 41729, SceneType, t::kSceneType, K::kU8, 1),
      MOLVA_FIELD(ExifIfdRecord, 41986, ExposureMode, t::kExposureMode, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 41987, WhiteBalance, t::kWhiteBalance, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 41990, SceneCaptureType, t::kSceneCaptureType, K::kU16, 1),
      MOLVA_FIELD(ExifIfdRecord, 41994, Sharpness, t::kSharpness, K::kU16, 1),
  };
  return fields;
}

const std::vector<FieldInfo>& GpsFields() {
  using gps_tag::ForTag;
  static const std::vector<FieldInfo> fields = {
      MOLVA_FIELD(GpsIfdRecord, 0, GPSVersionID, ForTag(0), K::kBytes, 1),
      MOLVA_FIELD(GpsIfdRecord, 1, GPSLatitudeRef, ForTag(1), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 2, GPSLatitude, ForTag(2), K::kRationals, 3),
      MOLVA_FIELD(GpsIfdRecord, 3, GPSLongitudeRef, ForTag(3), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 4, GPSLongitude, ForTag(4), K::kRationals, 3),
      MOLVA_FIELD(GpsIfdRecord, 5, GPSAltitudeRef, ForTag(5), K::kU8, 1),
      MOLVA_FIELD(GpsIfdRecord, 6, GPSAltitude, ForTag(6), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 7, GPSTimeStamp, ForTag(7), K::kRationals, 3),
      MOLVA_FIELD(GpsIfdRecord, 8, GPSSatellites, ForTag(8), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 9, GPSStatus, ForTag(9), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 10, GPSMeasureMode, ForTag(10), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 11, GPSDOP, ForTag(11), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 12, GPSSpeedRef, ForTag(12), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 13, GPSSpeed, ForTag(13), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 14, GPSTrackRef, ForTag(14), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 15, GPSTrack, ForTag(15), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 16, GPSImgDirectionRef, ForTag(16), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 17, GPSImgDirection, ForTag(17), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 18, GPSMapDatum, ForTag(18), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 19, GPSDestLatitudeRef, ForTag(19), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 20, GPSDestLatitude, ForTag(20), K::kRationals, 3),
      MOLVA_FIELD(GpsIfdRecord, 21, GPSDestLongitudeRef, ForTag(21), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 22, GPSDestLongitude, ForTag(22), K::kRationals, 3),
      MOLVA_FIELD(GpsIfdRecord, 23, GPSDestBearingRef, ForTag(23), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 24, GPSDestBearing, ForTag(24), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 25, GPSDestDistanceRef, ForTag(25), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 26, GPSDestDistance, ForTag(26), K::kRationals, 1),
      MOLVA_FIELD(GpsIfdRecord, 27, GPSProcessingMethod, ForTag(27), K::kBytes, 1),
      MOLVA_FIELD(GpsIfdRecord, 28, GPSAreaInformation, ForTag(28), K::kBytes, 1),
      MOLVA_FIELD(GpsIfdRecord, 29, GPSDateStamp, ForTag(29), K::kText, 1),
      MOLVA_FIELD(GpsIfdRecord, 30, GPSDifferential, ForTag(30), K::kU16, 1),
  };
  return fields;
}

const std::vector<FieldInfo>& InteropFields() {
  static const std::vector<FieldInfo> fields = {
      MOLVA_FIELD(InteropIfdRecord, 1, InteroperabilityIndex, interop_tag::kInteroperabilityIndex, K::kText,
                  1),
      MOLVA_FIELD(InteropIfdRecord, 2, InteroperabilityVersion, interop_tag::kInteroperabilityVersion,
                  K::kText, 1),
  };
  return fields;
}

#undef MOLVA_FIELD

bool FieldHasValue(const FieldInfo& f, const void* record) {
  const uint8_t* bytes = Bytes(record, f.offset);
  size_t size = f.size;
  if (f.kind == K::kMakerNote) size = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
  if (f.kind == K::kUserComment) {
    bytes = Bytes(record, offsetof(ExifIfdRecord, UserCommentCode));
    size = 8 + sizeof(ExifIfdRecord::UserComment);
  }
  if (f.kind == K::kStrips && Read<uint32_t>(record, offsetof(IfdRecord, StripCount)) != 0) return true;
  // All bytes are zero when the first is and each equals the one behind it
  // (one vectorised comparison instead of a loop over up to 3 KB of strip
  // arrays for every IFD).
  return size != 0 && (bytes[0] != 0 || std::memcmp(bytes, bytes + 1, size - 1) != 0);
}

std::string FormatField(const FieldInfo& f, const void* record) {
  switch (f.kind) {
    case K::kU8:
      return std::to_string(Read<uint8_t>(record, f.offset));
    case K::kU16:
      return std::to_string(Read<uint16_t>(record, f.offset));
    case K::kU32:
      return std::to_string(Read<uint32_t>(record, f.offset));
    case K::kU16s:
    case K::kStrips:
    case K::kIso: {
      std::string text;
      ForEachNumber(f, record, [&](uint32_t v) { text += (text.empty() ? "" : " ") + std::to_string(v); });
      if (f.kind == K::kStrips) {
        text = "count " + std::to_string(Read<uint32_t>(record, offsetof(IfdRecord, StripCount))) +
               (text.empty() ? "" : ": " + text);
      }
      return text;
    }
    case K::kRationals: {
      std::string text;
      for (uint32_t i = 0; i < f.count; ++i) {
        auto r = Read<Rational>(record, f.offset + 8 * i);
        text += (i == 0 ? "" : ", ") + FormatRatio(uint64_t{r.Numerator}, uint64_t{r.Denominator});
      }
      return text;
    }
    case K::kSRationals: {
      auto r = Read<SRational>(record, f.offset);
      return FormatRatio(int64_t{r.Numerator}, int64_t{r.Denominator});
    }
    case K::kText:
      return "\"" + EscapeField(Bytes(record, f.offset), f.size) + "\"";
    case K::kBytes:
      return Hex(Bytes(record, f.offset), f.size) + " \"" + EscapeBytes(Bytes(record, f.offset), f.size) +
             "\"";
    case K::kMakerNote: {
      uint16_t length = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
      uint32_t offset = Read<uint32_t>(record, offsetof(ExifIfdRecord, MakerNoteOffset));
      size_t shown = length < 16 ? length : 16;
      return std::to_string(length) + " bytes at offset " + std::to_string(offset) + ": " +
             Hex(Bytes(record, f.offset), shown) + (shown < length ? " ..." : "");
    }
    case K::kUserComment:
      return "code \"" + EscapeBytes(Bytes(record, offsetof(ExifIfdRecord, UserCommentCode)), 8) +
             "\" text \"" + EscapeField(Bytes(record, f.offset), f.size) + "\"";
  }
  return "";
}

void JsonField(Json& json, const FieldInfo& f, const void* record) {
  auto rational = [&](uint64_t n, uint64_t d, double value) {
    json.BeginObject().Key("numerator").Unsigned(n).Key("denominator").Unsigned(d);
    json.Key("value");
    if (d != 0) {
      json.Real(value);
    } else {
      json.Null();
    }
    json.EndObject();
  };
  switch (f.kind) {
    case K::kU8:
      json.Unsigned(Read<uint8_t>(record, f.offset));
      return;
    case K::kU16:
      json.Unsigned(Read<uint16_t>(record, f.offset));
      return;
    case K::kU32:
      json.Unsigned(Read<uint32_t>(record, f.offset));
      return;
    case K::kU16s:
    case K::kStrips:
    case K::kIso:
      json.BeginArray();
      ForEachNumber(f, record, [&](uint32_t v) { json.Unsigned(v); });
      json.EndArray();
      return;
    case K::kRationals:
      if (f.count > 1) json.BeginArray();
      for (uint32_t i = 0; i < f.count; ++i) {
        auto r = Read<Rational>(record, f.offset + 8 * i);
        rational(r.Numerator, r.Denominator,
                 r.Denominator != 0 ? static_cast<double>(r.Numerator) / r.Denominator : 0.0);
      }
      if (f.count > 1) json.EndArray();
      return;
    case K::kSRationals: {
      auto r = Read<SRational>(record, f.offset);
      json.BeginObject().Key("numerator").Number(r.Numerator).Key("denominator").Number(r.Denominator);
      json.Key("value");
      if (r.Denominator != 0) {
        json.Real(static_cast<double>(r.Numerator) / r.Denominator);
      } else {
        json.Null();
      }
      json.EndObject();
      return;
    }
    case K::kText: {
      const uint8_t* bytes = Bytes(record, f.offset);
      json.Bytes(bytes, strnlen(reinterpret_cast<const char*>(bytes), f.size));
      return;
    }
    case K::kBytes:
      json.String(Hex(Bytes(record, f.offset), f.size));
      return;
    case K::kMakerNote: {
      uint16_t length = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
      json.BeginObject();
      json.Key("length").Unsigned(length);
      json.Key("offset").Unsigned(Read<uint32_t>(record, offsetof(ExifIfdRecord, MakerNoteOffset)));
      json.Key("bytes").String(Hex(Bytes(record, f.offset), length));
      json.EndObject();
      return;
    }
    case K::kUserComment: {
      const uint8_t* text = Bytes(record, f.offset);
      json.BeginObject();
      json.Key("code").Bytes(Bytes(record, offsetof(ExifIfdRecord, UserCommentCode)), 8);
      json.Key("text").Bytes(text, strnlen(reinterpret_cast<const char*>(text), f.size));
      json.EndObject();
      return;
    }
  }
  json.Null();
}

}  // namespace molva::cli
