// Tests of the Exif IFD reader: values in both byte orders, caps, presence
// bits, the offset limit, values outside the data, the thumbnail, and
// truncated or hostile data.
#include "core/ifd_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "maker/kmeta.h"
#include "maker/readers.h"
#include "platform/platform.h"
#include "support/jpeg_builder.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::Ifd;
using test::kBig;
using test::kLittle;
using test::ReadTiff;
using test::TiffBuilder;

// Checks how TIFF and Exif data become a TiffRecord of values and a TiffScanState of presence
// bits. Apart from the tests that call ReadTiffData or WalkFreeArea directly, the path is the
// same: TiffBuilder lays out the bytes, ReadTiff reads them, and the test compares result(),
// record() and scan(). Value and bit are checked separately because a tag can be present while its
// value is dropped. Tests with thumbnails also count live memory blocks, since the record owns the
// block that holds the thumbnail.
std::string Text(const char* field, size_t room) { return std::string(field, strnlen(field, room)); }
std::string Text(const uint8_t* field, size_t room) {
  return Text(reinterpret_cast<const char*>(field), room);
}

// A head with a value of every kind in every IFD.
TiffBuilder FullHead(ByteOrder order) {
  // Each tag is entered once, because most presence bits flip with each sighting and a second
  // entry would clear them. The pointers to the Exif, GPS and interoperability IFDs are not
  // entered by hand: the builder adds them when those IFDs are used.
  TiffBuilder b(order);
  b.Ifd0()
      .Short(256, 640)  // ImageWidth as SHORT
      .Long(257, 480)   // ImageLength as LONG
      .Short(259, 6)
      .Ascii(271, "Maker")
      .Ascii(272, "Model X")
      .Short(274, 6)
      .Rational(282, 72, 1)
      .Rational(283, 300, 2)
      .Short(296, 2)
      .Ascii(306, "2024:01:02 03:04:05")
      .Short(531, 2)
      .Shorts(530, {2, 1})
      .Rationals(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}});
  // PixelXDimension is stored as LONG and PixelYDimension as SHORT, so both widths are read into
  // the same kind of field, as with the two image sizes in IFD0.
  b.Exif()
      .Undefined(36864, {'0', '2', '2', '0'})
      .Ascii(36867, "2023:12:31 23:59:58")
      .Rational(33434, 1, 60)
      .Rational(33437, 28, 10)
      .Shorts(34855, {200})
      .SRational(37377, -5, 3)
      .Rational(37386, 50, 1)
      .Short(37385, 16)
      .Long(40962, 4000)
      .Short(40963, 3000)
      .Undefined(41728, {3})
      .Short(41986, 1);
  b.Interop().Ascii(1, "R98").Undefined(2, {'0', '1', '0', '0'});
  b.Gps()
      .Entry(0, test::kTypeByte, 4, {2, 2, 0, 0})
      .Ascii(1, "N")
      .Rationals(2, {{35, 1}, {40, 1}, {0, 1}})
      .Ascii(3, "E")
      .Rationals(4, {{139, 1}, {45, 1}, {3000, 100}})
      .Byte(5, 1)
      .Rational(6, 1234, 10)
      .Ascii(29, "2024:01:02")
      .Short(30, 1);
  return b;
}

// The parameter is the byte order of the head, so the same expectations run once for little-endian
// and once for big-endian data.
class IfdReaderOrder : public ::testing::TestWithParam<ByteOrder> {};

