// write_dib_test.cpp - the JPEG and TIFF writers: every format type, the
// checks and refusals, the quality, the records they write, the TIFF
// layout, the temporary file, failures and cancel at every step.
#include "image/write_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "image/codec/codec.h"
#include "image/conversion.h"
#include "image/drivers.h"
#include "image/raster_stream.h"
#include "image/snapshot.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/picture_builders.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;

struct Written {
  ResultCode result = XIF_OK;
  std::vector<uint8_t> file;
  WriteOptions options{};
  WriteReport report;
  // The armed failure did not happen: the write makes fewer such calls.
  bool failure_pending = false;
};

struct Input {
  MemBlock snapshot = 0;
  uint8_t ld_digit = 2;
  uint16_t orientation = 1;
  uint16_t comment_code = 0;
  const char* comment = "";
  const ProgressRecord* progress = nullptr;
  // Called right before the write (to arm a failure once the inputs exist).
  std::function<void()> arm;
};

// One write through the memory form; the outputs are 0 after a failure.
Written Write(bool extended, uint32_t type, const std::vector<uint8_t>& dib, WriteOptions options,
              const Input& in = Input()) {
  OwnedBlock picture(test::MakeBlock(dib));
  ImageDesc desc{};
  desc.Dib = picture.get();
  desc.Snapshot = in.snapshot;
  desc.Orientation = in.orientation;
  desc.LdDigit = in.ld_digit;
  desc.CommentCode = in.comment_code;
  std::strncpy(reinterpret_cast<char*>(desc.CommentText), in.comment, sizeof desc.CommentText - 1);
  Written w;
  MemBlock out = 99;
  uint32_t size = 99;
  if (in.arm) in.arm();
  w.result = WritePictureMem(extended, type, &desc, &options, in.progress, &out, &size, &w.report);
  for (int p = 0; p < static_cast<int>(inject::Point::kCount); ++p) {
    w.failure_pending |= inject::Pending(static_cast<inject::Point>(p)) > 0;
  }
  inject::Reset();
  if (w.result == XIF_OK) {
    w.file = test::BlockBytes(out, size);
    platform::MemFree(out);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
  }
  w.options = options;
  return w;
}

// Options without a quality search (the given quality) or with one.
WriteOptions Given(uint8_t size_class, uint16_t quality = 3000) { return {size_class, 0, quality, 0, 0, 0}; }
WriteOptions Searched(uint8_t size_class, uint16_t limit = 20) { return {size_class, 0, 1000, limit, 0, 0}; }

// Identification as the format type given (0: detect) and its warnings.
struct Identified {
  ResultCode result;
  uint16_t type;
  uint32_t warnings;
};
Identified Identify(const std::vector<uint8_t>& file, uint16_t type) {
  OwnedBlock block(test::MakeBlock(file));
  Identified id{};
  uint16_t kind = 0;
  if (type == 0) {
    id.result = CheckXIFMemEx(block.get(), static_cast<uint32_t>(file.size()), &id.type, &id.warnings, &kind);
  } else {
    id.result =
        CheckXIFLoadableMem(block.get(), static_cast<uint32_t>(file.size()), type, &id.warnings, &kind);
    id.type = type;
  }
  return id;
}

// The picture and the snapshot of a file, read back at full size.
struct ReadBack {
  ResultCode result;
  std::vector<uint8_t> dib;
  MemBlock snapshot;  // the caller frees it
};
ReadBack Read(const std::vector<uint8_t>& file) {
  OwnedBlock block(test::MakeBlock(file));
  ImageDesc desc{};
  uint16_t type = 0;
  const ReadOptions options{8, 8, 0};
  ReadBack r{
      ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(file.size()), &desc, &type, &options, nullptr),
      {},
      desc.Snapshot};
  if (desc.Dib != 0) {
    r.dib = test::BlockBytes(desc.Dib);
    platform::MemFree(desc.Dib);
  }
  return r;
}

// An empty JPEG-form snapshot, changed by edit.
OwnedBlock NewSnapshot(const std::function<void(ScanState&, ImageRecord&)>& edit) {
  auto parse = std::make_unique<JpegParse>();
  edit(parse->Scan, parse->Record);
  OwnedBlock out;
  EXPECT_EQ(MakeSnapshot(parse->Scan, parse->Record, out.Receive()), XIF_OK);
  return out;
}

// The file's padding: a multiple of 1024 bytes, 0x1A behind the content.
void ExpectPadded(const std::vector<uint8_t>& file, size_t content) {
  EXPECT_EQ(file.size() % 1024, 0u);
  ASSERT_LE(content, file.size());
  EXPECT_LT(file.size() - content, 1024u);
  for (size_t i = content; i < file.size(); ++i) ASSERT_EQ(file[i], 0x1A) << i;
}

// Where the JPEG stream of a written file ends (behind its EOI): the last
// FF D9 before the padding.
size_t StreamEnd(const std::vector<uint8_t>& file) {
  size_t end = file.size();
  while (end > 0 && file[end - 1] == 0x1A) --end;
  return end;
}

