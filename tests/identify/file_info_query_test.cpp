// Tests of the file information exports on whole files built by the
// fixture builders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/media_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::CameraTiffKind;
using test::TiffBuilder;

// Pairs the return code with the record, so a test can check both after the memory block is gone.
struct Queried {
  ResultCode result;
  FileInfo info;
};

// Runs the memory export once on a fresh block holding exactly these bytes. The block is freed
// before the return, which works because the result and the record are handed back by value.
Queried MemInfo(const std::vector<uint8_t>& bytes) {
  MemBlock block = test::MakeBlock(bytes);
  Queried q{};
  // The record starts as 0xCC bytes, so the zeros that the refusal tests look for must have been
  // written by the export.
  std::memset(&q.info, 0xCC, sizeof q.info);
  q.result = GetXIFMemInfo(block, static_cast<uint32_t>(bytes.size()), &q.info);
  platform::MemFree(block);
  return q;
}

struct QueriedEx {
  ResultCode result;
  FileInfoEx info;
};

// Same steps as MemInfo for the extended record, with the same 0xCC fill, so AllZero means the
// same for both record types.
QueriedEx MemInfoEx(const std::vector<uint8_t>& bytes) {
  MemBlock block = test::MakeBlock(bytes);
  QueriedEx q{};
  std::memset(&q.info, 0xCC, sizeof q.info);
  q.result = GetXIFMemInfoEx(block, static_cast<uint32_t>(bytes.size()), &q.info);
  platform::MemFree(block);
  return q;
}

