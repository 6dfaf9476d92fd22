// Tests of the loss report: for each kind of loss a camera file of the line
// (which loses nothing) with one foreign thing added, and the one item it
// gives; camera files and their edits with an empty report.
#include "write/loss_report.h"
#include "items/edit_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/foreign_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::CameraJpeg;
using test::CameraTiff;
using test::kBig;
using test::kLittle;
using test::TiffBuilder;

// Every edit but the clip image's, which needs the cameras' own maker note
// with room for its tags (ClipImagesNeedTheCamerasMakerNote).
constexpr EditKind kEdits[] = {
    EditKind::kRewrite, EditKind::kDate,  EditKind::kDeleteDate, EditKind::kMemo,         EditKind::kRotate,
    EditKind::kRelated, EditKind::kKMeta, EditKind::kKMetaLong,  EditKind::kSegmentOrder, EditKind::kModify};

LossReport Report(const std::vector<uint8_t>& file, EditKind kind, ResultCode expected = XIF_OK) {
  LossReport report;
  const ByteView image(file.data(), file.size());
  EXPECT_EQ(ReportLoss(image, PlanEdit(kind, DetectContainer(image)), &report), expected);
  return report;
}

CameraTiff MakeTiff(ByteOrder order, test::CameraTiffKind kind) {
  CameraTiff tiff;
  tiff.order = order;
  tiff.kind = kind;
  return tiff;
}

// Bytes of a JPEG builder, for the media builders.
Bytes Of(const test::JpegBuilder& builder) { return Bytes().Append(builder.Build()); }

std::string Lines(const LossReport& report) {
  std::string text;
  for (const LossItem& item : report.items) text += "  " + DescribeLoss(item) + "\n";
  return text;
}

// The one item a fixture is to give.
struct Expected {
  LossKind kind;
  LossPlace place;
  uint16_t tag;
  const char* detail;  // a part of the item's detail
};

void ExpectOnly(const LossReport& report, const Expected& e) {
  ASSERT_EQ(report.items.size(), 1u) << Lines(report);
  const LossItem& item = report.items[0];
  EXPECT_EQ(item.kind, e.kind) << Lines(report);
  EXPECT_EQ(item.place, e.place) << Lines(report);
  EXPECT_EQ(item.tag, e.tag) << Lines(report);
  EXPECT_NE(item.detail.find(e.detail), std::string::npos) << Lines(report);
}

// ---------------------------------------------------------------------------
// Files of the camera line lose nothing, whatever the edit
// ---------------------------------------------------------------------------

TEST(LossReport, CameraFilesLoseNothing) {
  CameraJpeg little;
  little.order = kLittle;
  CameraJpeg app0;
  app0.app0_first = true;
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"camera JPEG", CameraJpeg().Build()},
      {"little-endian camera JPEG", little.Build()},
      {"camera JPEG behind JFIF", app0.Build()},
      {"format 3 JPEG", CameraJpeg::Format3().Build()},
      {"format 4 JPEG", CameraJpeg::Format4().Build()},
      {"YCbCr TIFF", CameraTiff().Build()},
      {"RGB TIFF with thumbnail", MakeTiff(kBig, test::CameraTiffKind::kRgb).Build()},
      {"bilevel TIFF", MakeTiff(kLittle, test::CameraTiffKind::kBilevel).Build()},
      {"camera WAVE", test::riff::CameraWave().data()},
      {"camera AVI", test::riff::CameraAvi().data()},
      {"camera movie", test::qt::CameraMovie(Of(test::JpegBuilder().App1(CameraJpeg().Tiff()))).data()},
  };
  for (const auto& [name, file] : files) {
    for (EditKind kind : kEdits) {
      SCOPED_TRACE(std::string(name) + ", edit " + std::to_string(static_cast<int>(kind)));
      const LossReport report = Report(file, kind);
      EXPECT_TRUE(report.empty()) << Lines(report);
      EXPECT_FALSE(report.maker_note_cut);
    }
  }
}

// The cameras' maker note with room behind its values for two more
// entries, as the clip-image edit needs it.
Bytes RoomyNote(uint32_t at) {
  return test::TaggedBlock::MakerNote()
      .Long(3, 1234)
      .Data(5, 7, Bytes().Str("SN0123456789ABCD"))
      .Build(at)
      .Zeros(32);
}

// The TIFF data of a camera JPEG with such a maker note: nothing in it is
// lost by any edit, the clip image's included.
std::vector<uint8_t> CameraTiffData() { return test::WithMakerNote(CameraJpeg(), RoomyNote).Tiff(); }

TEST(LossReport, ClipImagesNeedTheCamerasMakerNote) {
  // With the cameras' own maker note the clip image can be found again.
  const std::vector<uint8_t> roomy = test::JpegWithMakerNote(CameraJpeg(), RoomyNote);
  EXPECT_TRUE(Report(roomy, EditKind::kClip).empty()) << Lines(Report(roomy, EditKind::kClip));
  // Without room, with a maker note of the text kind, or without Exif data
  // it cannot: the clip image itself is what the edit loses.
  const std::vector<uint8_t> tight = test::JpegWithMakerNote(
      CameraJpeg(), [](uint32_t at) { return test::TaggedBlock::MakerNote().Long(3, 1234).Build(at); });
  CameraJpeg no_exif;
  no_exif.exif = false;
  for (const std::vector<uint8_t>& file : {tight, CameraJpeg().Build(), no_exif.Build()}) {
    ExpectOnly(Report(file, EditKind::kClip),
               {LossKind::kDropped, LossPlace::kNewValue, 37500, "no maker note would tell where"});
  }
}

// ---------------------------------------------------------------------------
// Tags: one foreign entry added to a camera JPEG
// ---------------------------------------------------------------------------

