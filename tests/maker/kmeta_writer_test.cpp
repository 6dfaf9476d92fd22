// Tests of the KMETA writer and of joining blocks: what the writer builds
// reads back unchanged, in JPEG segments and in a TIFF free area; its
// refusals; and that nothing it allocates is left behind.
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
namespace opt = kmeta_option;
namespace inject = platform::inject;

// A read of JPEG segments (or any run of APP5 segments) into a KMETA run.
struct Parse {
  // As in a scan, these words and the run build up over the segments fed, so one Parse serves one
  // file.
  uint32_t seen = 0;
  uint32_t options = 0;
  uint32_t kinfo_flags = 0;
  std::unique_ptr<KMetaRun> run = std::make_unique<KMetaRun>();

  ResultCode Feed(const Bytes& segment) { return ReadKMetaApp5(View(segment), seen, options, *run); }
  // Feeds each FF E5 segment of a run of them, up to a byte that is not a
  // marker.
  ResultCode FeedAll(const std::vector<uint8_t>& bytes) {
    size_t p = 0;
    while (bytes.size() - p >= 4 && bytes[p] == 0xFF && bytes[p + 1] == 0xE5) {
      // The length field is big-endian and counts itself but not the marker, hence the 2 added to
      // reach the next segment.
      const size_t size = 2u + ((bytes[p + 2] << 8) | bytes[p + 3]);
      // A segment cut by the end of the bytes is reported here, so the slice below cannot reach
      // past them.
      if (bytes.size() - p < size) return XIF_ERR_FORMAT;
      ResultCode r = Feed(Bytes().Append(std::vector<uint8_t>(bytes.begin() + p, bytes.begin() + p + size)));
      if (r != XIF_OK) return r;
      p += size;
    }
    return XIF_OK;
  }
};

// Runs the writer; the bytes it built (empty when it built no block).
ResultCode Build(uint16_t kind, uint32_t options, uint32_t kinfo_flags, KMetaRun& run,
                 std::vector<uint8_t>* out) {
  // Values no real result would have, so that a refusal has to clear both outputs itself to pass
  // the checks below. Callers may then test the handle for 0 without looking at the code.
  MemBlock block = 0xDEAD;
  uint32_t size = 0xDEAD;
  ResultCode r = BuildKMetaSegments(&block, &size, kind, options, kinfo_flags, run);
  out->clear();
  if (r != XIF_OK) {
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(size, 0u);
    return r;
  }
  // Success with a zero handle means that there was nothing to write. Otherwise the block belongs
  // to the caller and has to be exactly as large as the size reported.
  if (block != 0) {
    EXPECT_EQ(platform::MemSize(block), size);
    *out = test::BlockBytes(block, size);
    platform::MemFree(block);
  }
  return r;
}

// True when the bytes are a run of FF E5 segments whose length fields
// account for every byte.
bool SegmentsTile(const std::vector<uint8_t>& bytes) {
  // Stricter than feeding the segments: leftover bytes behind the last segment make it false,
  // while FeedAll stops at them without complaint. Empty input passes.
  size_t p = 0;
  while (p < bytes.size()) {
    if (bytes.size() - p < 4 || bytes[p] != 0xFF || bytes[p + 1] != 0xE5) return false;
    const size_t size = 2u + ((bytes[p + 2] << 8) | bytes[p + 3]);
    if (bytes.size() - p < size) return false;
    p += size;
  }
  return true;
}

class KMetaWriter : public ::testing::TestWithParam<bool> {};