// Looks at each byte of the object, padding included. A refused call passes only if the record was
// cleared as a whole; clearing its members one by one could leave 0xCC in a gap.
template <class T>
bool AllZero(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  for (size_t i = 0; i < sizeof record; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// The DCF file with exposure values.
CameraJpeg Exposed() {
  // The tags go in through the extra hook, so a test can drop them all again by setting the hook
  // to null, as DerivedValues does. ISO gets two values, 100 and 200, to show which one is
  // reported.
  CameraJpeg j;
  j.extra = [](TiffBuilder& t) {
    t.Exif()
        .SRational(37377, 6, 1)   // ShutterSpeedValue: 1/64 s
        .Rational(37378, 3, 1)    // ApertureValue: f/2.8
        .Rational(37386, 58, 10)  // FocalLength 5.8 mm
        .Short(37384, 2)          // LightSource
        .Short(37385, 1)          // Flash
        .Short(34850, 2)          // ExposureProgram
        .Shorts(34855, {100, 200})
        .SRational(37380, -2, 3)
        .Short(41990, 0);  // SceneCaptureType
  };
  return j;
}

// Sends the same bytes through both exports, so the derived numbers of FileInfo can be compared
// with the raw fractions of FileInfoEx.
TEST(FileInfoQuery, DcfJpeg) {
  const std::vector<uint8_t> bytes = Exposed().Build();
  Queried q = MemInfo(bytes);
  ASSERT_EQ(q.result, XIF_OK);
  const FileInfo& i = q.info;
  EXPECT_EQ(i.Size, bytes.size());
  EXPECT_EQ(i.Width, 640);
  EXPECT_EQ(i.Height, 480);
  EXPECT_EQ(i.XResolution, 72);
  EXPECT_EQ(i.YResolution, 72);
  EXPECT_EQ(i.FormatCode, 7);  // detected as 7 (tried before 3)
  EXPECT_EQ(i.Year, 2004);
  EXPECT_EQ(i.Month, 3);
  EXPECT_EQ(i.Day, 7);
  EXPECT_EQ(i.Hour, 9);
  EXPECT_EQ(i.Minute, 5);
  EXPECT_EQ(i.Second, 2);
  EXPECT_EQ(i.CompressionClass, 0);  // CompressedBitsPerPixel 2
  // Twelve bytes are compared: five letters, six spaces and the zero byte. A string comparison
  // would not notice what follows the first zero.
  EXPECT_EQ(std::memcmp(i.Make, "KESTO      \0", 12), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(i.Model), "QX-3");
  // The shutter value 6/1 means 2^-6 s = 0.015625 s, which is 15625 microseconds.
  EXPECT_EQ(i.ExposureTime, 15625u);
  // The aperture value 3/1 means 2^(3/2) = 2.828; times 100 and truncated this is 282, not 283.
  EXPECT_EQ(i.FNumber, 282);
  EXPECT_EQ(i.LightSource, 2);
  EXPECT_EQ(i.Flash, 1);
  EXPECT_EQ(std::memcmp(i.Copyright1, "Copyright 2004 camera ow", 24), 0);
  EXPECT_EQ(std::memcmp(i.Copyright2, "ner", 4), 0);
  EXPECT_EQ(i.MakerFlag, 2);  // "Ld2"
  // The fraction 58/10 is divided as integers before the scaling: 5 x 100 = 500, not 580.
  EXPECT_EQ(i.FocalLength, 500u);

  QueriedEx e = MemInfoEx(bytes);
  ASSERT_EQ(e.result, XIF_OK);
  // The extended record keeps the fraction as stored, so the 5.8 mm that FileInfo rounds down to
  // 500 is still exact here.
  EXPECT_EQ(e.info.FocalLength[0], 58u);
  EXPECT_EQ(e.info.FocalLength[1], 10u);
  EXPECT_EQ(e.info.ApertureValue[0], 3u);
  EXPECT_EQ(e.info.ExposureProgram, 2);
  // The file holds 100 and 200; the single field takes the first.
  EXPECT_EQ(e.info.ISOSpeedRatings, 100);
  EXPECT_EQ(e.info.ExposureBiasValue[0], -2);
  EXPECT_EQ(e.info.ExposureBiasValue[1], 3);
  EXPECT_EQ(e.info.LightSource, 2);
  EXPECT_EQ(e.info.Flash, 1);
  // This tag is present with the value 0, which must stay distinct from the 0xFFFF that marks an
  // absent short value, as in the next two checks.
  EXPECT_EQ(e.info.SceneCaptureType, 0);
  EXPECT_EQ(e.info.MeteringMode, 0xFFFF);
  EXPECT_EQ(e.info.Sharpness, 0xFFFF);
  EXPECT_EQ(e.info.ExposureTime[1], 0u);  // absent: 0
}

// Each row alters one aspect of the standard file and checks only the fields that depend on it.
// The rows with a maker note of 16 or 15 bytes pass an explicit string length; with bytes 8 and 9
// being 10 and 5, the longer note yields 787.
TEST(FileInfoQuery, DerivedValues) {
  struct Row {
    const char* name;
    std::function<void(CameraJpeg&)> change;
    std::function<void(const FileInfo&)> check;
  };
  const Row rows[] = {
      {"centimetres",
       [](CameraJpeg& j) {
         // Unit 3 is centimetres, so 28 dots per cm become 28 x 2.54 = 71.12 dpi, truncated to 71.
         j.resolution_unit = 3;
         j.x_resolution = 28;
       },
       [](const FileInfo& i) { EXPECT_EQ(i.XResolution, 71); }},
      {"no date", [](CameraJpeg& j) { j.date_time_original.clear(); },
       [](const FileInfo& i) { EXPECT_EQ(i.Year + i.Month + i.Day + i.Hour + i.Minute + i.Second, 0); }},
      {"format 3 file", [](CameraJpeg& j) { j = CameraJpeg::Format3(); },
       [](const FileInfo& i) {
         // FormatCode is a mapped number, not the format type itself: type 3 is reported as 1,
         // while type 7 stays 7.
         EXPECT_EQ(i.FormatCode, 1);
         EXPECT_EQ(i.MakerFlag, 2);
       }},
      {"format 3 with Ld1",
       [](CameraJpeg& j) {
         // The assignment replaces the whole builder, so the maker note has to be set after it or
         // it would be lost.
         j = CameraJpeg::Format3();
         j.maker_note = "Ll2;Ld1:";
       },
       [](const FileInfo& i) { EXPECT_EQ(i.MakerFlag, 1); }},
      {"format 3 with Ld0",
       [](CameraJpeg& j) {
         j = CameraJpeg::Format3();
         j.maker_note = "Ld0";
       },
       [](const FileInfo& i) { EXPECT_EQ(i.MakerFlag, 0); }},
      {"format 7 with Ld1", [](CameraJpeg& j) { j.maker_note = "Ll2;Ld1:"; },
       [](const FileInfo& i) {
         EXPECT_EQ(i.FormatCode, 7);
         // The digit behind "Ld" counts for format type 3 only; here the note says 1, yet the flag
         // is 2.
         EXPECT_EQ(i.MakerFlag, 2);
       }},
      {"format 3 without maker note",
       [](CameraJpeg& j) {
         j = CameraJpeg::Format3();
         j.maker_note.clear();
       },
       [](const FileInfo& i) { EXPECT_EQ(i.MakerFlag, 2); }},
      {"focal length from a 16-byte maker note",
       [](CameraJpeg& j) { j.maker_note = std::string("ABCDEFGH\x0A\x05QRSTUV", 16); },
       [](const FileInfo& i) { EXPECT_EQ(i.FocalLength, 787u); }},
      {"a 15-byte maker note gives no focal length",
       [](CameraJpeg& j) { j.maker_note = std::string("ABCDEFGH\x0A\x05QRSTU", 15); },
       [](const FileInfo& i) { EXPECT_EQ(i.FocalLength, 0u); }},
      {"a bad thumbnail is accepted (41)",
       [](CameraJpeg& j) {
         // Both changes are needed. The height of 112 fails the DCF rules, and the foreign make
         // keeps format 3 from accepting the file, so no type is detected and the code becomes 2.
         j.thumbnail_height = 112;
         j.make = "Other";
       },
       [](const FileInfo& i) {
         EXPECT_EQ(i.FormatCode, 2);
         EXPECT_EQ(i.Width, 640);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CameraJpeg j = Exposed();
    // Removes the tags added by Exposed, FocalLength among them; with that tag present the maker
    // note rows would not show the value computed from the note. It precedes the row's change,
    // which may replace the builder.
    j.extra = nullptr;
    r.change(j);
    Queried q = MemInfo(j.Build());
    ASSERT_EQ(q.result, XIF_OK);
    r.check(q.info);
  }
}

// 640 x 480 without CompressedBitsPerPixel: the class follows the size
// (limits 48400 and 88800).
TEST(FileInfoQuery, CompressionClassBySize) {
  CameraJpeg j;
  j.compressed_bits_per_pixel = false;
  j.scan_bytes = 0;
  // The size with no scan data is the constant part of the file. Each row then adds the
  // difference, so every row size must be at least this base or the unsigned subtraction wraps.
  const size_t base = j.Build().size();
  const struct {
    size_t size;
    // Both limits belong to the lower side: 48400 is still class 1 and 88800 still class 0, while
    // 88801 is class 2. For 307200 pixels they equal 307200 / 8 + 10000 and 307200 / 4 + 12000.
    uint8_t klass;
  } rows[] = {{30000, 1}, {48400, 1}, {60000, 0}, {88800, 0}, {88801, 2}, {100000, 2}};
  for (const auto& r : rows) {
    j.scan_bytes = r.size - base;
    std::vector<uint8_t> bytes = j.Build();
    // Confirms that the padding hit the wanted size exactly; one byte off would move a row across
    // a limit and make the class check meaningless.
    ASSERT_EQ(bytes.size(), r.size);
    Queried q = MemInfo(bytes);
    ASSERT_EQ(q.result, XIF_OK);
    EXPECT_EQ(q.info.CompressionClass, r.klass) << r.size;
    EXPECT_EQ(q.info.Size, r.size);
  }
}

TEST(FileInfoQuery, TiffFiles) {
  CameraTiff ycc;
  Queried q = MemInfo(ycc.Build());
  ASSERT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.Width, 16);
  EXPECT_EQ(q.info.Height, 8);
  EXPECT_EQ(q.info.XResolution, 200);
  EXPECT_EQ(q.info.FormatCode, 7);
  // TIFF files get class 3 whatever their size or dimensions.
  EXPECT_EQ(q.info.CompressionClass, 3);
  EXPECT_EQ(q.info.PhotometricInterpretation, 6);
  EXPECT_EQ(q.info.PlanarConfiguration, 1);
  // Without DateTimeOriginal the date is IFD0 DateTime's.
  EXPECT_EQ(q.info.Year, 2001);
  EXPECT_EQ(q.info.Second, 6);
  // With both dates in the file, DateTimeOriginal wins over the DateTime of IFD0, so the year
  // moves from 2001 to 1999.
  ycc.date_time_original = "1999:12:31 23:59:58";
  q = MemInfo(ycc.Build());
  EXPECT_EQ(q.info.Year, 1999);

  // The magic word is not looked at.
  CameraTiff magic;
  magic.extra = [](TiffBuilder& t) { t.Magic(43); };
  q = MemInfo(magic.Build());
  EXPECT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.FormatCode, 7);

  CameraTiff rgb;
  rgb.kind = CameraTiffKind::kRgb;
  q = MemInfo(rgb.Build());
  ASSERT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.FormatCode, 8);
  EXPECT_EQ(q.info.Year, 2004);

  CameraTiff bilevel;
  bilevel.kind = CameraTiffKind::kBilevel;
  q = MemInfo(bilevel.Build());
  ASSERT_EQ(q.result, XIF_OK);
  // Bilevel and YCbCr files share code 7, so this field alone does not tell them apart.
  EXPECT_EQ(q.info.FormatCode, 7);

  // A TIFF that no rule set accepts answers 44, with the record zero.
  CameraTiff plain;
  plain.exif = false;
  plain.extra = [](TiffBuilder& t) { t.Short(262, 6).Shorts(530, {2, 2}); };  // photometric twice: absent
  q = MemInfo(plain.Build());
  // A JPEG that fits no rule set is still answered with XIF_OK, but such a TIFF is refused and its
  // record cleared.
  EXPECT_EQ(q.result, XIF_WARN_TIFF);
  EXPECT_TRUE(AllZero(q.info));
  QueriedEx e = MemInfoEx(plain.Build());
  EXPECT_EQ(e.result, XIF_WARN_TIFF);
  EXPECT_TRUE(AllZero(e.info));
}

TEST(FileInfoQuery, CombinedFiles) {
  const Bytes image = test::combined::PadTo1024(Bytes(CameraJpeg().Build()));
  const Bytes sound = test::combined::PadTo1024(test::riff::CameraWave());
  const std::vector<uint8_t> with_sound = test::combined::File(image, sound).data();
  Queried q = MemInfo(with_sound);
  ASSERT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.Size, with_sound.size());  // the whole file
  EXPECT_EQ(q.info.Width, 640);
  const std::vector<uint8_t> alone = test::combined::File(image, Bytes()).data();
  q = MemInfo(alone);
  ASSERT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.Size, image.size());  // the image part
  // A copy is damaged, because the intact file is needed again for the extended export below.
  std::vector<uint8_t> broken = with_sound;
  broken[3] = 'x';
  EXPECT_EQ(MemInfo(broken).result, XIF_ERR_FORMAT);
  EXPECT_EQ(MemInfoEx(with_sound).result, XIF_ERR_FORMAT);  // JPEG and TIFF only
}

