// Tests of the maker-note and serial-number exports: the maker note's
// bytes of JPEG files and of the free area of TIFF files (the KINFO chunk
// before the free area's own item), and the serial number of JPEG and
// QuickTime files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;
using test::TaggedBlock;

// Holds a copy of what the call handed out, so that no block has to outlive MakerNoteOf. The bytes
// stay empty and the offset 0 unless the result is XIF_OK.
struct Note {
  ResultCode result = XIF_OK;
  std::vector<uint8_t> bytes;
  uint32_t offset = 0;
};

Note MakerNoteOf(const std::vector<uint8_t>& file) {
  CallerImage image(file);
  // The outputs start at 7 so that the failure branch below can tell a call that cleared them from
  // one that left them alone.
  MemBlock out = 7;
  uint32_t size = 7, offset = 7;
  Note n;
  n.result = GetXIFMakerNoteMem(image.block(), image.size(), &out, &size, &offset);
  if (n.result == XIF_OK) {
    n.bytes = test::BlockBytes(out, size);
    n.offset = offset;
    // On success the block handed out belongs to the caller, who must free it; its bytes are
    // copied first.
    platform::MemFree(out);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(offset, 0u);
  }
  return n;
}

std::vector<uint8_t> TiffWithFreeArea(const Bytes& area) {
  CameraTiff tiff;
  tiff.extra = [area](test::TiffBuilder& t) { t.FreeArea(area); };
  return tiff.Build();
}

using MakerItems = test::NoLeakTest;

TEST_F(MakerItems, MakerNoteOfAJpegIsTheExifMakerNote) {
  const std::vector<uint8_t> jpeg = test::CameraJpegWithNote(CameraJpeg(), test::KestoNote());
  test::ScannedJpeg scanned(jpeg);
  // A reference into the scanned image's record, so `scanned` has to live as long as the
  // comparisons below.
  const ExifIfdRecord& exif = scanned.tiff().ExifIfd;
  const Note n = MakerNoteOf(jpeg);
  ASSERT_EQ(n.result, XIF_OK);
  EXPECT_EQ(n.bytes, std::vector<uint8_t>(exif.MakerNote, exif.MakerNote + exif.MakerNoteLength));
  EXPECT_EQ(n.offset, exif.MakerNoteOffset);
  // What GetXIFDistortionInfo reads from the block handed out.
  MemBlock block = test::MakeBlock(n.bytes);
  // The offset goes along with the bytes because the note was built for its place in the file:
  // values too long for an entry are found by file offsets, not by their position in the block.
  uint32_t size = static_cast<uint32_t>(n.bytes.size()), offset = n.offset;
  DistortionInfo info{};
  EXPECT_EQ(GetXIFDistortionInfo(&block, &size, &offset, &info), XIF_OK);
  // KestoNote stores 77 in its tag 3.
  EXPECT_EQ(info.ValueA, 77u);
  platform::MemFree(block);
}

TEST_F(MakerItems, MakerNoteOfATiffComesFromItsFreeArea) {
  const bool little = true;  // CameraTiff's default byte order
  const Bytes kinfo = test::KInfoSegment(test::FreeItem(little, "mnrt", Bytes().Str("KINFO-NOTE")));
  const Bytes item = test::FreeItem(little, "mnrt", Bytes().Str("FREE-NOTE"));
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    ResultCode result;
    std::string note;
  };
  // In the first row the free-area item lies before the KINFO segment, so KINFO wins by rank and
  // not by coming first. The third row shows that a TIFF does not fall back on the Exif IFD.
  const std::vector<Row> rows = {
      {"KINFO chunk and free-area item: KINFO wins", TiffWithFreeArea(Bytes().Append(item).Append(kinfo)),
       XIF_OK, "KINFO-NOTE"},
      {"free-area item alone", TiffWithFreeArea(item), XIF_OK, "FREE-NOTE"},
      {"no free area (the Exif IFD's maker note is not used)", CameraTiff().Build(), XIF_ERR_NO_ITEM, ""},
      {"JPEG without a maker note",
       [] {
         CameraJpeg j;
         j.maker_note.clear();
         return j.Build();
       }(),
       XIF_ERR_NO_ITEM, ""},
      {"JPEG without Exif",
       [] {
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }(),
       XIF_ERR_NO_ITEM, ""},
      {"QuickTime", test::qt::CameraMovie(Bytes()), XIF_ERR_FORMAT, ""},
      {"WAVE", test::riff::CameraWave(), XIF_ERR_FORMAT, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Note n = MakerNoteOf(row.file);
    EXPECT_EQ(n.result, row.result);
    // Rows that fail expect an empty note, which holds because MakerNoteOf copies bytes only on
    // XIF_OK.
    EXPECT_EQ(std::string(n.bytes.begin(), n.bytes.end()), row.note);
  }
  // The offset is where the chunk's data lies in the file.
  const std::vector<uint8_t> file = TiffWithFreeArea(kinfo);
  // The offset is checked against the file itself: the ten bytes found there must be the ten
  // characters of "KINFO-NOTE".
  const Note n = MakerNoteOf(file);
  ASSERT_EQ(n.result, XIF_OK);
  EXPECT_EQ(test::Slice(file, n.offset, 10), test::Text("KINFO-NOTE"));
}