TEST_P(KMetaWriter, JpegSegmentIsWhatWasRead) {
  const Bytes original = FullFirstSegment(GetParam()).Build();
  Parse read;
  ASSERT_EQ(read.Feed(original), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  // The builder's segment already has its entries in the writer's order and none missing, so the
  // writer can give it back byte for byte. The cases with other orders or absent entries follow
  // below.
  EXPECT_EQ(built, original.data());

  Parse again;
  ASSERT_EQ(again.FeedAll(built), XIF_OK);
  EXPECT_EQ(again.options, read.options);
  EXPECT_EQ(std::memcmp(again.run.get(), read.run.get(), sizeof(KMetaRun)), 0);
}

TEST_P(KMetaWriter, TiffFreeAreaReadsBackThroughTheWalk) {
  Parse read;
  ASSERT_EQ(read.Feed(FullFirstSegment(GetParam()).Build()), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_TIFF, read.options, 0, *read.run, &built), XIF_OK);
  ASSERT_GE(built.size(), 12u);
  // In a TIFF free area 12 leading bytes come before the KMETA segment; a JPEG build has none.
  EXPECT_EQ(std::vector<uint8_t>(built.begin(), built.begin() + 12), test::TiffLeadingSegment().data());

  Bytes tiff = Bytes().Str("MM").U16BE(42).U32BE(8).Append(built);
  uint32_t tags[9] = {};
  auto items = std::make_unique<FreeAreaItems>();
  // The TIFF here is big-endian for both parameters. A KMETA segment carries its own byte order,
  // so an "II" segment has to read back unchanged inside it.
  ASSERT_EQ(WalkFreeArea(View(tiff), 8, static_cast<uint32_t>(built.size()), ByteOrder::kBig, tags, *items),
            XIF_OK);
  EXPECT_EQ(tags[ifd_tag::kFreeAreaKMetaOptionsWord], read.options);
  EXPECT_EQ(std::memcmp(&items->KMeta.Area, &read.run->Area, sizeof(KMetaArea)), 0);
}

TEST_P(KMetaWriter, AbsentEntriesLeaveZeroBytesAtTheEnd) {
  const Bytes original = KMetaSegment(GetParam()).Directory(3, "ASCII").End().Build();
  Parse read;
  ASSERT_EQ(read.Feed(original), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  Bytes expected = original;
  // Room is kept for 4 bytes, tag and length, of each of the five entries even if absent. The
  // 32-byte segment thus grows by 20 to 52, and its length field, which leaves out the marker,
  // says 50. The zero bytes follow the end entry, where the reader no longer looks.
  expected.Zeros(20).PatchU16BE(2, static_cast<uint16_t>(original.size() + 20 - 2));
  EXPECT_EQ(built, expected.data());
}

TEST_P(KMetaWriter, EntriesInWriterOrderWithoutUnknownTags) {
  const bool l = GetParam();
  KMetaSegment shuffled(l);
  shuffled.Directory(2, "S-JIS")
      .Entry(18, Bytes().Str("long text"))
      .Entry(7, Bytes().Str("dropped"))
      .Relations({{1, 2}, {3, 0}})
      .Entry(2, Bytes().Str("text"))
      .Words({0x1234, 0x5678})
      .Entry(1, Bytes().Cstr("A").Cstr("BC"))
      .End();
  Parse read;
  ASSERT_EQ(read.Feed(shuffled.Build()), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  // The unknown entry 7 is lost because the reader keeps nothing of it, and the known ones come
  // back in the writer's fixed order.
  EXPECT_EQ(built, FullFirstSegment(l).Build().data());
}

TEST_P(KMetaWriter, TheByteOrderOfBit26) {
  // A first segment written "II" by the camera and set to "MM" by the
  // caller comes back big-endian with the same values, and the other way
  // round.
  const bool l = GetParam();
  Parse read;
  ASSERT_EQ(read.Feed(FullFirstSegment(l).Build()), XIF_OK);
  // The mark and the option bit both state the order, so a caller who changes it has to change
  // both. The values in the area are plain numbers and need no swapping.
  read.run->Area.ByteOrder = l ? 0x4D4D : 0x4949;
  read.options ^= opt::kLittleEndian;
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  EXPECT_EQ(built, FullFirstSegment(!l).Build().data());
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, KMetaWriter, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "II" : "MM"; });

TEST(KMetaWriterCarryOver, ContinuationSegmentsSurviveARewrite) {
  const Bytes first = KMetaSegment().Directory(2).Relations({{1, 1}, {3, 2}}).End().Build();
  const Bytes one = KMetaSegment(true).Header(1, 0).Chunk(Bytes().Str("abc")).Build();  // odd size
  const Bytes three = KMetaSegment().Header(3, 0).Chunk(Bytes().Str("xy")).Chunk(Bytes().Str("zz")).Build();
  // Guards the test's own data: only an odd total can show that the writer adds no filler byte
  // behind the carried segments.
  ASSERT_EQ((one.size() + three.size()) % 2, 1u);

  Parse read;
  read.options = opt::kCollect;
  // Carry-over mode needs a collect block before the first continuation segment is fed; 1000 bytes
  // are more than the two segments take.
  read.run->Area.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(1000, 0));
  for (const Bytes* s : {&first, &one, &three}) ASSERT_EQ(read.Feed(*s), XIF_OK);
  // The root writer turns the collect option off before it builds.
  read.options &= ~opt::kCollect;
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  // The block may go only after the build, because the writer copies the carried segments out of
  // it and does not free it.
  platform::MemFree(read.run->Area.KMetaCollectBlock);

  // The rebuilt first segment (4 zero bytes for each absent entry), then
  // the continuation segments unchanged and nothing behind them, so that a
  // following segment starts right there, also at an odd size.
  Bytes expected = Bytes(first).Zeros(16).PatchU16BE(2, static_cast<uint16_t>(first.size() + 14));
  expected.Append(one).Append(three);
  EXPECT_EQ(built, expected.data());
  EXPECT_EQ(read.run->Area.KMetaCollectedBytes, one.size() + three.size());

  // The relations read back chunk for chunk from the rewritten segments.
  const struct {
    uint16_t relation, chunk;
    std::string expected;
  } chunks[] = {{1, 1, "abc"}, {2, 1, "xy"}, {2, 2, "zz"}};
  for (const auto& c : chunks) {
    Parse relation;
    relation.options = opt::kCollect;
    KMetaArea& a = relation.run->Area;
    a.RequestedRelation = c.relation;
    a.RequestedChunk = c.chunk;
    a.ChunksToGo = c.chunk;
    // A chunk cannot be longer than the file it lies in, so the size of the built bytes is enough
    // room for any of them.
    a.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(built.size(), 0));
    ASSERT_EQ(relation.FeedAll(built), XIF_OK);
    std::vector<uint8_t> got = test::BlockBytes(a.KMetaCollectBlock, a.GatheredBytes);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.expected);
    platform::MemFree(a.KMetaCollectBlock);
  }
}