TEST(FileInfoQuery, QuickTime) {
  const Bytes movie = test::qt::CameraMovie(Bytes(Exposed().Build()));
  test::TempDir dir;
  std::string name = dir.Write("MOV00001.MOV", movie.data());
  FileInfo info{};
  ASSERT_EQ(GetXIFFileInfo(name.c_str(), &info), XIF_OK);
  // The file export gets the real file size, although the same movie can also be queried as a much
  // smaller skeleton in memory, where Size is the skeleton's.
  EXPECT_EQ(info.Size, movie.size());  // the file, not its skeleton
  EXPECT_EQ(info.FormatCode, 9);
  // A movie has no JPEG frame of its own to report, so the width is zero even though the Exif data
  // inside it supplies date, exposure and resolution.
  EXPECT_EQ(info.Width, 0);
  EXPECT_EQ(info.CompressionClass, 3);
  EXPECT_EQ(info.Year, 2004);
  EXPECT_EQ(info.ExposureTime, 15625u);
  EXPECT_EQ(info.XResolution, 72);
  FileInfoEx ex{};
  EXPECT_EQ(GetXIFFileInfoEx(name.c_str(), &ex), XIF_ERR_FORMAT);

  const std::vector<uint8_t> skeleton = test::qt::Skeleton(movie).data();
  Queried q = MemInfo(skeleton);
  ASSERT_EQ(q.result, XIF_OK);
  EXPECT_EQ(q.info.Size, skeleton.size());
  EXPECT_EQ(q.info.FormatCode, 9);

  // A movie with a valid box structure but without the camera's own data: it is recognised as
  // QuickTime, then refused with a code of its own and a zero record.
  const Bytes no_kest =
      test::Join({test::qt::Ftyp(), test::qt::Mdat(8),
                  test::qt::Moov(test::Join({test::qt::Mvhd(), test::qt::Trak(), test::qt::Trak()}))});
  q = MemInfo(test::qt::Skeleton(no_kest).data());
  EXPECT_EQ(q.result, XIF_WARN_QUICKTIME);
  EXPECT_TRUE(AllZero(q.info));
}