TEST_P(IfdReaderOrder, ReadsEveryKindOfValue) {
  ByteOrder order = GetParam();
  ReadTiff tiff(FullHead(order).Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  const TiffRecord& r = tiff.record();
  const TiffScanState& s = tiff.scan();

  EXPECT_EQ(r.TiffByteOrder, order == kLittle ? 0x4949 : 0x4D4D);
  EXPECT_EQ(r.TiffMagic, 42);
  EXPECT_EQ(r.Ifd0Offset, 8u);
  // The two orders differ in bit 0x8 alone, which is set for little-endian data.
  EXPECT_EQ(s.TiffHeaderBits, order == kLittle ? 0xFu : 0x7u);

  const IfdRecord& ifd0 = r.Ifd0;
  EXPECT_EQ(ifd0.ImageWidth, 640u);
  EXPECT_EQ(ifd0.ImageLength, 480u);
  EXPECT_EQ(ifd0.Compression, 6);
  EXPECT_EQ(Text(ifd0.Make, sizeof ifd0.Make), "Maker");
  EXPECT_EQ(ifd0.MakeLength, 6);  // the count, its zero byte included
  EXPECT_EQ(Text(ifd0.Model, sizeof ifd0.Model), "Model X");
  EXPECT_EQ(ifd0.Orientation, 6);
  EXPECT_EQ(ifd0.XResolution.Numerator, 72u);
  EXPECT_EQ(ifd0.XResolution.Denominator, 1u);
  EXPECT_EQ(ifd0.YResolution.Numerator, 300u);
  EXPECT_EQ(ifd0.YResolution.Denominator, 2u);
  EXPECT_EQ(ifd0.ResolutionUnit, 2);
  EXPECT_EQ(Text(ifd0.DateTime, sizeof ifd0.DateTime), "2024:01:02 03:04:05");
  EXPECT_EQ(ifd0.YCbCrPositioning, 2);
  EXPECT_EQ(ifd0.YCbCrSubSampling[0], 2);
  EXPECT_EQ(ifd0.YCbCrSubSampling[1], 1);
  EXPECT_EQ(ifd0.ReferenceBlackWhite[2].Numerator, 128u);
  // A second builder with the same entries lays out its IFDs at the same offsets, so it can tell
  // where the Exif IFD of the data under test begins.
  EXPECT_EQ(ifd0.ExifIfdPointer, FullHead(order).IfdOffset(Ifd::kExif));
  EXPECT_NE(ifd0.GPSInfoIfdPointer, 0u);
  EXPECT_EQ(ifd0.NextIfdOffset, 0u);
  // The bits of IFD0 are spread over several 32-bit words. A TagBit names both word and mask, so
  // the bits are tested through HasBit and not against one number.
  const uint32_t* t0 = s.Ifd0Tags;
  for (TagBit bit :
       {ifd_tag::kImageWidth, ifd_tag::kImageLength, ifd_tag::kCompression, ifd_tag::kMake, ifd_tag::kModel,
        ifd_tag::kOrientation, ifd_tag::kXResolution, ifd_tag::kYResolution, ifd_tag::kResolutionUnit,
        ifd_tag::kDateTime, ifd_tag::kYCbCrPositioning, ifd_tag::kYCbCrSubSampling,
        ifd_tag::kReferenceBlackWhite, ifd_tag::kExifIfdPointer, ifd_tag::kGPSInfoIfdPointer}) {
    EXPECT_TRUE(HasBit(t0, bit)) << bit.word << "/" << bit.mask;
  }
  // This bit records tags the reader does not know; the head has none of them.
  EXPECT_FALSE(HasBit(t0, ifd_tag::kOtherTag));

  const ExifIfdRecord& exif = r.ExifIfd;
  // The version is four characters without a closing zero, so it is compared by length and not as
  // a C string.
  EXPECT_EQ(std::memcmp(exif.ExifVersion, "0220", 4), 0);
  EXPECT_EQ(std::string(exif.DateTimeOriginal, 19), "2023:12:31 23:59:58");
  EXPECT_EQ(exif.DateTimeOriginal[19], '\0');
  EXPECT_EQ(exif.ExposureTime.Numerator, 1u);
  EXPECT_EQ(exif.ExposureTime.Denominator, 60u);
  EXPECT_EQ(exif.FNumber.Numerator, 28u);
  EXPECT_EQ(exif.ISOSpeedRatingsCount, 1);
  EXPECT_EQ(exif.ISOSpeedRatings[0], 200);
  EXPECT_EQ(exif.ShutterSpeedValue.Numerator, -5);
  EXPECT_EQ(exif.ShutterSpeedValue.Denominator, 3);
  EXPECT_EQ(exif.FocalLength.Numerator, 50u);
  EXPECT_EQ(exif.Flash, 16);
  EXPECT_EQ(exif.PixelXDimension, 4000u);
  EXPECT_EQ(exif.PixelYDimension, 3000u);
  EXPECT_EQ(exif.FileSource, 3);
  EXPECT_EQ(exif.ExposureMode, 1);
  EXPECT_NE(exif.InteroperabilityIfdPointer, 0u);
  // Comparing the whole word also proves that no bit of an absent tag is set. The interoperability
  // pointer has its bit in the second word, hence the separate check below.
  EXPECT_EQ(s.ExifTags[0], exif_tag::kExifVersion.mask | exif_tag::kDateTimeOriginal.mask |
                               exif_tag::kExposureTime.mask | exif_tag::kFNumber.mask |
                               exif_tag::kISOSpeedRatings.mask | exif_tag::kShutterSpeedValue.mask |
                               exif_tag::kFocalLength.mask | exif_tag::kFlash.mask |
                               exif_tag::kPixelXDimension.mask | exif_tag::kPixelYDimension.mask |
                               exif_tag::kFileSource.mask | exif_tag::kExposureMode.mask);
  EXPECT_EQ(s.ExifTags[1], exif_tag::kInteroperabilityIfdPointer.mask);

  // Four bytes are compared so that the closing zero of the text counts too.
  EXPECT_EQ(std::memcmp(r.InteropIfd.InteroperabilityIndex, "R98", 4), 0);
  EXPECT_EQ(std::memcmp(r.InteropIfd.InteroperabilityVersion, "0100", 4), 0);
  EXPECT_EQ(s.InteropTags, 0x3u);

  const GpsIfdRecord& gps = r.GpsIfd;
  EXPECT_EQ(gps.GPSVersionID[0], 2);
  EXPECT_EQ(std::memcmp(gps.GPSLatitudeRef, "N", 2), 0);
  EXPECT_EQ(gps.GPSLatitude[0].Numerator, 35u);
  EXPECT_EQ(gps.GPSLatitude[1].Numerator, 40u);
  EXPECT_EQ(gps.GPSLatitude[2].Denominator, 1u);
  EXPECT_EQ(std::memcmp(gps.GPSLongitudeRef, "E", 2), 0);
  EXPECT_EQ(gps.GPSLongitude[2].Numerator, 3000u);
  EXPECT_EQ(gps.GPSLongitude[2].Denominator, 100u);
  EXPECT_EQ(gps.GPSAltitudeRef, 1);
  EXPECT_EQ(gps.GPSAltitude.Numerator, 1234u);
  EXPECT_EQ(Text(gps.GPSDateStamp, sizeof gps.GPSDateStamp), "2024:01:02");
  EXPECT_EQ(gps.GPSDifferential, 1);
  // The bit for GPS tag n is 1 << n, so the date stamp, tag 29, is bit 29.
  EXPECT_EQ(s.GpsTags, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) |
                           (1u << 29) | (1u << 30));
}

// The generator only shapes the test names, which end in II or MM after the byte order marks of
// TIFF.
INSTANTIATE_TEST_SUITE_P(BothOrders, IfdReaderOrder, ::testing::Values(kLittle, kBig),
                         [](const auto& info) { return info.param == kLittle ? "II" : "MM"; });

TEST(IfdReader, ExifPrefixIsPassedOverAndKept) {
  // The payload starts with the six bytes of the Exif identifier. IFD offsets count from the TIFF
  // header behind it, so an offset of 8 means byte 14 of the payload; counting from the start of
  // the payload would miss IFD0.
  std::vector<uint8_t> payload = TiffBuilder(kBig).Ifd0().Short(274, 3).BuildExif();
  ReadTiff tiff(payload);
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(std::memcmp(tiff.record().ExifIdentifier, "Exif", 4), 0);
  EXPECT_EQ(tiff.record().Ifd0.Orientation, 3);

  ReadTiff plain(TiffBuilder(kBig).Ifd0().Short(274, 3).Build());
  // Without the prefix the identifier stays zero, which lets a caller tell the two forms apart
  // after reading.
  EXPECT_EQ(plain.record().ExifIdentifier[0], 0);
  EXPECT_EQ(plain.record().Ifd0.Orientation, 3);
}

