// Tests of the KMETA reader: first segments in both byte orders, broken
// segments, continuation segments in the three read modes, the gathering
// of a relation's chunk, KINFO segments and the free-area walk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "maker/kmeta.h"
#include "platform/platform.h"
#include "support/kmeta_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::FreeItem;
using test::FullFirstSegment;
using test::KInfoSegment;
using test::KMetaSegment;
using test::Text;
namespace opt = kmeta_option;
namespace inject = platform::inject;

// The state a scan keeps for its KMETA segments.
struct Scan {
  // ReadKMetaApp5 updates both words and the run, so what one segment leaves here is what the next
  // one is read against. A Scan therefore stands for one file, fed in file order, and a test that
  // needs a fresh start makes a new one.
  uint32_t seen = 0;
  uint32_t options = 0;
  std::unique_ptr<KMetaRun> run = std::make_unique<KMetaRun>();
  KMetaArea& area() { return run->Area; }

  // The segment goes in whole, from its FF E5 marker on, because ReadKMetaApp5 checks the length
  // field and the identifier itself.
  ResultCode Feed(const Bytes& segment) { return ReadKMetaApp5(View(segment), seen, options, *run); }
};

// The parameter is true for a little-endian ("II") segment and false for "MM". Each test of the
// suite runs once for either value.
class KMetaFirstSegment : public ::testing::TestWithParam<bool> {};

// Lengths in the area count bytes, not items: two 16-bit words give 4, two relations of two 16-bit
// numbers give 8, and the names "A" and "BC" give 5 because both closing zero bytes belong to
// them.
TEST_P(KMetaFirstSegment, KeepsHeaderAndDirectory) {
  const bool little = GetParam();
  Scan scan;
  const Bytes segment = FullFirstSegment(little).Build();
  ASSERT_EQ(scan.Feed(segment), XIF_OK);

  const KMetaArea& a = scan.area();
  EXPECT_EQ(Text(scan.run->KMetaIdentifier, 6), std::string("KMETA\0", 6));
  // Both order marks consist of two equal bytes, so this word reads the same whichever way its
  // bytes are taken. The version behind it does not: read in the wrong order, 0x0100 would come
  // out as 0x0001.
  EXPECT_EQ(a.ByteOrder, little ? 0x4949 : 0x4D4D);
  EXPECT_EQ(a.Version, 0x0100);
  EXPECT_EQ(a.SegmentNumber, 0);
  EXPECT_EQ(a.DataOffset, 10);
  EXPECT_EQ(a.EntryCount, 2);
  EXPECT_EQ(Text(a.CharacterSet, 8), std::string("S-JIS\0\0\0", 8));
  EXPECT_EQ(a.NamesTag, 1);
  EXPECT_EQ(Text(a.Names, a.NamesLength), std::string("A\0BC\0", 5));
  EXPECT_EQ(a.TextTag, 2);
  EXPECT_EQ(Text(a.Text, a.TextLength), "text");
  EXPECT_EQ(a.WordsTag, 3);
  EXPECT_EQ(a.WordsLength, 4);
  EXPECT_EQ(a.Words[0], 0x1234);
  EXPECT_EQ(a.Words[1], 0x5678);
  EXPECT_EQ(a.RelationsTag, 16);
  EXPECT_EQ(a.RelationsLength, 8);
  EXPECT_EQ(a.Relations[0].FirstSegment, 1);
  EXPECT_EQ(a.Relations[0].ChunkCount, 2);
  EXPECT_EQ(a.Relations[1].FirstSegment, 3);
  EXPECT_EQ(a.Relations[1].ChunkCount, 0);
  EXPECT_EQ(a.LongTextTag, 18);
  EXPECT_EQ(Text(a.LongText, a.LongTextLength), "long text");

  // Bits 0 to 23, 24 for the relation with chunks, 26 for "II".
  EXPECT_EQ(scan.options, 0x01FFFFFFu | (little ? opt::kLittleEndian : 0u));
  EXPECT_EQ(scan.run->KMetaOptionsCopy, scan.options);
  EXPECT_EQ(scan.seen, 1u);
  EXPECT_EQ(a.KMetaSegmentCount, 1);
  // The total counts the segment from its marker on. The collected bytes stay 0 because they grow
  // with continuation segments, and a first segment is not one.
  EXPECT_EQ(a.KMetaTotalBytes, segment.size());
  EXPECT_EQ(a.KMetaCollectedBytes, 0u);
}

TEST_P(KMetaFirstSegment, DirectoryWithOnlyCountAndCharacterSet) {
  Scan scan;
  ASSERT_EQ(scan.Feed(KMetaSegment(GetParam()).Directory(3, "ASCII").End().Build()), XIF_OK);
  EXPECT_EQ(scan.area().EntryCount, 3);
  // No entry follows the character set, so the header bits, the two directory bits and the end bit
  // are what remains. The whole word is compared, which also catches a bit set for an entry that
  // is not there.
  const uint32_t expected = opt::kFirstSegmentRead | opt::kByteOrderRead | opt::kVersionRead |
                            opt::kSegmentNumberRead | opt::kNextSegmentRead | opt::kDataOffsetRead |
                            opt::kEntryCountRead | opt::kCharacterSetRead | opt::kEndSeen |
                            (GetParam() ? opt::kLittleEndian : 0u);
  EXPECT_EQ(scan.options, expected);
}