struct TagCase {
  TagCase(const char* n, std::function<void(TiffBuilder&)> x, Expected e) : name(n), extra(x), expected(e) {}
  TagCase(const char* n, std::function<void(TiffBuilder&)> x, std::function<void(CameraJpeg&)> s, Expected e)
      : name(n), extra(x), setup(s), expected(e) {}
  const char* name;
  std::function<void(TiffBuilder&)> extra;      // entries added to the camera JPEG
  std::function<void(CameraJpeg&)> setup = {};  // and its settings changed
  Expected expected;
};

std::vector<uint8_t> Repeat(uint8_t byte, size_t n) { return std::vector<uint8_t>(n, byte); }
std::string Text(size_t n) { return std::string(n, 'x'); }

TEST(LossReport, TagsTheSerialiserDoesNotWriteAsTheFileHoldsThem) {
  using K = LossKind;
  using P = LossPlace;
  const TagCase cases[] = {
      {"IFD0 tag the reader does not keep",
       [](TiffBuilder& t) { t.Ascii(0x013C, "host"); },
       {K::kDropped, P::kIfd0, 0x013C, "does not keep"}},
      {"Exif tag the reader does not keep",
       [](TiffBuilder& t) { t.Exif().Ascii(0xA420, "0123456789abcdef"); },
       {K::kDropped, P::kExif, 0xA420, "does not keep"}},
      {"GPS tag beyond 30",
       [](TiffBuilder& t) { t.Gps().Rational(31, 5, 1); },
       {K::kDropped, P::kGps, 31, "does not keep"}},
      {"interoperability tag other than 1 and 2",
       [](TiffBuilder& t) { t.Interop().Long(0x1001, 640); },
       {K::kDropped, P::kInterop, 0x1001, "does not keep"}},
      {"Artist, read but never written",
       [](TiffBuilder& t) { t.Ascii(315, "A. Painter"); },
       {K::kDropped, P::kIfd0, 315, "never written"}},
      {"a kept tag met twice reads as absent",
       [](TiffBuilder& t) { t.Exif().Short(37383, 2).Short(37383, 5); },
       {K::kDropped, P::kExif, 37383, "met 2 times, so it reads as absent"}},
      {"a kept tag met three times keeps the last",
       [](TiffBuilder& t) { t.Exif().Short(37384, 1).Short(37384, 2).Short(37384, 3); },
       {K::kDropped, P::kExif, 37384, "only the last"}},
      {"Model beyond 15 bytes",
       [](TiffBuilder&) {},
       [](CameraJpeg& j) { j.model = "QX-3 with a long name"; },
       {K::kCut, P::kIfd0, 272, "the first 15 written"}},
      {"ImageDescription beyond 256 bytes",
       [](TiffBuilder& t) { t.Ascii(270, Text(300)); },
       {K::kCut, P::kIfd0, 270, "300 bytes of text, the first 256"}},
      {"DateTime beyond 19 bytes",
       [](TiffBuilder& t) { t.Ascii(306, "2004:03:07 09:05:02.125"); },
       {K::kCut, P::kIfd0, 306, "the first 19"}},
      {"UserComment text beyond 256 bytes",
       [](TiffBuilder& t) {
         // The whole size first: growing an 8-byte vector makes GCC 12 at -O3
         // warn about the reallocation's copy (a false -Warray-bounds).
         std::vector<uint8_t> comment(8 + 300, 'c');
         std::copy_n("ASCII\0\0\0", 8, comment.begin());
         t.Exif().Undefined(37510, comment);
       },
       [](CameraJpeg& j) { j.user_comment = false; },
       {K::kCut, P::kExif, 37510, "300 bytes of text, the first 256"}},
      {"ISO values beyond 256",
       [](TiffBuilder& t) { t.Exif().Shorts(34855, std::vector<uint16_t>(300, 100)); },
       {K::kCut, P::kExif, 34855, "300 values, 256 written"}},
      {"BitsPerSample with four values",
       [](TiffBuilder& t) {
         t.Shorts(258, {8, 8, 8, 8});
       },
       {K::kCut, P::kIfd0, 258, "4 values, 3 written"}},
      {"a single-valued tag with two values",
       [](TiffBuilder& t) {
         t.Exif().Shorts(41495, {2, 3});
       },
       {K::kCut, P::kExif, 41495, "2 values, 1 written"}},
      {"a single value out of line",
       [](TiffBuilder& t) {
         t.Exif().Shorts(41495, {2, 3, 4});
       },
       {K::kDropped, P::kExif, 41495, "only a value in the entry itself"}},
      {"rationals beyond the field's values",
       [](TiffBuilder& t) {
         t.Rationals(318, {{1, 2}, {3, 4}, {5, 6}});
       },
       {K::kCut, P::kIfd0, 318, "3 values, 2 written"}},
      {"a rational outside the data",
       [](TiffBuilder& t) { t.Exif().RawEntry(33434, 5, 1, 0xFFFFFF00); },
       {K::kDropped, P::kExif, 33434, "outside the data"}},
      {"RelatedSoundFile of other than 13 bytes",
       [](TiffBuilder& t) { t.Exif().Ascii(40964, "KIMG01.WAV"); },
       [](CameraJpeg& j) { j.related_sound_file = false; },
       {K::kDropped, P::kExif, 40964, "only 13-byte names"}},
      {"GPSSatellites beyond 31 bytes",
       [](TiffBuilder& t) { t.Gps().Ascii(8, Text(40)); },
       {K::kCut, P::kGps, 8, "the first 31"}},
      {"GPSMapDatum beyond 9 bytes",
       [](TiffBuilder& t) { t.Gps().Ascii(18, "WGS-84 (G1762)"); },
       {K::kCut, P::kGps, 18, "the first 9"}},
      {"a GPS reference beyond its field",
       [](TiffBuilder& t) { t.Gps().Ascii(1, "North"); },
       {K::kDropped, P::kGps, 1, "only bytes in the entry itself"}},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    CameraJpeg jpeg;
    jpeg.extra = c.extra;
    if (c.setup) c.setup(jpeg);
    ExpectOnly(Report(jpeg.Build(), EditKind::kRewrite), c.expected);
  }
}

