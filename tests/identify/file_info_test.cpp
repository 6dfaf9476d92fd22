// Tests of the file information arithmetic and of the filling of FileInfo
// and FileInfoEx from records filled by hand.
#include "identify/file_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/tag_bits.h"

namespace molva {
namespace {

TEST(FileInfoArithmetic, Resolution) {
  EXPECT_EQ(ResolutionDpi(2, 72), 72);
  EXPECT_EQ(ResolutionDpi(2, 0x10048), 72);  // the low 16 bits
  EXPECT_EQ(ResolutionDpi(3, 28), 71);       // 71.12 truncated
  EXPECT_EQ(ResolutionDpi(1, 100), 254);     // any unit but inches is taken for centimetres
  EXPECT_EQ(ResolutionDpi(0, 0), 0);
  EXPECT_EQ(ResolutionDpi(3, 100000), static_cast<uint16_t>(254000));  // the low 16 bits of the product
}

TEST(FileInfoArithmetic, ExposureAndAperture) {
  struct {
    int32_t n, d;
    uint32_t micros;
  } exposures[] = {
      {6, 1, 15625},        // 1/64 s
      {0, 1, 1000000},      // 1 s
      {-1, 1, 2000000},     // 2 s
      {10, 2, 31250},       // 1/32 s
      {1, -1, 2000000},     // signed division
      {5, 0, 0},            // no denominator
      {-40, 1, 0xFFFFFFFF}  // beyond 32 bits: held
  };
  for (const auto& e : exposures) {
    EXPECT_EQ(ExposureMicroseconds(SRational{e.n, e.d}), e.micros) << e.n << "/" << e.d;
  }
  struct {
    uint32_t n, d;
    uint16_t f;
  } apertures[] = {
      {3, 1, 282},                                                     // 2^1.5 = 2.828
      {0, 1, 100}, {4, 1, 400}, {30, 10, 282}, {7, 0, 0}, {32, 1, 0},  // 6553600: its low 16 bits
  };
  for (const auto& a : apertures) {
    EXPECT_EQ(FNumberTimes100(Rational{a.n, a.d}), a.f) << a.n << "/" << a.d;
  }
}

TEST(FileInfoArithmetic, CompressionClass) {
  const Rational none{0, 0};
  // 640 x 480 without CompressedBitsPerPixel: limits 48400 and 88800.
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 30000), 1);
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 48400), 1);
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 48401), 0);
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 60000), 0);
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 88800), 0);
  EXPECT_EQ(CompressionClass(7, 640, 480, none, 100000), 2);
  // The largest frame: the limits do not wrap at 32 bits.
  EXPECT_EQ(CompressionClass(7, 65535, 65535, none, 536864528), 1);
  EXPECT_EQ(CompressionClass(7, 65535, 65535, none, 1073721056), 0);
  EXPECT_EQ(CompressionClass(7, 65535, 65535, none, 0xFFFFFFFFu), 2);
  // With CompressedBitsPerPixel.
  EXPECT_EQ(CompressionClass(7, 640, 480, Rational{3, 2}, 1), 1);
  EXPECT_EQ(CompressionClass(7, 640, 480, Rational{16, 10}, 1), 0);
  EXPECT_EQ(CompressionClass(7, 640, 480, Rational{3, 1}, 1), 0);
  EXPECT_EQ(CompressionClass(7, 640, 480, Rational{31, 10}, 1), 2);
  // Format 5 at 1792 x 1200 has its own limits, 1.1 and 2.3.
  EXPECT_EQ(CompressionClass(5, 1792, 1200, Rational{11, 10}, 1), 1);
  EXPECT_EQ(CompressionClass(5, 1792, 1200, Rational{12, 10}, 1), 0);
  EXPECT_EQ(CompressionClass(5, 1792, 1200, Rational{24, 10}, 1), 2);
  EXPECT_EQ(CompressionClass(7, 1792, 1200, Rational{12, 10}, 1), 1);
}

