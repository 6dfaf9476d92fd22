// Tests of the maker-note reader and builders: every kept tag, signatures
// and headers, values out of line and outside the note, the rebuilt note
// for a new offset, the length limit and the clip-image variant, and the
// note moved as it stands where it cannot be rebuilt.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "support/maker_note_builder.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::Bytes;
using test::TaggedBlock;
using test::Text;
namespace mn = maker_note_bit;
namespace ci = camera_info_bit;

// Offsets inside a note count from the TIFF header and not from the note's start, so a note reads
// back only with the offset it was built for. A value at byte 26 of the note is stored as 0x300 +
// 26 = 0x31A.
constexpr uint32_t kNoteAt = 0x300;  // the note's offset from the TIFF header

enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSLong = 9 };

Bytes Numbered(size_t n, uint8_t first) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.U8(static_cast<uint8_t>(first + i));
  return b;
}

// A camera-information block with every tag, in the types, counts and
// order that the builder writes.
TaggedBlock FullCameraInfo() {
  // Sixteen entries: tags 1 to 17 without 3. Tag 9 is one LONG that carries two 16-bit values, 91
  // in the high half and 92 in the low half. Tag 7 is the bit pattern of -7.
  TaggedBlock info = TaggedBlock::CameraInfo();
  info.Shorts(1, 11, 12)
      .Long(2, 0x22)
      .Data(4, kAscii, Bytes().Str("lens").Zeros(16))
      .Data(5, kAscii, Bytes().Str("body").Zeros(16))
      .Shorts(6, 61, 62)
      .Field(7, kSLong, 1, 0xFFFFFFF9u)
      .Long(8, 8)
      .Long(9, (91u << 16) | 92u)
      .Rational(10, 1000, 3)
      .Rational(11, 11, 1)
      .Data(12, kLong, Bytes().U32BE(121).U32BE(122), 2)
      .Shorts(13, 131, 132)
      .Long(14, 14)
      .Shorts(15, 151, 152)
      .Data(16, kUndefined, Numbered(64, 0x40))
      .Shorts(17, 3, 7);
  return info;
}

// A maker note with every tag, likewise in the builder's own layout (tag
// 4's second value 0).
TaggedBlock FullNote() {
  // Twelve entries, the last one holding the nested camera information. Rebuilt notes are compared
  // with this one byte for byte, so a change of order, type or count here must match what the
  // builder writes.
  TaggedBlock note = TaggedBlock::MakerNote();
  note.Data(1, kAscii, Bytes().Str("Md49"))
      .Data(2, kAscii, Bytes().Str("ver 1.0").U8(0))
      .Long(3, 0x12345678)
      .Shorts(4, 0x44, 0)
      .Data(5, kUndefined, Bytes().Str("SN0123456789ABCD"))
      .Data(6, kUndefined, Numbered(16, 0x60))
      .Data(0x1001, kUndefined, Numbered(6, 0x10))
      .Long(0x1002, 0x1002)
      .Long(0x1003, 0x1003)
      .Long(0x1004, 5000)
      .Long(0x1005, 300)
      .Nested(0x2001, FullCameraInfo());
  return note;
}

struct Read {
  MakerNoteFlags flags{};
  std::unique_ptr<MakerNoteRecord> record = std::make_unique<MakerNoteRecord>();
  ResultCode Of(const Bytes& note, uint32_t offset = kNoteAt) {
    return ReadMakerNote(View(note), offset, flags, *record);
  }
  bool IsClear() const {
    MakerNoteRecord zero{};
    return flags.MakerNote == 0 && flags.CameraInfo == 0 &&
           std::memcmp(record.get(), &zero, sizeof zero) == 0;
  }
};