TEST(LossReport, PaddingIsNoText) {
  // Trailing blanks and zeros beyond the room are padding, not text.
  CameraJpeg jpeg;
  jpeg.model = "QX-3" + std::string(24, ' ');
  jpeg.extra = [](TiffBuilder& t) { t.Ascii(305, "viewer" + std::string(300, '\0')); };
  const LossReport report = Report(jpeg.Build(), EditKind::kRewrite);
  EXPECT_TRUE(report.empty()) << Lines(report);
}

// ---------------------------------------------------------------------------
// IFDs, thumbnails and free areas
// ---------------------------------------------------------------------------

// A camera TIFF whose IFD1 names a second IFD: IFD2 with one entry, laid
// behind the data (its offset known from a first layout).
std::vector<uint8_t> TiffWithIfd2() {
  CameraTiff tiff = MakeTiff(kLittle, test::CameraTiffKind::kRgb);
  const uint32_t size = static_cast<uint32_t>(tiff.Build().size());
  tiff.extra = [size](TiffBuilder& t) {
    t.Ifd1().NextIfd(size).Ifd0();
    t.Tail(Bytes().U16LE(1).U16LE(256).U16LE(4).U32LE(1).U32LE(8).U32LE(0));
  };
  return tiff.Build();
}

TEST(LossReport, IfdsTheRewriteDoesNotWrite) {
  ExpectOnly(Report(TiffWithIfd2(), EditKind::kDate),
             {LossKind::kDropped, LossPlace::kIfdChain, 0, "the library reads no such IFD"});
  EXPECT_EQ(Report(TiffWithIfd2(), EditKind::kDate).items[0].name, "IFD2");

  // IFD1 is written only with a thumbnail.
  CameraJpeg no_thumbnail;
  no_thumbnail.thumbnail = false;
  no_thumbnail.extra = [](TiffBuilder& t) { t.Ifd1().Short(259, 6).Short(296, 2).Ifd0(); };
  ExpectOnly(Report(no_thumbnail.Build(), EditKind::kRotate),
             {LossKind::kDropped, LossPlace::kIfd1, 0, "written only with one"});

  // An IFD behind the Exif IFD.
  CameraJpeg behind_exif;
  const uint32_t size = static_cast<uint32_t>(behind_exif.Tiff().size());
  behind_exif.extra = [size](TiffBuilder& t) {
    t.Exif().NextIfd(size).Ifd0();
    t.Tail(Bytes().U16BE(1).U16BE(1).U16BE(3).U32BE(1).U32BE(0x00070000).U32BE(0));
  };
  ExpectOnly(Report(behind_exif.Build(), EditKind::kRewrite),
             {LossKind::kDropped, LossPlace::kIfdChain, 0, "behind the Exif IFD"});
}

// n strips of 4 to 8 bytes, so that no figure comes out right from the
// first strip's count alone.
std::vector<std::vector<uint8_t>> VariedStrips(uint32_t n) {
  std::vector<std::vector<uint8_t>> strips;
  for (uint32_t i = 0; i < n; ++i) strips.push_back(Repeat(static_cast<uint8_t>(0x40 + i % 5), 4 + i % 5));
  return strips;
}

uint32_t StripBytes(const std::vector<std::vector<uint8_t>>& strips, size_t from = 0) {
  uint32_t sum = 0;
  for (size_t i = from; i < strips.size(); ++i) sum += static_cast<uint32_t>(strips[i].size());
  return sum;
}

// A camera JPEG with the strips in IFD1 (in place of its thumbnail) or in
// IFD0.
std::vector<uint8_t> JpegWithStrips(bool ifd1, const std::vector<std::vector<uint8_t>>& strips) {
  CameraJpeg jpeg;
  jpeg.thumbnail = !ifd1;
  jpeg.extra = [&](TiffBuilder& t) {
    if (ifd1) {
      t.Ifd1().Short(259, 1).Strips(strips).Ifd0();
    } else {
      t.Strips(strips);
    }
  };
  return jpeg.Build();
}

std::vector<uint8_t> TiffOfStrips(uint32_t strips) {
  CameraTiff tiff;
  tiff.strips = strips;
  return tiff.Build();
}

// Strips beyond the 384 whose counts the record holds are counted from
// the file: the figures are what the file holds. A TIFF file with more
// than 384 strips in IFD0 is refused by the TIFF rebuild, which the report
// says rather than nothing.
TEST(LossReport, StripsAsTheFileHoldsThem) {
  using K = LossKind;
  using P = LossPlace;
  const auto two = std::vector<std::vector<uint8_t>>{Repeat(0x40, 96), Repeat(0x41, 96)};
  const auto many = VariedStrips(400);
  constexpr uint32_t kYccRow = 32;  // the bytes of one row of the camera TIFF's image
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    EditKind edit;
    bool lossless;
    Expected expected;
    uint32_t size;  // of the item, in bytes
    uint32_t kept;
  } rows[] = {
      {"IFD1 of a JPEG, two strips",
       JpegWithStrips(true, two),
       EditKind::kRewrite,
       false,
       {K::kCut, P::kIfd1, 273, "2 strips: only the first is carried"},
       192,
       96},
      {"IFD1 of a JPEG, 400 strips",
       JpegWithStrips(true, many),
       EditKind::kDate,
       false,
       {K::kCut, P::kIfd1, 273, "400 strips: only the first is carried"},
       StripBytes(many),
       4},
      // Strips in IFD0 of an APP1 segment are placed where a TIFF file has
      // them, behind the head, where the JPEG file has no such data.
      {"IFD0 of a JPEG, one strip",
       JpegWithStrips(false, {Repeat(0x40, 24)}),
       EditKind::kRewrite,
       false,
       {K::kBroken, P::kIfd0, 273, "1 strip: their data is not carried"},
       24,
       0},
      {"IFD0 of a JPEG, 400 strips",
       JpegWithStrips(false, many),
       EditKind::kRotate,
       false,
       {K::kBroken, P::kIfd0, 273, "400 strips: their data is not carried"},
       StripBytes(many),
       0},
      {"TIFF of 384 strips", TiffOfStrips(384), EditKind::kRotate, true, {}, 0, 0},
      {"TIFF of 385 strips",
       TiffOfStrips(385),
       EditKind::kRotate,
       false,
       {K::kDropped, P::kIfd0, 273,
        "cannot carry the 1 beyond them (32 bytes), so the edit refuses the file"},
       kYccRow,
       0},
      {"TIFF of 400 strips, date",
       TiffOfStrips(400),
       EditKind::kDate,
       false,
       {K::kDropped, P::kIfd0, 273, "400 strips: the library holds the first 384 and cannot carry the 16"},
       16 * kYccRow,
       0},
      {"TIFF of 400 strips, KMETA",
       TiffOfStrips(400),
       EditKind::kKMeta,
       false,
       {K::kDropped, P::kIfd0, 273, "the edit refuses the file and writes nothing"},
       16 * kYccRow,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LossReport report = Report(row.file, row.edit);
    if (row.lossless) {
      EXPECT_TRUE(report.empty()) << Lines(report);
    } else {
      ExpectOnly(report, row.expected);
      if (report.items.empty()) continue;
      EXPECT_EQ(report.items[0].size, row.size) << Lines(report);
      EXPECT_EQ(report.items[0].kept, row.kept) << Lines(report);
      EXPECT_FALSE(report.items[0].values);
    }
    if (DetectContainer(ByteView(row.file.data(), row.file.size())) != Container::kTiff) continue;
    // The TIFF rebuild gathers the strips exactly when the report is empty.
    test::ReadTiff parse(row.file);
    ASSERT_EQ(parse.result(), XIF_OK);
    OwnedBlock strips;
    uint32_t size = 0;
    EXPECT_EQ(
        GatherTiffStrips(ByteView(row.file.data(), row.file.size()), parse.record(), strips.Receive(), &size),
        row.lossless ? XIF_OK : XIF_ERR_FORMAT);
  }
}

