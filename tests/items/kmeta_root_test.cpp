// Tests of the KMETA root readers and writers (GetXIFKMetaRootMem(EX),
// PutXIFKMetaRootMem(EX)): the values read, the text each form exchanges,
// round trips through the writers on JPEG, TIFF and QuickTime files, what
// a rewrite keeps (continuation segments, a camera's data offset, the word
// table, the free-area items, the MPF dependent image and the clip image),
// the refusals, and that nothing is left allocated on any path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/container.h"
#include "core/tag_bits.h"
#include "items/kmeta_access.h"
#include "maker/kmeta.h"
#include "maker/maker_note.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/tiff_builder.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;
using test::ChunkRead;
using test::GetChunk;
using test::GetRoot;
using test::JpegBuilder;
using test::KMetaSegment;
using test::PutRoot;
using test::RootRead;
using test::RootWrite;
using test::TiffBuilder;
namespace opt = kmeta_option;
namespace inject = platform::inject;

using Relations = std::vector<std::pair<uint16_t, uint16_t>>;

const std::string kNames("A\0BC\0", 5);

Bytes NamesEntry() { return Bytes().Cstr("A").Cstr("BC"); }

// A first segment as a camera writes it: two relations, the first with two
// chunks in the chain 1 -> 2.
Bytes CameraFirst(bool little) {
  return KMetaSegment(little)
      .Directory(2, "ASCII")
      .Entry(1, NamesEntry())
      .Entry(2, Bytes().Str("hello"))
      .Relations({{1, 2}, {0, 0}})
      .End()
      .Build();
}

// The chain of relation 1: chunk "first" in segment 1, chunk "second"
// starting there and ending in segment 2 (written in the other byte order).
Bytes CameraChain(bool little) {
  return test::Join({KMetaSegment(little)
                         .Header(1, 2)
                         .Chunk(Bytes().Str("first"))
                         .ChunkLength(6)
                         .Raw(Bytes().Str("sec"))
                         .Build(),
                     KMetaSegment(!little).Header(2, 0).Raw(Bytes().Str("ond")).ChunkLength(0).Build()});
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

void ExpectRoot(const RootRead& r, uint16_t count, uint16_t charset, const std::string& names,
                const std::string& text, const Relations& relations) {
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.count, count);
  EXPECT_EQ(r.charset, charset);
  EXPECT_EQ(r.names, names);
  EXPECT_EQ(r.text, text);
  EXPECT_EQ(r.relations, relations);
  EXPECT_FALSE(r.wrote_past);
}

class KMetaRoot : public test::NoLeakTest {};

TEST_F(KMetaRoot, ReadsTheRootOfAJpegInEitherByteOrder) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const std::vector<uint8_t> jpeg = test::KMetaJpeg(test::Join({CameraFirst(little), CameraChain(little)}));
    for (bool ex : {false, true}) {
      ExpectRoot(GetRoot(jpeg, ex), 2, XIF_CHARSET_ASCII, kNames, "hello", {{1, 2}, {0, 0}});
    }
  }
}

// A table the file lacks reads as zero entries for the count; a table
// longer than the relation room never reaches the caller.
TEST_F(KMetaRoot, RelationsWithoutATable) {
  const std::vector<uint8_t> jpeg =
      test::KMetaJpeg(KMetaSegment().Directory(3, "JIS").Entry(2, Bytes().Str("t")).End().Build());
  ExpectRoot(GetRoot(jpeg, false), 3, XIF_CHARSET_JIS, "", "t", {{0, 0}, {0, 0}, {0, 0}});
  const std::vector<uint8_t> many = test::KMetaJpeg(KMetaSegment().Directory(500, "JIS").End().Build());
  const RootRead r = GetRoot(many, false);
  ASSERT_EQ(r.result, XIF_OK);
  EXPECT_EQ(r.count, 500u);
  EXPECT_EQ(r.relations.size(), 20u);
  EXPECT_FALSE(r.wrote_past);
}

TEST_F(KMetaRoot, AJpegWithoutKMetaGetsAFirstSegment) {
  std::vector<uint8_t> jpeg = test::KMetaJpeg(Bytes());
  for (bool ex : {false, true}) EXPECT_EQ(GetRoot(jpeg, ex).result, XIF_ERR_NO_ITEM);
  ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{2, XIF_CHARSET_SJIS, kNames, "memo"}), XIF_OK);
  for (bool ex : {false, true})
    ExpectRoot(GetRoot(jpeg, ex), 2, XIF_CHARSET_SJIS, kNames, "memo", {{0, 0}, {0, 0}});

  // One KMETA segment, big-endian, with the header the writer gives it.
  const auto segments = test::App5SegmentsOf(jpeg);
  ASSERT_EQ(segments.size(), 1u);
  const std::vector<uint8_t>& s = segments[0];
  EXPECT_EQ(test::Slice(s, 4, 6), Text(std::string("KMETA\0", 6)));
  EXPECT_EQ(test::Be16(s, 10), 0x4D4D);
  EXPECT_EQ(test::Be16(s, 12), 0x0100);
  EXPECT_EQ(test::Be16(s, 14), 0u);
  EXPECT_EQ(test::Be16(s, 16), 0u);
  EXPECT_EQ(test::Be16(s, 18), 10u);
  EXPECT_EQ(test::Be16(s, 20), 2u);
  EXPECT_EQ(test::Slice(s, 22, 8), Text(std::string("S-JIS\0\0\0", 8)));
}

