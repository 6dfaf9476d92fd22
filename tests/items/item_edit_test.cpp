// Tests of the rebuild steps the setters share: a rebuilt Exif head keeps
// the bytes of IFD0's free area (the maker's segments and the free-area
// items) readable whatever the byte order of the file it came from, a
// maker note that cannot be rebuilt keeps its values when it moves, and
// the file form leaves a file it could not edit alone.
#include "items/item_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "items/item_test_util.h"
#include "molva.h"
#include "support/foreign_files.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"

namespace molva {
namespace {

using test::Bytes;
using test::CallerImage;
using test::CameraJpeg;
using test::CameraTiff;

using Edit = test::NoLeakTest;

// The free area of the fixtures: a user comment item, the leading APP5
// segment of the maker's TIFF bytes and a KINFO segment with a maker-note
// chunk, with item sizes in the file's byte order.
Bytes FreeArea(bool little) {
  return Bytes()
      .Append(test::FreeItem(little, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("kept")))
      .Append(test::TiffLeadingSegment())
      .Append(test::KInfoSegment(test::FreeItem(little, "mnrt", Bytes().Str("NOTE"))))
      .Zeros(6);
}

TEST_F(Edit, RebuiltHeadsKeepTheFreeAreaReadable) {
  for (ByteOrder order : {ByteOrder::kLittle, ByteOrder::kBig}) {
    const bool little = order == ByteOrder::kLittle;
    const Bytes area = FreeArea(little);
    CameraTiff tiff;
    tiff.order = order;
    tiff.extra = [&](test::TiffBuilder& t) { t.FreeArea(area); };
    CameraJpeg jpeg;
    jpeg.order = order;
    jpeg.extra = [&](test::TiffBuilder& t) { t.FreeArea(area); };
    // The orientation setter on both, and the clip setter (which builds its
    // APP1 on its own) on the JPEG file.
    for (int edit : {0, 1, 2}) {
      const bool is_tiff = edit == 0;
      SCOPED_TRACE(testing::Message()
                   << (little ? "II " : "MM ") << (is_tiff ? "TIFF" : "JPEG") << " edit " << edit);
      CallerImage image(is_tiff ? tiff.Build() : jpeg.Build());
      if (edit == 2) {
        uint32_t length = 4;
        ASSERT_EQ(PutXIFClipImageMem(image.block(), image.size(), &length,
                                     reinterpret_cast<const uint8_t*>("CLIP")),
                  XIF_OK);
      } else {
        ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 3), XIF_OK);
      }
      // The new head is big-endian: the item sizes are rewritten for it.
      const FreeAreaItems* items = nullptr;
      std::unique_ptr<test::ReadTiff> read;
      std::unique_ptr<test::ScannedJpeg> scanned;
      if (is_tiff) {
        read = std::make_unique<test::ReadTiff>(image.Bytes());
        ASSERT_EQ(read->result(), XIF_OK);
        items = &read->record().Ifd0.FreeArea;
        ASSERT_EQ(read->record().Ifd0.FreeByteCounts, area.size());
      } else {
        scanned = std::make_unique<test::ScannedJpeg>(image.Bytes());
        ASSERT_EQ(scanned->result(), XIF_OK);
        items = &scanned->tiff().Ifd0.FreeArea;
      }
      EXPECT_STREQ(items->UserComment, "kept");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(items->KMeta.KInfo.ChunkData), 4), "NOTE");
      EXPECT_EQ(items->KMeta.KInfo.ChunkSize, 4u);
    }
  }
}

// The cameras' maker note of an Exif APP1 segment (from its marker) or of
// TIFF data, read with the maker-note reader.
struct NoteRead {
  ResultCode result = XIF_ERR_NO_ITEM;
  MakerNoteFlags flags{};
  MakerNoteRecord record{};
};

NoteRead ReadNoteOfTiff(const std::vector<uint8_t>& tiff) {
  test::ReadTiff read(tiff);
  NoteRead n;
  if (read.result() == XIF_OK) n.result = ReadRecordMakerNote(read.record().ExifIfd, n.flags, n.record);
  return n;
}