TEST(MakerNoteReader, KeepsEveryTag) {
  Read read;
  ASSERT_EQ(read.Of(FullNote().Build(kNoteAt)), XIF_OK);
  const MakerNoteRecord& r = *read.record;
  EXPECT_EQ(Text(r.Signature, 6), std::string("Kesto\0", 6));
  EXPECT_EQ(r.EntryCount, 12);
  EXPECT_EQ(Text(r.Tag1, 4), "Md49");
  EXPECT_EQ(Text(r.Tag2, 8), std::string("ver 1.0\0", 8));
  EXPECT_EQ(r.DistortionValueA, 0x12345678u);
  EXPECT_EQ(r.Tag4, 0x44);
  EXPECT_EQ(Text(r.SerialNumber, 16), "SN0123456789ABCD");
  EXPECT_EQ(std::memcmp(r.Tag6, Numbered(16, 0x60).data().data(), 16), 0);
  EXPECT_EQ(std::memcmp(r.Tag1001, Numbered(6, 0x10).data().data(), 6), 0);
  EXPECT_EQ(r.Tag1002, 0x1002u);
  EXPECT_EQ(r.Tag1003, 0x1003u);
  EXPECT_EQ(r.ClipImageOffset, 5000u);
  EXPECT_EQ(r.ClipImageLength, 300u);
  EXPECT_EQ(read.flags.MakerNote, 0xFFFFu & ~(3u << 11));  // bits 0-10 and 13-15

  const CameraInfoRecord& c = r.CameraInfo;
  EXPECT_EQ(Text(c.Header, 20), std::string("[Kesto Camera Info]\0", 20));
  EXPECT_EQ(c.EntryCount, 16);
  EXPECT_EQ(c.Tag1[0], 11);
  EXPECT_EQ(c.Tag1[1], 12);
  EXPECT_EQ(c.Tag2, 0x22u);
  EXPECT_EQ(Text(c.Tag4, 5), std::string("lens\0", 5));
  EXPECT_EQ(Text(c.Tag5, 5), std::string("body\0", 5));
  EXPECT_EQ(c.Tag6[1], 62);
  EXPECT_EQ(static_cast<int32_t>(c.Tag7), -7);
  EXPECT_EQ(c.Tag8, 8u);
  EXPECT_EQ(c.Tag9[0], 91);
  EXPECT_EQ(c.Tag9[1], 92);
  EXPECT_EQ(c.DistortionRatio.Numerator, 1000u);
  EXPECT_EQ(c.DistortionRatio.Denominator, 3u);
  EXPECT_EQ(c.Tag11.Numerator, 11u);
  EXPECT_EQ(c.Tag12[0], 121u);
  EXPECT_EQ(c.Tag12[1], 122u);
  EXPECT_EQ(c.Tag13[0], 131);
  EXPECT_EQ(c.Tag14, 14u);
  EXPECT_EQ(c.Tag15[1], 152);
  EXPECT_EQ(std::memcmp(c.Tag16, Numbered(64, 0x40).data().data(), 64), 0);
  EXPECT_EQ(c.DistortionValueB[0], 3);
  EXPECT_EQ(c.DistortionValueB[1], 7);
  EXPECT_EQ(read.flags.CameraInfo, 0x3FFFFu);  // bits 0-17
}