TEST_F(KMetaRoot, CharacterSetsAsWrittenAndReadBack) {
  const struct {
    uint16_t code;
    const char* name;  // 8 bytes in the segment
    uint16_t read;
  } rows[] = {
      {0, "\0\0\0\0\0\0\0\0", 0}, {1, "ASCII\0\0\0", 1},       {2, "JIS\0\0\0\0\0", 2},
      {3, "UNICODE\0", 3},        {4, "S-JIS\0\0\0", 4},       {5, "8859-1\0\0", 5},
      {6, "Big5\0\0\0\0", 6},     {7, "GB2312\0\0", 7},        {8, "KSC5601\0", 8},
      {9, "8859-5\0\0", 9},       {10, "\0\0\0\0\0\0\0\0", 0}, {0xFFFF, "\0\0\0\0\0\0\0\0", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    std::vector<uint8_t> jpeg = test::KMetaJpeg(CameraFirst(false));
    ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{1, row.code, "", ""}), XIF_OK);
    EXPECT_EQ(GetRoot(jpeg, false).charset, row.read);
    EXPECT_EQ(test::Slice(test::App5SegmentsOf(jpeg).at(0), 22, 8), Text(std::string(row.name, 8)));
  }
}

// A long text of the largest size the record holds, with the text entry
// beside it.
std::vector<uint8_t> LongTextJpeg(const std::string& charset, const std::string& long_text) {
  return test::KMetaJpeg(KMetaSegment()
                             .Directory(0, charset)
                             .Entry(2, Bytes().Str("short"))
                             .Entry(18, Bytes().Str(long_text))
                             .End()
                             .Build());
}

TEST_F(KMetaRoot, TheTextEachFormReads) {
  const std::string dbcs = std::string("\x82\xA0");  // one double-byte S-JIS character
  const std::string pairs_even = [&] {
    std::string s;
    while (s.size() < 2600) s += dbcs;
    return s;
  }();
  const std::string pairs_odd = "a" + pairs_even.substr(0, 2598);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    size_t plain;  // bytes of the long text the plain reader returns
  } rows[] = {
      {"ASCII, 2600 bytes: cut at 2048", LongTextJpeg("ASCII", std::string(2600, 'x')), 2048},
      {"ASCII with lead bytes: cut at 2048 all the same", LongTextJpeg("ASCII", pairs_odd), 2048},
      {"S-JIS, a character ends at 2048", LongTextJpeg("S-JIS", pairs_even), 2048},
      {"S-JIS, a character would straddle 2048", LongTextJpeg("S-JIS", pairs_odd), 2047},
      {"S-JIS, single bytes", LongTextJpeg("S-JIS", std::string(2600, 'k')), 2048},
      {"S-JIS, shorter than the cut", LongTextJpeg("S-JIS", pairs_odd.substr(0, 2001)), 2001},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RootRead plain = GetRoot(row.file, false);
    const RootRead ex = GetRoot(row.file, true);
    ASSERT_EQ(plain.result, XIF_OK);
    ASSERT_EQ(ex.result, XIF_OK);
    EXPECT_EQ(plain.text, ex.text.substr(0, row.plain));
    EXPECT_EQ(plain.text.size(), row.plain);
    EXPECT_NE(ex.text, "short");
    EXPECT_FALSE(plain.wrote_past || ex.wrote_past);
  }
  // Without a long text both read the text entry; so do both on a TIFF file,
  // long text or not.
  const std::vector<uint8_t> text_only =
      test::KMetaJpeg(KMetaSegment().Directory(0).Entry(2, Bytes().Str("short")).End().Build());
  const std::vector<uint8_t> tiff =
      test::KMetaTiff(test::Join({test::TiffLeadingSegment(), KMetaSegment(true)
                                                                  .Directory(0)
                                                                  .Entry(2, Bytes().Str("short"))
                                                                  .Entry(18, Bytes().Str("long"))
                                                                  .End()
                                                                  .Build()}));
  for (const auto& file : {text_only, tiff}) {
    for (bool ex : {false, true}) EXPECT_EQ(GetRoot(file, ex).text, "short");
  }
}

TEST(SjisCut, CharacterBoundaries) {
  const struct {
    std::string text;
    uint32_t limit;
    uint32_t cut;
  } rows[] = {
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"ab", 5, 2},
      {"a\x82\xA0", 2, 1},  // the lead byte would be the last
      {"\x82\xA0"
       "b",
       2, 2},
      {"\x9F\x40\xE0\x40", 3, 2},
      {"\xFC\x40\xFD\x40", 3, 3},  // 0xFD is no lead byte
      {"\x80\x81\x40", 2, 1},      // 0x80 is no lead byte, 0x81 is
      {"\x81\x81\x81", 2, 2},      // a lead byte as the trail of a character
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SjisCutLength(ByteView(row.text.data(), row.text.size()), row.limit), row.cut) << row.text;
  }
}

// The plain writer sets the text entry and leaves a long text as it was;
// the EX writer sets the long text, which both readers then return.
TEST_F(KMetaRoot, PlainAndExWritersAndTheLongText) {
  std::vector<uint8_t> jpeg = LongTextJpeg("ASCII", "old long");
  ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{0, XIF_CHARSET_ASCII, "", "new"}), XIF_OK);
  EXPECT_EQ(GetRoot(jpeg, false).text, "old long");
  EXPECT_EQ(GetRoot(jpeg, true).text, "old long");
  ASSERT_EQ(PutRoot(&jpeg, true, RootWrite{0, XIF_CHARSET_ASCII, "", "newer long"}), XIF_OK);
  EXPECT_EQ(GetRoot(jpeg, false).text, "newer long");
  EXPECT_EQ(GetRoot(jpeg, true).text, "newer long");
  // The text entry was written back as it was.
  test::ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.record().KMeta.Area.Text),
                        s.record().KMeta.Area.TextLength),
            "new");

  // The EX writer's text fills the long-text room; the plain one's the text room.
  std::vector<uint8_t> full = test::KMetaJpeg(Bytes());
  ASSERT_EQ(PutRoot(&full, true, RootWrite{0, XIF_CHARSET_ASCII, "", std::string(2600, 'L')}), XIF_OK);
  EXPECT_EQ(GetRoot(full, true).text, std::string(2600, 'L'));
  EXPECT_EQ(GetRoot(full, false).text, std::string(2048, 'L'));
}