// JPEG: the Exif APP1 behind SOI; QuickTime: the one at the start of the
// KEST atom's content; TIFF: the file.
NoteRead ReadNoteOf(const std::vector<uint8_t>& file) {
  size_t app1 = 2;
  if (file.size() > 8 && std::string(file.begin() + 4, file.begin() + 8) == "ftyp") {
    app1 = test::FindBytes(file, {'K', 'E', 'S', 'T'}) + 4;
  } else if (file.size() < 2 || file[0] != 0xFF) {
    return ReadNoteOfTiff(file);
  }
  if (app1 + 4 > file.size()) return NoteRead{};
  const size_t length = size_t{file[app1 + 2]} << 8 | file[app1 + 3];
  return ReadNoteOfTiff(test::Slice(file, app1 + 10, length - 8));
}

// TIFF data whose maker note is `note` with `spare` bytes behind, built for
// the offset at which it lies. The Model of 5 bytes is written with 16, so
// every rebuild moves the note.
std::vector<uint8_t> ExifWithNote(const test::TaggedBlock& note, size_t spare) {
  auto tiff = [&](uint32_t at) {
    return test::TiffBuilder()
        .Ifd0()
        .Ascii(271, "KESTO")
        .Ascii(272, "QX-3")
        .Exif()
        .Undefined(36864, {'0', '2', '1', '0'})
        .Undefined(37500, Bytes(note.Build(at)).Zeros(spare).data())
        .Build();
  };
  test::ReadTiff first(tiff(0));
  return tiff(first.record().ExifIfd.MakerNoteOffset);
}

// A maker note the builder cannot rebuild in its own length: tag 2's three
// bytes sit in its entry and are written as 8 behind the entries, and the 7
// spare bytes do not make up for that. Such a note is written as it
// stands, and its offsets are moved with it, so that every value reads
// back the same after every edit, wherever the note lands.
TEST_F(Edit, AMakerNoteThatCannotBeRebuiltKeepsItsValues) {
  using test::TaggedBlock;
  const TaggedBlock note = TaggedBlock::MakerNote()
                               .Data(2, 2, Bytes().Str("AB").U8(0))
                               .Data(5, 7, Bytes().Str(test::kSerial))
                               .Long(0x1004, 0)
                               .Long(0x1005, 0)
                               .Nested(0x2001, TaggedBlock::CameraInfo()
                                                   .Rational(10, 4, 5)
                                                   .Data(4, 2, Bytes().Str("LENS-0123456789ABCD").U8(0))
                                                   .Shorts(17, 3, 7));
  const std::vector<uint8_t> exif = ExifWithNote(note, 7);
  const Bytes kmeta = test::KMetaSegment().Directory(1).Entry(1, Bytes().Cstr("A")).End().Build();
  const std::vector<uint8_t> jpeg = test::CameraJpegWithNote(CameraJpeg(), note, 7);
  const std::vector<uint8_t> kmeta_jpeg = test::KMetaJpeg(kmeta, exif);
  const std::vector<uint8_t> movie =
      test::qt::CameraMovie(test::AsBytes(test::JpegBuilder().App1(exif).Build()).Append(kmeta));
  const NoteRead before = ReadNoteOfTiff(exif);
  ASSERT_EQ(before.result, XIF_OK);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(before.record.CameraInfo.Tag4), 19),
            "LENS-0123456789ABCD");

  const DateTimeDesc date{2003, 1, 5, 9, 5, 3, 0};
  const uint8_t clip[] = {'C', 'L', 'I', 'P'};
  uint16_t count = 1, charset = XIF_CHARSET_ASCII, names_length = 1, text_length = 4;
  auto kmeta_root = [&](bool ex) {
    return [&, ex](MemBlock* b, uint32_t* s) {
      return ex ? PutXIFKMetaRootMemEX(b, s, &count, &charset, &names_length, "n", &text_length, "text")
                : PutXIFKMetaRootMem(b, s, &count, &charset, &names_length, "n", &text_length, "text");
    };
  };
  auto store_clip = [&](MemBlock* b, uint32_t* s) {
    uint32_t length = sizeof clip;
    return PutXIFClipImageMem(b, s, &length, clip);
  };
  // What an edit does to the clip tags: nothing, a clip image stored, or
  // the reference set to the end of the main image (the EX writer).
  enum class Clip { kKept, kStored, kReference };
  struct Row {
    const char* name;
    const std::vector<uint8_t>& file;
    test::MemEdit edit;
    Clip clip;
  } rows[] = {
      {"JPEG orientation", jpeg, [](MemBlock* b, uint32_t* s) { return PutXIFRotationMem(b, s, 6); },
       Clip::kKept},
      {"JPEG date", jpeg, [&](MemBlock* b, uint32_t* s) { return PutXIFDateTimeMem(b, s, &date); },
       Clip::kKept},
      {"JPEG memo", jpeg, [](MemBlock* b, uint32_t* s) { return PutXIFMemoMem(b, s, "memo"); }, Clip::kKept},
      {"JPEG clip image", jpeg, store_clip, Clip::kStored},
      {"JPEG KMETA root", kmeta_jpeg, kmeta_root(false), Clip::kKept},
      {"JPEG KMETA root, EX", kmeta_jpeg, kmeta_root(true), Clip::kReference},
      {"QuickTime clip image", movie, store_clip, Clip::kStored},
      {"QuickTime KMETA root", movie, kmeta_root(true), Clip::kReference},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const test::Edited e = test::RunEdit(row.file, row.edit);
    ASSERT_EQ(e.result, XIF_OK);
    NoteRead after = ReadNoteOf(e.bytes);
    ASSERT_EQ(after.result, XIF_OK);
    EXPECT_EQ(after.flags.MakerNote, before.flags.MakerNote);
    EXPECT_EQ(after.flags.CameraInfo, before.flags.CameraInfo);
    if (row.clip == Clip::kReference) after.record.ClipImageOffset = 0;
    if (row.clip == Clip::kStored) {
      // The clip tags the note had locate the new clip image.
      CallerImage image(e.bytes);
      MemBlock out = 0;
      uint32_t length = 0;
      ASSERT_EQ(GetXIFClipImageMem(image.block(), image.size(), &out, &length), XIF_OK);
      EXPECT_EQ(test::BlockBytes(out, length), std::vector<uint8_t>(clip, clip + sizeof clip));
      platform::MemFree(out);
      after.record.ClipImageOffset = 0;
      after.record.ClipImageLength = 0;
    }
    EXPECT_EQ(std::memcmp(&after.record, &before.record, sizeof before.record), 0);
  }
}