TEST(MakerNoteReader, SignaturesAndCameraInfoHeaders) {
  const struct {
    const char* name;
    Bytes note;
    ResultCode expected;
  } cases[] = {
      {"Kesto", TaggedBlock::MakerNote(std::string("Kesto\0", 6)).Long(3, 1).Build(kNoteAt), XIF_OK},
      {"Knote", TaggedBlock::MakerNote(std::string("Knote\x01", 6)).Long(3, 1).Build(kNoteAt), XIF_OK},
      {"another maker's", TaggedBlock::MakerNote(std::string("Nikon\0", 6)).Long(3, 1).Build(kNoteAt),
       XIF_ERR_NO_ITEM},
      {"one letter off", TaggedBlock::MakerNote(std::string("Keste\0", 6)).Long(3, 1).Build(kNoteAt),
       XIF_ERR_NO_ITEM},
      {"shorter than its head", Bytes().Str("Kesto").Zeros(4), XIF_ERR_NO_ITEM},
      {"empty", Bytes(), XIF_ERR_NO_ITEM},
      {"marker camera info",
       TaggedBlock::MakerNote()
           .Nested(0x2001, TaggedBlock::CameraInfo("[Marker Camera Info]").Long(2, 1))
           .Build(kNoteAt),
       XIF_OK},
      {"other camera info",
       TaggedBlock::MakerNote()
           .Nested(0x2001, TaggedBlock::CameraInfo("[Other Camera Info]").Long(2, 1))
           .Build(kNoteAt),
       XIF_ERR_NO_ITEM},
      {"camera info in the value field",
       TaggedBlock::MakerNote().Field(0x2001, kUndefined, 4, 0).Build(kNoteAt), XIF_ERR_NO_ITEM},
      {"camera info shorter than its head",
       TaggedBlock::MakerNote()
           .Data(0x2001, kUndefined, Bytes().Str("[Kesto Camera Info]").Zeros(2))
           .Build(kNoteAt),
       XIF_ERR_NO_ITEM},
  };
  for (const auto& c : cases) {
    Read read;
    EXPECT_EQ(read.Of(c.note), c.expected) << c.name;
    if (c.expected != XIF_OK) {
      EXPECT_TRUE(read.IsClear()) << c.name;
    }
  }
}

TEST(MakerNoteReader, NoEntries) {
  Read read;
  ASSERT_EQ(read.Of(TaggedBlock::MakerNote().Build(kNoteAt)), XIF_OK);
  // A head with an empty directory is a valid note. The count of 0 was read like any other, so its
  // bit is set.
  EXPECT_EQ(read.flags.MakerNote, mn::kSignature | mn::kEntryCount);
  EXPECT_EQ(read.record->EntryCount, 0);
}

TEST(MakerNoteReader, ByteFieldsFollowTheCountRule) {
  const struct {
    const char* name;
    TaggedBlock note;
    std::string tag2;
  } cases[] = {
      {"count 3 in the value field", TaggedBlock::MakerNote().Data(2, kAscii, Bytes().Str("ab").U8(0)),
       std::string("ab\0\0\0\0\0\0", 8)},
      {"count 12 at its offset, 8 kept",
       TaggedBlock::MakerNote().Data(2, kAscii, Bytes().Str("0123456789AB")), "01234567"},
      {"count 0", TaggedBlock::MakerNote().Field(2, kAscii, 0, 0x41424344), std::string(8, '\0')},
  };
  for (const auto& c : cases) {
    Read read;
    ASSERT_EQ(read.Of(c.note.Build(kNoteAt)), XIF_OK) << c.name;
    EXPECT_NE(read.flags.MakerNote & mn::kTag2, 0u) << c.name;
    EXPECT_EQ(Text(read.record->Tag2, 8), c.tag2) << c.name;
  }
}

TEST(MakerNoteReader, ValuesOutsideTheNoteAreRefused) {
  const uint32_t past_end = kNoteAt + 0x1000;
  const struct {
    const char* name;
    TaggedBlock note;
  } cases[] = {
      {"serial before the note", TaggedBlock::MakerNote().Field(5, kUndefined, 16, kNoteAt - 4)},
      {"serial behind the note", TaggedBlock::MakerNote().Field(5, kUndefined, 16, past_end)},
      {"serial running over the end",
       TaggedBlock::MakerNote().Field(5, kUndefined, 16, kNoteAt + 10 + 12 + 4 - 8)},
      {"offset near 2^32", TaggedBlock::MakerNote().Field(6, kUndefined, 16, 0xFFFFFFF8u)},
      {"tag 2 behind the note", TaggedBlock::MakerNote().Field(2, kAscii, 12, past_end)},
      {"camera info behind the note", TaggedBlock::MakerNote().Field(0x2001, kUndefined, 100, past_end)},
      {"camera-info rational before the note",
       TaggedBlock::MakerNote().Nested(0x2001, TaggedBlock::CameraInfo().Field(10, kRational, 1, 0))},
      {"camera-info tag 16 behind the note",
       TaggedBlock::MakerNote().Nested(0x2001,
                                       TaggedBlock::CameraInfo().Field(16, kUndefined, 64, past_end))},
      {"camera-info tag 12 behind the note",
       TaggedBlock::MakerNote().Nested(0x2001, TaggedBlock::CameraInfo().Field(12, kLong, 2, past_end))},
  };
  for (const auto& c : cases) {
    Read read;
    EXPECT_EQ(read.Of(c.note.Build(kNoteAt)), XIF_ERR_NO_ITEM) << c.name;
    EXPECT_TRUE(read.IsClear()) << c.name;
  }
}