TEST(FileInfoArithmetic, FocalLength) {
  uint8_t note[16] = {};
  EXPECT_EQ(FocalLengthHundredths(Rational{58, 10}, false, note, 0), 500u);  // integer quotient 5
  EXPECT_EQ(FocalLengthHundredths(Rational{0xFFFFFFFFu, 1}, false, note, 0), 0xFFFFFFFFu);
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, false, note, 0), 0u);
  // From a 16-byte maker note: a = byte 8, s = min(byte 8, byte 9).
  note[8] = 10;
  note[9] = 5;
  // 1 / (0.16666667 - 5 x 0.07933042 / 10) x 100 = 787.39...
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, true, note, 16), 787u);
  note[9] = 200;  // s = a: 1 / 0.08733625 x 100 = 1144.99...
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, true, note, 16), 1144u);
  note[9] = 0;  // s = 0: 599.99998
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, true, note, 16), 599u);
  note[8] = 0;
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, true, note, 16), 0u);
  note[8] = 10;
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, true, note, 15), 0u);   // not 16 bytes
  EXPECT_EQ(FocalLengthHundredths(Rational{0, 0}, false, note, 16), 0u);  // no maker note
}

TEST(FileInfoArithmetic, MakerFlagAndFormatCode) {
  auto exif = std::make_unique<ExifIfdRecord>();
  auto with = [&](const char* text) {
    std::memset(exif.get(), 0, sizeof *exif);
    size_t n = std::strlen(text);
    std::memcpy(exif->MakerNote, text, n);
    exif->MakerNoteLength = static_cast<uint16_t>(n);
    return MakerNoteLdDigit(*exif, true);
  };
  EXPECT_EQ(with("Ll2;Ld0;Md4920:"), 0);
  EXPECT_EQ(with("Ld1"), 1);
  EXPECT_EQ(with("Ll2;Ld2;Md4920:"), 2);
  EXPECT_EQ(with("Ld"), 2);  // nothing behind it
  EXPECT_EQ(with("Ll0"), 2);
  EXPECT_EQ(with("xLd1Ld0"), 1);  // the first one
  EXPECT_EQ(MakerNoteLdDigit(*exif, false), 2);

  const uint16_t codes[][2] = {{3, 1}, {4, 4}, {5, 5}, {7, 7}, {8, 8}, {10, 9}, {256, 10}, {0, 2}, {9, 2}};
  for (const auto& c : codes) EXPECT_EQ(FormatCodeOf(c[0]), c[1]) << c[0];
}

TEST(FileInfoArithmetic, ExifDate) {
  auto parse = [](const char* text) {
    char field[20] = {};
    std::memcpy(field, text, std::strlen(text) < 20 ? std::strlen(text) : 20);
    ExifDate d = ParseExifDate(field);
    return std::to_string(d.year) + "," + std::to_string(d.month) + "," + std::to_string(d.day) + "," +
           std::to_string(d.hour) + "," + std::to_string(d.minute) + "," + std::to_string(d.second);
  };
  EXPECT_EQ(parse("2004:03:07 09:05:02"), "2004,3,7,9,5,2");
  EXPECT_EQ(parse("2004: 3: 7  9: 5: 2"), "2004,3,7,9,5,2");  // space-padded fields
  EXPECT_EQ(parse(""), "0,0,0,0,0,0");
  EXPECT_EQ(parse("    :  :     :  :  "), "0,0,0,0,0,0");  // blank date of the Exif standard
  EXPECT_EQ(parse("2004:03"), "2004,3,0,0,0,0");
  EXPECT_EQ(parse("20041:03:07"), "2004,0,0,0,0,0");          // "%4d" stops after four digits
  EXPECT_EQ(parse("2004-03-07T09:05:02"), "2004,3,7,9,5,2");  // the separators are not looked at
  EXPECT_EQ(parse("2004:+3:-7"), "2004,3,-7,0,0,0");          // a sign is part of the number
  // 20 bytes without a zero byte are read within the field.
  EXPECT_EQ(parse("2004:03:07 09:05:0299"), "2004,3,7,9,5,2");
}

