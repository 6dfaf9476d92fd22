// Tests of the conversions: format 3 to 4, 4 (JPEG or TIFF) to 5 at each
// frame, 3 to 5 in two steps; the encoder's choice from the records'
// CompressedBitsPerPixel; what each form refuses; what the converted file
// keeps; progress and cancel; and failures at every step leaving the target
// folder as it was.
#include "files/conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/write_dib.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/picture_builders.h"
#include "support/temp_folder.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

namespace inject = platform::inject;
using test::CameraJpeg;
using test::TempDir;

constexpr uint8_t kQuiet[1] = {0};
constexpr uint8_t kCallback[1] = {1};

// A format-3 JPEG as the earliest cameras wrote it, with a real 640 x 480
// picture and, when cbpp is given, CompressedBitsPerPixel num / den.
struct Cbpp {
  uint32_t numerator;
  uint32_t denominator;
};
std::vector<uint8_t> Format3(const Cbpp* cbpp = nullptr) {
  CameraJpeg jpeg = CameraJpeg::Format3();
  jpeg.stream = test::JpegOfDib(test::NaturalDib(640, 480));
  if (cbpp != nullptr) {
    const Cbpp value = *cbpp;
    jpeg.extra = [value](test::TiffBuilder& t) {
      t.Exif().Rational(37122, value.numerator, value.denominator);
    };
  }
  return jpeg.Build();
}

// A format-4 JPEG of the picture size given, with a user comment.
std::vector<uint8_t> Format4(uint16_t width = 1280, uint16_t height = 960) {
  CameraJpeg jpeg = CameraJpeg::Format4();
  jpeg.width = width;
  jpeg.height = height;
  jpeg.user_comment = true;
  jpeg.stream = test::JpegOfDib(test::NaturalDib(width, height));
  return jpeg.Build();
}

// A format-4 TIFF (1280 x 960, 4:2:2, uncompressed), as the writer makes it.
std::vector<uint8_t> Format4Tiff() {
  OwnedBlock dib(test::MakeBlock(test::NaturalDib(1280, 960)));
  ImageDesc desc{};
  desc.Dib = dib.get();
  desc.Orientation = 1;
  desc.LdDigit = 2;
  WriteOptions options{3, 0, 0, 0, 0, 0};
  OwnedBlock out;
  uint32_t size = 0;
  EXPECT_EQ(image::WritePictureMem(false, 0, &desc, &options, nullptr, out.Receive(), &size), XIF_OK);
  return test::BlockBytes(out.get(), size);
}

// The file image judged by the rules of the format type (0: detected).
struct Identity {
  ResultCode result;
  uint16_t format_type;
  uint16_t file_kind;
};
Identity Identify(const std::vector<uint8_t>& file, uint16_t format_type = 0) {
  OwnedBlock block(test::MakeBlock(file));
  const auto size = static_cast<uint32_t>(file.size());
  Identity id{};
  id.format_type = format_type;
  uint32_t warnings = 0;
  id.result = format_type == 0
                  ? CheckXIFMemEx(block.get(), size, &id.format_type, &warnings, &id.file_kind)
                  : CheckXIFLoadableMem(block.get(), size, format_type, &warnings, &id.file_kind);
  return id;
}

// One call of a memory form on the bytes: its result, report and output.
struct Converted {
  ResultCode result = XIF_OK;
  uint32_t warnings = 0;
  ConversionReport report;
  std::vector<uint8_t> file;
};
Converted ToFormat4(const std::vector<uint8_t>& source, uint16_t target = 4, const uint8_t* options = kQuiet,
                    const ProgressRecord* progress = nullptr) {
  OwnedBlock block(test::MakeBlock(source)), out;
  Converted c;
  uint32_t size = 99;
  c.result = ConvertToFormat4(block.get(), static_cast<uint32_t>(source.size()), out.Receive(), &size, target,
                              &c.warnings, options, progress, &c.report);
  if (c.result == XIF_OK) {
    c.file = test::BlockBytes(out.get(), size);
  } else {
    EXPECT_EQ(out.get(), 0u);
    EXPECT_EQ(size, 0u);
  }
  return c;
}
Converted ToFormat5(const std::vector<uint8_t>& source, uint32_t frame, uint16_t target = 5,
                    const uint8_t* options = kQuiet, const ProgressRecord* progress = nullptr) {
  OwnedBlock block(test::MakeBlock(source)), out;
  Converted c;
  uint32_t size = 99;
  c.result = ConvertToFormat5(block.get(), static_cast<uint32_t>(source.size()), out.Receive(), &size, target,
                              frame, &c.warnings, options, progress, &c.report);
  if (c.result == XIF_OK) {
    c.file = test::BlockBytes(out.get(), size);
  } else {
    EXPECT_EQ(out.get(), 0u);
    EXPECT_EQ(size, 0u);
  }
  return c;
}