TEST(MakerNoteReader, OtherTagsAndEntriesBeyondTheEnd) {
  {  // Unknown tags set the other-tag bits; camera-info tag 3 sets none.
    Read read;
    ASSERT_EQ(read.Of(TaggedBlock::MakerNote()
                          .Long(0x7777, 1)
                          .Nested(0x2001, TaggedBlock::CameraInfo().Long(3, 1).Long(99, 1))
                          .Build(kNoteAt)),
              XIF_OK);
    EXPECT_EQ(read.flags.MakerNote, mn::kSignature | mn::kEntryCount | mn::kOtherTag | mn::kCameraInfo);
    EXPECT_EQ(read.flags.CameraInfo, ci::kHeader | ci::kEntryCount | ci::kOtherTag);
  }
  {  // A count larger than the entries that fit: those that fit are read.
    Read read;
    ASSERT_EQ(read.Of(TaggedBlock::MakerNote().Long(3, 33).Long(0x1002, 2).CountWord(3).Build(kNoteAt)),
              XIF_OK);
    EXPECT_EQ(read.record->DistortionValueA, 33u);
    EXPECT_EQ(read.record->Tag1002, 2u);
  }
  {  // A camera-written tag 12 of count 1 is its value field.
    Read read;
    ASSERT_EQ(
        read.Of(
            TaggedBlock::MakerNote().Nested(0x2001, TaggedBlock::CameraInfo().Long(12, 77)).Build(kNoteAt)),
        XIF_OK);
    EXPECT_EQ(read.record->CameraInfo.Tag12[0], 77u);
    EXPECT_EQ(read.record->CameraInfo.Tag12[1], 0u);
  }
}

TEST(MakerNoteReader, EveryTruncatedNoteGivesAResult) {
  const Bytes note = FullNote().Build(kNoteAt);
  for (size_t n = 0; n < note.size(); ++n) {
    Read read;
    const ResultCode r = ReadMakerNote(View(note).FirstUpTo(n), kNoteAt, read.flags, *read.record);
    EXPECT_TRUE(r == XIF_OK || r == XIF_ERR_NO_ITEM) << n;
    if (r != XIF_OK) {
      EXPECT_TRUE(read.IsClear()) << n;
    }
  }
}

// An Exif IFD record holding a maker note as the IFD reader leaves it.
std::unique_ptr<ExifIfdRecord> ExifWith(const Bytes& note, uint32_t offset, uint16_t length = 0) {
  // The caller picks notes that fit the record's array. A length other than 0 replaces the note's
  // own size and gives a rebuild room to grow into the bytes behind the note.
  auto exif = std::make_unique<ExifIfdRecord>();
  std::memcpy(exif->MakerNote, note.data().data(), note.size());
  exif->MakerNoteLength = length != 0 ? length : static_cast<uint16_t>(note.size());
  exif->MakerNoteOffset = offset;
  return exif;
}

std::vector<uint8_t> NoteBytes(const ExifIfdRecord& exif) {
  // Takes MakerNoteLength bytes. A rebuild does not shorten that length, so the old bytes behind a
  // shorter note are included.
  return std::vector<uint8_t>(exif.MakerNote, exif.MakerNote + exif.MakerNoteLength);
}