TEST(KMetaWriterCarryOver, NothingCarriedWithoutRelationData) {
  Parse read;
  read.options = opt::kCollect;
  read.run->Area.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(1000, 0));
  // The only relation has 0 chunks, so the bit that says relation data exists stays clear. The
  // writer goes by that bit and drops the segment collected below, though its bytes are in the
  // block and counted.
  const Bytes first = KMetaSegment().Directory(1).Relations({{1, 0}}).End().Build();
  ASSERT_EQ(read.Feed(first), XIF_OK);
  ASSERT_EQ(read.Feed(KMetaSegment().Header(1, 0).Chunk(Bytes().Str("old")).Build()), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_JPEG, read.options, 0, *read.run, &built), XIF_OK);
  // The first segment alone, with 4 zero bytes for each of its four absent
  // entries.
  EXPECT_EQ(built, Bytes(first).Zeros(16).PatchU16BE(2, static_cast<uint16_t>(first.size() + 14)).data());
  platform::MemFree(read.run->Area.KMetaCollectBlock);
}

// A free area holding a KMETA segment and a KINFO segment, walked.
struct WalkedArea {
  uint32_t tags[9] = {};
  std::unique_ptr<FreeAreaItems> items = std::make_unique<FreeAreaItems>();

  // The flag sets both the TIFF header and the order given to the walk, which applies to items and
  // KINFO chunks. A KMETA segment inside keeps to its own mark.
  ResultCode Walk(const std::vector<uint8_t>& area, bool little) {
    Bytes tiff = Bytes().Str(little ? "II" : "MM").U16(little, 42).U32(little, 8).Append(area);
    return WalkFreeArea(View(tiff), 8, static_cast<uint32_t>(area.size()),
                        little ? ByteOrder::kLittle : ByteOrder::kBig, tags, *items);
  }
  uint32_t options() const { return tags[ifd_tag::kFreeAreaKMetaOptionsWord]; }
  uint32_t kinfo() const { return tags[ifd_tag::kFreeAreaKInfoFlagsWord]; }
};