// Every chunk of every relation, as the relation reader gathers it.
std::vector<std::vector<uint8_t>> AllChunks(const std::vector<uint8_t>& file, bool ex, uint16_t relations,
                                            uint16_t chunks) {
  std::vector<std::vector<uint8_t>> all;
  for (uint16_t r = 1; r <= relations; ++r) {
    for (uint16_t c = 1; c <= chunks; ++c) {
      ChunkRead read = GetChunk(file, ex, r, c);
      all.push_back(read.result == XIF_OK ? read.bytes : Text("result " + std::to_string(read.result)));
    }
  }
  return all;
}

TEST_F(KMetaRoot, ContinuationSegmentsSurviveARootRewrite) {
  // Relation 1: chain 1 -> 2; relation 2: segment 3 alone, written between
  // them with an unrelated APP5 segment.
  const Bytes first = KMetaSegment(true)
                          .Directory(2, "ASCII")
                          .Entry(1, NamesEntry())
                          .Relations({{1, 2}, {3, 1}})
                          .End()
                          .Build();
  const Bytes segment1 = KMetaSegment(true)
                             .Header(1, 2)
                             .Chunk(Bytes().Str("first"))
                             .ChunkLength(6)
                             .Raw(Bytes().Str("sec"))
                             .Build();
  const Bytes segment3 = KMetaSegment(false).Header(3, 0).Chunk(Bytes().Str("other")).Build();
  const Bytes segment2 = KMetaSegment(false).Header(2, 0).Raw(Bytes().Str("ond")).ChunkLength(0).Build();
  const Bytes other = test::App5Segment("OTHER\0", Bytes().Str("x"));
  const std::vector<uint8_t> original =
      test::KMetaJpeg(test::Join({first, segment1, other, segment3, segment2}));
  const auto before = AllChunks(original, false, 2, 2);
  ASSERT_EQ(before[0], Text("first"));
  ASSERT_EQ(before[1], Text("second"));
  ASSERT_EQ(before[2], Text("other"));

  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "EX" : "plain");
    std::vector<uint8_t> jpeg = original;
    ASSERT_EQ(PutRoot(&jpeg, ex, RootWrite{2, XIF_CHARSET_ASCII, "X", std::string(300, 't')}), XIF_OK);
    EXPECT_EQ(AllChunks(jpeg, ex, 2, 2), before);
    ExpectRoot(GetRoot(jpeg, ex), 2, XIF_CHARSET_ASCII, "X", std::string(300, 't'), {{1, 2}, {3, 1}});
    // The new first segment, the continuation segments byte for byte in
    // their old order, and the other APP5 segment kept by the splice.
    const auto segments = test::App5SegmentsOf(jpeg);
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(segments[1], segment1.data());
    EXPECT_EQ(segments[2], segment3.data());
    EXPECT_EQ(segments[3], segment2.data());
    EXPECT_EQ(segments[4], other.data());
    // A second rewrite carries them over again.
    ASSERT_EQ(PutRoot(&jpeg, ex, RootWrite{2, XIF_CHARSET_ASCII, "Y", "u"}), XIF_OK);
    EXPECT_EQ(AllChunks(jpeg, ex, 2, 2), before);
  }
}

TEST_F(KMetaRoot, ALittleEndianFirstSegmentComesBackBigEndianWithTheSameValues) {
  const std::vector<uint8_t> original = test::KMetaJpeg(KMetaSegment(true)
                                                            .Directory(2, "8859_1")
                                                            .Entry(1, NamesEntry())
                                                            .Entry(2, Bytes().Str("text"))
                                                            .Words({0x1234, 0x5678})
                                                            .Relations({{0, 0}, {0, 0}})
                                                            .Entry(18, Bytes().Str("long"))
                                                            .End()
                                                            .Build());
  std::vector<uint8_t> jpeg = original;
  ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{2, XIF_CHARSET_8859_1, kNames, "text"}), XIF_OK);
  for (bool ex : {false, true}) {
    const RootRead before = GetRoot(original, ex);
    const RootRead after = GetRoot(jpeg, ex);
    ExpectRoot(after, before.count, before.charset, before.names, before.text, before.relations);
  }
  test::ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  const KMetaArea& a = s.record().KMeta.Area;
  EXPECT_EQ(a.ByteOrder, 0x4D4D);
  EXPECT_EQ(s.scan().KMetaOptions & opt::kLittleEndian, 0u);
  EXPECT_EQ(a.Words[0], 0x1234);
  EXPECT_EQ(a.Words[1], 0x5678);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.CharacterSet), 8), std::string("8859-1\0\0", 8));
}

// The chunk data of continuation segments starts at the first segment's
// data offset: a camera's offset above 10 is kept, so the carried chunks
// still read.
TEST_F(KMetaRoot, ACamerasDataOffsetIsKept) {
  std::vector<uint8_t> jpeg = test::KMetaJpeg(test::Join({
      KMetaSegment().Header(0, 0, 14).Directory(1).Relations({{1, 1}}).End().Build(),
      KMetaSegment().Header(1, 0, 14).Chunk(Bytes().Str("chunk")).Build(),
  }));
  ASSERT_EQ(GetChunk(jpeg, false, 1, 1).bytes, Text("chunk"));
  ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{1, XIF_CHARSET_ASCII, "n", "t"}), XIF_OK);
  EXPECT_EQ(GetChunk(jpeg, false, 1, 1).bytes, Text("chunk"));
  EXPECT_EQ(test::Be16(test::App5SegmentsOf(jpeg).at(0), 18), 14u);
  ExpectRoot(GetRoot(jpeg, false), 1, XIF_CHARSET_ASCII, "n", "t", {{1, 1}});
}