TEST(MakerNoteBuilder, RebuildsForTheNewOffset) {
  const Bytes note = FullNote().Build(kNoteAt);
  auto exif = ExifWith(note, kNoteAt);
  ASSERT_EQ(BuildMakerNote(*exif, kNoteAt, nullptr), XIF_OK);
  EXPECT_EQ(NoteBytes(*exif), note.data()) << "the same offset gives the same bytes";

  // Each round rebuilds what the round before left, so the builder has to read the note with the
  // stored MakerNoteOffset and then store the new one. The last round returns to kNoteAt and so to
  // the first bytes.
  for (uint32_t offset : {0x520u, 0x40u, kNoteAt}) {
    ASSERT_EQ(BuildMakerNote(*exif, offset, nullptr), XIF_OK) << offset;
    EXPECT_EQ(NoteBytes(*exif), FullNote().Build(offset).data()) << offset;
    EXPECT_EQ(exif->MakerNoteOffset, offset);
    EXPECT_EQ(exif->MakerNoteLength, note.size());
  }
}

TEST(MakerNoteBuilder, WhatIsBuiltReadsBack) {
  // Entries in another order, other types, an unknown tag and camera-info
  // tag 3: the rebuilt note reads back with the same values.
  TaggedBlock note = TaggedBlock::MakerNote(std::string("Knote\0", 6));
  note.Long(0x1003, 13)
      .Data(5, kUndefined, Bytes().Str("SERIAL-NUMBER-16"))
      .Field(4, kShort, 1, 0x00440000)
      .Long(0x7777, 1)
      .Data(2, kAscii, Bytes().Str("ab").U8(0))
      .Nested(0x2001,
              TaggedBlock::CameraInfo("[Marker Camera Info]").Shorts(17, 3, 7).Long(3, 5).Rational(10, 4, 5));
  const Bytes original = note.Build(kNoteAt);
  Read before;
  ASSERT_EQ(before.Of(original), XIF_OK);

  auto exif = ExifWith(original, kNoteAt, 200);
  ASSERT_EQ(BuildMakerNote(*exif, 0x1000, nullptr), XIF_OK);
  Read after;
  ASSERT_EQ(after.Of(Bytes().Append(NoteBytes(*exif)), 0x1000), XIF_OK);
  EXPECT_EQ(after.flags.MakerNote, before.flags.MakerNote & ~mn::kOtherTag);
  EXPECT_EQ(after.flags.CameraInfo, before.flags.CameraInfo);
  EXPECT_EQ(after.record->EntryCount, 5) << "the unknown tag is not written";
  after.record->EntryCount = before.record->EntryCount;
  after.record->CameraInfo.EntryCount = before.record->CameraInfo.EntryCount;
  EXPECT_EQ(std::memcmp(after.record.get(), before.record.get(), sizeof(MakerNoteRecord)), 0);
}

TEST(MakerNoteBuilder, TagFourIsWrittenAsTwoShorts) {
  // The second value, 0x45, is not kept in the record, so the rebuilt entry has 0 in its place.
  // The entry is the 12 bytes behind the 10-byte head.
  auto exif = ExifWith(TaggedBlock::MakerNote().Field(4, kShort, 2, 0x00440045).Build(kNoteAt), kNoteAt);
  ASSERT_EQ(BuildMakerNote(*exif, kNoteAt, nullptr), XIF_OK);
  // Tag 4, SHORT, count 2, the kept value and 0.
  const std::vector<uint8_t> entry(exif->MakerNote + 10, exif->MakerNote + 22);
  EXPECT_EQ(entry, Bytes().U16BE(4).U16BE(kShort).U32BE(2).U16BE(0x44).U16BE(0).data());
}