// A JPEG record filled by hand, through FillFileInfo.
TEST(FileInfoFill, JpegRecord) {
  auto scan = std::make_unique<TiffScanState>();
  auto record = std::make_unique<TiffRecord>();
  JpegTables frame{};
  frame.FrameWidth = 640;
  frame.FrameHeight = 480;
  IfdRecord& ifd0 = record->Ifd0;
  ifd0.ResolutionUnit = 3;
  ifd0.XResolution = {28, 1};
  ifd0.YResolution = {72, 1};
  std::strcpy(ifd0.Make, "KESTO      ");
  std::strcpy(ifd0.Model, "QX-3 Digital 12");  // 15 bytes, the most the record keeps
  for (int i = 0; i < 48; ++i) ifd0.Copyright[i] = static_cast<char>('a' + i % 26);
  ifd0.PhotometricInterpretation = 6;
  ifd0.PlanarConfiguration = 1;
  ExifIfdRecord& exif = record->ExifIfd;
  std::memcpy(exif.DateTimeOriginal, "2001:02:03 04:05:06", 20);
  exif.ShutterSpeedValue = {6, 1};
  exif.ApertureValue = {3, 1};
  exif.LightSource = 2;
  exif.Flash = 1;
  exif.FocalLength = {58, 10};
  std::memcpy(exif.MakerNote, "Ld1", 3);
  exif.MakerNoteLength = 3;
  SetBit(scan->ExifTags, exif_tag::kMakerNote);
  SetBit(scan->ExifTags, exif_tag::kDateTimeOriginal);

  FileInfo info{};
  FillFileInfo(InfoContext{InfoSource::kJpeg, 3, 60000, 60000}, *scan, *record, &frame, &info);
  EXPECT_EQ(info.Size, 60000u);
  EXPECT_EQ(info.Width, 640);
  EXPECT_EQ(info.Height, 480);
  EXPECT_EQ(info.XResolution, 71);
  EXPECT_EQ(info.YResolution, 182);
  EXPECT_EQ(info.FormatCode, 1);
  EXPECT_EQ(info.Year, 2001);
  EXPECT_EQ(info.Month, 2);
  EXPECT_EQ(info.Day, 3);
  EXPECT_EQ(info.Hour, 4);
  EXPECT_EQ(info.Minute, 5);
  EXPECT_EQ(info.Second, 6);
  EXPECT_EQ(info.CompressionClass, 0);
  EXPECT_EQ(std::memcmp(info.Make, "KESTO      \0", 12), 0);
  EXPECT_EQ(std::memcmp(info.Model, "QX-3 Digital 12\0", 16), 0);
  EXPECT_EQ(std::memcmp(info.Copyright1, ifd0.Copyright, 24), 0);
  EXPECT_EQ(std::memcmp(info.Copyright2, ifd0.Copyright + 24, 24), 0);
  EXPECT_EQ(info.Reserved2, 0);
  EXPECT_EQ(info.Reserved3, 0);
  EXPECT_EQ(info.ExposureTime, 15625u);
  EXPECT_EQ(info.FNumber, 282);
  EXPECT_EQ(info.LightSource, 2);
  EXPECT_EQ(info.Flash, 1);
  EXPECT_EQ(info.MakerFlag, 1);
  EXPECT_EQ(info.FocalLength, 500u);
  EXPECT_EQ(info.PhotometricInterpretation, 6);
  EXPECT_EQ(info.PlanarConfiguration, 1);

  // Another format type: the maker flag is 2; TIFF: class 3 and the size
  // from IFD0.
  ifd0.ImageWidth = 0x12345;
  ifd0.ImageLength = 99;
  FileInfo tiff{};
  FillFileInfo(InfoContext{InfoSource::kTiff, 7, 1000, 1000}, *scan, *record, nullptr, &tiff);
  EXPECT_EQ(tiff.MakerFlag, 2);
  EXPECT_EQ(tiff.CompressionClass, 3);
  EXPECT_EQ(tiff.Width, 0x2345);
  EXPECT_EQ(tiff.Height, 99);
  EXPECT_EQ(tiff.Year, 2001);  // the Exif IFD has DateTimeOriginal

  // A TIFF without DateTimeOriginal takes IFD0 DateTime.
  std::memcpy(ifd0.DateTime, "1999:12:31 23:59:58", 20);
  ClearBit(scan->ExifTags, exif_tag::kDateTimeOriginal);
  FileInfo dated{};
  FillFileInfo(InfoContext{InfoSource::kTiff, 7, 1000, 1000}, *scan, *record, nullptr, &dated);
  EXPECT_EQ(dated.Year, 1999);
  EXPECT_EQ(dated.Second, 58);
  // A JPEG without it reports no date at all.
  std::memset(exif.DateTimeOriginal, 0, 20);
  FileInfo undated{};
  FillFileInfo(InfoContext{InfoSource::kJpeg, 7, 1000, 1000}, *scan, *record, &frame, &undated);
  EXPECT_EQ(undated.Year, 0);
  EXPECT_EQ(undated.Month, 0);
  EXPECT_EQ(undated.Second, 0);
  // QuickTime: no frame, class 3.
  FileInfo movie{};
  FillFileInfo(InfoContext{InfoSource::kQuickTime, 10, 5000000, 5000000}, *scan, *record, nullptr, &movie);
  EXPECT_EQ(movie.Width, 0);
  EXPECT_EQ(movie.CompressionClass, 3);
  EXPECT_EQ(movie.FormatCode, 9);
  EXPECT_EQ(movie.Size, 5000000u);
}

