// writer_interop_test.cpp - the files the writers make, read by the peers:
// exiftool validates them, exiv2 reads their tags, djpeg and libtiff decode
// their pictures close to the input; the sizes of the photos of the corpus
// written at every frame size fall into their size classes; camera files
// read to a DIB and written back keep the tags of their format type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/frame.h"
#include "image/size_classes.h"
#include "image/write_dib.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/exiftool.h"
#include "support/picture_builders.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

bool HavePeers() {
  return test::HaveProgram("exiftool") && test::HaveProgram("exiv2") && test::HaveProgram("djpeg") &&
         test::HaveProgram("tiff2rgba") && test::HaveProgram("convert") &&
         test::RunCommand("convert -version").find("ImageMagick") != std::string::npos;
}

struct Picture {
  std::vector<uint8_t> dib;
  MemBlock snapshot = 0;
};

// A written file, or an empty vector (after a test failure).
std::vector<uint8_t> Write(uint32_t type, const Picture& picture, WriteOptions options,
                           WriteReport* report = nullptr) {
  OwnedBlock dib(test::MakeBlock(picture.dib));
  ImageDesc desc{};
  desc.Dib = dib.get();
  desc.Snapshot = picture.snapshot;
  desc.Orientation = 1;
  desc.LdDigit = 2;
  OwnedBlock out;
  uint32_t size = 0;
  const ResultCode result =
      WritePictureMem(true, type, &desc, &options, nullptr, out.Receive(), &size, report);
  EXPECT_EQ(result, XIF_OK) << type;
  return result == XIF_OK ? test::BlockBytes(out.get(), size) : std::vector<uint8_t>();
}

// The picture and the snapshot of a file read at full size (the caller
// frees the snapshot).
Picture Read(const std::vector<uint8_t>& file) {
  OwnedBlock block(test::MakeBlock(file));
  ImageDesc desc{};
  uint16_t type = 0;
  const ReadOptions options{8, 8, 0};
  EXPECT_EQ(ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(file.size()), &desc, &type, &options, nullptr),
            XIF_OK);
  Picture p;
  p.snapshot = desc.Snapshot;
  if (desc.Dib != 0) {
    p.dib = test::BlockBytes(desc.Dib);
    platform::MemFree(desc.Dib);
  }
  return p;
}