TEST(IfdReader, MagicIsNotChecked) {
  // A value other than 42 is stored as found and reading goes on. Callers that want real TIFF data
  // must look at TiffMagic themselves.
  ReadTiff tiff(TiffBuilder(kLittle).Magic(43).Ifd0().Short(274, 8).Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(tiff.record().TiffMagic, 43);
  EXPECT_EQ(tiff.record().Ifd0.Orientation, 8);
}

TEST(IfdReader, BrokenHeadersFail) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  // The cases fail before any entry is read: no complete header, a byte order that is neither II
  // nor MM, or an IFD0 offset outside the data.
  const Case cases[] = {
      {"empty", {}},
      {"only Exif", {'E', 'x', 'i', 'f', 0, 0}},
      {"Exif cut short", {'E', 'x', 'i', 'f'}},
      {"byte order XX", TiffBuilder(kBig).ByteOrderWord(0x5858).Build()},
      {"byte order IM", TiffBuilder(kBig).ByteOrderWord(0x494D).Build()},
      {"header of 7 bytes", {'I', 'I', 42, 0, 8, 0, 0}},
      {"IFD0 offset 0xFFFFFFFF", TiffBuilder(kBig).Ifd0Offset(0xFFFFFFFF).Build()},
  };
  for (const Case& c : cases) {
    ReadTiff tiff(c.data);
    EXPECT_EQ(tiff.result(), XIF_ERR_FORMAT) << c.name;
    EXPECT_EQ(tiff.record().Ifd0.NextIfdOffset, 0u) << c.name;
  }
  // Changing the IFD0 offset does not change the length of the data, so the size of this build
  // gives the edge: offset size is the first one outside, size - 1 the last one inside.
  std::vector<uint8_t> head = TiffBuilder(kLittle).Build();
  ReadTiff at_end(TiffBuilder(kLittle).Ifd0Offset(static_cast<uint32_t>(head.size())).Build());
  EXPECT_EQ(at_end.result(), XIF_ERR_FORMAT);
  ReadTiff last_byte(TiffBuilder(kLittle).Ifd0Offset(static_cast<uint32_t>(head.size() - 1)).Build());
  EXPECT_EQ(last_byte.result(), XIF_OK);  // inside: an IFD whose count is cut off has no entries
}

// Texts are capped at the room of their field; the stored lengths count the
// bytes kept.
TEST(IfdReader, TextsAreCappedAtTheirRoom) {
  // 300 characters are longer than any of the text fields filled with it, so the result shows the
  // cap and not the end of the text.
  const std::string long_text(300, 'a');
  TiffBuilder b(kLittle);
  b.Ifd0()
      .Ascii(270, long_text)
      .Ascii(271, long_text)
      .Ascii(272, std::string(20, 'm'))
      .Ascii(305, long_text)
      .Ascii(306, std::string(25, 'd'))
      .Ascii(315, std::string(40, 'r'))
      .Ascii(33432, long_text);
  b.Gps().Ascii(8, std::string(40, 's')).Ascii(18, "WGS-84 datum").Ascii(29, "2024:01:02:03");
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  const IfdRecord& ifd0 = tiff.record().Ifd0;
  // A text that fills its field has no closing zero, and the length is then the only sign of its
  // end. That is why these fields go through Text with their size instead of being read as C
  // strings.
  EXPECT_EQ(ifd0.MakeLength, 256);
  EXPECT_EQ(Text(ifd0.Make, sizeof ifd0.Make), std::string(256, 'a'));
  EXPECT_EQ(ifd0.ImageDescriptionLength, 256);
  EXPECT_EQ(ifd0.SoftwareLength, 256);
  EXPECT_EQ(ifd0.CopyrightLength, 256);
  EXPECT_EQ(Text(ifd0.Copyright, sizeof ifd0.Copyright), std::string(256, 'a'));
  // Model and DateTime are the exceptions here: they give up their last byte for a closing zero,
  // so 15 of 20 and 19 of 25 characters remain.
  EXPECT_EQ(std::string(ifd0.Model), std::string(15, 'm'));  // zero-terminated in its 16 bytes
  EXPECT_EQ(std::string(ifd0.DateTime), std::string(19, 'd'));
  EXPECT_EQ(Text(ifd0.Artist, sizeof ifd0.Artist), std::string(32, 'r'));
  const GpsIfdRecord& gps = tiff.record().GpsIfd;
  EXPECT_EQ(Text(gps.GPSSatellites, sizeof gps.GPSSatellites), std::string(32, 's'));
  // The datum keeps 10 of its 12 characters and the date stamp below 12 of its 13.
  EXPECT_EQ(Text(gps.GPSMapDatum, sizeof gps.GPSMapDatum), "WGS-84 dat");
  EXPECT_EQ(Text(gps.GPSDateStamp, sizeof gps.GPSDateStamp), "2024:01:02:0");
}

TEST(IfdReader, ShortTextsLieInTheValueField) {
  // An entry has four bytes for a value or its offset. "abc" with its zero fills them exactly, so
  // the text must be taken from the entry itself; reading those bytes as an offset would lead far
  // outside the data.
  ReadTiff tiff(TiffBuilder(kBig).Ifd0().Ascii(271, "abc").Ascii(272, "").Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(std::string(tiff.record().Ifd0.Make), "abc");
  EXPECT_EQ(tiff.record().Ifd0.MakeLength, 4);
  EXPECT_EQ(std::string(tiff.record().Ifd0.Model), "");
}

TEST(IfdReader, UserCommentCodeAndText) {
  struct Case {
    const char* name;
    std::vector<uint8_t> value;
    std::string code;
    std::string text;
  };
  std::vector<uint8_t> ascii = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
  // Builds a comment of the 8-byte code and n letters running from a to z over and over, the same
  // pattern as the expected alphabet, so a text shifted by even one byte does not match.
  auto with_text = [&](size_t n) {
    std::vector<uint8_t> v = ascii;
    for (size_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>('a' + i % 26));
    return v;
  };
  std::string alphabet;
  for (size_t i = 0; i < 256; ++i) alphabet += static_cast<char>('a' + i % 26);
  // A value of 8 bytes or more splits into the code and up to 256 bytes of text: 264 bytes just
  // fit, and of 300 the last 36 are dropped. A shorter value cannot hold a code, so all of it is
  // text and the code stays zero. The length 8 in the std::string calls is needed to keep the
  // zeros within the code.
  const Case cases[] = {
      {"264 bytes", with_text(256), std::string("ASCII\0\0\0", 8), alphabet},
      {"300 bytes", with_text(292), std::string("ASCII\0\0\0", 8), alphabet},
      {"code only", ascii, std::string("ASCII\0\0\0", 8), ""},
      {"3 bytes in the value field", {'x', 'y', 'z'}, std::string(8, '\0'), "xyz"},
      {"6 bytes are text", {'s', 'i', 'x', 'b', 'y', 't'}, std::string(8, '\0'), "sixbyt"},
  };
  for (const Case& c : cases) {
    ReadTiff tiff(TiffBuilder(kLittle).Exif().Undefined(37510, c.value).Build());
    ASSERT_EQ(tiff.result(), XIF_OK) << c.name;
    const ExifIfdRecord& exif = tiff.record().ExifIfd;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exif.UserCommentCode), 8), c.code) << c.name;
    EXPECT_EQ(Text(exif.UserComment, sizeof exif.UserComment), c.text) << c.name;
    EXPECT_TRUE(HasBit(tiff.scan().ExifTags, exif_tag::kUserComment)) << c.name;
  }
}