// The picture of a JPEG file: its width and height.
struct Frame {
  uint32_t width;
  uint32_t height;
};
Frame FrameOf(const std::vector<uint8_t>& file) {
  test::ScannedJpeg parsed(file);
  EXPECT_EQ(parsed.result(), XIF_OK);
  return {parsed.record().Jpeg.FrameWidth, parsed.record().Jpeg.FrameHeight};
}

class Conversions : public test::NoLeakTest {
 protected:
  // What the conversions left in the folder for temporary files (where the
  // tests' own folders are made too).
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const std::string& name : temp_.dir().List()) {
      if (name.rfind("molva-test-", 0) != 0) names.push_back(name);
    }
    return names;
  }

  test::TempFolder temp_;  // the encoder's temporary files
};

// ---------------------------------------------------------------------------
// The encoder's choice and the converted files
// ---------------------------------------------------------------------------

TEST_F(Conversions, ClassAndQualityComeFromCompressedBitsPerPixel) {
  struct Case {
    const char* what;
    Cbpp cbpp;
    bool present;
    uint8_t size_class;
    uint16_t quality;
  };
  const Case cases[] = {
      {"3/1: largest", {3, 1}, true, 2, 2500}, {"7/2: quotient 3", {7, 2}, true, 2, 2500},
      {"2/1: middle", {2, 1}, true, 0, 1000},  {"5/2: quotient 2", {5, 2}, true, 0, 1000},
      {"1/2: smallest", {1, 2}, true, 1, 400}, {"1/1: smallest", {1, 1}, true, 1, 400},
      {"5/0: middle", {5, 0}, true, 0, 1000},  {"absent: the template's 4/1", {0, 0}, false, 2, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted r = ToFormat4(Format3(c.present ? &c.cbpp : nullptr));
    ASSERT_EQ(r.result, XIF_OK);
    EXPECT_EQ(r.report.source_type, 3);
    EXPECT_EQ(r.report.size_class, c.size_class);
    EXPECT_EQ(r.report.start_quality, c.quality);
    EXPECT_LE(r.report.write.passes, kConversionPasses);
  }
}

// Format 4 is told apart in detect mode (the second step of a conversion
// from format 3 relies on it); format 5 passes its own rules (in detect
// mode the format-7 rules come first, and a format-5 file passes them too).
TEST_F(Conversions, OutputsIdentifyAsTheirTargetType) {
  const Converted four = ToFormat4(Format3());
  ASSERT_EQ(four.result, XIF_OK);
  Identity id = Identify(four.file);
  EXPECT_EQ(id.result, XIF_OK);
  EXPECT_EQ(id.format_type, 4);
  EXPECT_EQ(FrameOf(four.file).width, 640u);
  EXPECT_EQ(four.file.size() % 1024, 0u);
  {
    test::ScannedJpeg parsed(four.file);
    const Rational cbpp = parsed.tiff().ExifIfd.CompressedBitsPerPixel;
    EXPECT_EQ(cbpp.Numerator / cbpp.Denominator, 2u);
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> source;
    uint32_t frame;
    Frame size;
    uint8_t size_class;
    uint16_t quality;
  };
  const std::vector<uint8_t> hd = Format4();
  const Case cases[] = {
      // CompressedBitsPerPixel 2/1 in the source.
      {"1280 x 960 into 640 x 480", hd, 1, {640, 480}, 0, 1000},
      {"1280 x 960 into 896 x 600", hd, 5, {896, 600}, 0, 1000},
      {"1280 x 960 into 1792 x 1200", hd, 6, {1792, 1200}, 0, 1000},
      // CompressedBitsPerPixel as the writer computed it (quotient 2).
      {"the converted format-3 file into 896 x 600", four.file, 5, {896, 600}, 0, 1000},
      // Detected as format 7, whose rules are a part of format 4's.
      {"a format-4 TIFF into 896 x 600", Format4Tiff(), 5, {896, 600}, 2, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted five = ToFormat5(c.source, c.frame);
    ASSERT_EQ(five.result, XIF_OK);
    EXPECT_EQ(five.report.source_type, 4);
    EXPECT_EQ(Identify(five.file, 5).result, XIF_OK);
    const Frame frame = FrameOf(five.file);
    EXPECT_EQ(frame.width, c.size.width);
    EXPECT_EQ(frame.height, c.size.height);
    EXPECT_EQ(five.report.width, c.size.width);
    EXPECT_EQ(five.report.size_class, c.size_class);
    EXPECT_EQ(five.report.start_quality, c.quality);
    EXPECT_EQ(five.file.size() % 1024, 0u);
  }
}

// The records of the source go over, in the target's shape.
TEST_F(Conversions, TheConvertedFileKeepsTheSourcesValues) {
  CameraJpeg old = CameraJpeg::Format3();
  old.stream = test::JpegOfDib(test::NaturalDib(640, 480));
  // The cameras' 64-byte text maker note: room for the codes of format 4.
  old.maker_note = std::string("Ll1;Ld1:") + std::string(56, '\0');
  old.model = "MOLVA-2";
  const Converted four = ToFormat4(old.Build());
  ASSERT_EQ(four.result, XIF_OK);
  EXPECT_EQ(Identify(four.file).format_type, 4);
  {
    test::ScannedJpeg parsed(four.file);
    const TiffRecord& r = parsed.tiff();
    EXPECT_EQ(std::string(r.Ifd0.Model), "MOLVA-2");
    EXPECT_EQ(std::string(r.Ifd0.Make), "KESTO      ");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ExifIfd.MakerNote)), "Ll2;Ld2;Md4920:");
    EXPECT_EQ(r.ExifIfd.MakerNoteLength, 64);
  }

  CameraJpeg hd = CameraJpeg::Format4();
  hd.stream = test::JpegOfDib(test::NaturalDib(1280, 960));
  hd.extra = [](test::TiffBuilder& t) {  // Format4()'s, with orientation 6
    t.Short(274, 6).Rational(282, 72, 1).Rational(283, 72, 1).Short(296, 2).Short(531, 1);
    t.Exif()
        .Undefined(40960, {'0', '1', '0', '0'})
        .Short(40961, 1)
        .Undefined(37121, {1, 2, 3, 0})
        .Rational(37122, 2, 1)
        .Long(40962, 1280)
        .Long(40963, 960);
  };
  const Converted five = ToFormat5(hd.Build(), 1);
  ASSERT_EQ(five.result, XIF_OK);
  test::ScannedJpeg parsed(five.file);
  const TiffRecord& r = parsed.tiff();
  EXPECT_EQ(std::string(r.ExifIfd.DateTimeOriginal), "2004:03:07 09:05:02");
  EXPECT_EQ(test::Text(r.ExifIfd.UserComment, 9), "memo text");
  EXPECT_EQ(std::string(r.ExifIfd.RelatedSoundFile), "KIMG0001.WAV");
  EXPECT_EQ(r.Ifd0.Orientation, 6);
  EXPECT_EQ(std::string(r.Ifd0.Model), "QX-3");
  EXPECT_EQ(test::Text(r.ExifIfd.ExifVersion, 4), "0220");

  // The maker's KMETA data, which a TIFF keeps in IFD0's free area and a
  // JPEG in APP5 segments.
  std::vector<uint8_t> tiff = Format4Tiff();
  test::RootWrite root;
  root.count = 1;
  root.text = "kept through the conversion";
  ASSERT_EQ(test::PutRoot(&tiff, false, root), XIF_OK);
  const Converted from_tiff = ToFormat5(tiff, 1);
  ASSERT_EQ(from_tiff.result, XIF_OK);
  // Its ExifVersion, 2.0, is older than the interoperability IFD that
  // format 5 has: the format's own version takes its place.
  {
    test::ScannedJpeg converted(from_tiff.file);
    EXPECT_EQ(test::Text(converted.tiff().ExifIfd.ExifVersion, 4), "0221");
  }
  const test::RootRead read = test::GetRoot(from_tiff.file, false);
  ASSERT_EQ(read.result, XIF_OK);
  EXPECT_EQ(read.text, root.text);
  EXPECT_EQ(read.count, 1u);
}