TEST_P(KMetaFirstSegment, EntryOrderAndUnknownTagsDoNotMatter) {
  const bool little = GetParam();
  Scan in_order;
  ASSERT_EQ(in_order.Feed(FullFirstSegment(little).Build()), XIF_OK);

  // Tag 7 is unknown to the reader and has to be passed over by its length. If it were not, tag 18
  // behind it would be looked for in the middle of the 11 bytes of "passed over".
  KMetaSegment shuffled(little);
  shuffled.Directory(2, "S-JIS")
      .Entry(7, Bytes().Str("passed over"))
      .Entry(18, Bytes().Str("long text"))
      .Relations({{1, 2}, {3, 0}})
      .Entry(2, Bytes().Str("text"))
      .Words({0x1234, 0x5678})
      .Entry(1, Bytes().Cstr("A").Cstr("BC"))
      .End();
  Scan other;
  ASSERT_EQ(other.Feed(shuffled.Build()), XIF_OK);
  EXPECT_EQ(other.options, in_order.options);
  // Everything but the segment's size is the same.
  other.area().KMetaTotalBytes = in_order.area().KMetaTotalBytes;
  // The comparison takes in the unused room behind each stored value too. A stray byte from the
  // unknown entry, or from a copy that ran too long, shows here even when the recorded lengths
  // agree.
  EXPECT_EQ(std::memcmp(other.run.get(), in_order.run.get(), sizeof(KMetaRun)), 0);
}

TEST_P(KMetaFirstSegment, EveryTruncatedBodyIsRefused) {
  const Bytes segment = FullFirstSegment(GetParam()).Build();
  // ReadKMetaSegment takes the body without its first 10 bytes: 2 of marker, 2 of length and 6 of
  // identifier. The body starts at the byte order mark.
  const ByteView body = View(segment).FromOrEmpty(10);
  // The loop stops one short of the full size, so even the longest cut lacks a byte of the end
  // entry. Options and area are new for each n, and the first-segment bit must stay clear because
  // it stands for a segment read to its end.
  for (size_t n = 0; n < body.size(); ++n) {
    uint32_t options = 0;
    auto area = std::make_unique<KMetaArea>();
    EXPECT_EQ(ReadKMetaSegment(body.FirstUpTo(n), options, *area), XIF_ERR_FORMAT) << n;
    EXPECT_EQ(options & opt::kFirstSegmentRead, 0u) << n;
  }
}

struct SegmentCase {
  const char* name;
  // The function takes the byte order, so one row serves both orders and its expected code has to
  // hold for either.
  std::function<Bytes(bool little)> segment;
  ResultCode expected;
};

// A first segment whose header says "II" or "MM" but holds only n header
// bytes.
Bytes ShortHeader(bool little, size_t n) {
  Bytes header;
  // The mark is written big-endian and the four words behind it in the order it names, which makes
  // 10 bytes in all. The resize below then keeps the first n of them.
  header.U16BE(little ? 0x4949 : 0x4D4D).U16(little, 0x0100).U16(little, 0).U16(little, 0).U16(little, 10);
  header.data().resize(n);
  Bytes b;
  // The length field counts itself, the 6 identifier bytes and the n header bytes, but not the
  // marker: for n = 8 it says 16. It agrees with the bytes present, so the refusal is due to the
  // cut header and not to a wrong length.
  b.U16BE(0xFFE5).U16BE(static_cast<uint16_t>(8 + n)).Str("KMETA").U8(0).Append(header);
  return b;
}

// The rooms are tried from both sides: 2560 name bytes pass and 2561 do not, 20 words or relations
// pass and 21 do not. An entry count of 21 with no table passes, so the limit lies in the tables
// and not in the count. A table also has to fit the count: two entries need 4 bytes of words, and
// the row with a single word has 2.
const SegmentCase kFirstSegmentCases[] = {
    {"byte order IM", [](bool l) { return KMetaSegment(l).OrderWord(0x494D).Directory(0).End().Build(); },
     XIF_ERR_FORMAT},
    {"header cut", [](bool l) { return ShortHeader(l, 8); }, XIF_ERR_FORMAT},
    {"header alone", [](bool l) { return ShortHeader(l, 10); }, XIF_ERR_FORMAT},
    {"first segment numbered 1", [](bool l) { return KMetaSegment(l).Header(1).Directory(0).End().Build(); },
     XIF_ERR_FORMAT},
    {"word table shorter than N",
     [](bool l) { return KMetaSegment(l).Directory(2).Words({1}).End().Build(); }, XIF_ERR_FORMAT},
    {"relation table 2 bytes too long",
     [](bool l) {
       return KMetaSegment(l)
           .Directory(1)
           .EntryWithLength(16, 8, Bytes().U16(l, 1).U16(l, 1).U16(l, 0))
           .End()
           .Build();
     },
     XIF_ERR_FORMAT},
    {"entry data beyond the end",
     [](bool l) { return KMetaSegment(l).Directory(0).EntryWithLength(1, 50, Bytes().Str("abc")).Build(); },
     XIF_ERR_FORMAT},
    {"length word beyond the end",
     [](bool l) { return KMetaSegment(l).Directory(0).Raw(Bytes().U16(l, 1)).Build(); }, XIF_ERR_FORMAT},
    {"no end entry", [](bool l) { return KMetaSegment(l).Directory(0).Entry(1, Bytes().Cstr("A")).Build(); },
     XIF_ERR_FORMAT},
    {"directory beyond the end",
     [](bool l) {
       // Offset 18 is the header's directory offset: 10 bytes of marker, length and identifier,
       // then 8 bytes into the header. The segment is 32 bytes long, so a directory at 200 lies
       // outside it.
       Bytes b = KMetaSegment(l).Directory(0).End().Build();
       return l ? b.PatchU16LE(18, 200) : b.PatchU16BE(18, 200);
     },
     XIF_ERR_FORMAT},
    {"names longer than their room",
     [](bool l) { return KMetaSegment(l).Directory(0).Entry(1, Bytes().Fill(2561, 'n')).End().Build(); },
     XIF_ERR_FORMAT},
    {"names as long as their room",
     [](bool l) { return KMetaSegment(l).Directory(0).Entry(1, Bytes().Fill(2560, 'n')).End().Build(); },
     XIF_OK},
    {"long text longer than its room",
     [](bool l) { return KMetaSegment(l).Directory(0).Entry(18, Bytes().Fill(2601, 't')).End().Build(); },
     XIF_ERR_FORMAT},
    {"word table of 21",
     [](bool l) { return KMetaSegment(l).Directory(21).Words(std::vector<uint16_t>(21, 1)).End().Build(); },
     XIF_ERR_FORMAT},
    {"relation table of 21",
     [](bool l) {
       return KMetaSegment(l)
           .Directory(21)
           .Relations(std::vector<std::pair<uint16_t, uint16_t>>(21, {0, 0}))
           .End()
           .Build();
     },
     XIF_ERR_FORMAT},
    {"21 relations without tables", [](bool l) { return KMetaSegment(l).Directory(21).End().Build(); },
     XIF_OK},
    {"tables of 20",
     [](bool l) {
       return KMetaSegment(l)
           .Directory(20)
           .Words(std::vector<uint16_t>(20, 1))
           .Relations(std::vector<std::pair<uint16_t, uint16_t>>(20, {0, 0}))
           .End()
           .Build();
     },
     XIF_OK},
    {"empty entries overlap their successor",  // length 0: the next tag is read at the length word
     [](bool l) { return KMetaSegment(l).Directory(0).Raw(Bytes().U16(l, 1).U16(l, 0)).Build(); }, XIF_OK},
};

