// dib_hostile_test.cpp - the fields of camera files that size the readers'
// buffers (picture width and height, strip counts, offsets and lengths,
// thumbnail lengths and sizes, AVI chunk sizes, the combined header's image
// length) at 0, 1, the largest value and past the end of the data. Every
// row goes through the picture and thumbnail readers at each scale and
// through ChangeThumbnailDIBFromMem: a result code, no DIB with a failure,
// the caller's block as it was, nothing left allocated (the sanitized
// build adds: no read or write outside a block); the results of the
// picture reader at full size and of the thumbnail reader are pinned.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/export_calls.h"
#include "support/fuzz_checks.h"
#include "support/media_builders.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraTiff;
using test::CameraTiffKind;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The value field of the first entry with the tag in the IFD at ifd of a
// little-endian TIFF (SHORT and LONG values stand in it).
size_t ValueField(const std::vector<uint8_t>& tiff, uint32_t ifd, uint16_t tag) {
  const uint32_t count = tiff[ifd] | (tiff[ifd + 1] << 8);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + size_t{i} * 12;
    if ((tiff[entry] | (tiff[entry + 1] << 8)) == tag) return entry + 8;
  }
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

// A TIFF of the kind with IFD0's tag set to value (a LONG or SHORT held in
// the value field; a SHORT keeps its upper half zero).
std::vector<uint8_t> TiffWith(CameraTiffKind kind, uint16_t tag, uint32_t value) {
  CameraTiff t;
  t.kind = kind;
  t.width = 16;
  t.height = 8;
  if (kind == CameraTiffKind::kBilevel) {
    t.samples = test::EncodeT6(16, 8, [](uint32_t x, uint32_t y) { return x == y; });
  }
  std::vector<uint8_t> tiff = t.Build();
  const size_t field = ValueField(tiff, Le32(tiff, 4), tag);
  PutLe32(tiff, field, value);
  return tiff;
}

// The camera JPEG with IFD1's tag set to value (in its big-endian Exif).
std::vector<uint8_t> JpegWithIfd1(uint16_t tag, uint32_t value, bool uncompressed) {
  test::CameraJpeg camera;
  camera.order = test::kLittle;
  if (uncompressed) {
    camera.thumbnail = false;
    camera.extra = [](test::TiffBuilder& t) {
      t.Ifd1().Long(256, 80).Long(257, 60).Short(259, 1).Short(262, 6).Strips(
          {std::vector<uint8_t>(9600, 0x80)});
    };
  }
  const std::vector<uint8_t> tiff = camera.Tiff();
  std::vector<uint8_t> patched = tiff;
  const uint32_t ifd0 = Le32(tiff, 4);
  const uint32_t entries = tiff[ifd0] | (tiff[ifd0 + 1] << 8);
  const uint32_t ifd1 = Le32(tiff, ifd0 + 2 + entries * 12);
  PutLe32(patched, ValueField(tiff, ifd1, tag), value);
  camera.stream = test::JpegOfDib(test::NaturalDib(16, 16));
  camera.width = camera.height = 16;
  test::JpegBuilder j;
  j.Soi().App1(patched).Raw(std::vector<uint8_t>(camera.stream.begin() + 2, camera.stream.end()));
  return j.Build();
}

// The camera AVI with its first "00dc" chunk's size field set to value.
std::vector<uint8_t> AviWithFrameSize(uint32_t value) {
  std::vector<uint8_t> avi = test::riff::CameraAvi().data();
  const std::string text(avi.begin(), avi.end());
  PutLe32(avi, text.find("00dc") + 4, value);
  return avi;
}

std::vector<uint8_t> CombinedWithImageSize(uint32_t value) {
  Bytes file = test::combined::File(Bytes(test::CameraJpeg().Build()), Bytes());
  file.PatchU32BE(20, value);
  return file.data();
}

struct Row {
  std::string name;
  std::vector<uint8_t> bytes;
  ResultCode picture;    // ReadXIFMemToDIB at full size
  ResultCode thumbnail;  // ReadThumbnailMemToDIB
};