TEST(LossReport, AJpegStreamInIfd0IsNotCarried) {
  CameraTiff old_jpeg;
  old_jpeg.extra = [](TiffBuilder& t) { t.JpegThumbnail(test::MinimalJpeg()); };
  ExpectOnly(Report(old_jpeg.Build(), EditKind::kRewrite),
             {LossKind::kBroken, LossPlace::kIfd0, 513, "not carried"});
}

// A camera TIFF whose free area holds the item `item(offset)` gives, for
// the offset of the area from the TIFF header.
std::vector<uint8_t> TiffWithFreeArea(const std::function<Bytes(uint32_t)>& item) {
  CameraTiff tiff;
  tiff.extra = [&](TiffBuilder& t) { t.FreeArea(item(0).data()); };
  uint32_t offset = 0;
  {
    test::ReadTiff parse(tiff.Build());
    offset = parse.record().Ifd0.FreeOffsets;
  }
  tiff.extra = [&, offset](TiffBuilder& t) { t.FreeArea(item(offset).data()); };
  return tiff.Build();
}

TEST(LossReport, FreeAreas) {
  using test::FreeItem;
  const Bytes comment = FreeItem(true, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("memo"));
  // The edits carry the free area into the room the new head reserves.
  EXPECT_TRUE(Report(TiffWithFreeArea([&](uint32_t) { return comment; }), EditKind::kDate).empty());
  CameraJpeg jpeg;
  jpeg.extra = [&](TiffBuilder& t) {
    t.FreeArea(FreeItem(false, "ucmt", Bytes().Zeros(8).Str("memo")).data());
  };
  EXPECT_TRUE(Report(jpeg.Build(), EditKind::kRotate).empty());

  // A free area of one byte gets no room. One that runs beyond the data is
  // read as far as it lies inside, and that part is carried.
  CameraJpeg one;
  one.extra = [](TiffBuilder& t) { t.FreeArea({0x55}); };
  ExpectOnly(Report(one.Build(), EditKind::kDate),
             {LossKind::kDropped, LossPlace::kFreeArea, 0, "the new head does not carry"});
  CameraJpeg beyond;
  beyond.extra = [](TiffBuilder& t) { t.RawEntry(288, 4, 1, 8).RawEntry(289, 4, 1, 0x10000); };
  EXPECT_TRUE(Report(beyond.Build(), EditKind::kDate).empty());

  // A maker note kept in the free area moves with it and breaks.
  const std::vector<uint8_t> with_note = TiffWithFreeArea([](uint32_t area) {
    const Bytes note =
        test::TaggedBlock::MakerNote().Data(5, 7, Bytes().Str("SN0123456789ABCD")).Build(area + 8);
    return FreeItem(true, "mnrt", note);
  });
  ExpectOnly(Report(with_note, EditKind::kDate),
             {LossKind::kBroken, LossPlace::kFreeArea, 0, "the free area moves from offset"});

  // The KMETA edit of a TIFF file writes the free area again: the KMETA
  // segment from the record, the user comment item carried, another APP5
  // segment not.
  const std::vector<uint8_t> tiff = TiffWithFreeArea([&](uint32_t) {
    return Bytes()
        .Append(test::TiffLeadingSegment())
        .Append(test::KMetaSegment().Directory(0).Entry(1, Bytes()).End().Build())
        .Append(comment)
        .Append(test::App5Segment(std::string("OTHER\0", 6), Bytes().Str("data")));
  });
  ExpectOnly(Report(tiff, EditKind::kKMeta),
             {LossKind::kDropped, LossPlace::kFreeArea, 0, "the rebuilt free area holds no such segment"});
  // The KMETA edit of a JPEG file carries the APP1's free area too.
  EXPECT_TRUE(Report(jpeg.Build(), EditKind::kKMeta).empty());
}

// ---------------------------------------------------------------------------
// Maker notes
// ---------------------------------------------------------------------------