TEST_P(KMetaFirstSegment, BrokenSegments) {
  for (const SegmentCase& c : kFirstSegmentCases) {
    Scan scan;
    EXPECT_EQ(scan.Feed(c.segment(GetParam())), c.expected) << c.name;
    if (c.expected != XIF_OK) {
      // A refused first segment must not count as seen, whatever part of it was read before the
      // fault was met.
      EXPECT_EQ(scan.seen, 0u) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, KMetaFirstSegment, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "II" : "MM"; });

// Two kinds of refusal are told apart here: a segment with another identifier is a wrong argument,
// while a KMETA segment whose length does not fit is broken data. Neither may be counted as seen.
TEST(KMetaApp5, RefusesOtherSegmentsAndLengthsBeyondTheView) {
  Scan scan;
  EXPECT_EQ(scan.Feed(test::App5Segment("KINFO", Bytes().Zeros(20))), XIF_ERR_PARAM);
  Bytes segment = KMetaSegment().Directory(0).End().Build();
  // The length field leaves out the 2 marker bytes, so the right value is the size less 2. The
  // field is big-endian whatever order the segment's own contents use.
  segment.PatchU16BE(2, static_cast<uint16_t>(segment.size()));  // two bytes too many
  EXPECT_EQ(scan.Feed(segment), XIF_ERR_FORMAT);
  // A length of 6 covers the field itself and only 4 of the 6 identifier bytes.
  segment.PatchU16BE(2, 6);  // ends inside the identifier
  EXPECT_EQ(scan.Feed(segment), XIF_ERR_FORMAT);
  EXPECT_EQ(scan.seen, 0u);
}

TEST(KMetaContinuation, BrokenSegments) {
  const SegmentCase cases[] = {
      {"second segment numbered 0", [](bool l) { return KMetaSegment(l).Directory(0).End().Build(); },
       XIF_ERR_FORMAT},
      {"byte order IM", [](bool l) { return KMetaSegment(l).OrderWord(0x494D).Header(1).Build(); },
       XIF_ERR_FORMAT},
      {"header cut", [](bool l) { return ShortHeader(l, 9); }, XIF_ERR_FORMAT},
      {"header alone", [](bool l) { return ShortHeader(l, 10); }, XIF_ERR_FORMAT},
      {"well formed", [](bool l) { return KMetaSegment(l).Header(1).Chunk(Bytes().Str("x")).Build(); },
       XIF_OK},
  };
  for (bool little : {false, true}) {
    for (const SegmentCase& c : cases) {
      Scan scan;
      // Each case starts from its own good first segment, because the rules for a continuation
      // segment apply only behind one. This first segment is big-endian in both passes, so the
      // "II" pass also shows that a continuation segment may use another order.
      ASSERT_EQ(scan.Feed(KMetaSegment().Directory(0).End().Build()), XIF_OK);
      EXPECT_EQ(scan.Feed(c.segment(little)), c.expected) << c.name << (little ? " II" : " MM");
      // A refused continuation segment leaves the count at 1, the first segment alone.
      EXPECT_EQ(scan.area().KMetaSegmentCount, c.expected == XIF_OK ? 2 : 1) << c.name;
    }
  }
}

// A file's segments: a first segment with two relations and three
// continuation segments of two chains (1 -> 4, and 2), in mixed byte
// orders.
struct ChainedFile {
  // The chain 1 -> 4 splits a chunk. Segment 1 holds "abc" whole, then a length of 4 with only
  // "de" behind it; "fg" at the start of segment 4 completes "defg", and the zero length after it
  // ends the data. No segment has number 3.
  Bytes first = KMetaSegment().Directory(2).Relations({{1, 2}, {2, 1}}).End().Build();
  Bytes one =
      KMetaSegment(true).Header(1, 4).Chunk(Bytes().Str("abc")).ChunkLength(4).Raw(Bytes().Str("de")).Build();
  Bytes two = KMetaSegment().Header(2, 0).Chunk(Bytes().Str("second relation")).Build();
  Bytes four = KMetaSegment().Header(4, 0).Raw(Bytes().Str("fg")).ChunkLength(0).Build();

  // Stops at the first refusal and hands its code on, so the area then shows what the segments
  // before the refused one left behind.
  ResultCode FeedAll(Scan& scan) const {
    for (const Bytes* s : {&first, &one, &two, &four}) {
      ResultCode r = scan.Feed(*s);
      if (r != XIF_OK) return r;
    }
    return XIF_OK;
  }
  uint32_t LaterBytes() const { return static_cast<uint32_t>(one.size() + two.size() + four.size()); }
};

TEST(KMetaContinuation, PlainReadChecksAndCountsOnly) {
  ChainedFile file;
  Scan scan;
  ASSERT_EQ(file.FeedAll(scan), XIF_OK);
  const KMetaArea& a = scan.area();
  EXPECT_EQ(a.KMetaSegmentCount, 4);
  EXPECT_EQ(a.ContinuationCount, 3);
  // This is the highest segment number met and not a count: number 3 is missing, so three
  // continuation segments still give 4.
  EXPECT_EQ(a.HighestSegment, 4);
  // Without the collect option the sizes of the later segments are added up but no byte is copied,
  // which is why the collect pointer and the gathered bytes below stay 0 and no collect block is
  // needed.
  EXPECT_EQ(a.KMetaCollectedBytes, file.LaterBytes());
  EXPECT_EQ(a.KMetaTotalBytes, file.first.size() + file.LaterBytes());
  EXPECT_EQ(a.GatheredBytes, 0u);
  EXPECT_EQ(a.KMetaCollectPtr, 0u);
  // The "II" continuation segment does not change the first segment's
  // byte order.
  EXPECT_EQ(scan.options & opt::kLittleEndian, 0u);
  EXPECT_EQ(a.ByteOrder, 0x4D4D);
}

TEST(KMetaContinuation, CarryOverAppendsLaterSegmentsRaw) {
  ChainedFile file;
  Scan scan;
  // The collect option with no requested relation selects the carry-over mode: each continuation
  // segment is appended whole, with marker, length and header, and in its own byte order.
  scan.options = opt::kCollect;
  // The 7 spare bytes hold 0xAA so that a write past the last segment would show in the comparison
  // below. The block belongs to the test, which frees it after the read.
  scan.area().KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(file.LaterBytes() + 7, 0xAA));
  ASSERT_EQ(file.FeedAll(scan), XIF_OK);
  EXPECT_EQ(scan.area().KMetaCollectPtr, file.LaterBytes());
  EXPECT_EQ(scan.area().KMetaCollectedBytes, file.LaterBytes());
  Bytes expected;
  expected.Append(file.one).Append(file.two).Append(file.four).Fill(7, 0xAA);
  EXPECT_EQ(test::BlockBytes(scan.area().KMetaCollectBlock), expected.data());
  platform::MemFree(scan.area().KMetaCollectBlock);
}