TEST(IfdReader, ValueCountsAreCapped) {
  // Each list is longer than its field and each element differs from its neighbours, so the last
  // kept element proves both the cap and the position. Strip value i is 1000 + i and ISO value i
  // is 100 + i.
  std::vector<uint32_t> offsets(500);
  for (uint32_t i = 0; i < 500; ++i) offsets[i] = 1000 + i;
  std::vector<uint16_t> iso(300);
  for (uint16_t i = 0; i < 300; ++i) iso[i] = static_cast<uint16_t>(100 + i);
  std::vector<uint8_t> note(2000);
  for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<uint8_t>(i);
  TiffBuilder b(kBig);
  b.Ifd0().Longs(273, offsets).Longs(279, offsets);
  b.Exif().Shorts(34855, iso).Undefined(37500, note);
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  const IfdRecord& ifd0 = tiff.record().Ifd0;
  // StripCount can be larger than the number of strip values kept, so code that walks the strip
  // arrays must limit its index itself. ISOSpeedRatingsCount and MakerNoteLength below hold the
  // capped numbers instead.
  EXPECT_EQ(ifd0.StripCount, 500u);  // as found
  EXPECT_EQ(ifd0.StripOffsets[0], 1000u);
  EXPECT_EQ(ifd0.StripOffsets[383], 1383u);
  EXPECT_EQ(ifd0.StripByteCounts[383], 1383u);
  const ExifIfdRecord& exif = tiff.record().ExifIfd;
  EXPECT_EQ(exif.ISOSpeedRatingsCount, 256);
  EXPECT_EQ(exif.ISOSpeedRatings[255], 355);
  EXPECT_EQ(exif.MakerNoteLength, 1280);
  EXPECT_EQ(exif.MakerNote[1279], static_cast<uint8_t>(1279));
  // The offset names the start of the whole note in the data, so the bytes past the 1280 copied
  // can still be reached there.
  EXPECT_EQ(exif.MakerNoteOffset, b.DataOffset(Ifd::kExif, 37500));
}

TEST(IfdReader, SmallValuesLieInTheValueField) {
  TiffBuilder b(kBig);
  b.Ifd0().Long(273, 77).Long(279, 66).Shorts(258, {8});
  // The order of these entries matters for the last check. The note is the second entry, so its
  // value field lies 2 bytes for the entry count, 12 for the ISO entry and 8 for its own tag, type
  // and count into the Exif IFD.
  b.Exif().Shorts(34855, {100, 200}).Undefined(37500, {'M', 'N'});
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  const IfdRecord& ifd0 = tiff.record().Ifd0;
  EXPECT_EQ(ifd0.StripCount, 1u);
  EXPECT_EQ(ifd0.StripOffsets[0], 77u);
  EXPECT_EQ(ifd0.StripByteCounts[0], 66u);
  EXPECT_EQ(ifd0.BitsPerSample[0], 8);
  const ExifIfdRecord& exif = tiff.record().ExifIfd;
  EXPECT_EQ(exif.ISOSpeedRatingsCount, 2);
  EXPECT_EQ(exif.ISOSpeedRatings[1], 200);
  EXPECT_EQ(exif.MakerNoteLength, 2);
  EXPECT_EQ(exif.MakerNote[1], 'N');
  // A maker note in the value field is found at the entry's value field.
  EXPECT_EQ(exif.MakerNoteOffset, b.IfdOffset(Ifd::kExif) + 2 + 12 + 8);
}

// SHORT strip values take two bytes each; in a big-endian file a single
// SHORT offset read as LONG would be 65536 times too large.
TEST(IfdReader, ShortStripValuesInBothOrders) {
  // One or two SHORTs fit in the four bytes of the value field, while three take six bytes and are
  // stored elsewhere. The three reads therefore cover both places, and the second element shows
  // that the step is two bytes.
  for (ByteOrder order : {kBig, kLittle}) {
    ReadTiff one(TiffBuilder(order).Ifd0().Shorts(273, {100}).Shorts(279, {50}).Build());
    EXPECT_EQ(one.record().Ifd0.StripOffsets[0], 100u);
    EXPECT_EQ(one.record().Ifd0.StripByteCounts[0], 50u);
    ReadTiff two(TiffBuilder(order).Ifd0().Shorts(273, {100, 200}).Build());
    EXPECT_EQ(two.record().Ifd0.StripCount, 2u);
    EXPECT_EQ(two.record().Ifd0.StripOffsets[1], 200u);
    ReadTiff three(TiffBuilder(order).Ifd0().Shorts(273, {100, 200, 300}).Build());
    EXPECT_EQ(three.record().Ifd0.StripOffsets[2], 300u);
  }
}

TEST(IfdReader, BitsPerSampleOneOrThreeValues) {
  // Three SHORTs take six bytes and lie outside the entry, while a single one lies in it and
  // leaves the other two fields zero.
  ReadTiff three(TiffBuilder(kLittle).Ifd0().Shorts(258, {8, 8, 8}).Build());
  EXPECT_EQ(three.record().Ifd0.BitsPerSample[2], 8);
  ReadTiff one(TiffBuilder(kLittle).Ifd0().Shorts(258, {1}).Build());
  EXPECT_EQ(one.record().Ifd0.BitsPerSample[0], 1);
  EXPECT_EQ(one.record().Ifd0.BitsPerSample[1], 0);
}

TEST(IfdReader, RelatedSoundFileNeedsCountThirteen) {
  ReadTiff kept(TiffBuilder(kBig).Exif().Ascii(40964, "SND_0001.WAV").Build());  // 12 + zero = 13
  EXPECT_EQ(std::string(kept.record().ExifIfd.RelatedSoundFile, 12), "SND_0001.WAV");
  EXPECT_TRUE(HasBit(kept.scan().ExifTags, exif_tag::kRelatedSoundFile));

  // With its zero this name has a count of 12 and is not stored. The bit is set all the same, so
  // it tells that the tag was met and not that there is a name to use.
  ReadTiff dropped(TiffBuilder(kBig).Exif().Ascii(40964, "SND_001.WAV").Build());
  EXPECT_EQ(dropped.record().ExifIfd.RelatedSoundFile[0], 0);
  EXPECT_TRUE(HasBit(dropped.scan().ExifTags, exif_tag::kRelatedSoundFile));
}