// Returns the 16 bytes of the buffer as they are, zeros included, and passes the result code out
// through the pointer. The '#' fill shows whether a failing call cleared the buffer.
std::string Serial(const std::vector<uint8_t>& file, ResultCode* result) {
  MemBlock block = test::MakeBlock(file);
  uint8_t serial[16];
  std::memset(serial, '#', sizeof serial);
  *result = GetXIFCameraSerialNumMem(block, static_cast<uint32_t>(file.size()), serial);
  platform::MemFree(block);
  // Built with an explicit length because a serial number may fill the 16 bytes and leave no
  // terminator, as kSerial does.
  return std::string(reinterpret_cast<const char*>(serial), sizeof serial);
}

// A movie whose KEST APP1 holds the note (all its values in its entries or
// placed for offset `at`).
std::vector<uint8_t> MovieWithNote(const TaggedBlock& note) {
  // Built twice: the first pass, for offset 0, only shows where the note lands, and the second
  // builds the note for that place. This works because the size of the note does not depend on its
  // offset, so nothing moves between the passes.
  auto tiff = [&](uint32_t at) {
    return test::TiffBuilder().Ifd0().Ascii(271, "KESTO").Exif().Undefined(37500, note.Build(at)).Build();
  };
  uint32_t at = 0;
  {
    test::ReadTiff read(tiff(0));
    at = read.record().ExifIfd.MakerNoteOffset;
  }
  return test::qt::Skeleton(test::qt::CameraMovie(test::AsBytes(test::JpegBuilder().App1(tiff(at)).Build())));
}

TEST_F(MakerItems, SerialNumber) {
  const std::string zeros(16, '\0');
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    ResultCode result;
    std::string serial;
  };
  // Two failures are kept apart. A note with a known signature but no tag 5 gives
  // XIF_ERR_NO_SERIAL, while a missing note or one with a foreign signature gives XIF_ERR_NO_ITEM.
  // The signatures are built with a length of 6 so that their closing zero is part of them.
  const std::vector<Row> rows = {
      {"JPEG", test::CameraJpegWithNote(CameraJpeg(), test::KestoNote()), XIF_OK, test::kSerial},
      {"Knote signature",
       test::CameraJpegWithNote(CameraJpeg(), test::KestoNote(true, std::string("Knote\0", 6))), XIF_OK,
       test::kSerial},
      {"QuickTime", MovieWithNote(test::KestoNote()), XIF_OK, test::kSerial},
      {"no entries", test::CameraJpegWithNote(CameraJpeg(), TaggedBlock::MakerNote()), XIF_ERR_NO_SERIAL,
       zeros},
      {"no tag 5", test::CameraJpegWithNote(CameraJpeg(), TaggedBlock::MakerNote().Long(3, 1)),
       XIF_ERR_NO_SERIAL, zeros},
      {"another maker's note", CameraJpeg().Build(), XIF_ERR_NO_ITEM, zeros},
      {"another signature",
       test::CameraJpegWithNote(CameraJpeg(), test::KestoNote(true, std::string("Other\0", 6))),
       XIF_ERR_NO_ITEM, zeros},
      {"JPEG without Exif",
       [] {
         CameraJpeg j;
         j.exif = false;
         return j.Build();
       }(),
       XIF_ERR_NO_ITEM, zeros},
      {"TIFF", CameraTiff().Build(), XIF_ERR_FORMAT, zeros},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ResultCode result = XIF_OK;
    // This call fills `result`, so it has to come before the check of the code below.
    EXPECT_EQ(Serial(row.file, &result), row.serial);
    EXPECT_EQ(result, row.result);
  }
}

TEST_F(MakerItems, FileForms) {
  test::TempDir dir;
  const std::string file =
      dir.Write("KIMG0001.JPG", test::CameraJpegWithNote(CameraJpeg(), test::KestoNote()));
  uint8_t serial[16];
  ASSERT_EQ(GetXIFCameraSerialNumFile(file.c_str(), serial), XIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(serial), 16), test::kSerial);
  MemBlock out = 0;
  uint32_t size = 0, offset = 0;
  ASSERT_EQ(GetXIFMakerNoteFile(file.c_str(), &out, &size, &offset), XIF_OK);
  // Five bytes are enough to see the start of the "Kesto" signature; the memory form's tests
  // compare the whole note.
  EXPECT_EQ(test::Slice(test::BlockBytes(out, size), 0, 5), test::Text("Kesto"));
  // Freed before `out` is used again: the next call fails to open its file, so no second block is
  // expected and none is freed after it.
  platform::MemFree(out);
  EXPECT_EQ(GetXIFMakerNoteFile(dir.File("none.jpg").c_str(), &out, &size, &offset), XIF_ERR_OPEN);
  // The file exists here, so the code can only come from the null buffer.
  EXPECT_EQ(GetXIFCameraSerialNumFile(file.c_str(), nullptr), XIF_ERR_PARAM);
}

}  // namespace
}  // namespace molva
