// Tests of "molva encode --format" (camera files written from pictures)
// and "molva fit".
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/records.h"
#include "core/tag_bits.h"
#include "image/snapshot.h"
#include "image/write_dib.h"
#include "molva.h"
#include "support/parse_support.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

// Stderr is merged into the returned text, so one string holds the messages of both streams. The
// arguments reach the command line unquoted; a path with a space in it would split in two.
std::string Molva(const std::string& args, int* status) {
  return test::RunCommand(std::string(MOLVA_CLI) + " " + args + " 2>&1", status);
}

// Puts the 14-byte BMP file header in front of a DIB: "BM", the file size, a reserved zero and the
// offset of the pixels. That offset is fixed at 14 + 40 = 54, so the DIB must have a 40-byte
// header with no colour table after it.
std::vector<uint8_t> Bmp(const std::vector<uint8_t>& dib) {
  test::Bytes bmp;
  bmp.Str("BM").U32LE(static_cast<uint32_t>(14 + dib.size())).U32LE(0).U32LE(14 + 40).Append(dib);
  return bmp.data();
}

// Whether the file's image is of the format type with no warning bit (the
// file form would also judge its name and folder by the DCF rules).
bool IsOfType(const std::string& file, uint16_t type) {
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  OwnedBlock block(test::MakeBlock(bytes));
  uint16_t kind = 0;
  uint32_t warnings = 0;
  const ResultCode r =
      CheckXIFLoadableMem(block.get(), static_cast<uint32_t>(bytes.size()), type, &warnings, &kind);
  return r == XIF_OK && warnings == 0;
}

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(EncodeCli, CameraFilesOfEveryFormatType) {
  test::TempDir dir;
  const std::string vga = dir.Write("vga.bmp", Bmp(test::NaturalDib(640, 480)));
  const std::string hd = dir.Write("hd.bmp", Bmp(test::NaturalDib(1280, 960)));
  struct Case {
    std::string args;
    const char* output;
    uint16_t type;  // a TIFF of format type 256 reads as one of 7
    const char* said;
  };
  // The TIFF size in the fourth case is 1280 x 960 x 2 = 2457600 bytes plus 2048. The newline
  // after "quality 2000" makes sure that the number ends there, so 20001 would not match.
  const Case cases[] = {
      {vga + " " + dir.File("a.jpg") + " --format 4 --passes 3", "a.jpg", 4, "format type 4 JPEG, 640 x 480"},
      {vga + " " + dir.File("b.jpg") + " --format 5 --class small", "b.jpg", 5, "class small, quality"},
      {vga + " " + dir.File("c.jpg") + " --format 7 --quality 2000", "c.jpg", 7, "quality 2000\n"},
      {hd + " " + dir.File("d.tif") + " --format 4", "d.tif", 4,
       "format type 4 TIFF, 1280 x 960, 2459648 bytes"},
      {vga + " " + dir.File("e.tiff") + " --format 256", "e.tiff", 7, "format type 256 TIFF"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = Molva("encode " + c.args, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, c.said)) << out;
    EXPECT_TRUE(IsOfType(dir.File(c.output), c.type)) << c.args;
  }
  // JSON: the class the file fell into, the quality and the passes.
  int status = -1;
  // --json stands before the command's name. The checks match pieces of the raw text, so they
  // depend on the order of the keys and on there being no spaces between them.
  const std::string out =
      Molva("--json encode " + vga + " " + dir.File("f.jpg") + " --format 7 --class small", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "\"format_type\":7,\"container\":\"JPEG\",\"width\":640,\"height\":480")) << out;
  EXPECT_TRUE(Has(out, "\"class\":\"small\",\"quality\":")) << out;
  EXPECT_TRUE(Has(out, "\"passes\":")) << out;
  // The written JPEG has to fill whole 1024-byte units, whatever the length of its compressed
  // data.
  EXPECT_EQ(test::ReadFile(dir.File("f.jpg")).size() % 1024, 0u);
}