// ---------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------

TEST_F(Conversions, MemoryFormsRefuseWhatTheyDoNotConvert) {
  const std::vector<uint8_t> format3 = Format3(), format4 = Format4(640, 480), tiff4 = Format4Tiff();
  CameraJpeg plain;
  plain.exif = false;
  const std::vector<uint8_t> dcf = CameraJpeg().Build(), no_exif = plain.Build(),
                             wave = test::riff::CameraWave().data(), broken = {0xFF, 0xD8, 0xFF};
  const uint8_t mode4[1] = {4}, dialog[1] = {2};
  const ProgressRecord record{};
  struct Case {
    const char* what;
    const std::vector<uint8_t>* source;
    uint16_t target;
    uint32_t frame;  // of ConvertToFormat5; 99: ConvertToFormat4
    const uint8_t* options;
    const ProgressRecord* progress;
    ResultCode expected;
  };
  const Case cases[] = {
      {"to 4: target 3", &format3, 3, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: target 5", &format3, 5, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: target 256", &format3, 256, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: target 7", &format3, 7, 99, kQuiet, nullptr, XIF_ERR_FORMAT_TYPE},
      {"to 4: target 0", &format3, 0, 99, kQuiet, nullptr, XIF_ERR_FORMAT_TYPE},
      {"to 4: no options", &format3, 4, 99, nullptr, nullptr, XIF_ERR_PARAM},
      {"to 4: progress mode 4", &format3, 4, 99, mode4, &record, XIF_ERR_PARAM},
      {"to 4: callback without a record", &format3, 4, 99, kCallback, nullptr, XIF_ERR_PARAM},
      {"to 4: dialog without a record", &format3, 4, 99, dialog, nullptr, XIF_ERR_PARAM},
      {"to 4: a format-4 JPEG", &format4, 4, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: a format-4 TIFF", &tiff4, 4, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      // Identified, but of none of the types the conversion knows: nothing
      // to convert, so no empty success either.
      {"to 4: a DCF JPEG", &dcf, 4, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: a WAVE file", &wave, 4, 99, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 4: a JPEG without Exif data", &no_exif, 4, 99, kQuiet, nullptr, XIF_ERR_NO_EXIF},
      {"to 4: a broken JPEG", &broken, 4, 99, kQuiet, nullptr, XIF_ERR_FORMAT},
      {"to 5: target 4", &format4, 4, 1, kQuiet, nullptr, XIF_ERR_PARAM},
      {"to 5: frame 0 (320 x 240)", &format4, 5, 0, kQuiet, nullptr, XIF_ERR_PARAM},
      {"to 5: frame 2 (1024 x 768)", &format4, 5, 2, kQuiet, nullptr, XIF_ERR_PARAM},
      {"to 5: frame 4 (1280 x 960)", &format4, 5, 4, kQuiet, nullptr, XIF_ERR_PARAM},
      {"to 5: frame 7", &format4, 5, 7, kQuiet, nullptr, XIF_ERR_PARAM},
      {"to 5: no options", &format4, 5, 1, nullptr, nullptr, XIF_ERR_PARAM},
      {"to 5: callback without a record", &format4, 5, 1, kCallback, nullptr, XIF_ERR_PARAM},
      {"to 5: a format-3 JPEG", &format3, 5, 1, kQuiet, nullptr, XIF_ERR_UNSUPPORTED},
      {"to 5: a DCF JPEG", &dcf, 5, 1, kQuiet, nullptr, XIF_WARN_JPEG},
      {"to 5: a WAVE file", &wave, 5, 1, kQuiet, nullptr, XIF_WARN_JPEG},
      {"to 5: a JPEG without Exif data", &no_exif, 5, 1, kQuiet, nullptr, XIF_ERR_NO_EXIF},
      {"to 5: a broken JPEG", &broken, 5, 1, kQuiet, nullptr, XIF_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted r = c.frame == 99 ? ToFormat4(*c.source, c.target, c.options, c.progress)
                                      : ToFormat5(*c.source, c.frame, c.target, c.options, c.progress);
    EXPECT_EQ(r.result, c.expected);
    EXPECT_TRUE(TempFiles().empty());
  }
  // A stated size beyond the block, and no outputs.
  OwnedBlock block(test::MakeBlock(format3)), out;
  uint32_t size = 0, warnings = 0;
  const auto beyond = static_cast<uint32_t>(format3.size() + 1);
  EXPECT_EQ(ConvertToFormat4(block.get(), beyond, out.Receive(), &size, 4, &warnings, kQuiet, nullptr),
            XIF_ERR_PARAM);
  EXPECT_EQ(ConvertToFormat5(block.get(), beyond, out.Receive(), &size, 5, 1, &warnings, kQuiet, nullptr),
            XIF_ERR_PARAM);
  EXPECT_EQ(ConvertToFormat4(block.get(), 100, nullptr, &size, 4, &warnings, kQuiet, nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(ConvertToFormat5(block.get(), 100, out.Receive(), &size, 5, 1, nullptr, kQuiet, nullptr),
            XIF_ERR_PARAM);
}

// The callback's events, in order: "S" start, "E" end, "P" a percent, "A"
// a pass of the quality search; and the number of the event at which it
// asks to cancel (0: never).
std::string g_events;
int g_cancel_at = 0;

int32_t MOLVA_CALL Listen(uint32_t event, uint32_t, uint32_t) {
  g_events += event == XIF_PROGRESS_START  ? 'S'
              : event == XIF_PROGRESS_END  ? 'E'
              : event == XIF_PROGRESS_PASS ? 'A'
                                           : 'P';
  return static_cast<int>(g_events.size()) == g_cancel_at ? -1 : 0;
}

ProgressRecord Listener() {
  ProgressRecord record{};
  record.First.Callback = Listen;
  return record;
}

// The files of a folder and their bytes.
std::map<std::string, std::vector<uint8_t>> Contents(const TempDir& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::string& name : dir.List()) files[name] = test::ReadFile(dir.File(name));
  return files;
}

// The format-5 writer stamps the local time: fixed, so that two files
// compare byte for byte.
class FixedClock {
 public:
  FixedClock() {
    const platform::LocalTime clock{2003, 1, 5, 9, 5, 3};
    inject::FixLocalTime(&clock);
  }
  ~FixedClock() { inject::FixLocalTime(nullptr); }
};

// The sources of the file-form tests, in a folder of their own. Their
// CompressedBitsPerPixel asks for the middle class, which the test
// picture reaches in a few passes (the largest class takes 14).
constexpr Cbpp kMiddle{2, 1};
struct Sources {
  TempDir dir;
  std::string format3 = dir.Write("F3.JPG", Format3(&kMiddle));
  std::string format4 = dir.Write("F4.JPG", Format4(640, 480));
  std::string tiff4 = dir.Write("T4.TIF", Format4Tiff());
  std::string dcf = dir.Write("DCF.JPG", CameraJpeg().Build());
};

// ---------------------------------------------------------------------------
// The exports on files
// ---------------------------------------------------------------------------

TEST_F(Conversions, FileFormsWriteWhatTheMemoryFormsMake) {
  FixedClock clock;
  Sources in;
  TempDir out;
  uint32_t warnings = 99;
  auto file = [&](const char* name) { return test::ReadFile(out.File(name)); };
  ASSERT_EQ(ConvertXIFFile(in.format3.c_str(), out.File("A4.JPG").c_str(), 4, &warnings, kQuiet, nullptr),
            XIF_OK);
  EXPECT_EQ(warnings, 0u);
  const std::vector<uint8_t> four = ToFormat4(Format3(&kMiddle)).file;
  EXPECT_EQ(file("A4.JPG"), four);
  // The frame code means nothing for target 4.
  ASSERT_EQ(
      ConvertXIFFileEx(in.format3.c_str(), out.File("B4.JPG").c_str(), 4, 99, &warnings, kQuiet, nullptr),
      XIF_OK);
  EXPECT_EQ(file("B4.JPG"), four);

  const std::vector<uint8_t> five = ToFormat5(Format4(640, 480), 5).file;
  ASSERT_EQ(ConvertQX4ToQX5(in.format4.c_str(), out.File("A5.JPG").c_str(), 5, 5, &warnings, kQuiet, nullptr),
            XIF_OK);
  EXPECT_EQ(file("A5.JPG"), five);
  ASSERT_EQ(
      ConvertXIFFileEx(in.format4.c_str(), out.File("B5.JPG").c_str(), 5, 5, &warnings, kQuiet, nullptr),
      XIF_OK);
  EXPECT_EQ(file("B5.JPG"), five);
  // A format-4 TIFF, which the file check detects as format 7.
  ASSERT_EQ(ConvertXIFFileEx(in.tiff4.c_str(), out.File("C5.JPG").c_str(), 5, 1, &warnings, kQuiet, nullptr),
            XIF_OK);
  EXPECT_EQ(file("C5.JPG"), ToFormat5(Format4Tiff(), 1).file);

  // Format 3 to 5: the two steps, only the last one written.
  ASSERT_EQ(
      ConvertXIFFileEx(in.format3.c_str(), out.File("D5.JPG").c_str(), 5, 6, &warnings, kQuiet, nullptr),
      XIF_OK);
  ASSERT_EQ(ConvertQX4ToQX5(out.File("A4.JPG").c_str(), out.File("E5.JPG").c_str(), 5, 6, &warnings, kQuiet,
                            nullptr),
            XIF_OK);
  EXPECT_EQ(file("D5.JPG"), file("E5.JPG"));
  EXPECT_EQ(FrameOf(file("D5.JPG")).width, 1792u);

  // Over an existing file, and over the source itself.
  ASSERT_EQ(ConvertXIFFile(in.format3.c_str(), out.File("A5.JPG").c_str(), 4, &warnings, kQuiet, nullptr),
            XIF_OK);
  EXPECT_EQ(file("A5.JPG"), four);
  const std::string same = out.Write("SAME.JPG", Format3(&kMiddle));
  ASSERT_EQ(ConvertXIFFile(same.c_str(), same.c_str(), 4, &warnings, kQuiet, nullptr), XIF_OK);
  EXPECT_EQ(file("SAME.JPG"), four);
  EXPECT_EQ(out.List(), (std::vector<std::string>{"A4.JPG", "A5.JPG", "B4.JPG", "B5.JPG", "C5.JPG", "D5.JPG",
                                                  "E5.JPG", "SAME.JPG"}));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(Conversions, FileFormsRefuseBeforeTheyWrite) {
  Sources in;
  TempDir out;
  const std::string target = out.File("OUT.JPG");
  const std::string missing = in.dir.File("NONE.JPG");
  const ProgressRecord record{};
  const uint8_t mode4[1] = {4};
  struct Case {
    const char* what;
    std::function<ResultCode(uint32_t*)> call;
    ResultCode expected;
  };
  auto convert = [&](const std::string& source, uint16_t type, const uint8_t* options = kQuiet) {
    return [=, &target](uint32_t* w) {
      return ConvertXIFFile(source.c_str(), target.c_str(), type, w, options, nullptr);
    };
  };
  auto to5 = [&](const std::string& source, uint16_t type, uint32_t frame) {
    return [=, &target](uint32_t* w) {
      return ConvertQX4ToQX5(source.c_str(), target.c_str(), type, frame, w, kQuiet, nullptr);
    };
  };
  auto ex = [&](const std::string& source, uint16_t type, uint32_t frame, const uint8_t* options = kQuiet,
                const ProgressRecord* progress = nullptr) {
    return [=, &target](uint32_t* w) {
      return ConvertXIFFileEx(source.c_str(), target.c_str(), type, frame, w, options,
                              const_cast<ProgressRecord*>(progress));
    };
  };
  const Case cases[] = {
      {"ConvertXIFFile: no source name",
       [&](uint32_t* w) { return ConvertXIFFile(nullptr, target.c_str(), 4, w, kQuiet, nullptr); },
       XIF_ERR_OPEN},
      {"ConvertXIFFile: no target name",
       [&](uint32_t* w) { return ConvertXIFFile(in.format3.c_str(), nullptr, 4, w, kQuiet, nullptr); },
       XIF_ERR_PARAM},
      {"ConvertXIFFile: no warnings output",
       [&](uint32_t*) {
         return ConvertXIFFile(in.format3.c_str(), target.c_str(), 4, nullptr, kQuiet, nullptr);
       },
       XIF_ERR_PARAM},
      {"ConvertXIFFile: a missing source", convert(missing, 4), XIF_ERR_OPEN},
      {"ConvertXIFFile: a folder as the source", convert(in.dir.path(), 4), XIF_ERR_OPEN},
      {"ConvertXIFFile: target 5", convert(in.format3, 5), XIF_ERR_UNSUPPORTED},
      {"ConvertXIFFile: progress mode 4", convert(in.format3, 4, mode4), XIF_ERR_PARAM},
      {"ConvertXIFFile: a format-4 source", convert(in.format4, 4), XIF_ERR_UNSUPPORTED},
      {"ConvertQX4ToQX5: frame 2", to5(in.format4, 5, 2), XIF_ERR_PARAM},
      {"ConvertQX4ToQX5: target 4", to5(in.format4, 4, 1), XIF_ERR_PARAM},
      {"ConvertQX4ToQX5: a format-3 source", to5(in.format3, 5, 1), XIF_ERR_UNSUPPORTED},
      {"ConvertQX4ToQX5: a DCF source", to5(in.dcf, 5, 1), XIF_WARN_JPEG},
      {"ConvertXIFFileEx: no source name",
       [&](uint32_t* w) { return ConvertXIFFileEx(nullptr, target.c_str(), 4, 1, w, kQuiet, nullptr); },
       XIF_ERR_PARAM},
      {"ConvertXIFFileEx: no target name",
       [&](uint32_t* w) { return ConvertXIFFileEx(in.format3.c_str(), nullptr, 4, 1, w, kQuiet, nullptr); },
       XIF_ERR_PARAM},
      {"ConvertXIFFileEx: target 5 at frame 0", ex(in.format4, 5, 0), XIF_ERR_PARAM},
      {"ConvertXIFFileEx: target 5 at frame 4", ex(in.format4, 5, 4), XIF_ERR_PARAM},
      {"ConvertXIFFileEx: no options", ex(in.format4, 5, 1, nullptr), XIF_ERR_PARAM},
      {"ConvertXIFFileEx: a callback without a record", ex(in.format4, 5, 1, kCallback), XIF_ERR_PARAM},
      {"ConvertXIFFileEx: progress mode 4", ex(in.format4, 4, 1, mode4, &record), XIF_ERR_PARAM},
      {"ConvertXIFFileEx: target 3", ex(in.format3, 3, 1), XIF_ERR_UNSUPPORTED},
      {"ConvertXIFFileEx: target 256", ex(in.format3, 256, 1), XIF_ERR_UNSUPPORTED},
      {"ConvertXIFFileEx: target 7", ex(in.format3, 7, 1), XIF_ERR_FORMAT_TYPE},
      {"ConvertXIFFileEx: target 0", ex(in.format3, 0, 1), XIF_ERR_FORMAT_TYPE},
      {"ConvertXIFFileEx: target 5, a missing source", ex(missing, 5, 1), XIF_ERR_OPEN},
      // Outside a DCF folder the file check warns with the path bits.
      {"ConvertXIFFileEx: target 5, a DCF source", ex(in.dcf, 5, 1), XIF_WARN_JPEG},
      {"ConvertXIFFileEx: target 4, a format-4 source", ex(in.format4, 4, 1), XIF_ERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t warnings = 99;
    EXPECT_EQ(c.call(&warnings), c.expected);
    EXPECT_TRUE(out.List().empty());
  }
  EXPECT_TRUE(TempFiles().empty());
}

// ---------------------------------------------------------------------------
// Progress and cancel
// ---------------------------------------------------------------------------

// The caller's progress reaches the read and the write of the last step
// only: from format 3 to 5 the callback hears exactly what it hears from
// the second step alone.
TEST_F(Conversions, TheFirstOfTwoStepsShowsNoProgress) {
  FixedClock clock;
  Sources in;
  TempDir out;
  const ProgressRecord record = Listener();
  uint32_t warnings = 0;
  ASSERT_EQ(ConvertXIFFile(in.format3.c_str(), out.File("F4.JPG").c_str(), 4, &warnings, kQuiet, nullptr),
            XIF_OK);
  g_events.clear();
  ASSERT_EQ(ConvertQX4ToQX5(out.File("F4.JPG").c_str(), out.File("A.JPG").c_str(), 5, 1, &warnings, kCallback,
                            const_cast<ProgressRecord*>(&record)),
            XIF_OK);
  const std::string second_step = g_events;
  g_events.clear();
  ASSERT_EQ(ConvertXIFFileEx(in.format3.c_str(), out.File("B.JPG").c_str(), 5, 1, &warnings, kCallback,
                             const_cast<ProgressRecord*>(&record)),
            XIF_OK);
  EXPECT_EQ(g_events, second_step);
  // The read and then the write (with its quality search): two runs.
  EXPECT_EQ(std::count(second_step.begin(), second_step.end(), 'S'), 2);
  EXPECT_NE(second_step.find('A'), std::string::npos);
  EXPECT_EQ(test::ReadFile(out.File("A.JPG")), test::ReadFile(out.File("B.JPG")));
}

// A cancel at the start, in the middle and at the end of each run of
// events (the read, the quality search, the format-4 encode) ends with 17:
// nothing written over the target, nothing left in the folder for
// temporary files, no block left. A cancel asked at an END event comes too
// late to stop anything.
TEST_F(Conversions, CancelAtEachStageWritesNothing) {
  Sources in;
  TempDir out;
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  const std::string target = out.Write("OUT.JPG", old_bytes);
  const ProgressRecord record = Listener();
  struct Case {
    const char* what;
    std::function<ResultCode(uint32_t*)> call;
  };
  const Case cases[] = {
      {"format 3 to 4",
       [&](uint32_t* w) {
         return ConvertXIFFile(in.format3.c_str(), target.c_str(), 4, w, kCallback,
                               const_cast<ProgressRecord*>(&record));
       }},
      {"format 4 to 5",
       [&](uint32_t* w) {
         return ConvertQX4ToQX5(in.format4.c_str(), target.c_str(), 5, 1, w, kCallback,
                                const_cast<ProgressRecord*>(&record));
       }},
      {"format 3 to 5",
       [&](uint32_t* w) {
         return ConvertXIFFileEx(in.format3.c_str(), target.c_str(), 5, 1, w, kCallback,
                                 const_cast<ProgressRecord*>(&record));
       }},
  };
  for (const Case& c : cases) {
    uint32_t warnings = 0;
    g_cancel_at = 0;
    g_events.clear();
    ASSERT_EQ(c.call(&warnings), XIF_OK) << c.what;
    const std::string events = g_events;
    test::WriteFile(target, old_bytes);
    // The first, a middle and the last event of every run of equal events.
    std::vector<size_t> moments;
    for (size_t start = 0; start < events.size();) {
      size_t end = start;
      while (end < events.size() && events[end] == events[start]) ++end;
      for (size_t at : {start, (start + end) / 2, end - 1}) {
        if (moments.empty() || moments.back() != at) moments.push_back(at);
      }
      start = end;
    }
    for (size_t at : moments) {
      SCOPED_TRACE(testing::Message()
                   << c.what << ", cancel at event " << at + 1 << " '" << events[at] << "'");
      g_cancel_at = static_cast<int>(at + 1);
      g_events.clear();
      const uint32_t live = platform::MemLiveBlocks();
      const ResultCode r = c.call(&warnings);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      EXPECT_TRUE(TempFiles().empty());
      EXPECT_EQ(out.List(), std::vector<std::string>{"OUT.JPG"});
      if (events[at] == 'E') {
        EXPECT_EQ(r, XIF_OK);
        test::WriteFile(target, old_bytes);
      } else {
        EXPECT_EQ(r, XIF_ERR_CANCELLED);
        EXPECT_EQ(test::ReadFile(target), old_bytes);
      }
    }
  }
  g_cancel_at = 0;
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

const char* const kPointNames[] = {"alloc", "lock", "open", "create", "read", "write", "disk full", "rename"};

// The n-th step of each kind fails, n = 1, 2, ... until the conversion
// makes fewer such steps: a failure leaves the target folder exactly as it
// was (an existing target with its old bytes, a new one not made, no
// temporary file beside it), nothing in the folder for temporary files and
// no block behind; a step the conversion can do without gives the file of
// the run without a failure.
TEST_F(Conversions, EveryFailingStepLeavesTheTargetFolderAsItWas) {
  using inject::Point;
  const Point points[] = {Point::kAlloc, Point::kLock,  Point::kOpen,     Point::kCreate,
                          Point::kRead,  Point::kWrite, Point::kDiskFull, Point::kRename};
  FixedClock clock;
  Sources in;
  TempDir out;
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    std::function<ResultCode(const std::string& target, uint32_t*)> call;
    bool existing_target;
  };
  // A conversion from format 3 to 4 makes the steps of the first of the two
  // steps from 3 to 5, whose failures are run here: it is not run apart.
  const Case cases[] = {
      {"format 4 to 5 into a new file",
       [&](const std::string& target, uint32_t* w) {
         return ConvertQX4ToQX5(in.format4.c_str(), target.c_str(), 5, 1, w, kQuiet, nullptr);
       },
       false},
      {"format 3 to 5 in two steps over an existing file",
       [&](const std::string& target, uint32_t* w) {
         return ConvertXIFFileEx(in.format3.c_str(), target.c_str(), 5, 1, w, kQuiet, nullptr);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::string target = out.File("OUT.JPG");
    auto reset = [&] {
      for (const std::string& name : out.List()) std::remove(out.File(name).c_str());
      if (c.existing_target) test::WriteFile(target, old_bytes);
    };
    reset();
    const auto before = Contents(out);
    uint32_t warnings = 0;
    ASSERT_EQ(c.call(target, &warnings), XIF_OK) << c.what;
    const auto success = Contents(out);
    for (size_t p = 0; p < std::size(points); ++p) {
      for (uint32_t n = 1; n < 400; ++n) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << kPointNames[p] << " step " << n);
        reset();
        const uint32_t live = platform::MemLiveBlocks();
        inject::FailAt(points[p], n);
        const ResultCode r = c.call(target, &warnings);
        const bool fired = inject::Pending(points[p]) == 0;
        inject::Reset();
        EXPECT_EQ(platform::MemLiveBlocks(), live);
        EXPECT_TRUE(TempFiles().empty());
        if (r == XIF_OK) {
          EXPECT_EQ(Contents(out), success);
        } else {
          EXPECT_EQ(Contents(out), before);
          EXPECT_EQ(warnings, 0u);
        }
        if (!fired) break;
        ASSERT_LT(n, 399u) << "still reaching further steps";
      }
    }
  }
}

}  // namespace
}  // namespace molva