// A free area that the APP1's IFD0 names (here a user-comment item) goes
// into the rewritten APP1 as it was, in both forms.
TEST_F(KMetaRoot, TheApp1FreeAreaIsCarried) {
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "EX" : "plain");
    test::TiffBuilder t(test::kBig);
    t.Ifd0().Ascii(271, "KESTO      ").Ascii(272, "QX-7");
    t.FreeArea(test::FreeItem(false, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("memo")).data());
    t.Exif().Undefined(36864, {'0', '2', '2', '0'});
    std::vector<uint8_t> jpeg = test::KMetaJpeg(Bytes(), t.Build());
    {
      test::ScannedJpeg before(jpeg);
      ASSERT_EQ(before.result(), XIF_OK);
      ASSERT_STREQ(before.tiff().Ifd0.FreeArea.UserComment, "memo");
    }
    ASSERT_EQ(PutRoot(&jpeg, ex, RootWrite{1, XIF_CHARSET_ASCII, "n", "t"}), XIF_OK);
    test::ScannedJpeg scanned(jpeg);
    ASSERT_EQ(scanned.result(), XIF_OK);
    EXPECT_STREQ(scanned.tiff().Ifd0.FreeArea.UserComment, "memo");
    ExpectRoot(GetRoot(jpeg, ex), 1, XIF_CHARSET_ASCII, "n", "t", {{0, 0}});
  }
}

// A word table must hold one word per entry: it follows the new count,
// words read kept, new ones zero.
TEST_F(KMetaRoot, TheWordTableFollowsTheCount) {
  const std::vector<uint8_t> original =
      test::KMetaJpeg(KMetaSegment().Directory(2).Words({7, 8}).Relations({{0, 3}, {0, 4}}).End().Build());
  const struct {
    uint16_t count;
    std::vector<uint16_t> words;
    Relations relations;
  } rows[] = {
      {0, {}, {}},
      {1, {7}, {{0, 3}}},
      {2, {7, 8}, {{0, 3}, {0, 4}}},
      {3, {7, 8, 0}, {{0, 3}, {0, 4}, {0, 0}}},
      {20, {7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    std::vector<uint8_t> jpeg = original;
    ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{row.count, XIF_CHARSET_ASCII, "", ""}), XIF_OK);
    const RootRead r = GetRoot(jpeg, false);
    ASSERT_EQ(r.result, XIF_OK);
    if (!row.relations.empty()) {
      EXPECT_EQ(r.relations, row.relations);
    }
    test::ScannedJpeg s(jpeg);
    ASSERT_EQ(s.result(), XIF_OK);
    const KMetaArea& a = s.record().KMeta.Area;
    ASSERT_EQ(a.WordsLength, 2u * row.count);
    EXPECT_EQ(std::vector<uint16_t>(a.Words, a.Words + row.count), row.words);
  }
}

TEST_F(KMetaRoot, RefusesWhatDoesNotFitItsRoom) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(CameraFirst(false));
  const std::vector<uint8_t> tiff = test::KMetaTiff(Bytes());
  const std::vector<uint8_t> movie = test::KMetaMovie(Bytes());
  const struct {
    const char* name;
    const std::vector<uint8_t>& file;
    bool ex;
    RootWrite root;
    ResultCode result;
  } rows[] = {
      {"20 relations", jpeg, false, {20, 1, "", ""}, XIF_OK},
      {"21 relations", jpeg, false, {21, 1, "", ""}, XIF_ERR_PARAM},
      {"names of 2560 bytes", jpeg, false, {0, 1, std::string(2560, 'n'), ""}, XIF_OK},
      {"names of 2561 bytes", jpeg, false, {0, 1, std::string(2561, 'n'), ""}, XIF_ERR_PARAM},
      {"plain text of 2560 bytes", jpeg, false, {0, 1, "", std::string(2560, 't')}, XIF_OK},
      {"plain text of 2561 bytes", jpeg, false, {0, 1, "", std::string(2561, 't')}, XIF_ERR_PARAM},
      {"EX long text of 2600 bytes", jpeg, true, {0, 1, "", std::string(2600, 't')}, XIF_OK},
      {"EX long text of 2601 bytes", jpeg, true, {0, 1, "", std::string(2601, 't')}, XIF_ERR_PARAM},
      {"EX movie long text of 2600 bytes", movie, true, {0, 1, "", std::string(2600, 't')}, XIF_OK},
      {"EX movie long text of 2601 bytes", movie, true, {0, 1, "", std::string(2601, 't')}, XIF_ERR_PARAM},
      {"EX TIFF text of 2560 bytes", tiff, true, {0, 1, "", std::string(2560, 't')}, XIF_OK},
      {"EX TIFF text of 2561 bytes", tiff, true, {0, 1, "", std::string(2561, 't')}, XIF_ERR_PARAM},
      {"plain TIFF, 21 relations", tiff, false, {21, 1, "", ""}, XIF_ERR_PARAM},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> file = row.file;
    ASSERT_EQ(PutRoot(&file, row.ex, row.root), row.result);
    if (row.result == XIF_OK) {
      const RootRead r = GetRoot(file, row.ex);
      EXPECT_EQ(r.count, row.root.count);
      EXPECT_EQ(r.names, row.root.names);
      EXPECT_EQ(r.text, row.root.text);
    }
  }
}

// A first segment that would not fit the 65535-byte length field is
// refused; nothing broken is written.
TEST_F(KMetaRoot, RefusesAFirstSegmentBeyondTheSegmentLength) {
  const std::vector<uint8_t> original =
      test::KMetaJpeg(KMetaSegment().Header(0, 0, 63000).Directory(0).End().Build());
  std::vector<uint8_t> jpeg = original;
  EXPECT_EQ(PutRoot(&jpeg, true, RootWrite{0, 1, "", std::string(2600, 't')}), XIF_ERR_PARAM);
  EXPECT_EQ(PutRoot(&jpeg, false, RootWrite{0, 1, std::string(2560, 'n'), std::string(2560, 't')}),
            XIF_ERR_PARAM);
  ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{0, 1, "fits", "too"}), XIF_OK);
  ExpectRoot(GetRoot(jpeg, false), 0, 1, "fits", "too", {});
}