// A tag met twice: the second value wins; flipped bits read as absent, the
// few set bits stay set.
TEST(IfdReader, RepeatedTagsFlipOrSetTheirBits) {
  TiffBuilder b(kLittle);
  // The second Make is shorter than the first, so letters left over from the first would show
  // behind "two". Tag 0x9999 is one the reader does not know.
  b.Ifd0().Short(274, 3).Short(274, 6).Ascii(271, "first maker").Ascii(271, "two").Long(0x9999, 1);
  b.Exif()
      .Short(41986, 1)
      .Short(41986, 2)
      .Short(41994, 1)
      .Rational(33434, 1, 2)
      .Rational(33434, 1, 8)
      .Long(0x9999, 1);
  b.Gps().Ascii(1, "N").Ascii(1, "S").Long(31, 1);
  b.Interop().Ascii(1, "R98").Ascii(1, "THM").Long(7, 1);
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  const TiffRecord& r = tiff.record();
  const TiffScanState& s = tiff.scan();
  EXPECT_EQ(r.Ifd0.Orientation, 6);
  // Two sightings flip the bit on and off again, so a repeated tag reads as absent although its
  // value was stored.
  EXPECT_FALSE(HasBit(s.Ifd0Tags, ifd_tag::kOrientation));
  EXPECT_EQ(std::string(r.Ifd0.Make), "two");  // nothing of the longer first value is left
  EXPECT_EQ(r.Ifd0.MakeLength, 4);
  EXPECT_FALSE(HasBit(s.Ifd0Tags, ifd_tag::kMake));
  EXPECT_TRUE(HasBit(s.Ifd0Tags, ifd_tag::kOtherTag));
  EXPECT_EQ(r.ExifIfd.ExposureMode, 2);
  // ExposureMode has one of the bits that are set and not flipped, so it stays on after the second
  // sighting.
  EXPECT_TRUE(HasBit(s.ExifTags, exif_tag::kExposureMode));
  EXPECT_TRUE(HasBit(s.ExifTags, exif_tag::kSharpness));
  EXPECT_EQ(r.ExifIfd.ExposureTime.Denominator, 8u);
  EXPECT_FALSE(HasBit(s.ExifTags, exif_tag::kExposureTime));
  EXPECT_TRUE(HasBit(s.ExifTags, exif_tag::kOtherTag));
  EXPECT_EQ(std::memcmp(r.GpsIfd.GPSLatitudeRef, "S", 2), 0);
  // Equality covers the flipped bit too: tag 1 was met twice and has cancelled out, which leaves
  // just the bit for the unknown tag 31. The interoperability word works the same way with tag 7.
  EXPECT_EQ(s.GpsTags, gps_tag::kOtherTag.mask);
  EXPECT_EQ(std::memcmp(r.InteropIfd.InteroperabilityIndex, "THM", 4), 0);
  EXPECT_EQ(s.InteropTags, interop_tag::kOtherTag.mask);
}

// The caller's request bit and ClipImageTags in the second Exif word are
// not the reader's.
TEST(IfdReader, LeavesTheCallerBitsAlone) {
  auto snapshot = std::make_unique<TiffSnapshot>();
  // Both bits are set before the read. The reader adds its bits to this word without clearing it
  // first, so the state handed in must already be zero apart from what the caller wants kept.
  snapshot->Scan.ExifTags[1] = exif_tag::kMakerNoteCopyRequest.mask | exif_tag::kClipImageTags.mask;
  std::vector<uint8_t> bytes = TiffBuilder(kBig).Exif().Long(40965, 0).Long(0x7777, 0).Build();
  ASSERT_EQ(ReadTiffData(ByteView(bytes.data(), bytes.size()), static_cast<uint32_t>(bytes.size()),
                         kMakerReaders, snapshot->Scan, snapshot->Record),
            XIF_OK);
  EXPECT_EQ(snapshot->Scan.ExifTags[1], exif_tag::kMakerNoteCopyRequest.mask | exif_tag::kClipImageTags.mask |
                                            exif_tag::kInteroperabilityIfdPointer.mask |
                                            exif_tag::kOtherTag.mask);
}