std::vector<Row> Rows() {
  const CameraTiffKind ycc = CameraTiffKind::kYcc, rgb = CameraTiffKind::kRgb, mmr = CameraTiffKind::kBilevel;
  constexpr ResultCode kOk = XIF_OK, k16 = XIF_ERR_MEMORY, k21 = XIF_ERR_PARAM, k37 = XIF_ERR_FORMAT,
                       k48 = XIF_ERR_DECODER, k83 = XIF_ERR_NO_THUMBNAIL;
  std::vector<Row> rows;
  // IFD0 of a 16 x 8 picture. An MMR picture of another width still
  // decodes (its codes name positions, cut at the row's end); its rows are
  // bounded by the bits of its strips only, and the decoder makes up rows
  // that its data lacks. Only the RGB file has a thumbnail (IFD1's).
  struct Field {
    const char* name;
    uint16_t tag;
    uint32_t value;
    ResultCode ycc, rgb, mmr;
  };
  const Field fields[] = {
      {"width 0", 256, 0, k37, k37, k37},
      {"width 1", 256, 1, kOk, kOk, kOk},
      {"width 17, past the data", 256, 17, k37, k37, kOk},
      {"width 0xFFFFFFFF", 256, 0xFFFFFFFFu, k37, k37, k16},
      {"height 0", 257, 0, k37, k37, k37},
      {"height 1", 257, 1, kOk, kOk, kOk},
      {"height 9, past the data", 257, 9, k37, k37, kOk},
      {"height 0xFFFFFFFF", 257, 0xFFFFFFFFu, k37, k37, k37},
      {"strip length 0", 279, 0, k37, k37, k37},
      {"strip length 1", 279, 1, k37, k37, kOk},
      {"strip length past the end", 279, 0x10000, k37, k37, k37},
      {"strip length 0xFFFFFFFF", 279, 0xFFFFFFFFu, k37, k37, k37},
      {"strip offset past the end", 273, 0xFFFFFF00u, k37, k37, k37},
  };
  for (const Field& f : fields) {
    rows.push_back({std::string("YCbCr ") + f.name, TiffWith(ycc, f.tag, f.value), f.ycc, k83});
    rows.push_back({std::string("RGB ") + f.name, TiffWith(rgb, f.tag, f.value), f.rgb, kOk});
    rows.push_back({std::string("MMR ") + f.name, TiffWith(mmr, f.tag, f.value), f.mmr, k83});
  }
  // Thumbnails: a JPEG stream's length (a stream that does not lie wholly
  // inside the Exif data is not taken), an uncompressed one's size.
  rows.push_back({"JPEG thumbnail length 0", JpegWithIfd1(514, 0, false), kOk, k83});
  rows.push_back({"JPEG thumbnail length 1", JpegWithIfd1(514, 1, false), kOk, k48});
  rows.push_back({"JPEG thumbnail length past the end", JpegWithIfd1(514, 0x10000, false), kOk, k83});
  rows.push_back({"JPEG thumbnail length 0xFFFFFFFF", JpegWithIfd1(514, 0xFFFFFFFFu, false), kOk, k83});
  for (uint16_t tag : {256, 257}) {
    const std::string what = tag == 256 ? "4:2:2 thumbnail width " : "4:2:2 thumbnail height ";
    rows.push_back({what + "0", JpegWithIfd1(tag, 0, true), kOk, k37});
    rows.push_back({what + "1", JpegWithIfd1(tag, 1, true), kOk, kOk});
    rows.push_back({what + "one past its data", JpegWithIfd1(tag, tag == 256 ? 81 : 61, true), kOk, k21});
    rows.push_back({what + "0xFFFFFFFF", JpegWithIfd1(tag, 0xFFFFFFFFu, true), kOk, k21});
  }
  rows.push_back({"4:2:2 thumbnail strip length 1", JpegWithIfd1(279, 1, true), kOk, k21});
  // AVI frame sizes; a frame that reaches beyond is cut at its list. (The
  // builder's minimal thumbnail names a quantisation table it lacks.)
  rows.push_back({"AVI frame size 0", AviWithFrameSize(0), k37, k48});
  rows.push_back({"AVI frame size 1", AviWithFrameSize(1), k37, k48});
  rows.push_back({"AVI frame size 3", AviWithFrameSize(3), k48, k48});
  rows.push_back({"AVI frame size 0xFFFFFFFF", AviWithFrameSize(0xFFFFFFFFu), k48, k48});
  // The combined header's image length.
  rows.push_back({"combined image size 0", CombinedWithImageSize(0), k37, k37});
  rows.push_back({"combined image size 1", CombinedWithImageSize(1), k37, k37});
  rows.push_back({"combined image size past the end", CombinedWithImageSize(0x100000), k37, k37});
  rows.push_back({"combined image size 0xFFFFFFFF", CombinedWithImageSize(0xFFFFFFFFu), k37, k37});
  return rows;
}