TEST_F(KMetaRoot, ContainersAndBrokenFiles) {
  const Bytes root = KMetaSegment().Directory(1, "Big5").Entry(2, Bytes().Str("movie")).End().Build();
  const std::vector<uint8_t> movie = test::KMetaMovie(root);
  const std::vector<uint8_t> skeleton = test::qt::Skeleton(Bytes().Append(movie)).data();
  const std::vector<uint8_t> broken =
      test::KMetaJpeg(KMetaSegment().OrderWord(0x494D).Directory(0).End().Build());
  const std::vector<uint8_t> tiff_broken =
      test::KMetaTiff(KMetaSegment().OrderWord(0x494D).Directory(0).End().Build());
  const std::vector<uint8_t> wave = test::riff::CameraWave().data();
  const std::vector<uint8_t> garbage = Text("not an image at all");
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    ResultCode plain;
    ResultCode ex;
  } rows[] = {
      {"QuickTime movie", movie, XIF_ERR_FORMAT, XIF_OK},
      {"QuickTime skeleton", skeleton, XIF_ERR_FORMAT, XIF_OK},
      {"KMETA byte order \"IM\" in a JPEG", broken, XIF_ERR_FORMAT, XIF_ERR_FORMAT},
      {"KMETA byte order \"IM\" in a TIFF free area: no root", tiff_broken, XIF_ERR_NO_ITEM, XIF_ERR_NO_ITEM},
      {"WAVE", wave, XIF_ERR_FORMAT, XIF_ERR_FORMAT},
      {"no image", garbage, XIF_ERR_FORMAT, XIF_ERR_FORMAT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetRoot(row.file, false).result, row.plain);
    const RootRead ex = GetRoot(row.file, true);
    EXPECT_EQ(ex.result, row.ex);
    if (row.ex == XIF_OK) ExpectRoot(ex, 1, XIF_CHARSET_BIG5, "", "movie", {{0, 0}});
  }

  // The writers: the plain form refuses movies; the EX form rewrites a
  // whole movie but not a skeleton; the rest as the readers.
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool ex;
    ResultCode result;
  } writes[] = {
      {"QuickTime, plain", movie, false, XIF_ERR_FORMAT},
      {"QuickTime skeleton, EX", skeleton, true, XIF_ERR_FORMAT},
      {"KMETA byte order \"IM\"", broken, false, XIF_ERR_FORMAT},
      {"WAVE", wave, true, XIF_ERR_FORMAT},
      {"no image", garbage, false, XIF_ERR_FORMAT},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    std::vector<uint8_t> file = w.file;
    EXPECT_EQ(PutRoot(&file, w.ex, RootWrite{}), w.result);
  }
}

TEST_F(KMetaRoot, AStatedSizeBeyondTheBlock) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(CameraFirst(false));
  MemBlock block = test::MakeBlock(jpeg);
  EXPECT_EQ(test::GetRootOf(block, static_cast<uint32_t>(jpeg.size() + 1), false).result, XIF_ERR_PARAM);
  uint32_t size = static_cast<uint32_t>(jpeg.size() + 1);
  uint16_t count = 0, charset = 0, length = 0;
  EXPECT_EQ(PutXIFKMetaRootMem(&block, &size, &count, &charset, &length, "", &length, ""), XIF_ERR_PARAM);
  EXPECT_EQ(test::BlockBytes(block), jpeg);
  MemBlockFree(block);
}

// What the movie's KEST atom holds after a rewrite: the new APP1 and
// KMETA segments, then the clip image the maker note locates, whatever its
// bytes: a JPEG, bytes of no format, bytes that read as marker segments.
TEST_F(KMetaRoot, ExWriterOnAQuickTimeMovie) {
  const struct {
    const char* name;
    Bytes clip;
  } rows[] = {
      {"a JPEG", Bytes().Append(test::MinimalJpeg(8, 8))},
      {"bytes of no format", Bytes().Str("CLIP").Fill(300, 0xC3)},
      {"bytes that read as segments",
       Bytes().U16BE(0xFFFE).U16BE(6).Str("note").U16BE(0xFFE5).U16BE(4).U16BE(0).Fill(40, 0x11)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The KEST content: the Exif APP1 and the KMETA segments, then the clip
    // image that the maker note names.
    const Bytes& clip = row.clip;
    const uint32_t clip_length = static_cast<uint32_t>(clip.size());
    const std::vector<uint8_t> original =
        test::qt::CameraMovie(test::KestContentWithClip(CameraFirst(true), clip)).data();
    std::vector<uint8_t> movie = original;
    ASSERT_EQ(PutRoot(&movie, true, RootWrite{2, XIF_CHARSET_UNICODE, kNames, std::string(1000, 'L')}),
              XIF_OK);
    ASSERT_EQ(DetectContainer(ByteView(movie.data(), movie.size())), Container::kQuickTime);
    ExpectRoot(GetRoot(movie, true), 2, XIF_CHARSET_UNICODE, kNames, std::string(1000, 'L'),
               {{1, 2}, {0, 0}});
    EXPECT_EQ(GetRoot(test::qt::Skeleton(Bytes().Append(movie)).data(), true).text, std::string(1000, 'L'));
    EXPECT_EQ(GetRoot(movie, false).result, XIF_ERR_FORMAT);

    // The clip image follows the new segments in the KEST atom, and the
    // maker note's tag 0x1004 points at it from the TIFF header (10 bytes
    // into the content); tag 0x1005 keeps its length.
    const std::string kest_type = "KEST";
    auto at = std::search(movie.begin(), movie.end(), kest_type.begin(), kest_type.end());
    ASSERT_NE(at, movie.end());
    const size_t content_at = static_cast<size_t>(at - movie.begin()) + 4;
    test::ScannedJpeg s(
        std::vector<uint8_t>(movie.begin() + static_cast<ptrdiff_t>(content_at), movie.end()));
    MakerNoteFlags flags;
    MakerNoteRecord note;
    const ExifIfdRecord& exif = s.tiff().ExifIfd;
    ASSERT_EQ(
        ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, flags, note),
        XIF_OK);
    EXPECT_EQ(note.ClipImageLength, clip_length);
    EXPECT_EQ(test::Slice(movie, content_at + 10 + note.ClipImageOffset, clip.size()), clip.data());
    // And the clip reader finds it.
    MemBlock block = test::MakeBlock(movie), out = 0;
    uint32_t size = static_cast<uint32_t>(movie.size()), length = 0;
    ASSERT_EQ(GetXIFClipImageMem(&block, &size, &out, &length), XIF_OK);
    EXPECT_EQ(test::BlockBytes(out, length), clip.data());
    MemBlockFree(out);
    MemBlockFree(block);
  }
}

