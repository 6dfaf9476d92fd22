// exif_tags.h - the one table of the Exif tags the library keeps: for each
// tag of IFD0 and IFD1, the Exif, GPS and interoperability IFDs its number,
// its name (which is also the name of its field in the IFD record), its
// presence bit, how the IFD reader takes it into the field, how the field
// is shown, and what the serialiser writes of it. The IFD reader's
// dispatch, the serialiser's entries, the presence bits (tag_bits.h), the
// field descriptions of reports and of the tool (tag_fields.h) and the
// loss report's rules all come from these rows; a new tag is one row.
//
// Each list calls X(Tag, Name, Word, Mask, Mark, Read, Kind, Type, Count,
// Room) once per tag, in ascending tag order:
//
//   Tag    the tag number
//   Name   the tag's standard name and the record field that keeps it
//   Word, Mask  its presence bit: the word of the IFD's tag bits and the mask
//   Mark   how the reader marks it: Flip (each time the tag is met, so that
//          a tag met twice reads as absent), Set, or Kept (another tag's
//          reading sets the bit)
//   Read   how the reader takes the value (ReadRule):
//            FirstShort   the first SHORT of the value field
//            ShortOrLong  SHORT for type 3, else the value field as LONG
//            FirstByte    the first byte of the value field
//            FieldLong    the value field as LONG (offsets and pointers)
//            FieldBytes   the bytes of the value field as they stand, as
//                         many as the field holds
//            Rationals, SRationals  at the offset of the value field, as
//                         many as the field holds, whatever the count says
//            Text         count bytes (in the value field when they fit,
//                         else at its offset), at most Room of them
//            CountedText  the same, the number kept in the field NameLength
//            DateAt       20 bytes at the offset, whatever the count says
//          and the rules of one tag each: BitsPerSample (one value from
//          the field, or three at the offset), FieldShorts (the SHORTs of
//          the value field), Strips (at most 384 SHORT or LONG values),
//          StripOffsets (the same, their count kept in StripCount),
//          FreeOffsets, FreeByteCounts (the free area, handed to its walk),
//          MakerNote, UserComment, RelatedSoundFile (13 bytes or nothing),
//          IsoValues (at most 256 SHORTs)
//   Kind   how the record holds the value (FieldKind): U8, U16, U32, U16s,
//          Rationals, SRationals, Text, Bytes, Strips, Iso, MakerNote,
//          UserComment
//   Type   the TIFF type the serialiser writes, or None: read, never written
//   Count  the count the serialiser writes (WriteCount):
//            Whole            the field's number of values (bytes of a text)
//            Length           the field NameLength, at most the field's size
//            ZeroedText       the text up to its first zero byte and that
//                             zero, the field's last byte written as zero
//            DateStamp        the text of at most 10 characters, then a zero
//            HeldStrips       the strips the record holds (at most 384)
//            BitsPerSample    3 when the second and third value are set, else 1
//            IsoCount, MakerNoteLength, UserCommentArea  (one tag each)
//            None
//   Room   the most bytes the reader keeps of a text (Text, CountedText), else 0
#pragma once

#include <cstdint>