// --from takes the records, the comment and the orientation of a camera
// file; the picture comes from the input.
TEST(EncodeCli, FromKeepsTheMetadataOfACameraFile) {
  test::TempDir dir;
  auto parse = std::make_unique<JpegParse>();
  TiffRecord& records = parse->Record.Tiff;
  // The 13 bytes are the 12 characters and the closing zero, and MakeLength counts that zero too.
  std::memcpy(records.Ifd0.Make, "SOURCE MAKER", 13);
  records.Ifd0.MakeLength = 13;
  // The snapshot is made from the scan and the records together, so a value put in the records has
  // its tag bit set in the scan as well.
  SetBit(parse->Scan.Tiff.Ifd0Tags, ifd_tag::kMake);
  // The JPEG writer keeps the records' comment (the ImageDesc's goes only
  // into TIFF files).
  std::memcpy(records.ExifIfd.UserCommentCode, "ASCII\0\0\0", 8);
  std::strcpy(records.ExifIfd.UserComment, "from the source");
  SetBit(parse->Scan.Tiff.ExifTags, exif_tag::kUserComment);
  OwnedBlock snapshot, dib(test::MakeBlock(test::NaturalDib(64, 48)));
  ASSERT_EQ(image::MakeSnapshot(parse->Scan, parse->Record, snapshot.Receive()), XIF_OK);
  ImageDesc desc{};
  desc.Dib = dib.get();
  desc.Snapshot = snapshot.get();
  // The orientation is given here and not in the records above; --from has to find it in the
  // written source file.
  desc.Orientation = 8;
  WriteOptions options{0, 0, 2000, 0, 0, 0};
  const std::string source = dir.File("source.jpg");
  ASSERT_EQ(WriteXIFFileFromDIBEx(source.c_str(), 7, &desc, &options, nullptr), XIF_OK);

  // The PNG is the picture input of the encode runs below. The last of them shows that it is no
  // source of camera metadata itself, so the maker and the orientation found in out.jpg come from
  // --from.
  const std::string png = dir.File("edited.png");
  int status = -1;
  std::string out = Molva("decode " + source + " " + png, &status);
  ASSERT_EQ(status, 0) << out;
  out = Molva("encode " + png + " " + dir.File("out.jpg") + " --format 7 --from " + source, &status);
  ASSERT_EQ(status, 0) << out;
  test::ScannedJpeg parsed(test::ReadFile(dir.File("out.jpg")));
  ASSERT_EQ(parsed.result(), XIF_OK);
  EXPECT_EQ(std::string(parsed.tiff().Ifd0.Make), "SOURCE MAKER");
  EXPECT_EQ(parsed.tiff().Ifd0.Orientation, 8);
  // The comment the reader gives goes into a TIFF file.
  out = Molva("encode " + png + " " + dir.File("out.tif") + " --format 256 --from " + source, &status);
  ASSERT_EQ(status, 0) << out;
  test::ReadTiff tiff(test::ReadFile(dir.File("out.tif")));
  ASSERT_EQ(tiff.result(), XIF_OK);
  EXPECT_EQ(std::string(tiff.record().ExifIfd.UserComment), "from the source");
  // A file the reader does not take.
  out = Molva("encode " + png + " " + dir.File("x.jpg") + " --format 7 --from " + png, &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_FALSE(test::FileExists(dir.File("x.jpg")));
}

TEST(EncodeCli, RefusalsAndUsage) {
  test::TempDir dir;
  const std::string vga = dir.Write("vga.bmp", Bmp(test::NaturalDib(640, 480)));
  const std::string xga = dir.Write("xga.bmp", Bmp(test::NaturalDib(1024, 768)));
  struct Case {
    std::string args;
    int status;
    const char* said;
  };
  // Exit status 2 stands for a command line that is refused as such, with a message about the
  // option; status 1 stands for a request that was understood but failed, with the library's error
  // number and name.
  const Case cases[] = {
      {vga + " x.jpg --format 6", 2, "--format is 4, 5, 7 or 256, not \"6\""},
      {vga + " x.jpg --format 7 --class huge", 2, "--class is small, middle or large, not \"huge\""},
      {vga + " x.tif --format 256 --class small", 2, "--class is for JPEG files"},
      {vga + " x.jpg --format 7 --passes many", 2, "--passes takes"},
      {vga + " x.jpg --passes 3", 2, "go with --format"},
      {vga + " x.jpg", 2, "--quality or --format is needed"},
      {vga + " " + dir.File("x.tif") + " --format 4", 1, "21 XIF_ERR_PARAM"},  // TIFF 4 is 1280 x 960
      {xga + " " + dir.File("x.jpg") + " --format 4", 1, "37 XIF_ERR_FORMAT"},
      {vga + " " + dir.File("x.tif") + " --format 7", 1, "84 XIF_ERR_UNSUPPORTED"},
      {vga + " " + dir.File("x.tif") + " --format 5", 1, "85 XIF_ERR_FORMAT_TYPE"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out = Molva("encode " + c.args, &status);
    EXPECT_EQ(status, c.status) << c.args << ": " << out;
    EXPECT_TRUE(Has(out, c.said)) << c.args << ": " << out;
  }
  // A failed encode leaves nothing in the folder: just the two inputs are listed.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"vga.bmp", "xga.bmp"}));
}

TEST(FitCli, FramesByCodeOrSize) {
  test::TempDir dir;
  const std::string wide = dir.Write("wide.bmp", Bmp(test::NaturalDib(1000, 500)));
  int status = -1;
  // 1000 x 500 scaled to the frame's width is 640 x 320, a factor of 0.64. That leaves 480 - 320 =
  // 160 rows, 80 above and 80 below the picture.
  std::string out = Molva("fit " + wide + " " + dir.File("a.bmp") + " --frame 1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(Has(out, "1000 x 500 fitted into frame 1 (640 x 480)")) << out;
  out = Molva("--json fit " + wide + " " + dir.File("b.bmp") + " --frame 640x480", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(
      Has(out, "\"frame\":1,\"source_width\":1000,\"source_height\":500,\"width\":640,\"height\":480"))
      << out;
  // The code 1 and the size 640x480 name the same frame, so the two files must agree in each byte.
  const std::vector<uint8_t> a = test::ReadFile(dir.File("a.bmp"));
  EXPECT_EQ(a, test::ReadFile(dir.File("b.bmp")));
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> pixels = test::BmpPixels(a, &w, &h);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
  // The bands above and below the 640 x 320 picture are white.
  EXPECT_EQ(pixels[0], 255);
  // The last pixel starts at (479 * 640 + 639) * 3 = 921597, with three bytes to a pixel. Together
  // with the first pixel it covers both bands, whichever row order the buffer has.
  EXPECT_EQ(pixels[(479 * 640 + 639) * 3], 255);
  // Neither an unknown code, nor a size one pixel off a frame, nor plain text is taken; each is a
  // usage error with status 2.
  for (const char* frame : {"3", "11", "641x480", "x"}) {
    out = Molva("fit " + wide + " " + dir.File("c.png") + " --frame " + std::string(frame), &status);
    EXPECT_EQ(status, 2) << frame << ": " << out;
  }
  // The frame is valid here, so the status 2 comes from the output's name.
  out = Molva("fit " + wide + " " + dir.File("c.gif") + " --frame 1", &status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_FALSE(test::FileExists(dir.File("c.png")));
}

}  // namespace
}  // namespace molva