// A JPEG with an MPF dependent image and a clip image behind it: after a
// rewrite the MP entry still locates the dependent image, and the maker
// note still locates the clip image.
struct MultiPicture {
  std::vector<uint8_t> jpeg;
  std::vector<uint8_t> dependent;
  Bytes clip;
};

MultiPicture MakeMultiPicture() {
  MultiPicture m;
  m.dependent = test::MinimalJpeg(8, 8);
  m.clip = Bytes().Str("CLIP").Fill(200, 0x33);
  auto build = [&](uint32_t dependent_offset, uint32_t clip_offset) {
    TiffBuilder exif(test::kBig);
    exif.Ifd0().Ascii(271, "KESTO      ");
    exif.Exif()
        .Undefined(36864, {'0', '2', '2', '0'})
        .Undefined(37500,
                   test::TaggedBlock::MakerNote().Long(0x1004, clip_offset).Long(0x1005, 204).Build(0));
    Bytes entries;
    entries.U32BE(0x20030000).U32BE(1000).U32BE(0).U16BE(2).U16BE(0);
    entries.U32BE(0)
        .U32BE(static_cast<uint32_t>(m.dependent.size()))
        .U32BE(dependent_offset)
        .U16BE(0)
        .U16BE(0);
    TiffBuilder mpf(test::kBig);
    mpf.Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, 2).Undefined(45058, entries.data());
    JpegBuilder j;
    j.Soi().App1(exif.Build());
    const size_t mpf_at = j.size();
    j.Mpf(mpf.Build())
        .Raw(CameraFirst(false).data())
        .StandardDqt()
        .Sof0(16, 16)
        .StandardDht()
        .Sos()
        .GrayScan(16, 16)
        .Eoi();
    const size_t dependent_at = j.size();
    j.Raw(m.dependent);
    const size_t clip_at = j.size();
    j.Raw(m.clip.data());
    return std::make_tuple(j.Build(), dependent_at - (mpf_at + 8), clip_at - 12);
  };
  auto [ignored, dependent_offset, clip_offset] = build(0, 0);
  (void)ignored;
  m.jpeg = std::get<0>(build(static_cast<uint32_t>(dependent_offset), static_cast<uint32_t>(clip_offset)));
  return m;
}

// Where the file's MPF segment says the dependent image is, and where its
// maker note says the clip image is.
void ExpectPicturesReachable(const MultiPicture& m, const std::vector<uint8_t>& jpeg) {
  test::ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  ASSERT_EQ(s.flags().MpfSeen, 1u);
  // The MP header lies 8 bytes into the MPF segment.
  size_t mpf_at = 2;
  while (!(jpeg[mpf_at + 1] == 0xE2 && test::Slice(jpeg, mpf_at + 4, 4) == Text(std::string("MPF\0", 4)))) {
    mpf_at += 2u + test::Be16(jpeg, mpf_at + 2);
  }
  const MpfRecord& mpf = s.record().Mpf;
  const bool little = (s.scan().MpfHeaderBits & header_bit::kLittleEndian) != 0;
  ASSERT_FALSE(little);
  const uint32_t offset = test::Be32(std::vector<uint8_t>(mpf.MPEntry[1], mpf.MPEntry[1] + 16), 8);
  EXPECT_EQ(test::Slice(jpeg, mpf_at + 8 + offset, m.dependent.size()), m.dependent);

  MakerNoteFlags flags;
  MakerNoteRecord note;
  const ExifIfdRecord& exif = s.tiff().ExifIfd;
  ASSERT_EQ(ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, flags, note),
            XIF_OK);
  EXPECT_EQ(note.ClipImageLength, 204u);
  EXPECT_EQ(test::Slice(jpeg, 12 + note.ClipImageOffset, m.clip.size()), m.clip.data());
}

TEST_F(KMetaRoot, TheDependentImageAndTheClipImageStayReachable) {
  const MultiPicture m = MakeMultiPicture();
  ExpectPicturesReachable(m, m.jpeg);
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "EX" : "plain");
    std::vector<uint8_t> jpeg = m.jpeg;
    // A larger first segment moves the main image's data and what follows.
    ASSERT_EQ(PutRoot(&jpeg, ex, RootWrite{2, XIF_CHARSET_ASCII, kNames, std::string(999, 'm')}), XIF_OK);
    ExpectPicturesReachable(m, jpeg);
    EXPECT_EQ(GetRoot(jpeg, ex).text, std::string(999, 'm'));
    // The MPF segment stands behind the APP1 (EX: rebuilt there).
    ASSERT_GT(jpeg.size(), 100u);
    const size_t behind_app1 = 4u + test::Be16(jpeg, 4);
    EXPECT_EQ(jpeg[behind_app1 + 1], ex ? 0xE2 : 0xE5);
  }
}