// IFD offsets above the limit are stored as 0 and their IFDs not read; an
// offset at or below the limit but outside the data reads nothing.
TEST(IfdReader, OffsetLimit) {
  struct Case {
    const char* name;
    uint16_t pointer_tag;
    Ifd ifd;  // where the pointer entry goes
    uint32_t value;
  };
  // 5000 lies one above the first limit used below and exactly at the second, and the last row is
  // above both.
  const Case cases[] = {
      {"Exif pointer", 34665, Ifd::k0, 5000},
      {"GPS pointer", 34853, Ifd::k0, 5000},
      {"interoperability pointer", 40965, Ifd::kExif, 5000},
      {"Exif pointer 0xFFFFFFFF", 34665, Ifd::k0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    TiffBuilder b(kLittle);
    b.Ifd0().Short(274, 1);
    // The Exif and GPS IFDs have real entries, so reading them in spite of the dropped pointer
    // would leave ColorSpace or a tag bit behind.
    b.Exif().Short(40961, 1);
    b.Gps().Ascii(1, "N");
    b.Select(c.ifd).RawEntry(c.pointer_tag, test::kTypeLong, 1, c.value);
    std::vector<uint8_t> bytes = b.Build();

    ReadTiff above(bytes, 4999);
    ASSERT_EQ(above.result(), XIF_OK) << c.name;
    const TiffRecord& r = above.record();
    // The interoperability pointer is stored in the Exif record and the other two in IFD0, so the
    // tag decides where to look.
    uint32_t stored = c.pointer_tag == 34665   ? r.Ifd0.ExifIfdPointer
                      : c.pointer_tag == 34853 ? r.Ifd0.GPSInfoIfdPointer
                                               : r.ExifIfd.InteroperabilityIfdPointer;
    EXPECT_EQ(stored, 0u) << c.name;

    ReadTiff at(bytes, 5000);  // not above the limit: kept, but there is nothing to read there
    ASSERT_EQ(at.result(), XIF_OK) << c.name;
    // The row with 0xFFFFFFFF is above this limit as well, so its pointer is dropped again and
    // there is nothing kept to compare.
    if (c.value == 5000) {
      const TiffRecord& k = at.record();
      uint32_t kept = c.pointer_tag == 34665   ? k.Ifd0.ExifIfdPointer
                      : c.pointer_tag == 34853 ? k.Ifd0.GPSInfoIfdPointer
                                               : k.ExifIfd.InteroperabilityIfdPointer;
      EXPECT_EQ(kept, 5000u) << c.name;
    }
    // The IFD the pointer names was not read.
    if (c.pointer_tag == 34665) {
      EXPECT_EQ(above.record().ExifIfd.ColorSpace, 0) << c.name;
      EXPECT_EQ(above.scan().ExifTags[0], 0u) << c.name;
    } else if (c.pointer_tag == 34853) {
      EXPECT_EQ(above.scan().GpsTags, 0u) << c.name;
    } else {
      EXPECT_EQ(above.scan().InteropTags, 0u) << c.name;
    }
  }
}

TEST(IfdReader, NextIfdOffsetsAboveTheLimitAreDropped) {
  TiffBuilder b(kBig);
  b.Ifd0().Short(274, 1);
  // IFD1 names a further IFD at 65536, far behind the end of this small file.
  b.Ifd1().Short(259, 6).NextIfd(0x10000);
  std::vector<uint8_t> bytes = b.Build();
  ReadTiff tiff(bytes);
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(tiff.record().Ifd0.NextIfdOffset, b.IfdOffset(Ifd::k1));
  EXPECT_EQ(tiff.record().Ifd1.Compression, 6);
  EXPECT_EQ(tiff.record().Ifd1.NextIfdOffset, 0u);  // above the size: dropped, never followed

  // The limit is one below the offset of IFD1, the highest limit that still drops it. IFD1 then
  // stays empty although it lies complete in the data.
  ReadTiff low_limit(bytes, b.IfdOffset(Ifd::k1) - 1);
  EXPECT_EQ(low_limit.record().Ifd0.NextIfdOffset, 0u);
  EXPECT_EQ(low_limit.record().Ifd1.Compression, 0);
  EXPECT_EQ(low_limit.scan().Ifd1Tags[0], 0u);
}

// Every kind of value at an offset outside the data (near 0xFFFFFFFF, where
// offset + size would wrap) leaves its field zero while its tag bit flips.
TEST(IfdReader, ValuesOutsideTheDataLeaveTheirFieldsZero) {
  // The first offset is simply past the end. The others make a 32-bit sum wrap: 0xFFFFFFF0 + 20
  // for the Make text gives 4, which would look like an end inside the data. A bounds check must
  // therefore compare without adding in 32 bits.
  for (uint32_t offset : {0x00001000u, 0xFFFFFFF0u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
    TiffBuilder b(kLittle);
    b.Ifd0()
        .RawEntry(282, test::kTypeRational, 1, offset)
        .RawEntry(271, test::kTypeAscii, 20, offset)
        .RawEntry(273, test::kTypeLong, 3, offset)
        .RawEntry(258, test::kTypeShort, 3, offset)
        .RawEntry(319, test::kTypeRational, 6, offset);
    b.Exif()
        .RawEntry(36867, test::kTypeAscii, 20, offset)
        .RawEntry(34855, test::kTypeShort, 3, offset)
        .RawEntry(37500, test::kTypeUndefined, 100, offset)
        .RawEntry(37510, test::kTypeUndefined, 40, offset)
        .RawEntry(40964, test::kTypeAscii, 13, offset)
        .RawEntry(37377, test::kTypeSRational, 1, offset);
    b.Gps().RawEntry(2, test::kTypeRational, 3, offset).RawEntry(27, test::kTypeUndefined, 10, offset);
    ReadTiff tiff(b.Build());
    ASSERT_EQ(tiff.result(), XIF_OK) << offset;
    const TiffRecord& r = tiff.record();
    const TiffScanState& s = tiff.scan();
    EXPECT_EQ(r.Ifd0.XResolution.Numerator, 0u);
    EXPECT_EQ(r.Ifd0.Make[0], 0);
    EXPECT_EQ(r.Ifd0.MakeLength, 0);
    EXPECT_EQ(r.Ifd0.StripCount, 3u);  // the count as found
    EXPECT_EQ(r.Ifd0.StripOffsets[0], 0u);
    EXPECT_EQ(r.Ifd0.BitsPerSample[0], 0);
    EXPECT_EQ(r.Ifd0.PrimaryChromaticities[0].Numerator, 0u);
    EXPECT_EQ(r.ExifIfd.DateTimeOriginal[0], 0);
    EXPECT_EQ(r.ExifIfd.ISOSpeedRatingsCount, 0);
    EXPECT_EQ(r.ExifIfd.MakerNoteLength, 0);
    // The offset is kept as found even though nothing was copied, so MakerNoteOffset alone does
    // not prove that a note can be read; MakerNoteLength is 0 here.
    EXPECT_EQ(r.ExifIfd.MakerNoteOffset, offset);
    EXPECT_EQ(r.ExifIfd.UserCommentCode[0], 0);
    EXPECT_EQ(r.ExifIfd.UserComment[0], 0);
    EXPECT_EQ(r.ExifIfd.RelatedSoundFile[0], 0);
    EXPECT_EQ(r.ExifIfd.ShutterSpeedValue.Numerator, 0);
    EXPECT_EQ(r.GpsIfd.GPSLatitude[0].Numerator, 0u);
    EXPECT_EQ(r.GpsIfd.GPSProcessingMethod[0], 0);
    // Of the five IFD0 tags above, only these two have their bits in the first word; the others
    // are asked for one by one.
    EXPECT_EQ(s.Ifd0Tags[0], ifd_tag::kXResolution.mask | ifd_tag::kBitsPerSample.mask);
    EXPECT_TRUE(HasBit(s.Ifd0Tags, ifd_tag::kMake));
    EXPECT_TRUE(HasBit(s.Ifd0Tags, ifd_tag::kStripOffsets));
    EXPECT_TRUE(HasBit(s.Ifd0Tags, ifd_tag::kPrimaryChromaticities));
    EXPECT_EQ(s.ExifTags[0], exif_tag::kDateTimeOriginal.mask | exif_tag::kISOSpeedRatings.mask |
                                 exif_tag::kMakerNote.mask | exif_tag::kUserComment.mask |
                                 exif_tag::kRelatedSoundFile.mask | exif_tag::kShutterSpeedValue.mask);
    EXPECT_EQ(s.GpsTags, (1u << 2) | (1u << 27));
  }
}

// A value that starts inside but runs past the end is not cut: all or
// nothing.
TEST(IfdReader, ValuesRunningPastTheEndAreNotCut) {
  TiffBuilder b(kBig);
  b.Ifd0().Entry(271, test::kTypeAscii, 40, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});  // 8 of 40 bytes
  std::vector<uint8_t> bytes = b.Build();
  // The data end right behind the eight bytes given, so the missing 32 cannot be filled from
  // anything that follows.
  bytes.resize(b.DataOffset(Ifd::k0, 271) + 8);
  ReadTiff tiff(bytes);
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(tiff.record().Ifd0.Make[0], 0);
  EXPECT_EQ(tiff.record().Ifd0.MakeLength, 0);
  EXPECT_TRUE(HasBit(tiff.scan().Ifd0Tags, ifd_tag::kMake));
}

TEST(IfdReader, EntriesAreReadWhileTheyLieInside) {
  TiffBuilder b(kLittle);
  // The count claims 200 entries where three exist. IFD0 starts at 8, so with 2 bytes of count and
  // 3 * 12 bytes of entries the third one ends at 46, and a fourth would have to reach 58.
  b.Ifd0().Short(274, 6).Short(259, 1).Short(296, 2).EntryCount(200);
  std::vector<uint8_t> bytes = b.Build();
  ReadTiff tiff(bytes);
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(tiff.record().Ifd0.Orientation, 6);
  EXPECT_EQ(tiff.record().Ifd0.ResolutionUnit, 2);
  // A fourth entry does not fit; the next-IFD offset is read behind the
  // last entry read.
  EXPECT_EQ(tiff.record().Ifd0.NextIfdOffset, 0u);

  // The opposite case: two entries are stored but the count says one, so the second must stay
  // unread.
  TiffBuilder fewer(kLittle);
  fewer.Ifd0().Short(274, 6).Short(259, 1).EntryCount(1);
  ReadTiff one(fewer.Build());
  EXPECT_EQ(one.record().Ifd0.Orientation, 6);
  EXPECT_EQ(one.record().Ifd0.Compression, 0);
}

TEST(IfdReader, JpegThumbnailIsCopiedAndScanned) {
  const std::vector<uint8_t> thumbnail = test::MinimalJpeg(160, 120);
  uint32_t before = platform::MemLiveBlocks();
  {
    // The inner scope ends the life of tiff, so that the count behind it can show that the
    // thumbnail block was released.
    TiffBuilder b(kBig);
    b.Ifd0().Short(274, 1);
    b.Ifd1().Short(259, 6).JpegThumbnail(thumbnail);
    ReadTiff tiff(b.Build());
    ASSERT_EQ(tiff.result(), XIF_OK);
    const TiffRecord& r = tiff.record();
    EXPECT_EQ(r.Ifd1.JPEGInterchangeFormat, b.DataOffset(Ifd::k1, 513));
    EXPECT_EQ(r.Ifd1.JPEGInterchangeFormatLength, thumbnail.size());
    ASSERT_NE(r.ThumbnailBlock, 0u);
    EXPECT_EQ(r.ThumbnailSize, thumbnail.size());
    EXPECT_EQ(test::BlockBytes(r.ThumbnailBlock, r.ThumbnailSize), thumbnail);
    // The copied thumbnail is scanned as a JPEG of its own, and the findings go to separate flags
    // and tables beside those of the IFDs.
    const JpegScanFlags& f = tiff.scan().ThumbnailScan;
    EXPECT_EQ(f.SoiSeen, 1u);
    EXPECT_EQ(f.DqtCount, 1u);
    EXPECT_EQ(f.DhtCount, 1u);
    EXPECT_EQ(f.Sof0Parity, 1u);
    EXPECT_EQ(f.SosSeen, 1u);
    EXPECT_EQ(f.EoiSeen, 1u);
    EXPECT_EQ(f.DqtTables, 3u);
    EXPECT_EQ(f.DhtTables, 15u);
    EXPECT_EQ(r.ThumbnailTables.FrameWidth, 160);
    EXPECT_EQ(r.ThumbnailTables.FrameHeight, 120);
    // The high half of the byte is the horizontal and the low half the vertical sampling factor,
    // so 0x22 means two by two.
    EXPECT_EQ(r.ThumbnailTables.SamplingY, 0x22);
    EXPECT_EQ(std::memcmp(r.ThumbnailTables.QuantTables[1], test::kStandardChrominanceQuant.data(), 64), 0);
    EXPECT_EQ(platform::MemLiveBlocks(), before + 1);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);  // released with the record
}

TEST(IfdReader, FirstStripWinsOverTheJpegStream) {
  TiffBuilder b(kLittle);
  // IFD1 offers two thumbnails, an uncompressed one in two strips and a JPEG stream. Only the
  // first strip is copied: the bytes 4 and 5 of the second are left out, and so is the JPEG.
  b.Ifd1().Strips({{1, 2, 3}, {4, 5}}).JpegThumbnail(test::MinimalJpeg());
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(test::BlockBytes(tiff.record().ThumbnailBlock, tiff.record().ThumbnailSize),
            (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(tiff.scan().ThumbnailScan.SoiSeen, 0u);  // not a JPEG stream: the scan records nothing
}

TEST(IfdReader, ThumbnailOutsideTheDataIsNotTaken) {
  const uint32_t before = platform::MemLiveBlocks();
  // 0x100 is past the end of this small file. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which
  // would pass for an end inside the data.
  for (uint32_t offset : {0x100u, 0xFFFFFFF0u}) {
    TiffBuilder b(kBig);
    b.Ifd1().Long(513, offset).Long(514, 0x20);
    ReadTiff tiff(b.Build());
    ASSERT_EQ(tiff.result(), XIF_OK);
    // A thumbnail that cannot be read is no error: the load succeeds without a block, and the
    // offset in IFD1 stays as found.
    EXPECT_EQ(tiff.record().ThumbnailBlock, 0u);
    EXPECT_EQ(tiff.record().ThumbnailSize, 0u);
    EXPECT_EQ(tiff.record().Ifd1.JPEGInterchangeFormat, offset);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

TEST(IfdReader, ThumbnailAllocationFailure) {
  const uint32_t before = platform::MemLiveBlocks();
  TiffBuilder b(kBig);
  b.Ifd1().JpegThumbnail(test::MinimalJpeg());
  std::vector<uint8_t> bytes = b.Build();
  // The two points fail at different stages. When the lock fails the block has already been
  // allocated, so the reader must free it before it returns; the live count after the scope shows
  // whether it did.
  for (auto point : {platform::inject::Point::kAlloc, platform::inject::Point::kLock}) {
    platform::inject::FailAt(point, 1);
    {
      ReadTiff tiff(bytes);
      EXPECT_EQ(tiff.result(), XIF_ERR_MEMORY);
      EXPECT_EQ(tiff.record().ThumbnailBlock, 0u);
    }
    // The injected failure is global state, so it is cleared before the next round and before
    // other tests run.
    platform::inject::Reset();
    EXPECT_EQ(platform::MemLiveBlocks(), before);
  }
}

TEST(IfdReader, FreeAreaOffsetsAndCounts) {
  TiffBuilder b(kLittle);
  b.Ifd0().FreeArea(std::vector<uint8_t>(40, 0));
  ReadTiff tiff(b.Build());
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(tiff.record().Ifd0.FreeOffsets, b.DataOffset(Ifd::k0, 288));
  EXPECT_EQ(tiff.record().Ifd0.FreeByteCounts, 40u);
  EXPECT_TRUE(HasBit(tiff.scan().Ifd0Tags, ifd_tag::kFreeOffsets));
  EXPECT_TRUE(HasBit(tiff.scan().Ifd0Tags, ifd_tag::kFreeByteCounts));

  struct Case {
    const char* name;
    // The builder is stored unbuilt because the loop below still adds the tail to it, which is
    // also why the cases are not const.
    TiffBuilder builder;
    uint32_t free_byte_counts;
  };
  // The area at 100 lies inside the data (200 bytes of tail); a length
  // reaching beyond the data is cut to what lies inside.
  Case cases[] = {
      {"FreeOffsets alone: its count", TiffBuilder(kBig).Ifd0().Long(288, 100), 1},
      {"FreeByteCounts first only stores its value", TiffBuilder(kBig).Ifd0().Long(289, 77).Long(288, 100),
       1},
      {"FreeByteCounts after FreeOffsets", TiffBuilder(kBig).Ifd0().Long(288, 100).Long(289, 77), 77},
      {"several free areas name none", TiffBuilder(kBig).Ifd0().Long(288, 100).Longs(289, {1, 2, 3, 4, 5}),
       0},
      {"a length beyond the data is cut", TiffBuilder(kBig).Ifd0().Long(288, 100).Long(289, 0xF0000000u),
       238 - 100},
      {"an area behind the data has no length", TiffBuilder(kBig).Ifd0().Long(288, 0xFFFFFFF0u).Long(289, 16),
       0},
  };
  for (Case& c : cases) {
    // The tail gives the areas room. A file with two entries is 8 + 2 + 2 * 12 + 4 = 38 bytes, and
    // with the tail 238, so an area from 100 on can have at most 138 bytes. FreeOffsets overwrites
    // FreeByteCounts with its own count, 1, which is why the order of the two tags changes the
    // result.
    c.builder.Tail(std::vector<uint8_t>(200));
    ReadTiff t(c.builder.Build());
    ASSERT_EQ(t.result(), XIF_OK) << c.name;
    EXPECT_EQ(t.record().Ifd0.FreeByteCounts, c.free_byte_counts) << c.name;
  }
}

// The free area reaches the walk with the offset and length that IFD0
// names: the reader leaves the items and the tag words as a direct walk
// of that area does.
TEST(IfdReader, FreeAreaReachesTheWalk) {
  std::vector<uint8_t> area = {0xFF, 0xE5, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> kmeta = {0xFF, 0xE5, 0x00, 30,  'K', 'M', 'E', 'T', 'A', 0, 'M',
                                      'M',  1,    0,    0,   0,   0,   0,   0,   10,  0, 0,
                                      'A',  'S',  'C',  'I', 'I', 0,   0,   0,   0,   0};
  area.insert(area.end(), kmeta.begin(), kmeta.end());
  for (ByteOrder order : {kLittle, kBig}) {
    TiffBuilder b(order);
    b.Ifd0().Short(274, 1).FreeArea(area);
    std::vector<uint8_t> bytes = b.Build();
    ReadTiff tiff(bytes);
    ASSERT_EQ(tiff.result(), XIF_OK);

    // The expected items come from a walk called directly on the same bytes. make_unique starts
    // them at zero, which the memcmp below relies on because it compares every byte of the struct.
    auto items = std::make_unique<FreeAreaItems>();
    // The walk takes the tag words and changes them, so they are first brought to the state the
    // reader has reached by then: both free area tags and the orientation seen.
    uint32_t tags[9] = {};
    SetBit(tags, ifd_tag::kFreeOffsets);
    SetBit(tags, ifd_tag::kFreeByteCounts);
    tags[0] = ifd_tag::kOrientation.mask;
    WalkFreeArea(ByteView(bytes.data(), bytes.size()), b.DataOffset(Ifd::k0, 288),
                 static_cast<uint32_t>(area.size()), order, tags, *items);
    EXPECT_EQ(std::memcmp(&tiff.record().Ifd0.FreeArea, items.get(), sizeof *items), 0);
    for (int word : {4, 6, 7, 8}) EXPECT_EQ(tiff.scan().Ifd0Tags[word], tags[word]) << word;
  }
}

// Every prefix of a valid head gives a result, never reads outside (the
// prefix is its own allocation, so a sanitizer build sees any overrun) and
// leaves no block behind.
TEST(IfdReader, EveryTruncatedPrefix) {
  // The head has values in all IFDs and a thumbnail, so the cuts fall into headers, entries,
  // stored values and the JPEG stream in turn.
  TiffBuilder b = FullHead(kLittle);
  b.Ifd1().JpegThumbnail(test::MinimalJpeg());
  const std::vector<uint8_t> full = b.Build();
  const uint32_t before = platform::MemLiveBlocks();
  for (size_t n = 0; n <= full.size(); ++n) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
    ReadTiff tiff(prefix);
    ResultCode r = tiff.result();
    EXPECT_TRUE(r == XIF_OK || r == XIF_ERR_FORMAT) << n;
    // IFD0 starts at offset 8, so a prefix of up to 8 bytes has no byte of it and must fail. From
    // 9 bytes on the offset lies inside the data.
    if (n <= 8) {
      EXPECT_EQ(r, XIF_ERR_FORMAT) << n;
    }
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

}  // namespace
}  // namespace molva