// The pixels a peer decodes (blue, green, red, top row first): djpeg for
// JPEG files, libtiff's tiff2rgba and ImageMagick for TIFF files. Empty
// when the peer failed or complained.
std::vector<uint8_t> PeerPixels(const test::TempDir& dir, const std::string& file, bool tiff) {
  int status = -1;
  if (!tiff) {
    const std::string bmp = dir.File("peer.bmp");
    const std::string errors =
        test::RunCommand("djpeg -bmp -outfile " + Quote(bmp) + " " + Quote(file) + " 2>&1", &status);
    if (status != 0 || !errors.empty()) return {};
    uint32_t w = 0, h = 0;
    return test::BmpPixels(test::ReadFile(bmp), &w, &h);
  }
  const std::string rgba = dir.File("peer.tif");
  test::RunCommand("tiff2rgba -c none " + Quote(file) + " " + Quote(rgba) + " 2>&1", &status);
  if (status != 0) return {};
  // The first page (the picture; the thumbnail is the second).
  const std::string raw =
      test::RunCommand("convert " + Quote(rgba + "[0]") + " -depth 8 bgr:- 2>/dev/null", &status);
  if (status != 0) return {};
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

// exiftool's messages that the format itself causes, by the kind of file.
// - A format type 4 JPEG carries the cameras' uncompressed YCbCr 4:2:2
//   thumbnail of 80 x 60 pixels in IFD1 (Compression 1, one strip), which
//   exiftool's rules for JPEG files expect as a JPEG stream.
// - Uncompressed YCbCr 4:2:2 pixels (the TIFF files, and that thumbnail):
//   exiftool counts a strip as width x height x 3 bytes and takes no
//   account of the 2:1 subsampling (width x height x 2 bytes are right),
//   and knows PhotometricInterpretation 6 only for compressed data.
// Each pattern is the message's start and end.
struct Pattern {
  const char* start;
  const char* end;
};
const std::vector<Pattern>& AcceptedWarnings(bool tiff, uint32_t type) {
  static const std::vector<Pattern> jpeg4 = {
      {"[minor] IFD1 tag 0x0", " is not allowed in JPEG"},
      {"[minor] Invalid value for IFD1 tag 0x0103 Compression", ""},
      {"[minor] Missing required JPEG IFD1 tag 0x0201 ThumbnailOffset", ""},
      {"[minor] Missing required JPEG IFD1 tag 0x0202 ThumbnailLength", ""},
      {"Undersized IFD1 StripByteCounts (9600 bytes, but expected 14400)", ""},
  };
  static const std::vector<Pattern> tiff422 = {
      {"Undersized IFD0 StripByteCounts (", ")"},
      {"Undersized IFD1 StripByteCounts (", ")"},
      {"Invalid value for IFD0 tag 0x0106 PhotometricInterpretation", ""},
      {"Invalid value for IFD1 tag 0x0106 PhotometricInterpretation", ""},
  };
  static const std::vector<Pattern> none;
  return tiff ? tiff422 : type == 4 ? jpeg4 : none;
}

bool Matches(const std::string& message, const Pattern& p) {
  const std::string start(p.start), end(p.end);
  if (end.empty()) return message == start;
  return message.size() >= start.size() + end.size() && message.compare(0, start.size(), start) == 0 &&
         message.compare(message.size() - end.size(), end.size(), end) == 0;
}

// The message after "Warning : ".
std::string MessageOf(const std::string& line) {
  const size_t colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

// Every format type's file: read by the library as its type (the unit
// tests), validated by exiftool with only the messages the format itself
// causes, its tags read by exiv2, its picture decoded by djpeg or libtiff
// within 33 dB (JPEG at quality 3000) or 31 dB (TIFF: the second pixel's
// chroma of each pair is dropped) of the input. Format type 256 is written
// from the records of a format type 7 file, the TIFF of 256 from those of
// the TIFF of type 4, which had the thumbnail of a JPEG's snapshot.
TEST(WriterInterop, EveryFormatTypePassesThePeers) {
  if (!HavePeers()) GTEST_SKIP() << "exiftool, exiv2, djpeg, tiff2rgba or ImageMagick is missing";
  test::TempDir dir;
  test::TempFolder temp;
  const WriteOptions jpeg{0, 0, 3000, 0, 0, 0};
  const WriteOptions tiff{3, 0, 0, 0, 0, 0};
  struct Written {
    std::string name;
    uint32_t type;
    bool tiff;
    std::vector<uint8_t> dib;
  };
  std::vector<Written> files;
  auto add = [&](const char* name, uint32_t type, const Picture& picture, const WriteOptions& options) {
    const std::vector<uint8_t> bytes = Write(type, picture, options);
    test::WriteFile(dir.File(name), bytes);
    files.push_back({dir.File(name), type, options.SizeClass == 3, picture.dib});
    return bytes;
  };
  const std::vector<uint8_t> seven = add("j7.jpg", 7, {test::NaturalDib(1024, 768)}, jpeg);
  const std::vector<uint8_t> four = add("j4.jpg", 4, {test::NaturalDib(640, 480)}, jpeg);
  add("j5.jpg", 5, {test::NaturalDib(896, 600)}, jpeg);
  {
    Picture from7 = Read(seven);
    OwnedBlock snapshot(from7.snapshot);
    add("j256.jpg", 256, {test::NaturalDib(320, 240), snapshot.get()}, jpeg);
    Picture from4 = Read(four);
    OwnedBlock jpeg_snapshot(from4.snapshot);
    const std::vector<uint8_t> t4 =
        add("t4.tif", 4, {test::NaturalDib(1280, 960), jpeg_snapshot.get()}, tiff);
    Picture fromt4 = Read(t4);
    OwnedBlock tiff_snapshot(fromt4.snapshot);
    add("t256.tif", 256, {test::NaturalDib(640, 480), tiff_snapshot.get()}, tiff);
  }
  std::vector<std::string> names;
  for (const Written& f : files) names.push_back(f.name);
  const std::vector<std::vector<std::string>> warnings = test::ExiftoolWarningsEach(names);
  ASSERT_EQ(warnings.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const Written& f = files[i];
    SCOPED_TRACE(f.name);
    for (const std::string& line : warnings[i]) {
      const std::string message = MessageOf(line);
      const auto& accepted = AcceptedWarnings(f.tiff, f.type);
      EXPECT_TRUE(std::any_of(accepted.begin(), accepted.end(), [&](const Pattern& p) {
        return Matches(message, p);
      })) << message;
      // The strips exiftool calls undersized hold two bytes a pixel.
      unsigned long long held = 0, expected = 0;
      const size_t numbers = message.find('(');
      if (message.rfind("Undersized ", 0) == 0 && numbers != std::string::npos &&
          std::sscanf(message.c_str() + numbers, "(%llu bytes, but expected %llu", &held, &expected) == 2) {
        EXPECT_EQ(held * 3, expected * 2) << message;
      }
    }
    // exiv2 reads the tags.
    int status = -1;
    const std::string tags = test::RunCommand("exiv2 -pa " + Quote(f.name) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << tags;
    EXPECT_NE(tags.find("Exif.Image.Orientation"), std::string::npos) << tags;
    EXPECT_NE(tags.find(f.tiff ? "Exif.Image.StripOffsets" : "Exif.Photo.PixelXDimension"), std::string::npos)
        << tags;
    EXPECT_EQ(tags.find("rror"), std::string::npos) << tags;
    // The peer's picture.
    const std::vector<uint8_t> pixels = PeerPixels(dir, f.name, f.tiff);
    const std::vector<uint8_t> input = test::DibPixels(f.dib);
    ASSERT_EQ(pixels.size(), input.size());
    EXPECT_GT(test::Psnr(pixels, input), f.tiff ? 31.0 : 33.0);
  }
  EXPECT_TRUE(temp.dir().List().empty());
}

const char* const kPhotos[] = {"photo_canon_hdr_NO.jpg", "photo_iphone_hdr_NO.jpg", "photo_jolla.jpg"};

// The natural pictures of the corpus fitted to every frame size of the
// camera line and written with the quality search (20 passes) in each size
// class: the stream's size falls into the class's window. Frames up to
// 1280 x 960 are written in all three classes, the larger ones in one class
// per photo (a different one for each), to keep the test quick. At 640 x 480
// the pictures djpeg decodes are within the class's PSNR of the fitted
// input: 28 dB for the smallest class (about 1 bit a pixel), 32 dB for the
// middle and 36 dB for the largest. The passes each search needed are printed.
TEST(WriterInterop, PhotosAtEveryFrameFallIntoTheirClasses) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!test::HaveProgram("djpeg")) GTEST_SKIP() << "djpeg is missing";
  test::TempDir dir;
  test::TempFolder temp;
  const double kMinPsnr[3] = {32, 28, 36};  // by SizeClass byte: middle, smallest, largest
  std::map<uint32_t, std::vector<uint32_t>> passes_by_frame;
  for (size_t p = 0; p < std::size(kPhotos); ++p) {
    SCOPED_TRACE(kPhotos[p]);
    ImageDesc read{};
    uint16_t type = 0;
    const ReadOptions full{8, 8, 0};
    ASSERT_EQ(ReadXIFFileToDIB(test::CorpusFile(kPhotos[p]).c_str(), &read, &type, &full, nullptr), XIF_OK);
    OwnedBlock photo(read.Dib), snapshot(read.Snapshot);
    for (uint32_t code = 0; code < kFrameCodeCount; ++code) {
      FrameSize frame{};
      if (!FrameSizeOf(code, &frame)) continue;
      OwnedBlock fitted;
      ASSERT_EQ(FitDibToFrame(photo.get(), code, fitted.Receive()), XIF_OK);
      const std::vector<uint8_t> dib = test::BlockBytes(fitted.get());
      fitted.Reset();
      std::vector<uint8_t> classes = {1, 0, 2};
      if (frame.width * frame.height > 1280 * 960) classes = {static_cast<uint8_t>(p % 3)};
      for (uint8_t size_class : classes) {
        SCOPED_TRACE(testing::Message()
                     << frame.width << " x " << frame.height << ", class " << int(size_class));
        WriteReport report;
        const std::vector<uint8_t> file = Write(256, {dib}, {size_class, 0, 1000, 20, 0, 0}, &report);
        ASSERT_FALSE(file.empty());
        const SizeWindow window = SizeWindowFor(size_class, frame.width, frame.height, false);
        EXPECT_GE(report.jpeg_size, window.lower);
        EXPECT_LE(report.jpeg_size, window.upper);
        EXPECT_GE(report.passes, 1u);
        EXPECT_LE(report.passes, 20u);
        passes_by_frame[code].push_back(report.passes);
        if (code == 1) {
          test::WriteFile(dir.File("vga.jpg"), file);
          const std::vector<uint8_t> pixels = PeerPixels(dir, dir.File("vga.jpg"), false);
          const double psnr = test::Psnr(pixels, test::DibPixels(dib));
          EXPECT_GT(psnr, kMinPsnr[size_class]);
          std::printf("  %s at 640 x 480, class %u: %u bytes, quality %u, PSNR %.1f dB\n", kPhotos[p],
                      size_class, report.jpeg_size, report.quality, psnr);
        }
      }
    }
  }
  for (const auto& [code, passes] : passes_by_frame) {
    FrameSize frame{};
    FrameSizeOf(code, &frame);
    std::printf("  passes at %u x %u:", frame.width, frame.height);
    for (uint32_t n : passes) std::printf(" %u", n);
    std::printf("\n");
  }
  EXPECT_TRUE(temp.dir().List().empty());
}

// The tags a format type 7 file keeps of the records it is written from
// (the template of format type 7), by exiftool's names.
const std::set<std::string>& KeptByType7() {
  static const std::set<std::string> tags = {"IFD0:Make",
                                             "IFD0:Model",
                                             "IFD0:Orientation",
                                             "IFD0:YCbCrPositioning",
                                             "IFD0:XResolution",
                                             "IFD0:YResolution",
                                             "IFD0:ResolutionUnit",
                                             "IFD0:Copyright",
                                             "IFD0:ImageDescription",
                                             "IFD0:Software",
                                             "ExifIFD:ExifVersion",
                                             "ExifIFD:ColorSpace",
                                             "ExifIFD:ComponentsConfiguration",
                                             "ExifIFD:UserComment",
                                             "ExifIFD:RelatedSoundFile",
                                             "ExifIFD:DateTimeOriginal",
                                             "ExifIFD:ShutterSpeedValue",
                                             "ExifIFD:ApertureValue",
                                             "ExifIFD:BrightnessValue",
                                             "ExifIFD:ExposureCompensation",
                                             "ExifIFD:MaxApertureValue",
                                             "ExifIFD:LightSource",
                                             "ExifIFD:Flash",
                                             "ExifIFD:FocalLength",
                                             "ExifIFD:ExposureProgram",
                                             "ExifIFD:ISO",
                                             "ExifIFD:MeteringMode",
                                             "ExifIFD:ExposureTime",
                                             "ExifIFD:FNumber",
                                             "ExifIFD:ExposureIndex",
                                             "ExifIFD:SensingMethod",
                                             "ExifIFD:FileSource",
                                             "ExifIFD:SceneType"};
  return tags;
}

// What the writer sets itself: the dates stamped (IFD0 DateTime, Exif
// DateTimeDigitized), the picture's CompressedBitsPerPixel and size, and
// the new thumbnail's IFD1.
bool SetByTheWriter(const std::string& tag) {
  static const std::set<std::string> tags = {"IFD0:ModifyDate", "ExifIFD:CreateDate",
                                             "ExifIFD:CompressedBitsPerPixel", "ExifIFD:ExifImageWidth",
                                             "ExifIFD:ExifImageHeight"};
  return tags.count(tag) != 0 || tag.rfind("IFD1:", 0) == 0;
}

// Camera files of other makers read to a DIB and written back with their
// snapshot, as format type 7 and as 256 (which has no template): every tag
// the format type keeps that the library's records hold survives with its
// value (exiftool before and after, one run each way), but for the values
// the writer sets; GPS data survives whole. What changes is printed.
TEST(WriterInterop, CameraFilesReadAndWrittenBackKeepTheirTags) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is missing";
  test::TempDir dir;
  test::TempFolder temp;
  std::vector<std::string> sources, written;
  std::vector<uint32_t> types;
  for (const char* name : test::kCorpusCameraJpegs) {
    const std::vector<uint8_t> file = test::ReadFile(test::CorpusFile(name));
    Picture picture = Read(file);
    OwnedBlock snapshot(picture.snapshot);
    ASSERT_FALSE(picture.dib.empty()) << name;
    for (uint32_t type : {7u, 256u}) {
      const std::string out = dir.File(std::to_string(type) + "_" + name);
      test::WriteFile(out, Write(type, picture, {0, 0, 3000, 0, 0, 0}));
      sources.push_back(test::CorpusFile(name));
      written.push_back(out);
      types.push_back(type);
    }
  }
  const std::vector<test::ExiftoolValues> before = test::ExiftoolEach(sources);
  const std::vector<test::ExiftoolValues> after = test::ExiftoolEach(written);
  ASSERT_EQ(before.size(), written.size());
  ASSERT_EQ(after.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i]);
    auto exif = [](const std::string& tag) {
      for (const char* group : {"IFD0:", "ExifIFD:", "GPS:", "InteropIFD:", "IFD1:"}) {
        if (tag.rfind(group, 0) == 0) return true;
      }
      return false;
    };
    std::string changed, dropped, added;
    for (const auto& [tag, value] : after[i]) {
      if (exif(tag) && before[i].count(tag) == 0) added += " " + tag;
    }
    for (const auto& [tag, value] : before[i]) {
      const bool kept = types[i] == 256 ? test::KeptTags().count(tag) != 0
                                        : KeptByType7().count(tag) != 0 || tag.rfind("GPS:", 0) == 0;
      const auto found = after[i].find(tag);
      if (!kept || SetByTheWriter(tag)) {
        if (found == after[i].end()) {
          if (exif(tag)) dropped += " " + tag;
        } else if (found->second != value && exif(tag)) {
          changed += " " + tag;
        }
        continue;
      }
      ASSERT_NE(found, after[i].end()) << tag;
      EXPECT_EQ(found->second, test::AsKept(tag, value)) << tag;
    }
    std::printf("  %s: changed:%s; not kept:%s; added:%s\n", written[i].substr(dir.path().size() + 1).c_str(),
                changed.c_str(), dropped.c_str(), added.c_str());
  }
  EXPECT_TRUE(temp.dir().List().empty());
}

}  // namespace
}  // namespace molva::image