TEST(KMetaContinuation, CarryOverRefusesAMissingOrSmallCollectBlock) {
  ChainedFile file;
  // With no block the first copy already fails, at segment 1. The other size is one byte short of
  // segments 1 and 2 together, so segment 1 fits and segment 2 is refused.
  for (uint32_t room : {0u, static_cast<uint32_t>(file.one.size() + file.two.size() - 1)}) {
    Scan scan;
    scan.options = opt::kCollect;
    if (room != 0) scan.area().KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(room, 0));
    EXPECT_EQ(file.FeedAll(scan), XIF_ERR_PARAM) << room;
    if (room != 0) {
      // The pointer stands right behind segment 1: a segment that does not fit moves it by
      // nothing, not even by the part there would have been room for.
      EXPECT_EQ(scan.area().KMetaCollectPtr, file.one.size());
      platform::MemFree(scan.area().KMetaCollectBlock);
    }
  }
}

TEST(KMetaContinuation, CarryOverReportsALockFailure) {
  ChainedFile file;
  Scan scan;
  scan.options = opt::kCollect;
  scan.area().KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(file.LaterBytes(), 0));
  ASSERT_EQ(scan.Feed(file.first), XIF_OK);
  // The failure is set up only after the block is made and the first segment read, so that it hits
  // the lock taken to copy segment 1.
  inject::FailAt(inject::Point::kLock, 1);
  EXPECT_EQ(scan.Feed(file.one), XIF_ERR_MEMORY);
  inject::Reset();
  platform::MemFree(scan.area().KMetaCollectBlock);
}

// Relation mode over a file: the requested chunk's bytes in the collect
// block.
std::string GatherFromFile(const std::vector<Bytes>& segments, uint16_t relation, uint16_t chunk) {
  Scan scan;
  KMetaArea& a = scan.area();
  scan.options = opt::kCollect;
  a.RequestedRelation = relation;
  a.RequestedChunk = chunk;
  // A countdown that the gathering works down as it passes chunks: 1 means that the next chunk is
  // the wanted one. It has to start at the requested number, which counts from 1.
  a.ChunksToGo = chunk;
  size_t total = 0;
  for (const Bytes& s : segments) total += s.size();
  // All segments together are an upper bound for any one chunk, so the room cannot run out,
  // whichever chunk is asked for.
  a.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(total, 0));
  for (const Bytes& s : segments) EXPECT_EQ(scan.Feed(s), XIF_OK);
  // Only the first GatheredBytes bytes are the chunk. The rest of the block is still the zero
  // fill.
  std::vector<uint8_t> bytes = test::BlockBytes(a.KMetaCollectBlock, a.GatheredBytes);
  EXPECT_EQ(a.KMetaCollectedBytes, total - segments[0].size()) << "relation mode counts every later segment";
  platform::MemFree(a.KMetaCollectBlock);
  return std::string(bytes.begin(), bytes.end());
}