// IFD0 and IFD1.
#define MOLVA_IMAGE_TAGS(X)                                                             \
  X(256, ImageWidth, 0, 0x1, Flip, ShortOrLong, U32, Long, Whole, 0)                    \
  X(257, ImageLength, 0, 0x2, Flip, ShortOrLong, U32, Long, Whole, 0)                   \
  X(258, BitsPerSample, 0, 0x4, Flip, BitsPerSample, U16s, Short, BitsPerSample, 0)     \
  X(259, Compression, 0, 0x8, Flip, FirstShort, U16, Short, Whole, 0)                   \
  X(262, PhotometricInterpretation, 0, 0x10, Flip, FirstShort, U16, Short, Whole, 0)    \
  X(270, ImageDescription, 3, 0x2, Flip, CountedText, Text, Ascii, Length, kTextRoom)   \
  X(271, Make, 3, 0x4, Flip, CountedText, Text, Ascii, Length, kTextRoom)               \
  X(272, Model, 3, 0x8, Flip, Text, Text, Ascii, Whole, kModelRoom)                     \
  X(273, StripOffsets, 1, 0x1, Flip, StripOffsets, Strips, Long, HeldStrips, 0)         \
  X(274, Orientation, 0, 0x20, Flip, FirstShort, U16, Short, Whole, 0)                  \
  X(277, SamplesPerPixel, 0, 0x40, Flip, FirstShort, U16, Short, Whole, 0)              \
  X(278, RowsPerStrip, 1, 0x2, Flip, ShortOrLong, U32, Long, Whole, 0)                  \
  X(279, StripByteCounts, 1, 0x4, Flip, Strips, Strips, Long, HeldStrips, 0)            \
  X(282, XResolution, 0, 0x400, Flip, Rationals, Rationals, Rational, Whole, 0)         \
  X(283, YResolution, 0, 0x800, Flip, Rationals, Rationals, Rational, Whole, 0)         \
  X(284, PlanarConfiguration, 0, 0x80, Flip, FirstShort, U16, Short, Whole, 0)          \
  X(288, FreeOffsets, 4, 0x1, Set, FreeOffsets, U32, Long, Whole, 0)                    \
  X(289, FreeByteCounts, 4, 0x2, Kept, FreeByteCounts, U32, Long, Whole, 0)             \
  X(296, ResolutionUnit, 0, 0x1000, Flip, FirstShort, U16, Short, Whole, 0)             \
  X(305, Software, 3, 0x10, Flip, CountedText, Text, Ascii, Length, kTextRoom)          \
  X(306, DateTime, 3, 0x1, Flip, Text, Text, Ascii, Whole, kDateTimeRoom)               \
  X(315, Artist, 3, 0x20, Flip, Text, Text, None, None, kArtistRoom)                    \
  X(318, WhitePoint, 2, 0x1, Flip, Rationals, Rationals, Rational, Whole, 0)            \
  X(319, PrimaryChromaticities, 2, 0x2, Flip, Rationals, Rationals, Rational, Whole, 0) \
  X(513, JPEGInterchangeFormat, 1, 0x8, Flip, FieldLong, U32, Long, Whole, 0)           \
  X(514, JPEGInterchangeFormatLength, 1, 0x10, Flip, FieldLong, U32, Long, Whole, 0)    \
  X(529, YCbCrCoefficients, 2, 0x4, Flip, Rationals, Rationals, Rational, Whole, 0)     \
  X(530, YCbCrSubSampling, 0, 0x100, Flip, FieldShorts, U16s, Short, Whole, 0)          \
  X(531, YCbCrPositioning, 0, 0x200, Flip, FirstShort, U16, Short, Whole, 0)            \
  X(532, ReferenceBlackWhite, 2, 0x8, Flip, Rationals, Rationals, Rational, Whole, 0)   \
  X(33432, Copyright, 3, 0x40, Flip, CountedText, Text, Ascii, Length, kTextRoom)       \
  X(34665, ExifIfdPointer, 5, 0x1, Flip, FieldLong, U32, Long, Whole, 0)                \
  X(34853, GPSInfoIfdPointer, 5, 0x2, Flip, FieldLong, U32, Long, Whole, 0)