TEST(FileInfoFill, ExValuesAndAbsentDefaults) {
  auto scan = std::make_unique<TiffScanState>();
  auto record = std::make_unique<TiffRecord>();
  ExifIfdRecord& exif = record->ExifIfd;
  exif.FocalLength = {58, 10};
  exif.ApertureValue = {3, 1};
  exif.ExposureTime = {1, 60};
  exif.FNumber = {28, 10};
  exif.ExposureBiasValue = {-2, 3};
  exif.ISOSpeedRatings[0] = 100;
  exif.ISOSpeedRatings[1] = 200;
  exif.MeteringMode = 5;
  exif.Flash = 0;
  exif.Sharpness = 7;  // stored, but its tag is absent
  SetBit(scan->ExifTags, exif_tag::kMeteringMode);
  SetBit(scan->ExifTags, exif_tag::kFlash);

  FileInfoEx info{};
  FillFileInfoEx(*scan, *record, &info);
  EXPECT_EQ(info.FocalLength[0], 58u);
  EXPECT_EQ(info.FocalLength[1], 10u);
  EXPECT_EQ(info.ApertureValue[0], 3u);
  EXPECT_EQ(info.ExposureTime[1], 60u);
  EXPECT_EQ(info.FNumber[0], 28u);
  EXPECT_EQ(info.ISOSpeedRatings, 100);
  EXPECT_EQ(info.ExposureBiasValue[0], -2);
  EXPECT_EQ(info.ExposureBiasValue[1], 3);
  EXPECT_EQ(info.MeteringMode, 5);
  EXPECT_EQ(info.Flash, 0);
  EXPECT_EQ(info.ExposureProgram, 0xFFFF);
  EXPECT_EQ(info.LightSource, 0xFFFF);
  EXPECT_EQ(info.SceneCaptureType, 0xFFFF);
  EXPECT_EQ(info.Sharpness, 0xFFFF);
  for (uint8_t b : info.Reserved) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace molva
