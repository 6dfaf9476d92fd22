// tag_fields.cpp - the tags of the IFD records and the names of the
// standard tags (see tag_fields.h).
#include "core/tag_fields.h"

#include <algorithm>
#include <cstring>

namespace molva {
namespace {

using K = FieldKind;

// Builds one table row from a single member name. The name serves as the text in the row, the
// offset and the size, so these three cannot drift apart, but renaming a record member also
// renames the tag text. The size is that of the whole member in bytes, with all elements of an
// array, while count is given by hand and counts values: XResolution has 1, PrimaryChromaticities
// 6. Text rows have count 1 whatever their length. The macro is undefined again behind the last
// table.
#define MOLVA_FIELD(Record, tag, Name, bit, kind, count) \
  FieldInfo { tag, #Name, bit, kind, offsetof(Record, Name), sizeof(Record::Name), count }

// Copies a T out of the record at a byte offset. Going through memcpy keeps this valid for any
// alignment and avoids reading the record through a pointer of the wrong type. T has to be
// trivially copyable, the value is taken in the machine's own byte order, and neither the offset
// nor the record type is checked, so the offset must come from offsetof on the record that is
// really passed.
template <class T>
T Read(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

// Gives a view into the record, not a copy, so the pointer is good only as long as the record is.
// Looking at an object as single bytes is allowed for any type, which lets FieldHasValue test
// fields without knowing their types.
const uint8_t* Bytes(const void* record, size_t offset) {
  return static_cast<const uint8_t*>(record) + offset;
}

}  // namespace

// Serves IFD0 and IFD1 alike, since both use IfdRecord and the ifd_tag bits. A tag without a row
// here has no field that FindField could return, even when TagName knows its name. The bit is only
// carried along for the callers; nothing in the functions below tests it.
const std::vector<FieldInfo>& IfdFields() {
  namespace t = ifd_tag;
  // Built on the first call, which C++ makes safe with several threads, and never changed
  // afterwards. That is why references to the vector and pointers to its rows stay valid while the
  // program runs. Rows stand in ascending tag order for the reader's sake; FindField searches from
  // front to back and does not depend on it.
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

// The kMakerNote and kUserComment kinds belong to this table alone: for them FieldHasValue reads
// further members at fixed offsets of ExifIfdRecord, so a row of another record must not use them.
// In the same way kStrips is tied to IfdRecord and its StripCount.
const std::vector<FieldInfo>& ExifFields() {
  namespace t = exif_tag;
  // ExposureIndex and SensingMethod are listed only under 41493 (0xA215) and 41495 (0xA217). The
  // name table also knows them under 0x9215 and 0x9217, but those two numbers have no row, so
  // FindField returns nullptr for them.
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

// Each row's bit is computed from its tag number: GPSAltitude, tag 6, gets 1u << 6 = 0x40. The
// rows end at tag 30 because ForTag maps everything above to the top bit, which is shared by all
// other GPS tags. Tag 31 therefore has a name in kGpsNames but no row and no bit of its own.
const std::vector<FieldInfo>& GpsFields() {
  using gps_tag::ForTag;
  // The position of a row equals its tag number here, but no code in this table's lookup uses
  // that. The positions in kGpsNames, in contrast, are used as tags. Latitudes, longitudes and the
  // time stamp hold three rationals each, hence count 3.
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

// Tag numbers 1 and 2 also occur in the GPS table with other meanings. A tag number says nothing
// without its IfdKind, which is why FieldsOf, FindField and TagName all take one.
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

// Decides from the stored bytes, not from the presence bit: a field counts as filled when at least
// one of its bytes is not zero. A tag that was read with the value 0 thus looks the same as one
// that was never met; a caller who must tell them apart has to look at f.bit in the scan state.
// The record must be of the type the row was made for, as only offsets connect the two.
bool FieldHasValue(const FieldInfo& f, const void* record) {
  // Start and size describe the plain case, the whole member. The special kinds below replace one
  // or both before the final test. That test first looks at byte 0, then compares the range with
  // itself shifted by one: for 00 00 05 the pairs are 00/00 and 00/05, so they differ and the
  // answer is true; for 00 00 00 they agree and it is false. With size 1 the comparison covers no
  // bytes and byte 0 decides alone.
  const uint8_t* bytes = Bytes(record, f.offset);
  size_t size = f.size;
  // Only the first MakerNoteLength bytes count, not the whole member, so a length of 0 means no
  // value whatever the member holds, and a note made up of zeros counts as empty too. The length
  // replaces f.size without being compared with it, so whoever fills the record has to keep it
  // within the member.
  if (f.kind == K::kMakerNote) size = Read<uint16_t>(record, offsetof(ExifIfdRecord, MakerNoteLength));
  // The character code counts as part of the comment: a comment with a code but no text still has
  // a value.
  if (f.kind == K::kUserComment) {
    bytes = Bytes(record, offsetof(ExifIfdRecord, UserCommentCode));
    // One range covers both members, the 8 code bytes and then the text. This relies on
    // UserCommentCode being 8 bytes long and standing directly in front of UserComment in the
    // record; moving either member or putting another between them would make the test look at the
    // wrong bytes.
    size = 8 + sizeof(ExifIfdRecord::UserComment);
  }
  // A strip count other than 0 is enough for both StripOffsets and StripByteCounts, even when the
  // array itself holds only zeros. With a count of 0 the byte test below still runs, so an array
  // that was filled without a count is found as well.
  if (f.kind == K::kStrips && Read<uint32_t>(record, offsetof(IfdRecord, StripCount)) != 0) return true;
  // All bytes are zero when the first is and each equals the one behind it
  // (one vectorised comparison instead of a loop over up to 3 KB of strip
  // arrays for every IFD).
  return size != 0 && (bytes[0] != 0 || std::memcmp(bytes, bytes + 1, size - 1) != 0);
}

namespace {

// The names are string literals, so the pointers that TagName hands out stay valid for the whole
// run and must not be freed.
struct TagNameEntry {
  uint16_t tag;
  const char* name;
};

// The tags of TIFF 6.0 and its extensions, of Exif 2.32 (IFD0, IFD1 and the
// Exif IFD share one numbering) and the private tags that other writers
// commonly put there, in ascending order.
constexpr TagNameEntry kImageAndExifNames[] = {
    {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"},
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x0107, "Threshholding"},
    {0x0108, "CellWidth"},
    {0x0109, "CellLength"},
    {0x010A, "FillOrder"},
    {0x010D, "DocumentName"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0111, "StripOffsets"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"},
    {0x0118, "MinSampleValue"},
    {0x0119, "MaxSampleValue"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x011D, "PageName"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0120, "FreeOffsets"},
    {0x0121, "FreeByteCounts"},
    {0x0122, "GrayResponseUnit"},
    {0x0123, "GrayResponseCurve"},
    {0x0124, "T4Options"},
    {0x0125, "T6Options"},
    {0x0128, "ResolutionUnit"},
    {0x0129, "PageNumber"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013C, "HostComputer"},
    {0x013D, "Predictor"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0140, "ColorMap"},
    {0x0141, "HalftoneHints"},
    {0x0142, "TileWidth"},
    {0x0143, "TileLength"},
    {0x0144, "TileOffsets"},
    {0x0145, "TileByteCounts"},
    {0x014A, "SubIFDs"},
    {0x014C, "InkSet"},
    {0x014D, "InkNames"},
    {0x014E, "NumberOfInks"},
    {0x0150, "DotRange"},
    {0x0151, "TargetPrinter"},
    {0x0152, "ExtraSamples"},
    {0x0153, "SampleFormat"},
    {0x0154, "SMinSampleValue"},
    {0x0155, "SMaxSampleValue"},
    {0x0156, "TransferRange"},
    {0x015B, "JPEGTables"},
    {0x0200, "JPEGProc"},
    {0x0201, "JPEGInterchangeFormat"},
    {0x0202, "JPEGInterchangeFormatLength"},
    {0x0203, "JPEGRestartInterval"},
    {0x0205, "JPEGLosslessPredictors"},
    {0x0206, "JPEGPointTransforms"},
    {0x0207, "JPEGQTables"},
    {0x0208, "JPEGDCTables"},
    {0x0209, "JPEGACTables"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"},
    {0x02BC, "XMLPacket"},
    {0x4746, "Rating"},
    {0x4749, "RatingPercent"},
    {0x800D, "ImageID"},
    {0x828D, "CFARepeatPatternDim"},
    {0x828E, "CFAPattern"},
    {0x828F, "BatteryLevel"},
    {0x8298, "Copyright"},
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x83BB, "IPTCNAA"},
    {0x8649, "ImageResources"},
    {0x8769, "ExifIfdPointer"},
    {0x8773, "InterColorProfile"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8825, "GPSInfoIfdPointer"},
    {0x8827, "ISOSpeedRatings"},
    {0x8828, "OECF"},
    {0x8829, "Interlace"},
    {0x882A, "TimeZoneOffset"},
    {0x882B, "SelfTimerMode"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x920B, "FlashEnergy"},
    {0x920C, "SpatialFrequencyResponse"},
    {0x920D, "Noise"},
    {0x920E, "FocalPlaneXResolution"},
    {0x920F, "FocalPlaneYResolution"},
    {0x9210, "FocalPlaneResolutionUnit"},
    {0x9211, "ImageNumber"},
    {0x9212, "SecurityClassification"},
    {0x9213, "ImageHistory"},
    {0x9214, "SubjectArea"},
    {0x9215, "ExposureIndex"},
    {0x9216, "TIFFEPStandardID"},
    {0x9217, "SensingMethod"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9400, "Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9403, "WaterDepth"},
    {0x9404, "Acceleration"},
    {0x9405, "CameraElevationAngle"},
    {0x9C9B, "XPTitle"},
    {0x9C9C, "XPComment"},
    {0x9C9D, "XPAuthor"},
    {0x9C9E, "XPKeywords"},
    {0x9C9F, "XPSubject"},
    {0xA000, "FlashpixVersion"},
    {0xA001, "ColorSpace"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityIfdPointer"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA301, "SceneType"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA460, "CompositeImage"},
    {0xA461, "SourceImageNumberOfCompositeImage"},
    {0xA462, "SourceExposureTimesOfCompositeImage"},
    {0xA500, "Gamma"},
    {0xC4A5, "PrintImageMatching"},
    {0xC612, "DNGVersion"},
    {0xEA1C, "Padding"},
    {0xEA1D, "OffsetSchema"},
};

// Indexed directly by tag, so the order is the data: these are the 32 names for tags 0 to 31
// without a gap. Leaving one out or inserting one in the middle would give every later tag the
// wrong name. New names may only be added at the end, for the next number.
constexpr const char* kGpsNames[] = {
    "GPSVersionID",       "GPSLatitudeRef",
    "GPSLatitude",        "GPSLongitudeRef",
    "GPSLongitude",       "GPSAltitudeRef",
    "GPSAltitude",        "GPSTimeStamp",
    "GPSSatellites",      "GPSStatus",
    "GPSMeasureMode",     "GPSDOP",
    "GPSSpeedRef",        "GPSSpeed",
    "GPSTrackRef",        "GPSTrack",
    "GPSImgDirectionRef", "GPSImgDirection",
    "GPSMapDatum",        "GPSDestLatitudeRef",
    "GPSDestLatitude",    "GPSDestLongitudeRef",
    "GPSDestLongitude",   "GPSDestBearingRef",
    "GPSDestBearing",     "GPSDestDistanceRef",
    "GPSDestDistance",    "GPSProcessingMethod",
    "GPSAreaInformation", "GPSDateStamp",
    "GPSDifferential",    "GPSHPositioningError",
};

// Ascending order is required here as in the other TagNameEntry tables, since Lookup searches by
// halves. The numbers jump from 0x0002 to 0x1000, so a table indexed by tag, as for GPS, would be
// almost empty.
constexpr TagNameEntry kInteropNames[] = {
    {0x0001, "InteroperabilityIndex"},  {0x0002, "InteroperabilityVersion"},
    {0x1000, "RelatedImageFileFormat"}, {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"},
};

// The MP Index IFD and the MP Attribute IFD of the multi-picture format.
constexpr TagNameEntry kMpfNames[] = {
    {0xB000, "MPFVersion"},         {0xB001, "NumberOfImages"},   {0xB002, "MPEntry"},
    {0xB003, "ImageUIDList"},       {0xB004, "TotalFrames"},      {0xB101, "MPIndividualNum"},
    {0xB201, "PanOrientation"},     {0xB202, "PanOverlapH"},      {0xB203, "PanOverlapV"},
    {0xB204, "BaseViewpointNum"},   {0xB205, "ConvergenceAngle"}, {0xB206, "BaselineLength"},
    {0xB207, "VerticalDivergence"}, {0xB208, "AxisDistanceX"},    {0xB209, "AxisDistanceY"},
    {0xB20A, "AxisDistanceZ"},      {0xB20B, "YawAngle"},         {0xB20C, "PitchAngle"},
    {0xB20D, "RollAngle"},
};

// Binary search for a tag, with the table length taken from the array type, so adding an entry
// needs no count to be updated. It works only on tables sorted by tag; an entry out of order can
// make names vanish without any error.
template <size_t N>
const char* Lookup(const TagNameEntry (&table)[N], uint16_t tag) {
  const TagNameEntry* end = table + N;
  // Finds the first entry whose tag is not below the wanted one, which is not yet a match. In
  // kImageAndExifNames tag 0x0104 stops at 0x0106, the entry behind 0x0103.
  const TagNameEntry* found =
      std::lower_bound(table, end, tag, [](const TagNameEntry& e, uint16_t t) { return e.tag < t; });
  // The check against end has to come first: for a tag above the last entry, such as 0xFFFF, found
  // points behind the table and must not be read. The comparison of the tags then turns away near
  // misses such as 0x0104 with nullptr.
  return found != end && found->tag == tag ? found->name : nullptr;
}

}  // namespace

// Gives an empty table rather than a failure for a kind without rows, so callers can loop over the
// result without a check. The empty vector is static because a reference to it is returned.
const std::vector<FieldInfo>& FieldsOf(IfdKind kind) {
  static const std::vector<FieldInfo> none;
  switch (kind) {
    case IfdKind::kImage:
      return IfdFields();
    case IfdKind::kExif:
      return ExifFields();
    case IfdKind::kGps:
      return GpsFields();
    case IfdKind::kInterop:
      return InteropFields();
    // The MPF tags have names but no FieldInfo rows, so this kind leaves the switch and gets the
    // empty table. The case is written out instead of a default so that compilers can warn when a
    // new IfdKind is not handled.
    case IfdKind::kMpf:
      break;
  }
  return none;
}

// Returns the row for a tag, or nullptr when the tag has no record field. That is not the same as
// an unknown tag: for kImage, 254 (0x00FE) gives nullptr here but "NewSubfileType" from TagName.
// The linear search is cheap enough for tables of a few dozen rows.
const FieldInfo* FindField(IfdKind kind, uint16_t tag) {
  // The loop variable must stay a reference, because its address is returned. With a copy the
  // result would point to a variable that is gone after the return.
  for (const FieldInfo& f : FieldsOf(kind)) {
    if (f.tag == tag) return &f;
  }
  return nullptr;
}

// Looks the name up apart from the field tables and knows many more tags than they do. Where a tag
// is in both, its name is spelled the same in each, so a change of spelling has to be made in both
// places. Returns nullptr for a tag it does not know, which callers must expect before printing
// it.
const char* TagName(IfdKind kind, uint16_t tag) {
  switch (kind) {
    // Both kinds share one table, so the answer does not show that a tag belongs in the IFD asked
    // about: 0x829A gives "ExposureTime" for kImage too, while FindField finds it only under
    // kExif.
    case IfdKind::kImage:
    case IfdKind::kExif:
      return Lookup(kImageAndExifNames, tag);
    case IfdKind::kGps:
      // The size check keeps the direct index inside the array: tag 31 still gives
      // "GPSHPositioningError", tag 32 gives nullptr.
      return tag < std::size(kGpsNames) ? kGpsNames[tag] : nullptr;
    case IfdKind::kInterop:
      return Lookup(kInteropNames, tag);
    case IfdKind::kMpf:
      return Lookup(kMpfNames, tag);
  }
  // Reached only when kind holds a value that none of the cases lists, since every case above
  // returns.
  return nullptr;
}

}  // namespace molva