TEST(KMetaRelation, FollowsTheChainInFileOrder) {
  // Relation 2 starts at segment 3 and goes on in 5; segment 4 between
  // them belongs to relation 1. The first chunk begins in 3 and ends in 5.
  const std::vector<Bytes> file = {
      KMetaSegment().Directory(2).Relations({{4, 1}, {3, 2}}).End().Build(),
      KMetaSegment(true).Header(3, 5).ChunkLength(10).Raw(Bytes().Str("ABCDEF")).Build(),
      KMetaSegment().Header(4, 0).Chunk(Bytes().Str("other relation")).Build(),
      KMetaSegment().Header(5, 0).Raw(Bytes().Str("GHIJ")).Chunk(Bytes().Str("second")).Build(),
  };
  // The length 10 finds 6 bytes in segment 3, so 4 are still owed when it ends. Segment 4 must
  // neither supply them nor end the chain with its next number of 0. Segment 3 is "II" and segment
  // 5 "MM", so each length is read in its own segment's order.
  EXPECT_EQ(GatherFromFile(file, 2, 1), "ABCDEFGHIJ");
  // The 4 bytes "GHIJ" owed to the first chunk have to be passed over before the length of the
  // second can be read.
  EXPECT_EQ(GatherFromFile(file, 2, 2), "second");
  EXPECT_EQ(GatherFromFile(file, 1, 1), "other relation");
  // Relation 1 has a single chunk. Asking for one it does not have is no error, it just gathers
  // nothing.
  EXPECT_EQ(GatherFromFile(file, 1, 2), "");
}

// The pair {0, 0} gives relation 2 neither a segment nor a chunk, while segment 1 does hold data.
// That data must not be taken for relation 2; the second call proves it was there to be gathered.
TEST(KMetaRelation, RelationWithoutChunksGathersNothing) {
  const std::vector<Bytes> file = {
      KMetaSegment().Directory(2).Relations({{1, 1}, {0, 0}}).End().Build(),
      KMetaSegment().Header(1, 0).Chunk(Bytes().Str("first")).Build(),
  };
  EXPECT_EQ(GatherFromFile(file, 2, 1), "");
  EXPECT_EQ(GatherFromFile(file, 1, 1), "first");
}

struct GatherCase {
  const char* name;
  std::vector<Bytes> segments;  // chunk data of the chain's segments, big-endian
  uint16_t chunk;
  std::string expected;
};

// A chunk length takes four bytes, written big-endian here to match the ByteOrder::kBig that the
// tests pass to GatherChunks.
Bytes Len(uint32_t n) { return Bytes().U32BE(n); }
Bytes Str(const char* s) { return Bytes().Str(s); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.Append(p);
  return b;
}

TEST(KMetaGatherChunks, Cases) {
  // Each string of bytes is the input of one call, and a chunk may stop anywhere in it. In the row
  // with a spanning first chunk, length 5 finds "abc" and leaves 2 bytes owed; the next call
  // passes over "de", reads length 2 and gathers "xy". A zero length ends everything, also for
  // later calls, whereas two leftover bytes, too few for a length, are dropped and the next call
  // starts with a new length.
  const GatherCase cases[] = {
      {"first chunk in one segment", {Cat({Len(3), Str("abc"), Len(2), Str("de")})}, 1, "abc"},
      {"second chunk in one segment", {Cat({Len(3), Str("abc"), Len(2), Str("de")})}, 2, "de"},
      {"first chunk spans two segments",
       {Cat({Len(5), Str("abc")}), Cat({Str("de"), Len(1), Str("x")})},
       1,
       "abcde"},
      {"second chunk behind a spanning first",
       {Cat({Len(5), Str("abc")}), Cat({Str("de"), Len(2), Str("xy")})},
       2,
       "xy"},
      {"chunk spans three segments", {Cat({Len(6), Str("ab")}), Str("cd"), Str("ef")}, 1, "abcdef"},
      {"zero length ends the data", {Cat({Len(1), Str("a"), Len(0), Len(2), Str("xy")})}, 2, ""},
      {"zero length ends the chain", {Cat({Len(1), Str("a"), Len(0)}), Cat({Len(2), Str("xy")})}, 2, ""},
      {"requested chunk beyond the data", {Cat({Len(1), Str("a")})}, 3, ""},
      {"chunk cut by the end of the chain", {Cat({Len(6), Str("abc")})}, 1, "abc"},
      {"a tail too short for a length is passed over",
       {Cat({Len(1), Str("a"), Bytes{0, 0}}), Cat({Len(2), Str("xy")})},
       2,
       "xy"},
      {"nothing after the requested chunk", {Cat({Len(1), Str("a")}), Cat({Len(1), Str("b")})}, 1, "a"},
  };
  for (const GatherCase& c : cases) {
    // The area carries the position inside the chain from call to call, so it is made once per
    // case and not once per segment.
    auto area = std::make_unique<KMetaArea>();
    area->ChunksToGo = c.chunk;
    area->KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(64, 0));
    for (const Bytes& s : c.segments)
      EXPECT_EQ(GatherChunks(View(s), ByteOrder::kBig, *area), XIF_OK) << c.name;
    std::vector<uint8_t> got = test::BlockBytes(area->KMetaCollectBlock, area->GatheredBytes);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.expected) << c.name;
    // Only bytes of the wanted chunk move the collect pointer. Lengths and chunks passed over on
    // the way leave it alone.
    EXPECT_EQ(area->KMetaCollectPtr, c.expected.size()) << c.name;
    platform::MemFree(area->KMetaCollectBlock);
  }
}