// The serial number of a 61-byte note that would be rebuilt with 62 bytes,
// through the exports: the same before and after the orientation edit
// moved the note.
TEST_F(Edit, TheSerialNumberOfANoteThatCannotBeRebuiltSurvivesAMove) {
  const test::TaggedBlock note = test::TaggedBlock::MakerNote()
                                     .Data(2, 2, Bytes().Str("AB").U8(0))
                                     .Data(5, 7, Bytes().Str(test::kSerial));
  ASSERT_EQ(note.Build(0).size() + 7, 61u);
  CallerImage image(test::CameraJpegWithNote(CameraJpeg(), note, 7));
  auto serial = [&] {
    uint8_t bytes[16] = {};
    EXPECT_EQ(GetXIFCameraSerialNumMem(image.handle(), image.stated(), bytes), XIF_OK);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  ASSERT_EQ(serial(), test::kSerial);
  const uint32_t old_offset = test::ScannedJpeg(image.Bytes()).tiff().ExifIfd.MakerNoteOffset;
  ASSERT_EQ(PutXIFRotationMem(image.block(), image.size(), 6), XIF_OK);
  EXPECT_NE(test::ScannedJpeg(image.Bytes()).tiff().ExifIfd.MakerNoteOffset, old_offset);
  EXPECT_EQ(serial(), test::kSerial);
}

TEST_F(Edit, FileFormLeavesTheFileAloneOnFailure) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = test::riff::CameraWave();
  const std::string file = dir.Write("KSOU0001.WAV", bytes);
  bool called = false;
  EXPECT_EQ(EditImageFile(file.c_str(),
                          [&](MemBlock*, uint32_t*) {
                            called = true;
                            return XIF_ERR_FORMAT;
                          }),
            XIF_ERR_FORMAT);
  EXPECT_TRUE(called);
  EXPECT_EQ(test::ReadFile(file), bytes);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"KSOU0001.WAV"});
}

}  // namespace
}  // namespace molva