TEST(KMetaWriterKInfo, MakerNoteChunkReadsBack) {
  Bytes data;
  // 1301 is odd and more than the chunk's room in the record, so one run covers both the padding
  // and the part that was not kept.
  for (int i = 0; i < 1301; ++i) data.U8(static_cast<uint8_t>(i * 7));
  for (bool little : {false, true}) {
    const Bytes area = Bytes()
                           .Append(KMetaSegment(little).Directory(0).End().Build())
                           .Append(KInfoSegment(FreeItem(little, "mnrt", data)));
    WalkedArea read;
    ASSERT_EQ(read.Walk(area, little), XIF_OK);
    std::vector<uint8_t> built;
    ASSERT_EQ(Build(XIF_KIND_TIFF, read.options(), read.kinfo(), read.items->KMeta, &built), XIF_OK);

    // Written TIFF files are big-endian, so is the chunk's size.
    WalkedArea again;
    // Read big-endian in both passes, whatever order the source had. In the "II" pass this shows
    // that the size was turned round on writing and the flag for a little-endian TIFF is gone.
    ASSERT_EQ(again.Walk(built, false), XIF_OK);
    const KInfoArea& k = again.items->KMeta.KInfo;
    EXPECT_EQ(again.kinfo(), kinfo_flag::kKInfoRead | kinfo_flag::kMakerNoteChunks);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(k.KInfoIdentifier), 6), std::string("KINFO\0", 6));
    EXPECT_EQ(k.ChunkSize, 1301u);
    EXPECT_EQ(std::memcmp(k.ChunkData, data.data().data(), sizeof k.ChunkData), 0);
    // The room holds 8 + 1301 bytes, padded to even: the 21 bytes not kept
    // are zero.
    EXPECT_EQ(built.size(), 12 + 52u + 10 + 8 + 1302);
    EXPECT_EQ(std::vector<uint8_t>(built.end() - 22, built.end()), std::vector<uint8_t>(22, 0));
  }
}

TEST(KMetaWriterKInfo, SegmentWithoutMakerNoteChunkStaysEmpty) {
  const Bytes area = Bytes()
                         .Append(KMetaSegment().Directory(0).End().Build())
                         .Append(KInfoSegment(FreeItem(false, "abcd", Bytes().Str("x"))));
  WalkedArea read;
  ASSERT_EQ(read.Walk(area, false), XIF_OK);
  std::vector<uint8_t> built;
  ASSERT_EQ(Build(XIF_KIND_TIFF, read.options(), read.kinfo(), read.items->KMeta, &built), XIF_OK);
  WalkedArea again;
  ASSERT_EQ(again.Walk(built, false), XIF_OK);
  // The segment itself is kept as read, but the maker note bit must stay clear: a chunk of size 0
  // does not count as one.
  EXPECT_EQ(again.kinfo(), kinfo_flag::kKInfoRead);
  EXPECT_EQ(std::memcmp(&again.items->KMeta.KInfo, &read.items->KMeta.KInfo, sizeof(KInfoArea)), 0);
}

TEST(KMetaWriterRefusals, NothingToWriteAndBadKinds) {
  auto run = std::make_unique<KMetaRun>();
  std::vector<uint8_t> built;
  // The KINFO flag alone writes nothing. Without a first segment the build ends early with
  // success, which is also why the unusable kind 0 passes in the next call.
  EXPECT_EQ(Build(XIF_KIND_JPEG, 0, kinfo_flag::kKInfoRead, *run, &built), XIF_OK);
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(Build(0, 0, 0, *run, &built), XIF_OK) << "no first segment: nothing to check";
  for (uint16_t kind : {0, 3, 4}) {
    EXPECT_EQ(Build(kind, opt::kFirstSegmentRead, 0, *run, &built), XIF_ERR_PARAM) << kind;
  }
  EXPECT_EQ(BuildKMetaSegments(nullptr, nullptr, XIF_KIND_JPEG, opt::kFirstSegmentRead, 0, *run),
            XIF_ERR_PARAM);
}