const test::MemExport& Export(const char* name) {
  for (const test::MemExport& e : test::MemExports()) {
    if (std::strcmp(e.name, name) == 0) return e;
  }
  ADD_FAILURE() << name;
  return test::MemExports().front();
}

TEST(DibHostileInput, EveryReaderAnswersAndLeavesNothingBehind) {
  const test::MemExport& picture = Export("ReadXIFMemToDIB");
  const test::MemExport& thumbnail = Export("ReadThumbnailMemToDIB");
  for (const Row& row : Rows()) {
    for (uint32_t scales = 0; scales < 9; ++scales) {  // 8, 2, 1 across and down
      test::CallArgs args;
      args.number = scales;
      EXPECT_EQ(test::CheckMemCall(picture, row.bytes, args), "") << row.name << ", scales " << scales;
    }
    EXPECT_EQ(test::CheckMemCall(thumbnail, row.bytes, test::CallArgs()), "") << row.name;
    // A prefix of every length cut from the row.
    for (size_t n = 0; n < row.bytes.size(); n += 1 + n / 16) {
      const std::vector<uint8_t> prefix(row.bytes.begin(), row.bytes.begin() + static_cast<ptrdiff_t>(n));
      EXPECT_EQ(test::CheckMemCall(picture, prefix, test::CallArgs()), "")
          << row.name << ", " << n << " bytes";
      EXPECT_EQ(test::CheckMemCall(thumbnail, prefix, test::CallArgs()), "")
          << row.name << ", " << n << " bytes";
    }
  }
}

TEST(DibHostileInput, PinnedResults) {
  for (const Row& row : Rows()) {
    OwnedBlock block(test::MakeBlock(row.bytes));
    ImageDesc desc{};
    uint16_t type = 0;
    const ReadOptions full{8, 8, 0};
    const ResultCode result =
        ReadXIFMemToDIB(block.get(), static_cast<uint32_t>(row.bytes.size()), &desc, &type, &full, nullptr);
    OwnedBlock dib(desc.Dib), snapshot(desc.Snapshot);
    EXPECT_EQ(result, row.picture) << row.name;
    EXPECT_EQ(static_cast<bool>(dib), result == XIF_OK) << row.name;
    ThumbDesc thumb{};
    EXPECT_EQ(ReadThumbnailMemToDIB(block.get(), static_cast<uint32_t>(row.bytes.size()), &thumb),
              row.thumbnail)
        << row.name;
    platform::MemFree(thumb.Dib);
  }
}

// The thumbnail bytes a caller holds, of every length around the sizes
// the format types name, and JPEG streams cut short.
TEST(DibHostileInput, ChangeThumbnailDIBFromMemOnEveryLength) {
  const std::vector<uint8_t> jpeg = test::JpegOfDib(test::NaturalDib(160, 120));
  for (uint16_t type : {4, 5, 7, 8, 256}) {
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{9599}, size_t{9600}, size_t{38399},
                     size_t{38400}, size_t{57599}, size_t{57600}}) {
      const uint32_t live = platform::MemLiveBlocks();
      OwnedBlock block(test::MakeBlock(std::vector<uint8_t>(n, 0x80)));
      ThumbDesc desc{};
      const ResultCode result = ChangeThumbnailDIBFromMem(type, block.get(), &desc);
      EXPECT_EQ(desc.Dib != 0, result == XIF_OK) << type << ", " << n;
      platform::MemFree(desc.Dib);
      block.Reset();
      EXPECT_EQ(platform::MemLiveBlocks(), live) << type << ", " << n;
    }
    for (size_t n = 0; n < jpeg.size(); n += 1 + n / 8) {
      OwnedBlock block(
          test::MakeBlock(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(n))));
      ThumbDesc desc{};
      const ResultCode result = ChangeThumbnailDIBFromMem(type, block.get(), &desc);
      EXPECT_EQ(desc.Dib != 0, result == XIF_OK) << type << ", " << n;
      platform::MemFree(desc.Dib);
    }
  }
}

}  // namespace
}  // namespace molva