TEST(FileInfoQuery, FileForms) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = Exposed().Build();
  std::string name = dir.Write("KEST0001.JPG", bytes);
  FileInfo info{};
  ASSERT_EQ(GetXIFFileInfo(name.c_str(), &info), XIF_OK);
  EXPECT_EQ(info.Size, bytes.size());
  EXPECT_EQ(info.ExposureTime, 15625u);
  FileInfoEx ex{};
  ASSERT_EQ(GetXIFFileInfoEx(name.c_str(), &ex), XIF_OK);
  EXPECT_EQ(ex.ISOSpeedRatings, 100);
  EXPECT_EQ(GetXIFFileInfo("/no/such/file", &info), XIF_ERR_OPEN);
  // The record still held the values of the successful call above, so this shows that a failed
  // open clears old contents.
  EXPECT_TRUE(AllZero(info));
  EXPECT_EQ(GetXIFFileInfoEx(nullptr, &ex), XIF_ERR_OPEN);
  // A truncated JPEG does not load.
  std::string cut = dir.Write("CUT.JPG", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
  EXPECT_EQ(GetXIFFileInfo(cut.c_str(), &info), XIF_ERR_READ);
}

TEST(FileInfoQuery, RefusedFilesAndArguments) {
  for (const Bytes& other :
       {test::riff::CameraWave(), test::riff::CameraAvi(), Bytes().Str("not an image").Zeros(64)}) {
    Queried q = MemInfo(other.data());
    EXPECT_EQ(q.result, XIF_ERR_FORMAT);
    EXPECT_TRUE(AllZero(q.info));
    QueriedEx e = MemInfoEx(other.data());
    EXPECT_EQ(e.result, XIF_ERR_FORMAT);
    EXPECT_TRUE(AllZero(e.info));
  }
  // A readable JPEG without Exif data gets a different code from files of a foreign type, but the
  // record is cleared just the same.
  Queried no_exif = MemInfo(test::MinimalJpeg());
  EXPECT_EQ(no_exif.result, XIF_ERR_NO_EXIF);
  EXPECT_TRUE(AllZero(no_exif.info));

  const std::vector<uint8_t> bytes = CameraJpeg().Build();
  MemBlock block = test::MakeBlock(bytes);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  FileInfo info;
  std::memset(&info, 0xCC, sizeof info);
  // A size one byte beyond the block is refused before any parsing, and the record is cleared even
  // for this argument error.
  EXPECT_EQ(GetXIFMemInfo(block, size + 1, &info), XIF_ERR_PARAM);
  EXPECT_TRUE(AllZero(info));
  FileInfoEx ex;
  EXPECT_EQ(GetXIFMemInfoEx(block, size + 1, &ex), XIF_ERR_PARAM);
  EXPECT_EQ(GetXIFMemInfo(block, size, nullptr), XIF_ERR_PARAM);
  // Makes the first lock of the block fail, to reach the memory error path.
  platform::inject::FailAt(platform::inject::Point::kLock, 1);
  EXPECT_EQ(GetXIFMemInfo(block, size, &info), XIF_ERR_MEMORY);
  // The injected failure has to be removed before the two calls below, which must succeed.
  platform::inject::Reset();
  // The count is taken while the input block is live, so that block may be freed only after the
  // comparison.
  const uint32_t live = platform::MemLiveBlocks();
  EXPECT_EQ(GetXIFMemInfo(block, size, &info), XIF_OK);
  EXPECT_EQ(GetXIFMemInfoEx(block, size, &ex), XIF_OK);
  EXPECT_EQ(platform::MemLiveBlocks(), live);  // the thumbnail copies are freed
  platform::MemFree(block);
}

// The real camera files give the values their Exif data hold.
TEST(FileInfoQuery, Corpus) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  FileInfo info{};
  ASSERT_EQ(GetXIFFileInfo(test::CorpusFile("Canon_40D.jpg").c_str(), &info), XIF_OK);
  EXPECT_EQ(info.Width, 100);
  EXPECT_EQ(info.Height, 68);
  EXPECT_EQ(info.Year, 2008);
  // Six bytes include the terminating zero, so a longer make beginning with "Canon" would fail.
  EXPECT_EQ(std::memcmp(info.Make, "Canon", 6), 0);
}

}  // namespace
}  // namespace molva