TEST(KMetaWriterRefusals, WhatASegmentCannotCarry) {
  // Bits 0 to 24: all five entries are present and relation data exists, so each length in the
  // area gets checked. Bit 26 is clear, which matches the "MM" mark set below.
  const uint32_t all = 0x01FFFFFFu;
  const struct {
    const char* name;
    std::function<void(KMetaRun&, uint32_t& kinfo)> change;
    ResultCode expected;
  } cases[] = {
      {"names beyond their room", [](KMetaRun& r, uint32_t&) { r.Area.NamesLength = 2561; }, XIF_ERR_PARAM},
      {"text beyond its room", [](KMetaRun& r, uint32_t&) { r.Area.TextLength = 2561; }, XIF_ERR_PARAM},
      {"long text beyond its room", [](KMetaRun& r, uint32_t&) { r.Area.LongTextLength = 2601; },
       XIF_ERR_PARAM},
      {"rooms full",
       [](KMetaRun& r, uint32_t&) {
         // Every room filled to its limit at once: 20 words are 40 bytes, 20 relations 80.
         // Together with 42 bytes and the offset of 10 this gives 7892, far from the limit of the
         // length field.
         r.Area.NamesLength = 2560;
         r.Area.TextLength = 2560;
         r.Area.LongTextLength = 2600;
         r.Area.WordsLength = 40;
         r.Area.RelationsLength = 80;
       },
       XIF_OK},
      {"21 words", [](KMetaRun& r, uint32_t&) { r.Area.WordsLength = 42; }, XIF_ERR_PARAM},
      {"half a word", [](KMetaRun& r, uint32_t&) { r.Area.WordsLength = 3; }, XIF_ERR_PARAM},
      {"21 relations", [](KMetaRun& r, uint32_t&) { r.Area.RelationsLength = 84; }, XIF_ERR_PARAM},
      {"half a relation", [](KMetaRun& r, uint32_t&) { r.Area.RelationsLength = 6; }, XIF_ERR_PARAM},
      // With empty entries the segment is 42 bytes + the directory offset;
      // its length field holds at most 65535.
      {"largest segment", [](KMetaRun& r, uint32_t&) { r.Area.DataOffset = 65494; }, XIF_OK},
      {"one word too long", [](KMetaRun& r, uint32_t&) { r.Area.DataOffset = 65496; }, XIF_ERR_PARAM},
      {"odd, rounded beyond", [](KMetaRun& r, uint32_t&) { r.Area.DataOffset = 65495; }, XIF_ERR_PARAM},
      {"largest KINFO chunk",
       [](KMetaRun& r, uint32_t& k) {
         k = kinfo_flag::kKInfoRead;
         // The length field counts 2 for itself, 6 for the identifier, 8 for the chunk's name and
         // size, and the data: 16 + 65518 = 65534. One byte more is odd, is rounded up and needs
         // 65536.
         r.KInfo.ChunkSize = 65535 - 17;
       },
       XIF_OK},
      {"KINFO chunk too large",
       [](KMetaRun& r, uint32_t& k) {
         k = kinfo_flag::kKInfoRead;
         r.KInfo.ChunkSize = 65535 - 16;
       },
       XIF_ERR_PARAM},
      {"KINFO chunk size of a broken file",
       [](KMetaRun& r, uint32_t& k) {
         k = kinfo_flag::kKInfoRead;
         // Adding the 18 bytes in front of the data would wrap to 2 in 32 bits and look like a
         // tiny segment, so the size has to be checked before any such sum.
         r.KInfo.ChunkSize = 0xFFFFFFF0u;
       },
       XIF_ERR_PARAM},
  };
  for (const auto& c : cases) {
    auto run = std::make_unique<KMetaRun>();
    run->Area.ByteOrder = 0x4D4D;
    run->Area.DataOffset = 10;
    uint32_t kinfo = 0;
    c.change(*run, kinfo);
    std::vector<uint8_t> built;
    EXPECT_EQ(Build(XIF_KIND_JPEG, all, kinfo, *run, &built), c.expected) << c.name;
    if (c.expected == XIF_OK) {
      // An accepted size must also have been written properly: a length field that was cut to 16
      // bits would no longer lead to the end of the bytes.
      EXPECT_TRUE(SegmentsTile(built)) << c.name;
    }
  }
}

TEST(KMetaWriterRefusals, CarriedBytesBeyondTheCollectBlock) {
  auto run = std::make_unique<KMetaRun>();
  run->Area.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(10, 0));
  // Claims one byte more than the block holds. The writer has to compare the count with the
  // block's real size before it copies; a count of exactly 10 passes below.
  run->Area.KMetaCollectedBytes = 11;
  std::vector<uint8_t> built;
  EXPECT_EQ(Build(XIF_KIND_JPEG, opt::kFirstSegmentRead | opt::kRelationDataExists, 0, *run, &built),
            XIF_ERR_PARAM);
  run->Area.KMetaCollectedBytes = 10;
  EXPECT_EQ(Build(XIF_KIND_JPEG, opt::kFirstSegmentRead | opt::kRelationDataExists, 0, *run, &built), XIF_OK);
  platform::MemFree(run->Area.KMetaCollectBlock);
}