// The Exif IFD.
#define MOLVA_EXIF_TAGS(X)                                                                       \
  X(33434, ExposureTime, 0, 0x1000, Flip, Rationals, Rationals, Rational, Whole, 0)              \
  X(33437, FNumber, 0, 0x2000, Flip, Rationals, Rationals, Rational, Whole, 0)                   \
  X(34850, ExposureProgram, 0, 0x4000, Flip, FirstShort, U16, Short, Whole, 0)                   \
  X(34855, ISOSpeedRatings, 0, 0x8000, Flip, IsoValues, Iso, Short, IsoCount, 0)                 \
  X(36864, ExifVersion, 0, 0x1, Flip, FieldBytes, Bytes, Undefined, Whole, 0)                    \
  X(36867, DateTimeOriginal, 0, 0x400, Flip, DateAt, Text, Ascii, Whole, 0)                      \
  X(36868, DateTimeDigitized, 0, 0x800, Flip, DateAt, Text, Ascii, Whole, 0)                     \
  X(37121, ComponentsConfiguration, 0, 0x8, Flip, FieldBytes, Bytes, Undefined, Whole, 0)        \
  X(37122, CompressedBitsPerPixel, 0, 0x10, Flip, Rationals, Rationals, Rational, Whole, 0)      \
  X(37377, ShutterSpeedValue, 0, 0x10000, Flip, SRationals, SRationals, SRational, Whole, 0)     \
  X(37378, ApertureValue, 0, 0x20000, Flip, Rationals, Rationals, Rational, Whole, 0)            \
  X(37379, BrightnessValue, 0, 0x40000, Flip, SRationals, SRationals, SRational, Whole, 0)       \
  X(37380, ExposureBiasValue, 0, 0x80000, Flip, SRationals, SRationals, SRational, Whole, 0)     \
  X(37381, MaxApertureValue, 0, 0x100000, Flip, Rationals, Rationals, Rational, Whole, 0)        \
  X(37382, SubjectDistance, 0, 0x200000, Flip, Rationals, Rationals, Rational, Whole, 0)         \
  X(37383, MeteringMode, 0, 0x400000, Flip, FirstShort, U16, Short, Whole, 0)                    \
  X(37384, LightSource, 0, 0x800000, Flip, FirstShort, U16, Short, Whole, 0)                     \
  X(37385, Flash, 0, 0x1000000, Flip, FirstShort, U16, Short, Whole, 0)                          \
  X(37386, FocalLength, 0, 0x2000000, Flip, Rationals, Rationals, Rational, Whole, 0)            \
  X(37500, MakerNote, 0, 0x80, Flip, MakerNote, MakerNote, Undefined, MakerNoteLength, 0)        \
  X(37510, UserComment, 0, 0x100, Flip, UserComment, UserComment, Undefined, UserCommentArea, 0) \
  X(40960, FlashpixVersion, 0, 0x2, Flip, FieldBytes, Bytes, Undefined, Whole, 0)                \
  X(40961, ColorSpace, 0, 0x4, Flip, FirstShort, U16, Short, Whole, 0)                           \
  X(40962, PixelXDimension, 0, 0x20, Flip, ShortOrLong, U32, Long, Whole, 0)                     \
  X(40963, PixelYDimension, 0, 0x40, Flip, ShortOrLong, U32, Long, Whole, 0)                     \
  X(40964, RelatedSoundFile, 0, 0x200, Flip, RelatedSoundFile, Text, Ascii, Whole, 0)            \
  X(40965, InteroperabilityIfdPointer, 1, 0x4, Flip, FieldLong, U32, Long, Whole, 0)             \
  X(41493, ExposureIndex, 0, 0x4000000, Flip, Rationals, Rationals, Rational, Whole, 0)          \
  X(41495, SensingMethod, 0, 0x8000000, Flip, FirstShort, U16, Short, Whole, 0)                  \
  X(41728, FileSource, 0, 0x10000000, Flip, FirstByte, U8, Undefined, Whole, 0)                  \
  X(41729, SceneType, 0, 0x20000000, Flip, FirstByte, U8, Undefined, Whole, 0)                   \
  X(41986, ExposureMode, 0, 0x40000000, Set, FirstShort, U16, Short, Whole, 0)                   \
  X(41987, WhiteBalance, 0, 0x80000000, Set, FirstShort, U16, Short, Whole, 0)                   \
  X(41990, SceneCaptureType, 1, 0x1, Set, FirstShort, U16, Short, Whole, 0)                      \
  X(41994, Sharpness, 1, 0x2, Set, FirstShort, U16, Short, Whole, 0)