TEST(LossReport, ForeignMakerNotesBreakOnlyWhenTheirOffsetsCountFromTheTiffHeader) {
  using test::NoteOffsets;
  constexpr const char* kFromHeader = "offsets counted from the TIFF header";
  struct Row {
    const char* name;
    ByteOrder order;
    Bytes (*note)(uint32_t, ByteOrder, NoteOffsets);
    NoteOffsets offsets;
    const char* broken;  // a part of the detail; null: nothing lost
  } rows[] = {
      {"TIFF-relative, big-endian", kBig, test::ForeignMakerNote, NoteOffsets::kFromTiffHeader, kFromHeader},
      {"TIFF-relative, little-endian", kLittle, test::ForeignMakerNote, NoteOffsets::kFromTiffHeader,
       kFromHeader},
      {"relative to the note", kBig, test::ForeignMakerNote, NoteOffsets::kFromNoteStart, nullptr},
      {"relative to the note, little-endian", kLittle, test::ForeignMakerNote, NoteOffsets::kFromNoteStart,
       nullptr},
      {"with a TIFF header of its own", kLittle, test::ForeignMakerNote, NoteOffsets::kOwnTiffHeader,
       nullptr},
      {"values inside the note neither way", kBig, test::ForeignMakerNote, NoteOffsets::kNowhere,
       "1 value of its IFD (at byte 6, big-endian) lies outside it"},
      // The version word in front of the IFD also reads as an IFD of one
      // entry, which locates nothing: the IFD behind it decides.
      {"behind a version word, TIFF-relative", kLittle, test::VersionedMakerNote,
       NoteOffsets::kFromTiffHeader, kFromHeader},
      {"behind a version word, TIFF-relative, big-endian", kBig, test::VersionedMakerNote,
       NoteOffsets::kFromTiffHeader, kFromHeader},
      {"behind a version word, relative to the note", kLittle, test::VersionedMakerNote,
       NoteOffsets::kFromNoteStart, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CameraJpeg camera;
    camera.order = row.order;
    const std::vector<uint8_t> file =
        test::JpegWithMakerNote(camera, [&](uint32_t at) { return row.note(at, row.order, row.offsets); });
    const LossReport report = Report(file, EditKind::kDate);
    if (row.broken != nullptr) {
      ExpectOnly(report, {LossKind::kBroken, LossPlace::kMakerNote, 37500, row.broken});
      if (!report.empty()) {
        EXPECT_NE(report.items[0].detail.find("\"ACME\""), std::string::npos);
      }
    } else {
      EXPECT_TRUE(report.empty()) << Lines(report);
    }
  }
  // A TIFF-relative note that the TIFF rewrite moves breaks as well.
  const std::vector<uint8_t> tiff = test::TiffWithMakerNote(CameraTiff(), [](uint32_t at) {
    return test::ForeignMakerNote(at, kLittle, NoteOffsets::kFromTiffHeader);
  });
  ExpectOnly(Report(tiff, EditKind::kRotate),
             {LossKind::kBroken, LossPlace::kMakerNote, 37500, "offsets counted from the TIFF header"});
}

TEST(LossReport, AMakerNoteBeyondTheRoomIsCut) {
  CameraJpeg jpeg;
  jpeg.maker_note = "Ll2;Ld2:" + Text(1500 - 8);
  const LossReport report = Report(jpeg.Build(), EditKind::kMemo);
  ExpectOnly(report,
             {LossKind::kCut, LossPlace::kMakerNote, 37500, "1500 bytes, of which the record holds 1280"});
  EXPECT_TRUE(report.maker_note_cut);
  EXPECT_EQ(report.items[0].kept, 1280u);
}

// The cameras' own maker note with the entries given, for its offset.
std::vector<uint8_t> JpegWithOwnNote(const std::function<void(test::TaggedBlock&)>& entries) {
  return test::JpegWithMakerNote(CameraJpeg(), [&](uint32_t at) {
    test::TaggedBlock note = test::TaggedBlock::MakerNote();
    entries(note);
    return note.Build(at);
  });
}

TEST(LossReport, OwnMakerNoteTagsTheBuilderDoesNotWriteBack) {
  using test::TaggedBlock;
  struct Row {
    const char* name;
    std::function<void(TaggedBlock&)> entries;
    Expected expected;
  } rows[] = {
      {"an unknown tag",
       [](TaggedBlock& n) { n.Long(3, 7).Long(0x0100, 1); },
       {LossKind::kDropped, LossPlace::kMakerNote, 0x0100, "does not write this tag back"}},
      {"tag 2 beyond 8 bytes",
       [](TaggedBlock& n) { n.Data(2, 2, Bytes().Str("ABCDEFGHIJK").U8(0)); },
       {LossKind::kCut, LossPlace::kMakerNote, 2, "the first 8 bytes"}},
      {"tag 4 with a second value",
       [](TaggedBlock& n) { n.Shorts(4, 1, 9); },
       {LossKind::kCut, LossPlace::kMakerNote, 4, "1 value written"}},
      {"camera-information tag 3",
       [](TaggedBlock& n) { n.Nested(0x2001, TaggedBlock::CameraInfo().Long(2, 5).Long(3, 9)); },
       {LossKind::kDropped, LossPlace::kCameraInfo, 3, "does not write this tag back"}},
      {"an unknown camera-information tag",
       [](TaggedBlock& n) { n.Nested(0x2001, TaggedBlock::CameraInfo().Long(2, 5).Long(40, 9)); },
       {LossKind::kDropped, LossPlace::kCameraInfo, 40, "does not write this tag back"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectOnly(Report(JpegWithOwnNote(row.entries), EditKind::kDate), row.expected);
  }
  // A note the builder writes back whole loses nothing.
  EXPECT_TRUE(Report(JpegWithOwnNote([](TaggedBlock& n) {
                       n.Long(3, 1234).Data(5, 7, Bytes().Str("SN0123456789ABCD")).Long(0x1004, 0);
                     }),
                     EditKind::kDate)
                  .empty());
}

TEST(LossReport, OwnMakerNoteThatCannotBeRebuiltMovesWithItsOffsets) {
  // Tag 2 of 3 bytes is held in its entry; the builder writes it with 8
  // bytes out of line, so the rebuilt note does not fit its old size. It is
  // written as it stands, its offsets moved along: nothing is lost.
  const std::vector<uint8_t> file = JpegWithOwnNote([](test::TaggedBlock& n) {
    n.Data(2, 2, Bytes().Str("AB").U8(0)).Data(5, 7, Bytes().Str("SN0123456789ABCD"));
  });
  EXPECT_TRUE(Report(file, EditKind::kDate).empty()) << Lines(Report(file, EditKind::kDate));
  // Only the clip-image tags it has take a new clip image's place: without
  // them the clip image could not be found again.
  const LossReport clip = Report(file, EditKind::kClip);
  ExpectOnly(clip, {LossKind::kDropped, LossPlace::kNewValue, 37500, "no maker note would tell where"});
  const std::vector<uint8_t> with_clip_tags = JpegWithOwnNote(
      [](test::TaggedBlock& n) { n.Data(2, 2, Bytes().Str("AB").U8(0)).Long(0x1004, 0).Long(0x1005, 0); });
  EXPECT_TRUE(Report(with_clip_tags, EditKind::kClip).empty())
      << Lines(Report(with_clip_tags, EditKind::kClip));
  // A value it locates outside itself (which the reader refuses, so that
  // the note cannot be rebuilt) stays behind when the note moves.
  const std::vector<uint8_t> outside =
      JpegWithOwnNote([](test::TaggedBlock& n) { n.Field(5, 7, 16, 0x10000).Long(3, 1); });
  ExpectOnly(Report(outside, EditKind::kDate),
             {LossKind::kBroken, LossPlace::kMakerNote, 37500, "1 value it locates outside itself"});
}

// ---------------------------------------------------------------------------
// Segments and the bytes behind the image
// ---------------------------------------------------------------------------

TEST(LossReport, SegmentsTheSpliceDrops) {
  const std::vector<uint8_t> tiff = CameraTiffData();
  // A marker the rebuilt head has no place for.
  ExpectOnly(Report(test::JpegWithSegments(tiff, {test::Segment(0xFFCC, Bytes().U8(0).U8(0x11))}),
                    EditKind::kRewrite),
             {LossKind::kDropped, LossPlace::kSegment, 0xFFCC, "no segment of this kind"});
  // Segments the splice carries lose nothing: XMP, ICC, Photoshop, comments.
  const LossReport carried = Report(
      test::JpegWithSegments(tiff, {test::Segment(0xFFE1, Bytes().Cstr(test::kXmpNamespace).Str("<x/>")),
                                    test::Segment(0xFFED, Bytes().Cstr("Photoshop 3.0")),
                                    test::Segment(0xFFFE, Bytes().Str("comment"))}),
      EditKind::kDate);
  EXPECT_TRUE(carried.empty()) << Lines(carried);
}

// The MPF index of a file with one image behind the main image, plus what
// the test adds.
Bytes MpfSegment(const std::function<void(TiffBuilder&)>& extra = {}, uint32_t entries = 2) {
  Bytes mp_entries;
  for (uint32_t i = 0; i < entries; ++i) {
    mp_entries.U32BE(i == 0 ? 0x20030000 : 0x00020002).U32BE(i == 0 ? 4000 : 500).U32BE(i == 0 ? 0 : 4000);
    mp_entries.U16BE(i == 0 ? 2 : 0).U16BE(0);
  }
  TiffBuilder t(kBig);
  t.Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, entries).Undefined(45058, mp_entries.data());
  if (extra) extra(t);
  return test::Segment(0xFFE2, Bytes().Str("MPF").U8(0).Append(t.Build()));
}

// An MP Attribute IFD of two entries (MPIndividualNum, BaseViewpointNum)
// behind the MP index IFD, which names it by its next-IFD offset.
constexpr uint32_t kAttributeIfdBytes = 2 + 2 * 12 + 4;
void AttributeIfd(TiffBuilder& t) {
  Bytes ifd;
  ifd.U16BE(2);
  for (uint16_t tag : {0xB101, 0xB204}) ifd.U16BE(tag).U16BE(4).U32BE(1).U32BE(1);  // LONG, 1 value
  t.NextIfd(t.Size()).Tail(ifd.U32BE(0).data());
}

TEST(LossReport, TheRebuiltMpfSegment) {
  const std::vector<uint8_t> tiff = CameraTiffData();
  struct Row {
    const char* name;
    Bytes mpf;
    Expected expected;
    uint32_t size;  // of the item
    bool values;
  } rows[] = {
      {"an MP index tag not written",
       MpfSegment([](TiffBuilder& t) { t.Long(45060, 3); }),
       {LossKind::kDropped, LossPlace::kMpf, 45060, "MPFVersion, NumberOfImages and MPEntry only"},
       4,
       false},
      {"more MP entries than the two kept",
       MpfSegment({}, 3),
       {LossKind::kCut, LossPlace::kMpf, 45058, "3 MP entries, the first 2"},
       3,
       true},
      {"an MP Attribute IFD",
       MpfSegment(AttributeIfd),
       {LossKind::kDropped, LossPlace::kMpf, 0, "2 entries: no MP Attribute IFD is written"},
       kAttributeIfdBytes,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> file = test::JpegWithSegments(tiff, {row.mpf});
    // The clip-image and long KMETA edits write a new MPF segment.
    for (EditKind kind : {EditKind::kClip, EditKind::kKMetaLong}) {
      SCOPED_TRACE("edit " + std::to_string(static_cast<int>(kind)));
      const LossReport report = Report(file, kind);
      ASSERT_FALSE(report.empty());
      const LossItem& item = report.items[0];
      EXPECT_EQ(item.kind, row.expected.kind) << Lines(report);
      EXPECT_EQ(item.place, row.expected.place) << Lines(report);
      EXPECT_EQ(item.tag, row.expected.tag) << Lines(report);
      EXPECT_NE(item.detail.find(row.expected.detail), std::string::npos) << Lines(report);
      EXPECT_EQ(item.size, row.size) << Lines(report);
      EXPECT_EQ(item.values, row.values) << Lines(report);
    }
    // The date edit and the rewrite carry the segment byte for byte.
    for (EditKind kind : {EditKind::kDate, EditKind::kRewrite}) {
      EXPECT_TRUE(Report(file, kind).empty()) << Lines(Report(file, kind));
    }
  }
}

TEST(LossReport, TheMpAttributeIfdIsNamedWhereItLies) {
  const Bytes mpf = MpfSegment(AttributeIfd);
  const std::vector<uint8_t> file = test::JpegWithSegments(CameraTiffData(), {mpf});
  // The segment's bytes stand once in the file; its MP header lies behind
  // the marker, the length and "MPF" with its zero byte.
  const auto segment = std::search(file.begin(), file.end(), mpf.data().begin(), mpf.data().end());
  ASSERT_NE(segment, file.end());
  const uint32_t header = static_cast<uint32_t>(segment - file.begin()) + 8;
  uint32_t next = 0;
  const ByteView mp(mpf.data().data(), mpf.size());
  ASSERT_TRUE(mp.U32Big(8 + 4, &next));  // the IFD0 offset of the MP header
  uint16_t entries = 0;
  ASSERT_TRUE(mp.U16Big(8 + next, &entries));
  next += 2 + 12u * entries;
  ASSERT_TRUE(mp.U32Big(8 + next, &next));  // the next-IFD offset
  ASSERT_NE(next, 0u);
  const LossReport report = Report(file, EditKind::kKMetaLong);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.items[0].name, "MP Attribute IFD") << Lines(report);
  EXPECT_EQ(report.items[0].offset, header + next) << Lines(report);
}

TEST(LossReport, ImagesBehindTheMainImageAreFoundFromTheMpHeader) {
  const std::vector<uint8_t> tiff = CameraTiffData();
  // A segment between the MP header and the scan that the rebuild drops
  // moves the header closer to the dependent image.
  const std::vector<uint8_t> file =
      test::JpegWithSegments(tiff, {MpfSegment(), test::Segment(0xFFCC, Bytes().U8(0).U8(0x11))});
  const LossReport report = Report(file, EditKind::kDate);
  ASSERT_EQ(report.items.size(), 2u) << Lines(report);
  EXPECT_EQ(report.items[1].kind, LossKind::kBroken);
  EXPECT_EQ(report.items[1].place, LossPlace::kMpf);
  EXPECT_NE(report.items[1].detail.find("moves the header 6 bytes closer"), std::string::npos)
      << Lines(report);
}

TEST(LossReport, BytesBehindTheImage) {
  const std::vector<uint8_t> tiff = CameraTiffData();
  const Bytes data = Bytes().Str("other program's trailer");
  const std::vector<uint8_t> with_data = test::JpegWithSegments(tiff, {}, data);
  // The clip edit puts its clip image where they were; the format 3
  // conversion cuts the image behind its end; the date edit keeps them.
  ExpectOnly(Report(with_data, EditKind::kClip),
             {LossKind::kDropped, LossPlace::kTrailer, 0, "make way for the clip"});
  ExpectOnly(Report(with_data, EditKind::kModify),
             {LossKind::kDropped, LossPlace::kTrailer, 0, "cut behind its end"});
  EXPECT_TRUE(Report(with_data, EditKind::kDate).empty());
  // Padding is no data.
  EXPECT_TRUE(Report(test::JpegWithSegments(tiff, {}, Bytes().Fill(1000, 0x1A)), EditKind::kModify).empty());
}

TEST(LossReport, KMetaSegmentsRebuiltFromTheRecord) {
  const std::vector<uint8_t> tiff = CameraTiffData();
  const Bytes first = test::KMetaSegment()
                          .Directory(1)
                          .Entry(1, Bytes().Cstr("A"))
                          .Entry(7, Bytes().Str("xyz"))
                          .End()
                          .Build();
  ExpectOnly(Report(test::JpegWithSegments(tiff, {first}), EditKind::kKMeta),
             {LossKind::kDropped, LossPlace::kKMeta, 7, "entries 1, 2, 3, 16 and 18 only"});
  // Continuation segments that no relation refers to are not carried.
  const Bytes plain =
      test::KMetaSegment().Directory(1).Entry(1, Bytes().Cstr("A")).Relations({{0, 0}}).End().Build();
  const Bytes continuation = test::KMetaSegment().Header(1).Chunk(Bytes().Str("chunk")).Build();
  ExpectOnly(Report(test::JpegWithSegments(tiff, {plain, continuation}), EditKind::kClip),
             {LossKind::kDropped, LossPlace::kKMeta, 0, "no relation refers to relation data"});
  // A date edit carries the KMETA segments as they stand.
  EXPECT_TRUE(Report(test::JpegWithSegments(tiff, {first, continuation}), EditKind::kDate).empty());
}

// ---------------------------------------------------------------------------
// QuickTime, RIFF and the edit's own new value
// ---------------------------------------------------------------------------

TEST(LossReport, TheKestPayloadKeepsTheExifAndKMetaSegmentsOnly) {
  const Bytes payload =
      Of(test::JpegBuilder().App1(CameraTiffData()).Raw(test::Segment(0xFFFE, Bytes().Str("note"))));
  Bytes movie = test::qt::CameraMovie(payload);
  movie.Str("trailing");
  const LossReport report = Report(movie.data(), EditKind::kClip);
  ASSERT_EQ(report.items.size(), 2u) << Lines(report);
  EXPECT_EQ(report.items[0].place, LossPlace::kTrailer);
  EXPECT_EQ(report.items[1].place, LossPlace::kSegment);
  EXPECT_EQ(report.items[1].tag, 0xFFFE);
}

// A clip image of any bytes behind the KEST payload's segments, located by
// the maker note: never read as segments, kept by the KMETA rewrite, and
// replaced on purpose by a new clip; other bytes behind the segments are
// not kept.
TEST(LossReport, TheKestPayloadKeepsTheClipImageTheMakerNoteLocates) {
  const Bytes clip = Bytes().Append(test::Segment(0xFFFE, Bytes().Str("note"))).Fill(40, 0x11);
  auto movie = [&](const Bytes& behind_clip) {
    return test::qt::CameraMovie(test::KestContentWithClip(Bytes(), clip, behind_clip)).data();
  };
  for (EditKind kind : {EditKind::kKMetaLong, EditKind::kClip}) {
    const LossReport report = Report(movie(Bytes()), kind);
    EXPECT_TRUE(report.empty()) << Lines(report);
  }
  const LossReport report = Report(movie(Bytes().Str("other data")), EditKind::kKMetaLong);
  ExpectOnly(report, {LossKind::kDropped, LossPlace::kSegment, 0,
                      "10 bytes behind its segments that are not "
                      "the clip image"});
}

TEST(LossReport, NewValuesCutToTheirRoom) {
  using test::riff::List;
  // A WAVE file whose ICRD item is shorter than the new date.
  const Bytes wave = test::riff::File(
      "WAVE",
      test::Join({test::riff::WaveFmt(test::riff::kMuLaw8k),
                  List("INFO", test::riff::TextItems({{"ICRD", "2004"}})),
                  List("exif", test::riff::TextItems({{"etim", "09:05:02"}})), test::riff::WaveData(8)}));
  ExpectOnly(Report(wave.data(), EditKind::kDate),
             {LossKind::kCut, LossPlace::kNewValue, 0, "keeps its size of 5"});

  // A memo longer than the room: 256 bytes in a JPEG; the eucm item's size
  // in a WAVE file (not for a memo of 16-bit units, which the WAVE setter
  // refuses).
  EditPlan memo = PlanEdit(EditKind::kMemo, Container::kJpeg);
  memo.new_text_known = true;
  memo.new_text_bytes = 300;
  LossReport report;
  const std::vector<uint8_t> jpeg = CameraJpeg().Build();
  ASSERT_EQ(ReportLoss(ByteView(jpeg.data(), jpeg.size()), memo, &report), XIF_OK);
  ExpectOnly(report, {LossKind::kCut, LossPlace::kNewValue, 37510, "the first 256"});

  const Bytes camera_wave = test::riff::CameraWave();
  EditPlan wave_memo = PlanEdit(EditKind::kMemo, Container::kWave);
  wave_memo.new_text_known = true;
  wave_memo.new_text_bytes = 200;
  wave_memo.new_text_code = XIF_MEMO_ASCII;
  const ByteView wave_image(camera_wave.data().data(), camera_wave.size());
  ASSERT_EQ(ReportLoss(wave_image, wave_memo, &report), XIF_OK);
  ExpectOnly(report, {LossKind::kCut, LossPlace::kNewValue, 0, "the \"eucm\" item keeps its size"});
  wave_memo.new_text_code = XIF_MEMO_UNICODE;
  ASSERT_EQ(ReportLoss(wave_image, wave_memo, &report), XIF_OK);
  EXPECT_TRUE(report.empty()) << Lines(report);
}

// ---------------------------------------------------------------------------
// Robustness
// ---------------------------------------------------------------------------

// A file with a bit of everything the report looks at.
std::vector<uint8_t> RichFile() {
  CameraJpeg jpeg;
  jpeg.extra = [](TiffBuilder& t) {
    t.Ascii(315, "artist").Exif().Ascii(0xA420, "id").Shorts(34855, std::vector<uint16_t>(300, 100)).Ifd0();
  };
  jpeg.maker_note = std::string(1400, 'n');
  const std::vector<uint8_t> tiff = jpeg.Tiff();
  return test::JpegWithSegments(tiff,
                                {MpfSegment([](TiffBuilder& t) { t.Long(45060, 1); }),
                                 test::KMetaSegment().Directory(0).Entry(9, Bytes().Str("x")).End().Build()},
                                Bytes().Str("tail"));
}

TEST(LossReport, EveryTruncatedPrefixGivesAResult) {
  const std::vector<uint8_t> file = RichFile();
  const uint32_t live = platform::MemLiveBlocks();
  for (EditKind kind : {EditKind::kClip, EditKind::kKMetaLong}) {
    for (size_t n = 0; n < file.size(); ++n) {
      LossReport report;
      const ByteView prefix(file.data(), n);
      ReportLoss(prefix, PlanEdit(kind, Container::kJpeg), &report);
    }
  }
  const std::vector<uint8_t> tiff = TiffWithIfd2();
  for (size_t n = 0; n < tiff.size(); ++n) {
    LossReport report;
    ReportLoss(ByteView(tiff.data(), n), PlanEdit(EditKind::kKMeta, Container::kTiff), &report);
  }
  const LossReport whole = Report(file, EditKind::kClip);
  EXPECT_GE(whole.items.size(), 6u) << Lines(whole);
  EXPECT_EQ(platform::MemLiveBlocks(), live) << "the report left memory blocks behind";
}

TEST(LossReport, TheParseFailureIsTheResult) {
  // A DQT table of 16-bit precision makes the scan fail, as the edit would.
  std::vector<uint8_t> file =
      test::JpegWithSegments(CameraJpeg().Tiff(), {test::Segment(0xFFDB, Bytes().U8(0x10).Zeros(128))});
  Report(file, EditKind::kDate, XIF_ERR_FORMAT);
  // A container the edit does not write gives an empty report.
  EXPECT_TRUE(Report(test::riff::CameraWave().data(), EditKind::kRotate).empty());
  // A file that no edit writes is not one that would lose nothing.
  const std::vector<uint8_t> text(4096, 'x');
  const std::vector<uint8_t> zeros(4096, 0);
  const std::vector<uint8_t> other_riff = test::riff::File("CDXA", Bytes().Zeros(16)).data();
  for (const std::vector<uint8_t>* bytes : {&text, &zeros, &other_riff}) {
    for (EditKind kind : kEdits) Report(*bytes, kind, XIF_ERR_FORMAT);
  }
}

}  // namespace
}  // namespace molva