TEST(KMetaGatherChunks, CollectBlockFailures) {
  const Bytes data = Cat({Len(3), Str("abc")});
  auto area = std::make_unique<KMetaArea>();
  area->ChunksToGo = 1;
  EXPECT_EQ(GatherChunks(View(data), ByteOrder::kBig, *area), XIF_ERR_PARAM);  // no block

  *area = KMetaArea{};
  area->ChunksToGo = 1;
  area->KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(2, 0));
  // The chunk needs 3 bytes and the block has 2. The copy is refused as a whole, so the 2 bytes
  // that would fit are not gathered either.
  EXPECT_EQ(GatherChunks(View(data), ByteOrder::kBig, *area), XIF_ERR_PARAM);  // too small
  EXPECT_EQ(area->GatheredBytes, 0u);

  // The handle is saved because the reset below clears the area that holds it, and the block would
  // be lost.
  const MemBlock block = area->KMetaCollectBlock;
  *area = KMetaArea{};
  area->KMetaCollectBlock = block;
  area->ChunksToGo = 1;
  inject::FailAt(inject::Point::kLock, 1);
  // The block is still a byte too small, yet the answer is the memory error: the lock is tried
  // before the room is judged.
  EXPECT_EQ(GatherChunks(View(data), ByteOrder::kBig, *area), XIF_ERR_MEMORY);
  inject::Reset();
  platform::MemFree(area->KMetaCollectBlock);
}