TEST(MakerNoteBuilder, ALongerNoteIsRefusedAndTheOldOneKept) {
  // Tag 2 with count 3 sits in its entry; rebuilt it takes 8 bytes behind
  // the entries: 26 bytes become 34.
  const Bytes note = TaggedBlock::MakerNote().Data(2, kAscii, Bytes().Str("ab").U8(0)).Build(kNoteAt);
  ASSERT_EQ(note.size(), 26u);
  const struct {
    uint16_t length;
    ResultCode expected;
  } cases[] = {{33, XIF_ERR_NO_ITEM}, {34, XIF_OK}};
  for (const auto& c : cases) {
    // The old length is the limit for the rebuilt note: 33 is one byte short of the 34 needed. The
    // fill of 0xEE takes up the 7 or 8 bytes behind the 26 of the note.
    auto exif = ExifWith(Bytes(note).Fill(c.length - note.size(), 0xEE), kNoteAt, c.length);
    // Copies the whole array and not just MakerNoteLength bytes, so that a write beyond the length
    // shows too.
    const std::vector<uint8_t> old_bytes(exif->MakerNote, exif->MakerNote + sizeof exif->MakerNote);
    EXPECT_EQ(BuildMakerNote(*exif, kNoteAt + 2, nullptr), c.expected) << c.length;
    EXPECT_EQ(exif->MakerNoteLength, c.length);
    if (c.expected != XIF_OK) {
      EXPECT_EQ(std::vector<uint8_t>(exif->MakerNote, exif->MakerNote + sizeof exif->MakerNote), old_bytes);
      EXPECT_EQ(exif->MakerNoteOffset, kNoteAt);
    } else {
      EXPECT_EQ(exif->MakerNoteOffset, kNoteAt + 2);
    }
  }
}

TEST(MakerNoteBuilder, ShorterNoteKeepsTheOldBytesBehindIt) {
  // The unknown tag's entry is dropped; the 12 bytes it leaves stay as
  // they were.
  const Bytes note = TaggedBlock::MakerNote().Long(3, 1).Long(0x7777, 2).Build(kNoteAt);
  // The old note is 10 + 24 + 4 = 38 bytes and the new one 26, while the length stays 38. Bytes 26
  // to 37 are therefore old ones: the last 8 of the unknown tag's entry and the 4 behind the
  // entries.
  auto exif = ExifWith(note, kNoteAt);
  ASSERT_EQ(BuildMakerNote(*exif, kNoteAt, nullptr), XIF_OK);
  Bytes expected = TaggedBlock::MakerNote().Long(3, 1).Build(kNoteAt);
  expected.Append(std::vector<uint8_t>(note.data().end() - 12, note.data().end()));
  EXPECT_EQ(NoteBytes(*exif), expected.data());
}

TEST(MakerNoteBuilder, FailuresLeaveTheNoteAsItWas) {
  const Bytes notes[] = {
      TaggedBlock::MakerNote(std::string("Other\0", 6)).Long(3, 1).Build(kNoteAt),
      TaggedBlock::MakerNote().Field(5, kUndefined, 16, kNoteAt + 0x1000).Build(kNoteAt),
  };
  // The first note is refused for its signature, the second for a serial number outside the note.
  // Both the bytes and the stored offset must survive, as a new offset with old bytes would make
  // the note unreadable.
  for (const Bytes& note : notes) {
    auto exif = ExifWith(note, kNoteAt);
    EXPECT_EQ(BuildMakerNote(*exif, 0x800, nullptr), XIF_ERR_NO_ITEM);
    EXPECT_EQ(NoteBytes(*exif), note.data());
    EXPECT_EQ(exif->MakerNoteOffset, kNoteAt);
  }
}