// The plain writer moves a clip image's reference with the scan data when
// the maker note names one, wherever behind the scan it lies; a note
// without one stays without.
TEST_F(KMetaRoot, ThePlainWriterMovesAClipReferenceWithTheScanData) {
  const Bytes clip = Bytes().Append(test::MinimalJpeg(8, 8));
  auto build = [&](size_t gap, bool reference, uint32_t clip_offset) {
    test::TaggedBlock note = test::TaggedBlock::MakerNote().Long(3, 7);
    if (reference) note.Long(0x1004, clip_offset).Long(0x1005, static_cast<uint32_t>(clip.size()));
    TiffBuilder exif(test::kBig);
    exif.Ifd0().Ascii(271, "KESTO      ");
    exif.Exif().Undefined(36864, {'0', '2', '2', '0'}).Undefined(37500, note.Build(0));
    JpegBuilder j;
    j.Soi().App1(exif.Build()).Raw(CameraFirst(false).data()).StandardDqt().Sof0(16, 16).StandardDht().Sos();
    j.GrayScan(16, 16).Eoi().Raw(std::vector<uint8_t>(gap, 0x1A));
    const size_t clip_at = j.size();
    j.Raw(clip.data());
    return std::make_pair(j.Build(), static_cast<uint32_t>(clip_at - 12));
  };
  for (size_t gap : {size_t{0}, size_t{7}}) {
    SCOPED_TRACE(gap);
    std::vector<uint8_t> jpeg = build(gap, true, build(gap, true, 0).second).first;
    ASSERT_EQ(PutRoot(&jpeg, false, RootWrite{2, 1, kNames, std::string(500, 'p')}), XIF_OK);
    test::ScannedJpeg s(jpeg);
    MakerNoteFlags flags;
    MakerNoteRecord note;
    const ExifIfdRecord& exif = s.tiff().ExifIfd;
    ASSERT_EQ(
        ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, flags, note),
        XIF_OK);
    EXPECT_EQ(note.ClipImageLength, clip.size());
    EXPECT_EQ(test::Slice(jpeg, 12 + note.ClipImageOffset, clip.size()), clip.data());
  }
  std::vector<uint8_t> without = build(0, false, 0).first;
  ASSERT_EQ(PutRoot(&without, false, RootWrite{2, 1, kNames, std::string(500, 'p')}), XIF_OK);
  test::ScannedJpeg s(without);
  MakerNoteFlags flags;
  MakerNoteRecord note;
  const ExifIfdRecord& exif = s.tiff().ExifIfd;
  ASSERT_EQ(ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, flags, note),
            XIF_OK);
  EXPECT_EQ(flags.MakerNote & (maker_note_bit::kClipImageOffset | maker_note_bit::kClipImageLength), 0u);
  EXPECT_EQ(note.DistortionValueA, 7u);
}

// A TIFF file's free area after a rewrite: the 12-byte leading APP5
// segment, the KMETA segments and the KINFO segment, then the maker-note and
// user-comment items it held (with big-endian sizes, as the file now is).
TEST_F(KMetaRoot, TheTiffFreeArea) {
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const ByteOrder order = little ? test::kLittle : test::kBig;
    const Bytes kinfo = test::KInfoSegment(test::FreeItem(little, "mnrt", Bytes().Str("kinfo note")));
    const Bytes items = test::Join({test::FreeItem(little, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("memo")),
                                    test::FreeItem(little, "mnrt", Bytes().Str("free note"))});
    const Bytes first = KMetaSegment(little)
                            .Directory(1, "Big5")
                            .Entry(2, Bytes().Str("old"))
                            .Relations({{1, 1}})
                            .End()
                            .Build();
    // An odd size: the KINFO segment must follow it at once.
    const Bytes chain = KMetaSegment(little).Header(1).Chunk(Bytes().Str("tiff chunk!")).Build();
    const std::vector<uint8_t> original = test::KMetaTiff(test::Join({items, first, chain, kinfo}), order);
    for (bool ex : {false, true}) EXPECT_EQ(GetRoot(original, ex).charset, XIF_CHARSET_BIG5);

    std::vector<uint8_t> tiff = original;
    ASSERT_EQ(PutRoot(&tiff, false, RootWrite{1, XIF_CHARSET_BIG5, "n", "new"}), XIF_OK);
    ASSERT_EQ(test::Slice(tiff, 0, 4), Text(std::string("MM\0*", 4)));
    ExpectRoot(GetRoot(tiff, false), 1, XIF_CHARSET_BIG5, "n", "new", {{1, 1}});
    EXPECT_EQ(GetChunk(tiff, false, 1, 1).bytes, Text("tiff chunk!"));

    test::ReadTiff read(tiff);
    ASSERT_EQ(read.result(), XIF_OK);
    const IfdRecord& ifd0 = read.record().Ifd0;
    const std::vector<uint8_t> area = test::Slice(tiff, ifd0.FreeOffsets, ifd0.FreeByteCounts);
    ASSERT_EQ(test::Slice(area, 0, 12), test::TiffLeadingSegment().data());
    // APP5 segments, then exactly the two items.
    size_t at = 12;
    std::vector<std::string> ids;
    while (at + 10 <= area.size() && area[at] == 0xFF && area[at + 1] == 0xE5) {
      ids.push_back(std::string(area.begin() + at + 4, area.begin() + at + 9));
      at += 2u + test::Be16(area, at + 2);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"KMETA", "KMETA", "KINFO"}));
    const Bytes big_items =
        test::Join({test::FreeItem(false, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("memo")),
                    test::FreeItem(false, "mnrt", Bytes().Str("free note"))});
    EXPECT_EQ(test::Slice(area, at, area.size() - at), big_items.data());
    // The walk found them all again.
    const FreeAreaItems& found = ifd0.FreeArea;
    EXPECT_STREQ(found.UserComment, "memo");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.MakerNoteCopy), found.MakerNoteCopySize),
              "free note");
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(found.KMeta.KInfo.ChunkData), found.KMeta.KInfo.ChunkSize),
        "kinfo note");
  }
}