// Code 5 has two spellings when read, "8859_1" and "8859-1", but is written with the hyphen. Names
// are matched by case, so "ascii" gives 0, and code 0 is written as eight zero bytes.
TEST(KMetaCharset, NamesAndCodes) {
  const struct {
    const char* name;
    uint16_t code;
    const char* written;
  } cases[] = {
      {"ASCII", 1, "ASCII"},     {"JIS", 2, "JIS"},       {"UNICODE", 3, "UNICODE"}, {"S-JIS", 4, "S-JIS"},
      {"8859_1", 5, "8859-1"},   {"8859-1", 5, "8859-1"}, {"Big5", 6, "Big5"},       {"GB2312", 7, "GB2312"},
      {"KSC5601", 8, "KSC5601"}, {"8859-5", 9, "8859-5"}, {"ascii", 0, ""},          {"", 0, ""},
  };
  for (const auto& c : cases) {
    uint8_t name[8] = {};
    std::memcpy(name, c.name, std::strlen(c.name));
    EXPECT_EQ(KMetaCharsetOf(name), c.code) << c.name;
    // Filled with ones so that KMetaCharsetName has to write all eight bytes, the zero padding
    // included, to match.
    uint8_t written[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    KMetaCharsetName(c.code, written);
    uint8_t expected[8] = {};
    std::memcpy(expected, c.written, std::strlen(c.written));
    EXPECT_EQ(std::memcmp(written, expected, 8), 0) << c.name;
  }
  // A name padded with something other than zero bytes is not a name.
  const uint8_t padded[8] = {'J', 'I', 'S', ' ', 0, 0, 0, 0};
  EXPECT_EQ(KMetaCharsetOf(padded), 0);
  uint8_t out_of_range[8];
  // 9 is the highest code in the table above, so 10 is the first one without a name and has to
  // clear the room.
  KMetaCharsetName(10, out_of_range);
  EXPECT_EQ(std::memcmp(out_of_range, std::vector<uint8_t>(8, 0).data(), 8), 0);
}

// ---------------------------------------------------------------------------
// The free-area walk.
// ---------------------------------------------------------------------------

constexpr uint32_t kAreaStart = 8;  // behind an 8-byte TIFF header

struct FreeArea {
  Bytes tiff;
  // The walk reports through these words: presence bits, the KMETA seen and options words and the
  // KINFO flags. They start at zero because a set bit means that the item was met.
  uint32_t tags[9] = {};
  std::unique_ptr<FreeAreaItems> items = std::make_unique<FreeAreaItems>();

  FreeArea(bool little, const Bytes& area) {
    tiff.Str(little ? "II" : "MM").U16(little, 42).U32(little, 8).Append(area);
    little_ = little;
  }
  ResultCode Walk(uint32_t length) {
    return WalkFreeArea(View(tiff), kAreaStart, length, little_ ? ByteOrder::kLittle : ByteOrder::kBig, tags,
                        *items);
  }
  // Takes everything behind the TIFF header as the area. The tests that need a shorter or longer
  // area give the length themselves.
  ResultCode Walk() { return Walk(static_cast<uint32_t>(tiff.size() - kAreaStart)); }
  bool Has(TagBit bit) const { return HasBit(tags, bit); }

 private:
  bool little_;
};

class FreeAreaWalk : public ::testing::TestWithParam<bool> {};

TEST_P(FreeAreaWalk, ReadsEveryKindOfItem) {
  const bool l = GetParam();
  const Bytes note = Bytes().Str("Kesto");
  Bytes area = test::TiffLeadingSegment();
  // The offset counts from the start of the TIFF data: the area's start, the bytes appended so
  // far, and 8 for the item's 4-byte name and 4-byte size. It has to be taken before the item is
  // appended.
  const uint32_t note_at = kAreaStart + static_cast<uint32_t>(area.size()) + 8;
  area.Append(FreeItem(l, "mnrt", note));
  area.Append(FreeItem(l, "ucmt", Bytes().Str("ASCII").Zeros(3).Str("hello")));
  // An APP5 segment with another identifier is passed over by its length. That differs from an
  // unknown item, which ends the walk.
  area.Append(test::App5Segment("OTHER", Bytes().Str("passed over")));
  area.Append(KMetaSegment(l).Directory(1, "Big5").Entry(2, Bytes().Str("t")).End().Build());
  // The chunk lies deeper than the items: 10 bytes of marker, length and identifier come first,
  // then 8 for the chunk's own name and size.
  const uint32_t chunk_at = kAreaStart + static_cast<uint32_t>(area.size()) + 10 + 8;
  area.Append(KInfoSegment(FreeItem(l, "mnrt", Bytes().Str("abc"))));

  FreeArea f(l, area);
  ASSERT_EQ(f.Walk(), XIF_OK);
  const FreeAreaItems& items = *f.items;
  EXPECT_TRUE(f.Has(ifd_tag::kFreeAreaMakerNote));
  EXPECT_EQ(items.MakerNoteCopySize, 5u);
  EXPECT_EQ(items.MakerNoteCopyOffset, note_at);
  EXPECT_EQ(Text(items.MakerNoteCopy, 6), std::string("Kesto\0", 6));
  EXPECT_TRUE(f.Has(ifd_tag::kFreeAreaUserComment));
  EXPECT_EQ(Text(items.UserCommentCode, 8), std::string("ASCII\0\0\0", 8));
  EXPECT_STREQ(items.UserComment, "hello");
  EXPECT_EQ(items.UserCommentSize, 5u);

  EXPECT_EQ(f.tags[ifd_tag::kFreeAreaKMetaSeenWord], 1u);
  const uint32_t options = f.tags[ifd_tag::kFreeAreaKMetaOptionsWord];
  EXPECT_NE(options & opt::kFirstSegmentRead, 0u);
  EXPECT_NE(options & opt::kTextData, 0u);
  EXPECT_EQ((options & opt::kLittleEndian) != 0, l);
  EXPECT_EQ(Text(items.KMeta.Area.Text, items.KMeta.Area.TextLength), "t");
  EXPECT_EQ(KMetaCharsetOf(items.KMeta.Area.CharacterSet), XIF_CHARSET_BIG5);

  const uint32_t flags = f.tags[ifd_tag::kFreeAreaKInfoFlagsWord];
  EXPECT_EQ(flags,
            kinfo_flag::kKInfoRead | kinfo_flag::kMakerNoteChunks | (l ? kinfo_flag::kLittleEndianTiff : 0u));
  const KInfoArea& k = items.KMeta.KInfo;
  EXPECT_EQ(Text(k.KInfoIdentifier, 6), std::string("KINFO\0", 6));
  EXPECT_EQ(Text(&k.ChunkId, 4), "mnrt");
  EXPECT_EQ(k.ChunkSize, 3u);
  EXPECT_EQ(k.ChunkOffset, chunk_at);
  EXPECT_EQ(Text(k.ChunkData, 4), std::string("abc\0", 4));

  // The run carries its own copies of the words it was read with.
  EXPECT_EQ(items.KMeta.KMetaOptionsCopy, options);
  EXPECT_EQ(items.KMeta.KInfoFlagsCopy, flags);
}

TEST_P(FreeAreaWalk, ItemsMetTwiceReadAsAbsent) {
  const bool l = GetParam();
  Bytes area = FreeItem(l, "mnrt", Str("one")).Append(FreeItem(l, "ucmt", Str("x")));
  area.Append(FreeItem(l, "mnrt", Str("second"))).Append(FreeItem(l, "ucmt", Str("y")));
  area.Append(KInfoSegment(Cat({FreeItem(l, "mnrt", Str("a")), FreeItem(l, "mnrt", Str("b"))})));
  FreeArea f(l, area);
  ASSERT_EQ(f.Walk(), XIF_OK);
  // The second item of a kind takes the presence bit back, though the walk itself succeeds. A
  // caller has to go by the bit, since the record still holds data.
  EXPECT_FALSE(f.Has(ifd_tag::kFreeAreaMakerNote));
  EXPECT_FALSE(f.Has(ifd_tag::kFreeAreaUserComment));
  EXPECT_EQ(f.tags[ifd_tag::kFreeAreaKInfoFlagsWord] & kinfo_flag::kMakerNoteChunks, 0u);
  // The last one's data is what the record holds.
  EXPECT_EQ(Text(f.items->MakerNoteCopy, 7), std::string("second\0", 7));
  EXPECT_STREQ(f.items->UserComment, "y");
}

TEST_P(FreeAreaWalk, UserCommentSizes) {
  const bool l = GetParam();
  const struct {
    const char* name;
    // The first 8 bytes are the code and the rest the comment, but only when there are 8. "short"
    // has 5, so all of it is comment and the code stays zero.
    Bytes data;
    std::string code;
    std::string comment;
  } cases[] = {
      {"shorter than a code", Str("short"), std::string(8, '\0'), "short"},
      {"code alone", Bytes().Str("JIS").Zeros(5), std::string("JIS\0\0\0\0\0", 8), ""},
      {"longer than the room", Bytes().Str("ASCII").Zeros(3).Fill(300, 'c'), std::string("ASCII\0\0\0", 8),
       std::string(256, 'c')},
  };
  for (const auto& c : cases) {
    FreeArea f(l, FreeItem(l, "ucmt", c.data));
    ASSERT_EQ(f.Walk(), XIF_OK) << c.name;
    EXPECT_EQ(Text(f.items->UserCommentCode, 8), c.code) << c.name;
    EXPECT_EQ(std::string(f.items->UserComment), c.comment) << c.name;
    // The size is that of the text kept, not of the item: 300 bytes of comment are cut to 256, and
    // 256 is what it says.
    EXPECT_EQ(f.items->UserCommentSize, c.comment.size()) << c.name;
  }
}

TEST_P(FreeAreaWalk, WhatEndsTheWalk) {
  const bool l = GetParam();
  // This item stands behind each case. Were it read, the maker note bit would be set, so a clear
  // bit shows that the walk stopped before it. In the row with the bare marker its first letters
  // "mn", 0x6D6E, serve as a length of 28014.
  const Bytes after = FreeItem(l, "mnrt", Str("late"));
  const struct {
    const char* name;
    Bytes first;
    ResultCode expected;
  } cases[] = {
      {"unknown item", FreeItem(l, "memo", Str("abc")), XIF_OK},
      {"zero bytes", Bytes().Zeros(16), XIF_OK},
      {"APP5 segment running beyond the area", Bytes{0xFF, 0xE5}, XIF_OK},  // its length: "mn"...
      {"KMETA byte order IM", KMetaSegment(l).OrderWord(0x494D).Directory(0).End().Build(), XIF_ERR_FORMAT},
      {"KMETA without end entry", KMetaSegment(l).Directory(0).Build(), XIF_ERR_FORMAT},
  };
  for (const auto& c : cases) {
    FreeArea f(l, Cat({FreeItem(l, "ucmt", Str("kept")), c.first, after}));
    EXPECT_EQ(f.Walk(), c.expected) << c.name;
    // What was read before the end stays valid, also when the walk returns an error.
    EXPECT_STREQ(f.items->UserComment, "kept") << c.name;
    EXPECT_FALSE(f.Has(ifd_tag::kFreeAreaMakerNote)) << c.name;
  }
}

TEST_P(FreeAreaWalk, KInfoWithAnUnknownFirstChunk) {
  const bool l = GetParam();
  FreeArea f(l, KInfoSegment(Cat({FreeItem(l, "abcd", Str("x")), FreeItem(l, "mnrt", Str("note"))})));
  ASSERT_EQ(f.Walk(), XIF_OK);
  const KInfoArea& k = f.items->KMeta.KInfo;
  EXPECT_EQ(Text(k.KInfoIdentifier, 6), std::string("KINFO\0", 6));
  // Apart from the identifier the record must be untouched: an unknown first chunk ends the
  // reading of the segment, so the maker note behind it is not looked at.
  KInfoArea empty{};
  std::memcpy(empty.KInfoIdentifier, k.KInfoIdentifier, 6);
  EXPECT_EQ(std::memcmp(&k, &empty, sizeof k), 0);
  EXPECT_EQ(f.tags[ifd_tag::kFreeAreaKInfoFlagsWord],
            kinfo_flag::kKInfoRead | (l ? kinfo_flag::kLittleEndianTiff : 0u));
}

TEST_P(FreeAreaWalk, KInfoKeepsTheMakerNoteChunkBehindAComment) {
  const bool l = GetParam();
  Bytes data;
  for (int i = 0; i < 1300; ++i) data.U8(static_cast<uint8_t>(i));
  FreeArea f(l, KInfoSegment(Cat({FreeItem(l, "ucmt", Str("odd")), FreeItem(l, "mnrt", data)})));
  ASSERT_EQ(f.Walk(), XIF_OK);
  const KInfoArea& k = f.items->KMeta.KInfo;
  EXPECT_EQ(k.ChunkSize, 1300u);
  // With no leading segment the KINFO segment opens the area. Its 10 bytes are followed by the
  // comment chunk, 8 + 3 bytes and one to make it even, then by 8 bytes of the next chunk's name
  // and size: 8 + 10 + 12 + 8 = 38.
  EXPECT_EQ(k.ChunkOffset, kAreaStart + 10 + 12 + 8);
  // The room is smaller than the 1300 bytes, so it holds the beginning of the data while the size
  // above still tells the full length.
  EXPECT_EQ(std::memcmp(k.ChunkData, data.data().data(), sizeof k.ChunkData), 0);
}

TEST_P(FreeAreaWalk, StaysInsideTheAreaAndTheData) {
  const bool l = GetParam();
  {  // An area said to run beyond the data is cut at the data's end.
    FreeArea f(l, FreeItem(l, "ucmt", Str("inside")));
    EXPECT_EQ(f.Walk(1000), XIF_OK);
    EXPECT_STREQ(f.items->UserComment, "inside");
  }
  {  // An area that starts beyond the data holds nothing.
    FreeArea f(l, FreeItem(l, "ucmt", Str("inside")));
    EXPECT_EQ(WalkFreeArea(View(f.tiff), 1000, 10, ByteOrder::kBig, f.tags, *f.items), XIF_OK);
    EXPECT_FALSE(f.Has(ifd_tag::kFreeAreaUserComment));
  }
  {  // An item whose size runs beyond the area: what lies inside is kept.
    Bytes item = FreeItem(l, "mnrt", Str("abcdefgh"));
    if (l) {
      // The size sits behind the 4-byte name. Added to the data's position, 8 + 8, this value
      // wraps to exactly 0 in 32 bits, so a plain sum would place the item's end before its start.
      item.PatchU32LE(4, 0xFFFFFFF0u);
    } else {
      item.PatchU32BE(4, 0xFFFFFFF0u);
    }
    FreeArea f(l, Cat({item, FreeItem(l, "ucmt", Str("not in the area"))}));
    // 16 bytes are the 8 of name and size and the 8 letters. The size is recorded as stated, while
    // the copy ends with the area.
    EXPECT_EQ(f.Walk(16), XIF_OK);
    EXPECT_EQ(f.items->MakerNoteCopySize, 0xFFFFFFF0u);
    EXPECT_EQ(Text(f.items->MakerNoteCopy, 9), std::string("abcdefgh\0", 9));
    EXPECT_FALSE(f.Has(ifd_tag::kFreeAreaUserComment));
  }
  {  // A KMETA segment longer than the area is broken there.
    FreeArea f(l, KMetaSegment(l).Directory(0).End().Build());
    // One byte less cuts the end entry. For KMETA this is an error, unlike the unnamed APP5
    // segment above that runs out of the area and merely ends the walk.
    EXPECT_EQ(f.Walk(static_cast<uint32_t>(f.tiff.size() - kAreaStart - 1)), XIF_ERR_FORMAT);
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FreeAreaWalk, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "II" : "MM"; });

}  // namespace
}  // namespace molva