const std::vector<uint8_t>& Vga() {
  static const std::vector<uint8_t> dib = test::NaturalDib(640, 480);
  return dib;
}

// ---------------------------------------------------------------------------

// Each writer's file is read by the library as its format type with no
// warning bit, is padded, and decodes close to the picture. Format type 256
// has no template: it is written from the snapshot of a format type 7 file.
// The TIFF of format type 256 reads as a YCbCr TIFF of format type 7 (there
// is no TIFF of type 256 to identify).
TEST(WriteDib, EveryFormatTypeReadsAsItself) {
  test::TempFolder temp;
  const Written seven = Write(true, 7, Vga(), Given(0));
  ASSERT_EQ(seven.result, XIF_OK);
  ReadBack source = Read(seven.file);
  ASSERT_EQ(source.result, XIF_OK);
  OwnedBlock snapshot(source.snapshot);
  const std::vector<uint8_t> hd = test::NaturalDib(1280, 960);
  struct Case {
    const char* what;
    uint32_t type;
    uint8_t size_class;
    const std::vector<uint8_t>& dib;
    MemBlock snapshot;
    uint16_t read_as;
    double min_psnr;
  };
  const Case cases[] = {
      {"JPEG 4", 4, 0, Vga(), 0, 4, 34},
      {"JPEG 5", 5, 1, Vga(), 0, 5, 34},
      {"JPEG 7", 7, 2, Vga(), 0, 7, 34},
      {"JPEG 256", 256, 0, Vga(), snapshot.get(), 256, 34},
      // Uncompressed 4:2:2 keeps the first pixel's chroma of each pair (the
      // encoder averages the pair): the picture's one-pixel stripes cost more.
      {"TIFF 4", 4, 3, hd, 0, 4, 31},
      {"TIFF 256", 256, 3, Vga(), 0, 7, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input in;
    in.snapshot = c.snapshot;
    const Written w = Write(true, c.type, c.dib, Given(c.size_class), in);
    ASSERT_EQ(w.result, XIF_OK);
    const Identified id = Identify(w.file, c.read_as);
    EXPECT_EQ(id.result, XIF_OK);
    EXPECT_EQ(id.warnings, 0u);
    if (c.size_class != 3) {
      const size_t end = StreamEnd(w.file);
      ASSERT_GE(end, 2u);
      EXPECT_EQ(w.file[end - 2], 0xFF);
      EXPECT_EQ(w.file[end - 1], 0xD9);
      ExpectPadded(w.file, end);
    } else {
      EXPECT_EQ(w.file.size() % 1024, 0u);
    }
    ReadBack back = Read(w.file);
    ASSERT_EQ(back.result, XIF_OK) << back.result;
    platform::MemFree(back.snapshot);
    EXPECT_GT(test::Psnr(test::DibPixels(back.dib), test::DibPixels(c.dib)), c.min_psnr);
  }
  EXPECT_TRUE(temp.dir().List().empty());
}

TEST(WriteDib, ChecksAndRefusals) {
  test::TempFolder temp;
  const std::vector<uint8_t> xga = test::NaturalDib(1024, 768);
  const ProgressRecord progress{};
  struct Case {
    const char* what;
    bool extended;
    uint32_t type;
    const std::vector<uint8_t>* dib;
    WriteOptions options;
    const ProgressRecord* progress;
    ResultCode expected;
  };
  const Case cases[] = {
      // Format type 4 takes 1280 x 960 and 640 x 480 only.
      {"plain, 1024 x 768", false, 0, &xga, Given(0), nullptr, XIF_ERR_FORMAT},
      {"Ex 7, 1024 x 768", true, 7, &xga, Given(0), nullptr, XIF_OK},
      {"Ex 5, 1024 x 768: the formula", true, 5, &xga, Given(0), nullptr, XIF_OK},
      {"TIFF 4 at 640 x 480", false, 0, &Vga(), Given(3), nullptr, XIF_ERR_PARAM},
      {"TIFF 4 Ex at 640 x 480", true, 4, &Vga(), Given(3), nullptr, XIF_ERR_PARAM},
      // The format types of the two writers.
      {"Ex 3 JPEG", true, 3, &Vga(), Given(0), nullptr, XIF_ERR_UNSUPPORTED},
      {"Ex 3 TIFF", true, 3, &Vga(), Given(3), nullptr, XIF_ERR_FORMAT_TYPE},
      {"Ex 5 TIFF", true, 5, &Vga(), Given(3), nullptr, XIF_ERR_FORMAT_TYPE},
      {"Ex 7 TIFF", true, 7, &Vga(), Given(3), nullptr, XIF_ERR_UNSUPPORTED},
      {"Ex 8 TIFF", true, 8, &Vga(), Given(3), nullptr, XIF_ERR_UNSUPPORTED},
      {"Ex 9", true, 9, &Vga(), Given(0), nullptr, XIF_ERR_FORMAT_TYPE},
      {"Ex 0", true, 0, &Vga(), Given(0), nullptr, XIF_ERR_FORMAT_TYPE},
      {"Ex 4 in the low half", true, 0x30004, &Vga(), Given(0), nullptr, XIF_OK},
      // The options.
      {"class 4", false, 0, &Vga(), Given(4), nullptr, XIF_ERR_PARAM},
      {"progress mode 4", false, 0, &Vga(), {0, 0, 1000, 0, 4, 0}, &progress, XIF_ERR_PARAM},
      {"progress without a record", false, 0, &Vga(), {0, 0, 1000, 0, 1, 0}, nullptr, XIF_ERR_PARAM},
  };
  const uint32_t live = test::LiveBlocks();
  for (const Case& c : cases) {
    Input in;
    in.progress = c.progress;
    EXPECT_EQ(Write(c.extended, c.type, *c.dib, c.options, in).result, c.expected) << c.what;
    EXPECT_EQ(test::LiveBlocks(), live) << c.what;
  }
  // Null arguments and blocks that hold no picture.
  MemBlock out = 99;
  uint32_t size = 99;
  WriteOptions options = Given(0);
  ImageDesc desc{};
  EXPECT_EQ(WritePictureMem(false, 0, nullptr, &options, nullptr, &out, &size), XIF_ERR_PARAM);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(WritePictureMem(false, 0, &desc, nullptr, nullptr, &out, &size), XIF_ERR_PARAM);
  EXPECT_EQ(WritePictureMem(false, 0, &desc, &options, nullptr, nullptr, &size), XIF_ERR_PARAM);
  EXPECT_EQ(WritePictureMem(false, 0, &desc, &options, nullptr, &out, &size), XIF_ERR_MEMORY);  // no DIB
  EXPECT_EQ(Write(false, 0, std::vector<uint8_t>(30, 0), Given(0)).result, XIF_ERR_FORMAT);
  std::vector<uint8_t> cut = Vga();
  cut.resize(cut.size() - 1);
  // Rows beyond the block: the full-colour step refuses the DIB.
  EXPECT_EQ(Write(false, 0, cut, Given(0)).result, XIF_ERR_CODEC);
  EXPECT_EQ(test::LiveBlocks(), live);
  EXPECT_TRUE(temp.dir().List().empty());
}

// Without a search the options' quality is used, brought into 50 ... 8067
// and written back; the main picture is the encoder's stream at it.
TEST(WriteDib, QualityGivenOrSearched) {
  test::TempFolder temp;
  OwnedBlock picture(test::MakeBlock(Vga())), raster;
  ASSERT_EQ(DibToEncodeRaster(picture.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  struct Case {
    uint32_t type;
    WriteOptions options;
    uint16_t used;
  };
  const Case cases[] = {
      {4, {0, 0, 30, 1, 0, 0}, 50},  // pass limit 1: no search
      {7, {0, 0, 30, 0, 0, 0}, 50},
      {7, {0, 0, 9000, 1, 0, 0}, 8067},
      {5, {0, 0, 2222, 0, 0, 0}, 2222},
  };
  for (const Case& c : cases) {
    const Written w = Write(true, c.type, Vga(), c.options);
    ASSERT_EQ(w.result, XIF_OK) << c.options.Quality;
    EXPECT_EQ(w.options.Quality, c.used);
    EXPECT_EQ(w.report.quality, c.used);
    EXPECT_EQ(w.report.passes, 0u);
    OwnedBlock stream;
    uint32_t stream_size = 0;
    {
      ConversionSlot slot;
      ASSERT_EQ(
          EncodeRasterToBlock(slot.state(), raster.get(), c.used, 640, 480, stream.Receive(), &stream_size),
          XIF_OK);
    }
    // The file: SOI, the Exif and KMETA segments, then the stream behind its
    // SOI.
    const std::vector<uint8_t> expected = test::BlockBytes(stream.get(), stream_size);
    const size_t end = StreamEnd(w.file);
    ASSERT_GE(end, expected.size());
    EXPECT_TRUE(
        std::equal(expected.begin() + 2, expected.end(), w.file.begin() + (end - expected.size() + 2)));
    EXPECT_EQ(w.report.jpeg_size, stream_size);
  }
  // Format type 5 at 1792 x 1200 encodes finer: three quarters of the
  // quality.
  const Written fine = Write(true, 5, test::NaturalDib(1792, 1200), {0, 0, 4000, 0, 0, 0});
  ASSERT_EQ(fine.result, XIF_OK);
  EXPECT_EQ(fine.options.Quality, 3000);
  // With a search: the quality found, the class the file fell into, the
  // starting quality left as it was.
  const Written searched = Write(true, 7, Vga(), Searched(1));
  ASSERT_EQ(searched.result, XIF_OK);
  EXPECT_EQ(searched.options.Quality, 1000);
  EXPECT_GT(searched.report.passes, 0u);
  EXPECT_GE(searched.report.jpeg_size, 35012u);
  EXPECT_LE(searched.report.jpeg_size, 38912u);
  EXPECT_EQ(searched.options.SizeClass, 1);
}

// The size class byte after a write: the class the stream's size fell
// into (type 7 widens the maxima by 15 %); a file larger than the middle
// class's maximum leaves the byte as it was.
TEST(WriteDib, TheClassTheFileFellInto) {
  test::TempFolder temp;
  struct Case {
    uint32_t type;
    uint16_t quality;
    uint8_t before;
  };
  const Case cases[] = {{4, 50, 2}, {7, 50, 0}, {4, 8067, 1}, {7, 8067, 0}, {7, 5000, 2}};
  for (const Case& c : cases) {
    const Written w = Write(true, c.type, Vga(), Given(c.before, c.quality));
    ASSERT_EQ(w.result, XIF_OK);
    const uint32_t size = w.report.jpeg_size;
    const bool widened = c.type == 7;
    const uint32_t smallest = widened ? 38912 * 115 / 100 : 38912;
    const uint32_t middle = widened ? 78848 * 115 / 100 : 78848;
    const uint8_t expected = size <= smallest ? 1 : size <= middle ? 0 : c.before;
    EXPECT_EQ(w.options.SizeClass, expected) << c.type << " at " << c.quality << ": " << size << " bytes";
  }
}

// ---------------------------------------------------------------------------
// The records.
// ---------------------------------------------------------------------------

std::string MakerNoteOf(const TiffRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.ExifIfd.MakerNote),
                     std::min<size_t>(record.ExifIfd.MakerNoteLength, kMakerNoteRoom));
}

TEST(WriteDib, MakerNoteCodesInTheWrittenFile) {
  test::TempFolder temp;
  // A snapshot whose maker note says Ll0;Ld1: in 8 bytes: format type 7 with
  // LdDigit 0 gives Ll1;Ld0;Md8820: in the record and keeps the length, so
  // the file holds its first 8 bytes.
  OwnedBlock short_note = NewSnapshot([](ScanState& scan, ImageRecord& record) {
    std::memcpy(record.Tiff.ExifIfd.MakerNote, "Ll0;Ld1:", 8);
    record.Tiff.ExifIfd.MakerNoteLength = 8;
    SetBit(scan.Tiff.ExifTags, exif_tag::kMakerNote);
  });
  Input in;
  in.snapshot = short_note.get();
  in.ld_digit = 0;
  Written w = Write(true, 7, Vga(), Given(0), in);
  ASSERT_EQ(w.result, XIF_OK);
  {
    test::ScannedJpeg parsed(w.file);
    ASSERT_EQ(parsed.result(), XIF_OK);
    EXPECT_EQ(MakerNoteOf(parsed.tiff()), "Ll1;Ld0;");
  }
  struct Case {
    const char* what;
    uint32_t type;
    MemBlock snapshot;
    uint8_t ld_digit;
    std::string note;  // as the file holds it, up to its zero bytes
    uint16_t length;
    uint16_t read_as;
  };
  const Case cases[] = {
      {"256 without snapshot", 256, 0, 2, "Ld2;Ll1;Md8820:", 592, 0},
      {"8 through the Ex form", 8, 0, 1, "Ll1;Ld1;Md8820:", 112, 7},
      {"5", 5, 0, 0, "Ll1;Ld0;Md6720:", 112, 5},
      {"4", 4, 0, 0, "Ll2;Ld2;Md4920:", 112, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input input;
    input.snapshot = c.snapshot;
    input.ld_digit = c.ld_digit;
    w = Write(true, c.type, Vga(), Given(0), input);
    ASSERT_EQ(w.result, XIF_OK);
    test::ScannedJpeg parsed(w.file);
    ASSERT_EQ(parsed.result(), XIF_OK);
    EXPECT_EQ(parsed.tiff().ExifIfd.MakerNoteLength, c.length);
    EXPECT_EQ(test::FieldText(parsed.tiff().ExifIfd.MakerNote), c.note);
    if (c.read_as != 0) {
      EXPECT_EQ(Identify(w.file, c.read_as).result, XIF_OK);
    }
  }
  // A maker note that fills the whole field was cut when it was read (the
  // record holds 1280 bytes): it is not written cut, the format type's text
  // takes its place.
  OwnedBlock cut_note = NewSnapshot([](ScanState& scan, ImageRecord& record) {
    std::memset(record.Tiff.ExifIfd.MakerNote, 'x', kMakerNoteRoom);
    record.Tiff.ExifIfd.MakerNoteLength = kMakerNoteRoom;
    SetBit(scan.Tiff.ExifTags, exif_tag::kMakerNote);
  });
  in.snapshot = cut_note.get();
  w = Write(true, 7, Vga(), Given(0), in);
  ASSERT_EQ(w.result, XIF_OK);
  {
    test::ScannedJpeg parsed(w.file);
    EXPECT_EQ(MakerNoteOf(parsed.tiff()).substr(0, 16), std::string("Ll1;Ld0;Md8820:\0", 16));
    EXPECT_EQ(parsed.tiff().ExifIfd.MakerNoteLength, 112);
  }
  // A maker-note text that fills the field (but for its last byte) leaves no
  // room for the codes: the write stops with 21 and nothing is left
  // allocated.
  OwnedBlock full_note = NewSnapshot([](ScanState& scan, ImageRecord& record) {
    std::memset(record.Tiff.ExifIfd.MakerNote, 'x', kMakerNoteRoom - 1);
    record.Tiff.ExifIfd.MakerNote[kMakerNoteRoom - 2] = ':';
    record.Tiff.ExifIfd.MakerNoteLength = kMakerNoteRoom - 1;
    SetBit(scan.Tiff.ExifTags, exif_tag::kMakerNote);
  });
  const uint32_t live = test::LiveBlocks();
  in.snapshot = full_note.get();
  EXPECT_EQ(Write(true, 7, Vga(), Given(0), in).result, XIF_ERR_PARAM);
  EXPECT_EQ(Write(true, 256, test::NaturalDib(64, 48), Given(3), in).result, XIF_ERR_PARAM);
  EXPECT_EQ(test::LiveBlocks(), live);
  EXPECT_TRUE(temp.dir().List().empty());
}

// The values the writer stamps: the picture's size and its bits per pixel,
// the orientation given, and for the later types the date.
TEST(WriteDib, PictureValuesAndTheDate) {
  test::TempFolder temp;
  const platform::LocalTime clock{2003, 1, 5, 9, 5, 3};
  inject::FixLocalTime(&clock);
  Input in;
  in.orientation = 6;
  for (uint32_t type : {4u, 7u}) {
    const Written w = Write(true, type, Vga(), Given(0), in);
    ASSERT_EQ(w.result, XIF_OK);
    test::ScannedJpeg parsed(w.file);
    ASSERT_EQ(parsed.result(), XIF_OK);
    const TiffRecord& r = parsed.tiff();
    EXPECT_EQ(r.ExifIfd.PixelXDimension, 640u);
    EXPECT_EQ(r.ExifIfd.PixelYDimension, 480u);
    EXPECT_EQ(r.ExifIfd.CompressedBitsPerPixel.Numerator, w.report.jpeg_size * 8 / 1024);
    EXPECT_EQ(r.ExifIfd.CompressedBitsPerPixel.Denominator, 300u);
    EXPECT_EQ(r.Ifd0.Orientation, 6);
    EXPECT_EQ(std::string(r.Ifd0.DateTime), type == 4 ? "" : "2003:01:05 09:05:03");
    EXPECT_EQ(std::string(r.ExifIfd.DateTimeDigitized), type == 4 ? "" : "2003:01:05 09:05:03");
  }
  const Written tiff = Write(true, 256, test::NaturalDib(64, 48), Given(3), in);
  inject::FixLocalTime(nullptr);
  ASSERT_EQ(tiff.result, XIF_OK);
  test::ReadTiff parsed(tiff.file);
  ASSERT_EQ(parsed.result(), XIF_OK);
  EXPECT_EQ(std::string(parsed.record().Ifd0.DateTime), "2003:01:05 09:05:03");
  EXPECT_EQ(parsed.record().Ifd0.Orientation, 6);
}

// ---------------------------------------------------------------------------
// The TIFF writer.
// ---------------------------------------------------------------------------

TEST(WriteDib, TiffStripsThumbnailAndComment) {
  test::TempFolder temp;
  // 640 x 480 of format type 256: 614400 bytes of 4:2:2 data in strips of
  // 65536 / 1280 = 51 rows, nine of them and one of 21 rows; no snapshot,
  // so no IFD1.
  Written w = Write(true, 256, Vga(), Given(3));
  ASSERT_EQ(w.result, XIF_OK);
  {
    test::ReadTiff parsed(w.file);
    ASSERT_EQ(parsed.result(), XIF_OK);
    const IfdRecord& ifd0 = parsed.record().Ifd0;
    EXPECT_EQ(ifd0.RowsPerStrip, 51u);
    ASSERT_EQ(ifd0.StripCount, 10u);
    uint32_t total = 0;
    for (uint32_t i = 0; i < 10; ++i) {
      EXPECT_EQ(ifd0.StripByteCounts[i], i < 9 ? 51u * 1280 : 21u * 1280) << i;
      EXPECT_EQ(ifd0.StripOffsets[i], ifd0.StripOffsets[0] + total) << i;
      total += ifd0.StripByteCounts[i];
    }
    EXPECT_EQ(total, 614400u);
    EXPECT_EQ(ifd0.NextIfdOffset, 0u);
    ExpectPadded(w.file, ifd0.StripOffsets[0] + total);
    EXPECT_FALSE(HasBit(parsed.scan().ExifTags, exif_tag::kUserComment));
  }
  // A small picture: one strip. A comment: the UserComment.
  Input in;
  in.comment_code = 1;
  in.comment = "a memo";
  w = Write(true, 256, test::NaturalDib(64, 48), Given(3), in);
  ASSERT_EQ(w.result, XIF_OK);
  {
    test::ReadTiff parsed(w.file);
    ASSERT_EQ(parsed.result(), XIF_OK);
    EXPECT_EQ(parsed.record().Ifd0.StripCount, 1u);
    EXPECT_EQ(parsed.record().Ifd0.RowsPerStrip, 48u);
    EXPECT_EQ(std::string(parsed.record().ExifIfd.UserComment), "a memo");
    EXPECT_EQ(test::Text(parsed.record().ExifIfd.UserCommentCode, 8), test::Text("ASCII\0\0\0", 8));
  }
  // With the snapshot of a file that had an IFD1: an 80 x 60 thumbnail of
  // every 16th pixel of every 16th row (1280 x 960), in one strip.
  const std::vector<uint8_t> hd = test::NaturalDib(1280, 960);
  OwnedBlock with_ifd1 =
      NewSnapshot([](ScanState&, ImageRecord& record) { record.Tiff.Ifd0.NextIfdOffset = 8; });
  in = Input();
  in.snapshot = with_ifd1.get();
  w = Write(false, 0, hd, Given(3), in);
  ASSERT_EQ(w.result, XIF_OK);
  test::ReadTiff parsed(w.file);
  ASSERT_EQ(parsed.result(), XIF_OK);
  const IfdRecord& ifd1 = parsed.record().Ifd1;
  EXPECT_NE(parsed.record().Ifd0.NextIfdOffset, 0u);
  EXPECT_EQ(ifd1.ImageWidth, 80u);
  EXPECT_EQ(ifd1.ImageLength, 60u);
  ASSERT_EQ(ifd1.StripCount, 1u);
  EXPECT_EQ(ifd1.StripByteCounts[0], 9600u);
  EXPECT_EQ(parsed.record().Ifd0.StripCount, 48u);  // the template's strips
  // The thumbnail's first unit is the picture's first pixel pair; its
  // second unit the pair 16 units (32 pixels) on: 40 units make a row.
  OwnedBlock picture(test::MakeBlock(hd)), raster;
  ASSERT_EQ(DibToEncodeRaster(picture.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  const std::vector<uint8_t> ycc = test::BlockBytes(raster.get());
  const uint8_t* unit = w.file.data() + ifd1.StripOffsets[0];
  EXPECT_EQ(std::vector<uint8_t>(unit, unit + 8),
            (std::vector<uint8_t>{ycc[0], ycc[3], ycc[1], ycc[2], ycc[96], ycc[99], ycc[97], ycc[98]}));
}

// The TIFF writer takes either form of snapshot; the JPEG writer only the
// JPEG form.
TEST(WriteDib, SnapshotForms) {
  test::TempFolder temp;
  auto tiff = std::make_unique<TiffSnapshot>();
  std::memcpy(tiff->Record.Ifd0.Make, "TIFF MAKER", 11);
  tiff->Record.Ifd0.MakeLength = 11;
  SetBit(tiff->Scan.Ifd0Tags, ifd_tag::kMake);
  OwnedBlock tiff_form;
  ASSERT_EQ(MakeSnapshot(tiff->Scan, tiff->Record, tiff_form.Receive()), XIF_OK);
  OwnedBlock jpeg_form = NewSnapshot([](ScanState& scan, ImageRecord& record) {
    std::memcpy(record.Tiff.Ifd0.Make, "JPEG MAKER", 11);
    record.Tiff.Ifd0.MakeLength = 11;
    SetBit(scan.Tiff.Ifd0Tags, ifd_tag::kMake);
  });
  OwnedBlock too_short(test::MakeBlock(std::vector<uint8_t>(1000, 0)));
  struct Case {
    MemBlock snapshot;
    uint8_t size_class;
    ResultCode expected;
    const char* make;
  };
  const Case cases[] = {
      {tiff_form.get(), 3, XIF_OK, "TIFF MAKER"},   {jpeg_form.get(), 3, XIF_OK, "JPEG MAKER"},
      {jpeg_form.get(), 0, XIF_OK, "JPEG MAKER"},   {tiff_form.get(), 0, XIF_ERR_PARAM, nullptr},
      {too_short.get(), 3, XIF_ERR_PARAM, nullptr}, {too_short.get(), 0, XIF_ERR_PARAM, nullptr},
  };
  for (const Case& c : cases) {
    Input in;
    in.snapshot = c.snapshot;
    const Written w = Write(true, 256, test::NaturalDib(64, 48), Given(c.size_class), in);
    ASSERT_EQ(w.result, c.expected) << int(c.size_class);
    if (c.make == nullptr) continue;
    if (c.size_class == 3) {
      test::ReadTiff parsed(w.file);
      EXPECT_EQ(std::string(parsed.record().Ifd0.Make), c.make);
    } else {
      test::ScannedJpeg parsed(w.file);
      EXPECT_EQ(std::string(parsed.tiff().Ifd0.Make), c.make);
    }
  }
}

// ---------------------------------------------------------------------------
// The temporary file, failures and cancel.
// ---------------------------------------------------------------------------

// The encode driver's file goes into the folder for temporary files; a
// folder whose path leaves no room for its name in 260 characters is
// refused before anything is encoded. The TIFF writer needs no such file.
TEST(WriteDib, AFolderForTemporaryFilesWithoutRoomIsRefused) {
  test::TempFolder temp;
  std::string deep = temp.dir().path();
  while (deep.size() < 250) deep += "/" + std::string(std::min<size_t>(60, 249 - deep.size()), 'd');
  ASSERT_TRUE(std::filesystem::create_directories(deep) || std::filesystem::is_directory(deep));
  test::TempFolder::PointAt(deep + "/");
  for (uint32_t type : {4u, 7u}) {
    EXPECT_EQ(Write(true, type, Vga(), Given(0)).result, XIF_ERR_WRITE) << type;
  }
  EXPECT_EQ(Write(true, 256, Vga(), Given(3)).result, XIF_OK);
  test::TempFolder::PointAt(temp.dir().path());
  EXPECT_TRUE(std::filesystem::is_empty(deep));
}

// The writes of the failure tests: each branch of the writers once, small.
struct Branch {
  const char* what;
  uint32_t type;
  std::vector<uint8_t> dib;
  WriteOptions options;
};
std::vector<Branch> Branches() {
  return {
      // The encode driver, a search, the uncompressed thumbnail.
      {"JPEG 4", 4, test::NaturalDib(640, 480), {0, 0, 1000, 3, 1, 0}},
      // The encode into memory, the subsampled JPEG thumbnail.
      {"JPEG 7 at a camera size", 7, test::NaturalDib(640, 480), {0, 0, 1000, 0, 1, 0}},
      // A thumbnail fitted into 160 x 120.
      {"JPEG 256 at another size", 256, test::NaturalDib(96, 64), {0, 0, 1000, 2, 1, 0}},
      {"TIFF 256", 256, test::NaturalDib(64, 48), {3, 0, 0, 0, 1, 0}},
  };
}

// Every allocation and every lock of every branch fails in turn: the write
// fails, and leaves no block and no temporary file.
TEST(WriteDib, AllocationAndLockFailuresAtEveryStep) {
  test::TempFolder temp;
  for (Branch& b : Branches()) {
    b.options.ProgressMode = 0;
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      for (uint32_t nth = 1;; ++nth) {
        ASSERT_LT(nth, 200u) << b.what;
        const uint32_t live = test::LiveBlocks();
        Input in;
        in.arm = [&] { inject::FailAt(point, nth); };
        const Written w = Write(true, b.type, b.dib, b.options, in);
        if (w.failure_pending) {
          EXPECT_EQ(w.result, XIF_OK) << b.what;
          break;  // no such call left to fail
        }
        const ResultCode r = w.result;
        EXPECT_TRUE(r == XIF_ERR_MEMORY || r == XIF_ERR_DIBLIB || r == XIF_ERR_CODEC)
            << b.what << " " << static_cast<int>(point) << " call " << nth << ": " << r;
        EXPECT_EQ(test::LiveBlocks(), live) << b.what << " call " << nth;
        EXPECT_TRUE(temp.dir().List().empty()) << b.what << " call " << nth;
      }
    }
  }
}

// The encode driver's temporary file: a full disk, a failed write or read
// give their results; a name that cannot be created is passed over.
TEST(WriteDib, TemporaryFileFailures) {
  test::TempFolder temp;
  struct Case {
    inject::Point point;
    ResultCode expected;
  };
  const Case cases[] = {{inject::Point::kDiskFull, XIF_ERR_DISK_FULL},
                        {inject::Point::kWrite, XIF_ERR_WRITE},
                        {inject::Point::kRead, XIF_ERR_READ},
                        {inject::Point::kCreate, XIF_OK}};
  for (const Case& c : cases) {
    Input in;
    in.arm = [&] { inject::FailAt(c.point, 1); };
    EXPECT_EQ(Write(false, 0, Vga(), Given(0), in).result, c.expected) << static_cast<int>(c.point);
    EXPECT_TRUE(temp.dir().List().empty());
  }
}

// A progress callback that counts events and cancels at the n-th one.
struct Cancel {
  uint32_t at = 0;
  std::vector<uint32_t> events;
  uint32_t starts = 0, ends = 0;
  std::vector<uint32_t> passes;
};
Cancel g_cancel;

int32_t MOLVA_CALL CountAndCancel(uint32_t event, uint32_t value, uint32_t) {
  g_cancel.events.push_back(event);
  if (event == XIF_PROGRESS_START) ++g_cancel.starts;
  if (event == XIF_PROGRESS_END) ++g_cancel.ends;
  if (event == XIF_PROGRESS_PASS) g_cancel.passes.push_back(value);
  return g_cancel.events.size() == g_cancel.at ? -1 : 0;
}

// Progress through the callback: the search's passes and the encode's
// percents (format type 4), the encode raster's rows (TIFF). A cancel at
// any event but an END (whose answer is not heard) ends the write with 17
// and leaves nothing behind; every START heard but a cancelled one has its
// END.
TEST(WriteDib, CancelAtEveryEvent) {
  test::TempFolder temp;
  ProgressRecord record{};
  record.First.Callback = CountAndCancel;
  for (const Branch& b : Branches()) {
    g_cancel = Cancel{};
    Input in;
    in.progress = &record;
    ASSERT_EQ(Write(true, b.type, b.dib, b.options, in).result, XIF_OK) << b.what;
    const std::vector<uint32_t> events = g_cancel.events;
    EXPECT_EQ(g_cancel.starts, g_cancel.ends) << b.what;
    if (b.options.PassLimit > 1) {
      ASSERT_FALSE(g_cancel.passes.empty()) << b.what;
      EXPECT_EQ(g_cancel.passes.front(), 1u);
      EXPECT_LE(g_cancel.passes.back(), b.options.PassLimit);
    }
    const uint32_t live = test::LiveBlocks();
    for (uint32_t at = 1; at <= events.size(); ++at) {
      g_cancel = Cancel{};
      g_cancel.at = at;
      const Written w = Write(true, b.type, b.dib, b.options, in);
      const uint32_t event = events[at - 1];
      EXPECT_EQ(w.result, event == XIF_PROGRESS_END ? XIF_OK : XIF_ERR_CANCELLED)
          << b.what << " at event " << at;
      EXPECT_EQ(g_cancel.ends + (event == XIF_PROGRESS_START ? 1 : 0), g_cancel.starts)
          << b.what << " at event " << at;
      EXPECT_EQ(test::LiveBlocks(), live) << b.what << " at event " << at;
      EXPECT_TRUE(temp.dir().List().empty()) << b.what << " at event " << at;
    }
  }
}

TEST(WriteDib, ASecondConversionWhileOneRunsFails) {
  ConversionSlot running;
  ASSERT_TRUE(running.ok());
  for (uint8_t size_class : {0, 3}) {
    const ResultCode result = std::async(std::launch::async, [&] {
                                return Write(false, 0, Vga(), Given(size_class)).result;
                              }).get();
    EXPECT_EQ(result, XIF_ERR_CODEC);
  }
}

// ---------------------------------------------------------------------------
// The file forms.
// ---------------------------------------------------------------------------

// The file's KMETA data: a first segment with a relation and its chunk.
test::Bytes FileKMeta() {
  using test::Bytes;
  using test::KMetaSegment;
  return test::Join({KMetaSegment()
                         .Directory(1, "ASCII")
                         .Entry(2, Bytes().Str("old text"))
                         .Relations({{1, 1}})
                         .End()
                         .Build(),
                     KMetaSegment().Header(1).Chunk(Bytes().Str("old chunk")).Build()});
}

// The Ex form carries the KMETA data of the file it replaces into the new
// file, continuation segments included; the plain form does not. A write
// that fails leaves the file as it was.
TEST(WriteDib, FileFormsAndTheKMetaOfTheReplacedFile) {
  test::TempDir dir;  // made before the folder for temporary files moves
  test::TempFolder temp;
  const std::vector<uint8_t> old_file = test::KMetaJpeg(FileKMeta());
  OwnedBlock picture(test::MakeBlock(Vga()));
  const uint32_t live = test::LiveBlocks();
  for (bool extended : {true, false}) {
    const std::string name = dir.Write(extended ? "ex.jpg" : "plain.jpg", old_file);
    ImageDesc desc{};
    desc.Dib = picture.get();
    desc.Orientation = 1;
    // A snapshot of another file (its own root) goes in; the Ex form takes
    // the replaced file's data over into it.
    const Written seven = Write(true, 7, test::NaturalDib(64, 48), Given(0));
    ReadBack source = Read(seven.file);
    desc.Snapshot = source.snapshot;
    WriteOptions options = Given(0);
    const ResultCode result = extended ? WriteXIFFileFromDIBEx(name.c_str(), 7, &desc, &options, nullptr)
                                       : WriteXIFFileFromDIB(name.c_str(), &desc, &options, nullptr);
    ASSERT_EQ(result, XIF_OK);
    const std::vector<uint8_t> written = test::ReadFile(name);
    EXPECT_EQ(Identify(written, extended ? 7 : 4).result, XIF_OK);
    const test::RootRead root = test::GetRoot(written, false);
    if (extended) {
      EXPECT_EQ(root.text, "old text");
      EXPECT_EQ(test::GetChunk(written, false, 1, 1).bytes,
                std::vector<uint8_t>({'o', 'l', 'd', ' ', 'c', 'h', 'u', 'n', 'k'}));
    } else {
      EXPECT_EQ(root.result, XIF_ERR_NO_ITEM);
    }
    platform::MemFree(desc.Snapshot);
  }
  EXPECT_EQ(test::LiveBlocks(), live);
  // A failed write (a full disk) leaves the file as it was.
  const std::string name = dir.Write("kept.jpg", old_file);
  ImageDesc desc{};
  desc.Dib = picture.get();
  WriteOptions options = Given(0);
  inject::FailAt(inject::Point::kDiskFull, 2);  // the first write is the encode driver's
  const ResultCode result = WriteXIFFileFromDIBEx(name.c_str(), 7, &desc, &options, nullptr);
  inject::Reset();
  EXPECT_EQ(result, XIF_ERR_DISK_FULL);
  EXPECT_EQ(test::ReadFile(name), old_file);
  EXPECT_EQ(WriteXIFFileFromDIB(nullptr, &desc, &options, nullptr), XIF_ERR_CREATE);
  EXPECT_EQ(WriteXIFFileFromDIB(name.c_str(), nullptr, &options, nullptr), XIF_ERR_PARAM);
  EXPECT_TRUE(temp.dir().List().empty());
}

}  // namespace
}  // namespace molva::image