// The GPS IFD: bit n for tag n.
#define MOLVA_GPS_TAGS(X)                                                                         \
  X(0, GPSVersionID, 0, 0x1, Flip, FieldBytes, Bytes, Byte, Whole, 0)                             \
  X(1, GPSLatitudeRef, 0, 0x2, Flip, FieldBytes, Text, Ascii, Whole, 0)                           \
  X(2, GPSLatitude, 0, 0x4, Flip, Rationals, Rationals, Rational, Whole, 0)                       \
  X(3, GPSLongitudeRef, 0, 0x8, Flip, FieldBytes, Text, Ascii, Whole, 0)                          \
  X(4, GPSLongitude, 0, 0x10, Flip, Rationals, Rationals, Rational, Whole, 0)                     \
  X(5, GPSAltitudeRef, 0, 0x20, Flip, FirstByte, U8, Byte, Whole, 0)                              \
  X(6, GPSAltitude, 0, 0x40, Flip, Rationals, Rationals, Rational, Whole, 0)                      \
  X(7, GPSTimeStamp, 0, 0x80, Flip, Rationals, Rationals, Rational, Whole, 0)                     \
  X(8, GPSSatellites, 0, 0x100, Flip, Text, Text, Ascii, ZeroedText, kGpsLongTextRoom)            \
  X(9, GPSStatus, 0, 0x200, Flip, FieldBytes, Text, Ascii, Whole, 0)                              \
  X(10, GPSMeasureMode, 0, 0x400, Flip, FieldBytes, Text, Ascii, Whole, 0)                        \
  X(11, GPSDOP, 0, 0x800, Flip, Rationals, Rationals, Rational, Whole, 0)                         \
  X(12, GPSSpeedRef, 0, 0x1000, Flip, FieldBytes, Text, Ascii, Whole, 0)                          \
  X(13, GPSSpeed, 0, 0x2000, Flip, Rationals, Rationals, Rational, Whole, 0)                      \
  X(14, GPSTrackRef, 0, 0x4000, Flip, FieldBytes, Text, Ascii, Whole, 0)                          \
  X(15, GPSTrack, 0, 0x8000, Flip, Rationals, Rationals, Rational, Whole, 0)                      \
  X(16, GPSImgDirectionRef, 0, 0x10000, Flip, FieldBytes, Text, Ascii, Whole, 0)                  \
  X(17, GPSImgDirection, 0, 0x20000, Flip, Rationals, Rationals, Rational, Whole, 0)              \
  X(18, GPSMapDatum, 0, 0x40000, Flip, Text, Text, Ascii, ZeroedText, kGpsMapDatumRoom)           \
  X(19, GPSDestLatitudeRef, 0, 0x80000, Flip, FieldBytes, Text, Ascii, Whole, 0)                  \
  X(20, GPSDestLatitude, 0, 0x100000, Flip, Rationals, Rationals, Rational, Whole, 0)             \
  X(21, GPSDestLongitudeRef, 0, 0x200000, Flip, FieldBytes, Text, Ascii, Whole, 0)                \
  X(22, GPSDestLongitude, 0, 0x400000, Flip, Rationals, Rationals, Rational, Whole, 0)            \
  X(23, GPSDestBearingRef, 0, 0x800000, Flip, FieldBytes, Text, Ascii, Whole, 0)                  \
  X(24, GPSDestBearing, 0, 0x1000000, Flip, Rationals, Rationals, Rational, Whole, 0)             \
  X(25, GPSDestDistanceRef, 0, 0x2000000, Flip, FieldBytes, Text, Ascii, Whole, 0)                \
  X(26, GPSDestDistance, 0, 0x4000000, Flip, Rationals, Rationals, Rational, Whole, 0)            \
  X(27, GPSProcessingMethod, 0, 0x8000000, Flip, Text, Bytes, Undefined, Whole, kGpsLongTextRoom) \
  X(28, GPSAreaInformation, 0, 0x10000000, Flip, Text, Bytes, Undefined, Whole, kGpsLongTextRoom) \
  X(29, GPSDateStamp, 0, 0x20000000, Flip, Text, Text, Ascii, DateStamp, kGpsDateStampRoom)       \
  X(30, GPSDifferential, 0, 0x40000000, Flip, FirstShort, U16, Short, Whole, 0)

// The interoperability IFD.
#define MOLVA_INTEROP_TAGS(X)                                                  \
  X(1, InteroperabilityIndex, 0, 0x1, Flip, FieldBytes, Text, Ascii, Whole, 0) \
  X(2, InteroperabilityVersion, 0, 0x2, Flip, FieldBytes, Text, Undefined, Whole, 0)

namespace molva {

// How the reader takes a tag's value (the Read column).
enum class ReadRule : uint8_t {
  FirstShort,
  ShortOrLong,
  FirstByte,
  FieldLong,
  FieldBytes,
  Rationals,
  SRationals,
  Text,
  CountedText,
  DateAt,
  BitsPerSample,
  FieldShorts,
  Strips,
  StripOffsets,
  FreeOffsets,
  FreeByteCounts,
  MakerNote,
  UserComment,
  RelatedSoundFile,
  IsoValues,
};

// The count the serialiser writes (the Count column).
enum class WriteCount : uint8_t {
  Whole,
  Length,
  ZeroedText,
  DateStamp,
  HeldStrips,
  BitsPerSample,
  IsoCount,
  MakerNoteLength,
  UserCommentArea,
  None,
};

// The TIFF field types (the Type column; None: not written).
enum class TiffType : uint16_t {
  None = 0,
  Byte = 1,
  Ascii = 2,
  Short = 3,
  Long = 4,
  Rational = 5,
  Undefined = 7,
  SLong = 9,
  SRational = 10,
};

// The tag numbers by name: tag_number::kUserComment.
namespace tag_number {
#define MOLVA_TAG_NUMBER(Tag, Name, ...) inline constexpr uint16_t k##Name = Tag;
MOLVA_IMAGE_TAGS(MOLVA_TAG_NUMBER)
MOLVA_EXIF_TAGS(MOLVA_TAG_NUMBER)
MOLVA_GPS_TAGS(MOLVA_TAG_NUMBER)
MOLVA_INTEROP_TAGS(MOLVA_TAG_NUMBER)
#undef MOLVA_TAG_NUMBER
}  // namespace tag_number

}  // namespace molva