// A free area the library wrote itself holds the KMETA bytes alone: its
// byte count is their block's size.
TEST_F(KMetaRoot, ATiffWithoutKMetaGetsAFreeArea) {
  std::vector<uint8_t> plain = test::CameraTiff().Build();
  EXPECT_EQ(GetRoot(plain, false).result, XIF_ERR_NO_ITEM);
  ASSERT_EQ(PutRoot(&plain, true, RootWrite{1, XIF_CHARSET_ASCII, "n", "t"}), XIF_OK);
  ExpectRoot(GetRoot(plain, false), 1, XIF_CHARSET_ASCII, "n", "t", {{0, 0}});
  test::ReadTiff read(plain);
  ASSERT_EQ(read.result(), XIF_OK);
  const IfdRecord& ifd0 = read.record().Ifd0;
  ASSERT_TRUE(HasBit(read.scan().Ifd0Tags, ifd_tag::kFreeOffsets));
  const std::vector<uint8_t> area = test::Slice(plain, ifd0.FreeOffsets, ifd0.FreeByteCounts);
  ASSERT_EQ(test::Slice(area, 0, 12), test::TiffLeadingSegment().data());
  ASSERT_GE(area.size(), 14u);
  EXPECT_EQ(area.size(), 12u + 2u + test::Be16(area, 14));
  // The strips were carried behind the new head.
  test::ReadTiff old(test::CameraTiff().Build());
  EXPECT_EQ(test::Slice(plain, ifd0.StripOffsets[0], ifd0.StripByteCounts[0]),
            test::Slice(test::CameraTiff().Build(), old.record().Ifd0.StripOffsets[0],
                        old.record().Ifd0.StripByteCounts[0]));
}

// Every prefix of a file gives a result code, zero outputs and no write
// beyond the reported bytes; the writers leave a refused block as it was.
TEST_F(KMetaRoot, EveryTruncatedPrefix) {
  const std::vector<uint8_t> jpeg = test::KMetaJpeg(test::Join({CameraFirst(true), CameraChain(true)}));
  for (size_t n = 0; n < jpeg.size(); ++n) {
    const std::vector<uint8_t> prefix(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(n));
    for (bool ex : {false, true}) {
      const RootRead r = GetRoot(prefix, ex);
      EXPECT_FALSE(r.wrote_past) << n;
      std::vector<uint8_t> file = prefix;
      PutRoot(&file, ex, RootWrite{2, 1, "n", "t"});
      GetChunk(prefix, ex, 1, 2);
    }
  }
}

// Runs a call with the nth next allocation or lock failing.
template <class Call>
ResultCode Injected(inject::Point point, uint32_t nth, Call&& call) {
  inject::FailAt(point, nth);
  const ResultCode result = call();
  inject::Reset();
  return result;
}

// Every allocation and lock the writers and readers make, failed in turn:
// 16, the caller's block unchanged, nothing left allocated (the fixture
// checks it).
TEST_F(KMetaRoot, EveryAllocationAndLockFailure) {
  const MultiPicture m = MakeMultiPicture();
  const std::vector<uint8_t> tiff =
      test::KMetaTiff(test::Join({test::FreeItem(true, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("memo")),
                                  KMetaSegment(true).Directory(1).Relations({{1, 1}}).End().Build(),
                                  KMetaSegment(true).Header(1).Chunk(Bytes().Str("c")).Build()}));
  const std::vector<uint8_t> movie = test::KMetaMovie(CameraFirst(false));
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool ex;
  } rows[] = {{"JPEG plain", m.jpeg, false},
              {"JPEG EX", m.jpeg, true},
              {"TIFF", tiff, false},
              {"QuickTime", movie, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      bool put_done = false, get_done = false, chunk_done = false;
      for (uint32_t nth = 1; !(put_done && get_done && chunk_done) && nth < 100; ++nth) {
        SCOPED_TRACE(nth);
        MemBlock block = test::MakeBlock(row.file);
        const MemBlock original = block;
        uint32_t size = static_cast<uint32_t>(row.file.size());
        uint16_t count = 1, charset = 1, names_length = 1, text_length = 4;
        const ResultCode put = Injected(point, nth, [&] {
          return row.ex ? PutXIFKMetaRootMemEX(&block, &size, &count, &charset, &names_length, "n",
                                               &text_length, "text")
                        : PutXIFKMetaRootMem(&block, &size, &count, &charset, &names_length, "n",
                                             &text_length, "text");
        });
        if (put == XIF_OK) {
          put_done = true;
          EXPECT_EQ(test::GetRootOf(block, size, row.ex).text, "text");
        } else {
          EXPECT_EQ(put, XIF_ERR_MEMORY);
          EXPECT_EQ(block, original);
          EXPECT_EQ(test::BlockBytes(block, size), row.file);
        }
        MemBlockFree(block);

        block = test::MakeBlock(row.file);
        size = static_cast<uint32_t>(row.file.size());
        std::vector<char> names(2560), text(2600);
        uint8_t relations[80];
        const ResultCode get = Injected(point, nth, [&] {
          return row.ex ? GetXIFKMetaRootMemEX(&block, &size, &count, &charset, &names_length, names.data(),
                                               &text_length, text.data(), relations)
                        : GetXIFKMetaRootMem(&block, &size, &count, &charset, &names_length, names.data(),
                                             &text_length, text.data(), relations);
        });
        EXPECT_TRUE(get == XIF_OK || get == XIF_ERR_MEMORY) << get;
        get_done = get_done || get == XIF_OK;

        uint16_t relation = 1, chunk = 1;
        MemBlock out = 0;
        uint32_t out_size = 0;
        const ResultCode gathered = Injected(point, nth, [&] {
          return row.ex ? GetXIFKMetaRelationMemEX(&block, &size, &relation, &chunk, &out, &out_size)
                        : GetXIFKMetaRelationMem(&block, &size, &relation, &chunk, &out, &out_size);
        });
        EXPECT_TRUE(gathered == XIF_OK || gathered == XIF_ERR_MEMORY) << gathered;
        EXPECT_EQ(out != 0, gathered == XIF_OK);
        chunk_done = chunk_done || gathered == XIF_OK;
        if (out != 0) MemBlockFree(out);
        MemBlockFree(block);
      }
      EXPECT_TRUE(put_done && get_done && chunk_done);
    }
  }
}

}  // namespace
}  // namespace molva