TEST(MakerNoteBuilder, ClipImageVariant) {
  const Bytes without = TaggedBlock::MakerNote().Long(3, 1).Build(kNoteAt);
  const Bytes with = TaggedBlock::MakerNote().Long(3, 1).Long(0x1004, 1000).Long(0x1005, 300).Build(kNoteAt);
  const struct {
    const char* name;
    const Bytes* note;
    bool clip_tags;
    uint32_t offset, length;
    uint16_t count;
    uint32_t bits;  // of the two clip tags after the rebuild
    uint32_t new_offset, new_length;
  } cases[] = {
      {"offset added", &without, true, 5000, 0, 2, mn::kClipImageOffset, 5000, 0},
      {"both added", &without, true, 5000, 400, 3, mn::kClipImageOffset | mn::kClipImageLength, 5000, 400},
      {"offset replaced, length kept", &with, true, 5000, 0, 3, mn::kClipImageOffset | mn::kClipImageLength,
       5000, 300},
      {"zero values keep the note's", &with, true, 0, 0, 3, mn::kClipImageOffset | mn::kClipImageLength, 1000,
       300},
      {"plain variant ignores the values", &without, false, 5000, 400, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto exif = ExifWith(*c.note, kNoteAt, 100);
    exif->ClipImageOffset = c.offset;
    exif->ClipImageLength = c.length;
    uint32_t tags[2] = {};
    if (c.clip_tags) SetBit(tags, exif_tag::kClipImageTags);
    ASSERT_EQ(BuildMakerNote(*exif, kNoteAt, tags), XIF_OK) << c.name;
    Read read;
    ASSERT_EQ(read.Of(Bytes().Append(NoteBytes(*exif))), XIF_OK) << c.name;
    EXPECT_EQ(read.record->EntryCount, c.count) << c.name;
    EXPECT_EQ(read.flags.MakerNote & (mn::kClipImageOffset | mn::kClipImageLength), c.bits) << c.name;
    EXPECT_EQ(read.record->ClipImageOffset, c.new_offset) << c.name;
    EXPECT_EQ(read.record->ClipImageLength, c.new_length) << c.name;
  }
}

// A note moved as it stands is the note laid out for its new offset: every
// offset into it (of the note, of its camera information, and of a tag the
// reader passes over) is moved by the same distance.
TEST(MakerNoteMove, OffsetsIntoTheNoteMoveWithIt) {
  TaggedBlock note = FullNote();
  note.Data(0x7777, kUndefined, Numbered(6, 0x70));
  const Bytes at_old = note.Build(kNoteAt);
  for (uint32_t offset : {kNoteAt + 8, kNoteAt - 0x100, kNoteAt}) {
    auto exif = ExifWith(at_old, kNoteAt);
    ASSERT_TRUE(MoveMakerNote(*exif, offset, nullptr)) << offset;
    EXPECT_EQ(NoteBytes(*exif), note.Build(offset).data()) << offset;
    EXPECT_EQ(exif->MakerNoteOffset, offset);
  }
}

TEST(MakerNoteMove, WhatItCannotMove) {
  // An offset outside the note stays as it was; the others move.
  const Bytes note = TaggedBlock::MakerNote()
                         .Field(6, kUndefined, 16, kNoteAt + 0x1000)
                         .Data(5, kUndefined, Bytes().Str("SERIAL-NUMBER-16"))
                         .Build(kNoteAt);
  auto exif = ExifWith(note, kNoteAt);
  ASSERT_TRUE(MoveMakerNote(*exif, kNoteAt + 0x20, nullptr));
  const ByteView moved(exif->MakerNote, exif->MakerNoteLength);
  uint32_t tag6 = 0, tag5 = 0;
  ASSERT_TRUE(moved.U32Big(10 + 8, &tag6));
  ASSERT_TRUE(moved.U32Big(22 + 8, &tag5));
  EXPECT_EQ(tag6, kNoteAt + 0x1000);
  EXPECT_EQ(tag5, kNoteAt + 0x20 + 38);

  // Another maker's note, and one too short for its head, are left alone.
  for (const Bytes& other : {TaggedBlock::MakerNote(std::string("Other\0", 6)).Long(3, 1).Build(kNoteAt),
                             Bytes().Str("Kesto").Zeros(3)}) {
    auto foreign = ExifWith(other, kNoteAt);
    EXPECT_FALSE(MoveMakerNote(*foreign, 0x800, nullptr));
    EXPECT_EQ(NoteBytes(*foreign), other.data());
    EXPECT_EQ(foreign->MakerNoteOffset, kNoteAt);
  }
}

// With the clip-image tags asked for, the clip tags the note has take the
// new values (not 0); a note without them gets none.
TEST(MakerNoteMove, ClipImageTags) {
  uint32_t tags[2] = {};
  SetBit(tags, exif_tag::kClipImageTags);
  const struct {
    const char* name;
    Bytes note;
    uint32_t offset, length;  // asked for
    uint32_t bits;            // of the clip tags read back
    uint32_t new_offset, new_length;
  } cases[] = {
      {"both set", TaggedBlock::MakerNote().Long(0x1004, 1).Long(0x1005, 2).Build(kNoteAt), 5000, 400,
       mn::kClipImageOffset | mn::kClipImageLength, 5000, 400},
      {"a length of 0 keeps the note's",
       TaggedBlock::MakerNote().Long(0x1004, 1).Long(0x1005, 2).Build(kNoteAt), 5000, 0,
       mn::kClipImageOffset | mn::kClipImageLength, 5000, 2},
      {"none to set", TaggedBlock::MakerNote().Long(3, 1).Build(kNoteAt), 5000, 400, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto exif = ExifWith(c.note, kNoteAt);
    exif->ClipImageOffset = c.offset;
    exif->ClipImageLength = c.length;
    ASSERT_TRUE(MoveMakerNote(*exif, kNoteAt + 4, tags)) << c.name;
    Read read;
    ASSERT_EQ(read.Of(Bytes().Append(NoteBytes(*exif)), kNoteAt + 4), XIF_OK) << c.name;
    EXPECT_EQ(read.flags.MakerNote & (mn::kClipImageOffset | mn::kClipImageLength), c.bits) << c.name;
    EXPECT_EQ(read.record->ClipImageOffset, c.new_offset) << c.name;
    EXPECT_EQ(read.record->ClipImageLength, c.new_length) << c.name;
  }
}

TEST(CameraInfoBuilder, LayoutOfTagsNineAndTwelve) {
  // Tag 9 is one LONG whose value field holds the two kept values in
  // order; tag 12 two LONGs at an offset.
  CameraInfoRecord info{};
  // Copies the 19 characters; the header's 20th byte is already 0 from the initialisation.
  std::memcpy(info.Header, "[Kesto Camera Info]", 19);
  info.Tag9[0] = 0x0102;
  info.Tag9[1] = 0x0304;
  info.Tag12[0] = 0xA1A2A3A4u;
  info.Tag12[1] = 0xB1B2B3B4u;
  uint8_t out[200] = {};
  uint32_t size = 0;
  // The flags decide which entries are written, here two of them; the other tags are left out
  // because their bits are clear, not because their fields are 0.
  const uint32_t flags = ci::kHeader | ci::ForTag(9) | ci::ForTag(12);
  ASSERT_EQ(BuildCameraInfo(MutableByteView(out, sizeof out), &size, 0x400, flags, info), XIF_OK);
  const Bytes expected = TaggedBlock::CameraInfo()
                             .Long(9, 0x01020304)
                             .Data(12, kLong, Bytes().U32BE(0xA1A2A3A4u).U32BE(0xB1B2B3B4u), 2)
                             .Build(0x400);
  EXPECT_EQ(std::vector<uint8_t>(out, out + size), expected.data());

  // The head and two entries alone take 22 + 24 = 46 bytes, more than the 40 given. A refusal also
  // sets the size to 0, so the size of the build before does not linger.
  uint8_t small[40] = {};
  EXPECT_EQ(BuildCameraInfo(MutableByteView(small, sizeof small), &size, 0x400, flags, info), XIF_ERR_PARAM);
  EXPECT_EQ(size, 0u);
  // Only 16 bytes remain below 2^32 from this offset, so the position of tag 12's values, behind
  // the entries, does not fit a 32-bit offset.
  EXPECT_EQ(BuildCameraInfo(MutableByteView(out, sizeof out), &size, 0xFFFFFFF0u, flags, info), XIF_ERR_PARAM)
      << "an offset beyond 32 bits";
}

}  // namespace
}  // namespace molva