TEST(KMetaWriterRefusals, MemoryFailuresLeaveNothingBehind) {
  auto run = std::make_unique<KMetaRun>();
  run->Area.KMetaCollectBlock = test::MakeBlock(std::vector<uint8_t>(10, 0));
  // The carried bytes are there so that the writer needs a second lock, on the collect block.
  // Without them the third failure below would never be reached.
  run->Area.KMetaCollectedBytes = 10;
  const uint32_t options = 0x01FFFFFFu;
  // Counted after the collect block is made, which stays alive throughout. An equal count after a
  // failure means that the writer has freed what it allocated.
  const uint32_t live = platform::MemLiveBlocks();
  const struct {
    inject::Point point;
    uint32_t nth;
  } failures[] = {{inject::Point::kAlloc, 1}, {inject::Point::kLock, 1}, {inject::Point::kLock, 2}};
  for (const auto& f : failures) {
    inject::FailAt(f.point, f.nth);
    std::vector<uint8_t> built;
    EXPECT_EQ(Build(XIF_KIND_TIFF, options, 0, *run, &built), XIF_ERR_MEMORY);
    inject::Reset();
    EXPECT_EQ(platform::MemLiveBlocks(), live);
  }
  platform::MemFree(run->Area.KMetaCollectBlock);
}

TEST(JoinBlocks, FirstThenSecond) {
  const MemBlock first = test::MakeBlock(Bytes().Str("APP1 and more"));
  const MemBlock second = test::MakeBlock(Bytes().Str("KMETA"));
  MemBlock out = 0;
  uint32_t size = 0;
  // The sizes may be smaller than the blocks: only 4 of the 13 bytes of the first are taken. Both
  // inputs stay the caller's and are used again below.
  ASSERT_EQ(JoinBlocks(&out, &size, first, 4, second, 5), XIF_OK);
  EXPECT_EQ(test::BlockBytes(out, size), Bytes().Str("APP1KMETA").data());
  platform::MemFree(out);
  // A second part of size 0 needs no block at all, whereas a size of 1 with no block is refused in
  // the table below.
  ASSERT_EQ(JoinBlocks(&out, &size, first, 4, 0, 0), XIF_OK);
  EXPECT_EQ(test::BlockBytes(out, size), Bytes().Str("APP1").data());
  platform::MemFree(out);

  const uint32_t live = platform::MemLiveBlocks();
  const struct {
    const char* name;
    MemBlock first;
    uint32_t first_size;
    MemBlock second;
    uint32_t second_size;
    int fail_lock;  // 0: none
    ResultCode expected;
  } failures[] = {
      {"first size beyond its block", first, 14, second, 5, 0, XIF_ERR_PARAM},
      {"second size beyond its block", first, 4, second, 6, 0, XIF_ERR_PARAM},
      {"no second block", first, 4, 0, 1, 0, XIF_ERR_PARAM},
      {"total beyond 32 bits", first, 0xFFFFFFFFu, second, 5, 0, XIF_ERR_PARAM},
      {"new block not lockable", first, 4, second, 5, 1, XIF_ERR_MEMORY},
      {"first block not lockable", first, 4, second, 5, 2, XIF_ERR_MEMORY},
      {"second block not lockable", first, 4, second, 5, 3, XIF_ERR_MEMORY},
  };
  for (const auto& f : failures) {
    if (f.fail_lock != 0) inject::FailAt(inject::Point::kLock, f.fail_lock);
    out = 0xDEAD;
    size = 0xDEAD;
    EXPECT_EQ(JoinBlocks(&out, &size, f.first, f.first_size, f.second, f.second_size), f.expected) << f.name;
    // Cleared before the next row, so that a failure still pending cannot hit a call it was not
    // meant for.
    inject::Reset();
    EXPECT_EQ(out, 0u) << f.name;
    EXPECT_EQ(size, 0u) << f.name;
    EXPECT_EQ(platform::MemLiveBlocks(), live) << f.name;
  }
  inject::FailAt(inject::Point::kAlloc, 1);
  EXPECT_EQ(JoinBlocks(&out, &size, first, 4, second, 5), XIF_ERR_MEMORY);
  inject::Reset();
  EXPECT_EQ(platform::MemLiveBlocks(), live);
  platform::MemFree(first);
  platform::MemFree(second);
}

}  // namespace
}  // namespace molva
