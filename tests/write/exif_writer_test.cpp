// Tests of the APP1 / TIFF head serialiser, the MPF segment builder and the
// joining of segment blocks. The blocks are read back with the small IFD
// reader of write_test_util.h and checked byte by byte where the layout
// matters.
#include "write/exif_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "platform/platform.h"
#include "support/maker_note_builder.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Be16;
using test::Be32;
using test::Bytes;
using test::ReadIfd;
using test::Slice;
using test::Text;

// What one build gave. The bytes stay empty unless result is XIF_OK, so a refused build compares
// as size 0.
struct Built {
  ResultCode result = XIF_OK;
  std::vector<uint8_t> bytes;
};

// Runs BuildExifBlock once and checks what holds for both outcomes, so the tests look only at
// their own subject. The parts are not const because the build stores computed offsets and header
// values back into the record, which several tests read afterwards.
Built Build(test::TiffParts& p, uint32_t mode, const std::vector<uint8_t>* thumbnail = nullptr,
            ExifLayout* layout = nullptr) {
  test::BlockFree thumb(thumbnail != nullptr ? test::MakeBlock(*thumbnail) : 0);
  // The outputs start non-zero so that the zeros expected after a failure must come from the
  // builder itself.
  MemBlock block = 7;
  uint32_t size = 7;
  Built built;
  built.result = BuildExifBlock(&block, &size, mode, p.scan, p.record, thumb.get(),
                                thumbnail != nullptr ? static_cast<uint32_t>(thumbnail->size()) : 0, layout);
  test::BlockFree out(block);
  if (built.result == XIF_OK) {
    // The padding to four bytes belongs to the block: the size handed back must include it and
    // agree with the size the platform reports.
    EXPECT_EQ(size % 4, 0u);
    EXPECT_EQ(platform::MemSize(block), size);
    built.bytes = test::BlockBytes(block, size);
  } else {
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(size, 0u);
  }
  return built;
}

class ExifWriter : public test::NoLeakTest {};

TEST_F(ExifWriter, SmallestApp1ByteByByte) {
  auto p = test::NewParts();
  p->record.Ifd0.Orientation = 6;
  SetBit(p->scan.Ifd0Tags, ifd_tag::kOrientation);

  // The block is 2 marker + 2 length + 6 identifier + 8 TIFF header + 2 count + 12 entry + 4 next
  // offset = 36 bytes. That is a multiple of 4, so there is no padding, and the length field
  // leaves out the marker: 36 - 2 = 34.
  Built b = Build(*p, kExifApp1Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // clang-format off
  const std::vector<uint8_t> expected = Bytes()
                                            .U16BE(0xFFE1)
                                            .U16BE(34)  // block size - 2
                                            .Str("Exif").Zeros(2)
                                            .Str("MM").U16BE(42).U32BE(8)
                                            .U16BE(1)                                       // one entry
                                            .U16BE(274).U16BE(3).U32BE(1).U16BE(6).U16BE(0)  // Orientation, in the entry
                                            .U32BE(0);                                      // no IFD1
  EXPECT_EQ(b.bytes, expected);
  // clang-format on
}

// Where each kind of value goes: held in the entry (left-justified, zero
// filled) or out of line at an even offset, with its pad byte.
struct PlacementCase {
  const char* name;
  // Marks the tags to write and fills their record fields; a value without its mark is not enough
  // to get an entry.
  std::function<void(test::TiffParts&)> setup;
  int ifd;  // 0 IFD0, 1 Exif, 2 GPS
  uint16_t tag;
  uint16_t type;
  // The count the entry must state, without the pad byte: 9 for "Software" and its zero, though 10
  // bytes are laid down.
  uint32_t count;
  // Selects what value is compared with: the four value bytes of the entry, or the bytes its
  // offset leads to.
  bool in_entry;
  std::vector<uint8_t> value;  // the value field, or the out-of-line bytes with their pad byte
  uint16_t next_tag = 0;       // when set: that entry's value follows this one's directly
};

// The pointer bit in IFD0 is needed as well as the tag's own bit, since without it the Exif IFD is
// left out whatever ExifTags holds.
void SetExif(test::TiffParts& p, TagBit bit) {
  SetBit(p.scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  SetBit(p.scan.ExifTags, bit);
}
// GPS marks are a plain mask, so the tag number is turned into its bit and added; the pointer bit
// in IFD0 makes the GPS IFD appear.
void SetGps(test::TiffParts& p, uint32_t tag) {
  SetBit(p.scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer);
  p.scan.GpsTags |= gps_tag::ForTag(tag).mask;
}
// The count field follows the list, and it decides the placement: two shorts fill the four bytes
// of an entry, three need 6 bytes out of line. The list must fit the record's array.
void SetIso(test::TiffParts& p, std::vector<uint16_t> values) {
  SetExif(p, exif_tag::kISOSpeedRatings);
  for (size_t i = 0; i < values.size(); ++i) p.record.ExifIfd.ISOSpeedRatings[i] = values[i];
  p.record.ExifIfd.ISOSpeedRatingsCount = static_cast<uint16_t>(values.size());
}
// There is no count to set here; the writer derives it from the values. The cases below show 8,0,0
// and 8,8,0 both written as one value, and 8,8,8 as three.
void SetBits(test::TiffParts& p, uint16_t a, uint16_t b, uint16_t c) {
  SetBit(p.scan.Ifd0Tags, ifd_tag::kBitsPerSample);
  p.record.Ifd0.BitsPerSample[0] = a;
  p.record.Ifd0.BitsPerSample[1] = b;
  p.record.Ifd0.BitsPerSample[2] = c;
}

std::vector<uint8_t> UserCommentBytes() {
  // An 8-byte character code (5 letters and 3 zeros) followed by a 256-byte text field (2 letters
  // and 254 zeros).
  std::vector<uint8_t> v = Bytes().Str("ASCII").Zeros(3).Str("hi").Zeros(254);
  return v;  // 264 bytes, even: no pad
}

class ValuePlacement : public ExifWriter, public testing::WithParamInterface<PlacementCase> {};

TEST_P(ValuePlacement, Case) {
  const PlacementCase& c = GetParam();
  auto p = test::NewParts();
  c.setup(*p);
  Built b = Build(*p, kExifApp1Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // Offsets count from the TIFF header, which stands at byte 10 of an APP1 block, behind the
  // marker, length and identifier. IFD0 is at offset 8, right after that header.
  test::IfdView ifd = ReadIfd(b.bytes, 10, 8);
  if (c.ifd != 0) {
    // 34665 is the Exif IFD pointer and 34853 the GPS one; the tag is then looked up in the IFD
    // the pointer leads to.
    const test::EntryView* pointer = ifd.Find(c.ifd == 1 ? 34665 : 34853);
    ASSERT_NE(pointer, nullptr);
    ifd = ReadIfd(b.bytes, 10, pointer->value);
  }
  const test::EntryView* e = ifd.Find(c.tag);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, c.type);
  EXPECT_EQ(e->count, c.count);
  if (c.in_entry) {
    // The value field lies 8 bytes into an entry, after tag (2), type (2) and count (4). Comparing
    // all four bytes also checks the side on which a short value sits and its zero fill.
    EXPECT_EQ(Slice(b.bytes, e->at + 8, 4), c.value);
  } else {
    // In this branch the value field holds an offset, and c.value includes any pad byte, so the
    // slice checks that too.
    EXPECT_EQ(e->value % 2, 0u);
    EXPECT_EQ(Slice(b.bytes, 10 + e->value, c.value.size()), c.value);
  }
  if (c.next_tag != 0) {
    const test::EntryView* next = ifd.Find(c.next_tag);
    ASSERT_NE(next, nullptr);
    // Shows that the pad byte is counted in the layout: "Software" takes 9 + 1 bytes, so DateTime
    // must start 10 bytes after it.
    EXPECT_EQ(next->value, e->value + c.value.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exif, ValuePlacement,
    testing::Values(
        PlacementCase{"Make3CharsInEntry",
                      [](test::TiffParts& p) {
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kMake);
                        std::strcpy(p.record.Ifd0.Make, "Abc");
                        // The length includes the terminating zero: 3 + 1 = 4 bytes, the largest
                        // string that still fits the entry.
                        p.record.Ifd0.MakeLength = 4;
                      },
                      0, 271, 2, 4, true, Text(std::string("Abc\0", 4))},
        PlacementCase{"OddSoftwareTakesAPadByte",
                      [](test::TiffParts& p) {
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kSoftware);
                        // DateTime is marked to give Software a neighbour, whose offset the
                        // next_tag check compares.
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kDateTime);
                        std::strcpy(p.record.Ifd0.Software, "Software");
                        // 8 letters and the zero make 9, an odd length, which is what brings in
                        // the pad byte.
                        p.record.Ifd0.SoftwareLength = 9;
                        std::strcpy(p.record.Ifd0.DateTime, "2024:01:02 03:04:05");
                      },
                      0, 305, 2, 9, false, Bytes().Cstr("Software").U8(0), 306},
        PlacementCase{"OneIsoValueInEntry", [](test::TiffParts& p) { SetIso(p, {100}); }, 1, 34855, 3, 1, true,
                      {0, 100, 0, 0}},
        PlacementCase{"TwoIsoValuesInEntry", [](test::TiffParts& p) { SetIso(p, {100, 200}); }, 1, 34855, 3, 2,
                      true, {0, 100, 0, 200}},
        PlacementCase{"ThreeIsoValuesOutOfLine", [](test::TiffParts& p) { SetIso(p, {100, 200, 300}); }, 1, 34855,
                      3, 3, false, {0, 100, 0, 200, 0x01, 0x2C}},
        PlacementCase{"BitsPerSampleOneValue", [](test::TiffParts& p) { SetBits(p, 8, 0, 0); }, 0, 258, 3, 1, true,
                      {0, 8, 0, 0}},
        PlacementCase{"BitsPerSampleTwoValuesCountOne", [](test::TiffParts& p) { SetBits(p, 8, 8, 0); }, 0, 258, 3,
                      1, true, {0, 8, 0, 0}},
        PlacementCase{"BitsPerSampleThreeValues", [](test::TiffParts& p) { SetBits(p, 8, 8, 8); }, 0, 258, 3, 3,
                      false, {0, 8, 0, 8, 0, 8}},
        PlacementCase{"UserCommentAlways264",
                      [](test::TiffParts& p) {
                        SetExif(p, exif_tag::kUserComment);
                        // Copied by size because the code has zeros inside its 8 bytes.
                        std::memcpy(p.record.ExifIfd.UserCommentCode, "ASCII\0\0\0", 8);
                        // Two letters are set, yet the entry counts 264: this field is written
                        // whole and not measured.
                        std::strcpy(p.record.ExifIfd.UserComment, "hi");
                      },
                      1, 37510, 7, 264, false, UserCommentBytes()},
        PlacementCase{"ModelAlways16",
                      [](test::TiffParts& p) {
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kModel);
                        // One letter still gives a count of 16, so the value goes out of line
                        // although "X" and its zero would fit an entry.
                        std::strcpy(p.record.Ifd0.Model, "X");
                      },
                      0, 272, 2, 16, false, Bytes().Str("X").Zeros(15)},
        PlacementCase{"RelatedSoundFileAlways13",
                      [](test::TiffParts& p) {
                        SetExif(p, exif_tag::kRelatedSoundFile);
                        // 12 characters and the zero give a count of 13; the expected bytes are 14
                        // because of the pad.
                        std::memcpy(p.record.ExifIfd.RelatedSoundFile, "SND00001.WAV", 13);
                      },
                      1, 40964, 2, 13, false, Bytes().Cstr("SND00001.WAV").U8(0)},
        PlacementCase{"RationalNeverInEntry",
                      [](test::TiffParts& p) {
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kXResolution);
                        // A rational is two 32-bit numbers, 8 bytes, so even a single one exceeds
                        // the four bytes of an entry.
                        p.record.Ifd0.XResolution = {72, 1};
                      },
                      0, 282, 5, 1, false, Bytes().U32BE(72).U32BE(1)},
        PlacementCase{"SignedRational",
                      [](test::TiffParts& p) {
                        SetExif(p, exif_tag::kShutterSpeedValue);
                        // The negative numerator must come out in two's complement: -5 is
                        // 0xFFFFFFFB.
                        p.record.ExifIfd.ShutterSpeedValue = {-5, 1};
                      },
                      1, 37377, 10, 1, false, Bytes().U32BE(0xFFFFFFFB).U32BE(1)},
        PlacementCase{"TwoShortsInEntry",
                      [](test::TiffParts& p) {
                        SetBit(p.scan.Ifd0Tags, ifd_tag::kYCbCrSubSampling);
                        // Two shorts are exactly four bytes, so both stay in the entry in array
                        // order.
                        p.record.Ifd0.YCbCrSubSampling[0] = 2;
                        p.record.Ifd0.YCbCrSubSampling[1] = 1;
                      },
                      0, 530, 3, 2, true, {0, 2, 0, 1}},
        PlacementCase{"OneUndefinedByteInEntry",
                      [](test::TiffParts& p) {
                        SetExif(p, exif_tag::kFileSource);
                        // A single byte goes first in the value field, giving 3,0,0,0 and not
                        // 0,0,0,3 as a 32-bit number would.
                        p.record.ExifIfd.FileSource = 3;
                      },
                      1, 41728, 7, 1, true, {3, 0, 0, 0}},
        PlacementCase{"GpsRefInEntry",
                      [](test::TiffParts& p) {
                        SetGps(p, 1);
                        // One letter with a count of 2: the terminating zero is counted.
                        p.record.GpsIfd.GPSLatitudeRef[0] = 'N';
                      },
                      2, 1, 2, 2, true, {'N', 0, 0, 0}},
        PlacementCase{"GpsSatellitesFullFieldEndsInZero",
                      [](test::TiffParts& p) {
                        SetGps(p, 8);
                        // Fills the field without leaving a terminator; the writer must keep the
                        // count at 32 and put a zero over the last byte, so 31 letters remain.
                        std::memset(p.record.GpsIfd.GPSSatellites, 'A', 32);
                      },
                      2, 8, 2, 32, false, Bytes().Fill(31, 'A').U8(0)},
        PlacementCase{"GpsDateStampAtMostElevenBytes",
                      [](test::TiffParts& p) {
                        SetGps(p, 29);
                        // All 12 bytes are set, but the count stops at 11: 10 letters, a
                        // terminating zero, then one pad byte outside the count.
                        std::memset(p.record.GpsIfd.GPSDateStamp, 'B', 12);
                      },
                      2, 29, 2, 11, false, Bytes().Fill(10, 'B').U8(0).U8(0)},
        PlacementCase{"GpsMapDatumMeasured",
                      [](test::TiffParts& p) {
                        SetGps(p, 18);
                        // Unlike Model, this string is measured: 6 letters plus the zero count 7,
                        // and a pad byte brings it to 8.
                        std::memcpy(p.record.GpsIfd.GPSMapDatum, "WGS-84", 6);
                      },
                      2, 18, 2, 7, false, Bytes().Cstr("WGS-84").U8(0)}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// The record behind AllIfdsInOrder and BuildingTwice: every IFD and a 5-byte
// thumbnail.
void SetUpAllIfds(test::TiffParts& p) {
  SetBit(p.scan.Ifd0Tags, ifd_tag::kOrientation);
  SetBit(p.scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  SetBit(p.scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer);
  p.record.Ifd0.Orientation = 1;
  SetBit(p.scan.ExifTags, exif_tag::kExifVersion);
  SetBit(p.scan.ExifTags, exif_tag::kInteroperabilityIfdPointer);
  std::memcpy(p.record.ExifIfd.ExifVersion, "0220", 4);
  // Plain assignment, as GpsTags and InteropTags are masks; the tags of IFD0, Exif and IFD1 go
  // through SetBit.
  p.scan.GpsTags = gps_tag::ForTag(0).mask;
  std::memcpy(p.record.GpsIfd.GPSVersionID, "\2\2\0\0", 4);
  p.scan.InteropTags = interop_tag::kInteroperabilityIndex.mask;
  std::memcpy(p.record.InteropIfd.InteroperabilityIndex, "R98", 4);
  // These marks take effect only when the build is given a thumbnail; without one IFD1 is left
  // out.
  SetBit(p.scan.Ifd1Tags, ifd_tag::kCompression);
  SetBit(p.scan.Ifd1Tags, ifd_tag::kJPEGInterchangeFormat);
  SetBit(p.scan.Ifd1Tags, ifd_tag::kJPEGInterchangeFormatLength);
  p.record.Ifd1.Compression = 6;
  p.record.Ifd1.JPEGInterchangeFormat = 999;  // recomputed
  p.record.Ifd1.JPEGInterchangeFormatLength = 999;
}

TEST_F(ExifWriter, AllIfdsInOrderWithComputedPointers) {
  auto p = test::NewParts();
  SetUpAllIfds(*p);
  // Five bytes, an odd size, so that the end of the block needs padding: 10 + 158 + 5 = 173, and 3
  // zeros lead to 176.
  const std::vector<uint8_t> thumbnail = {0xFF, 0xD8, 0xAA, 0xFF, 0xD9};
  ExifLayout layout;
  Built b = Build(*p, kExifApp1Mode, &thumbnail, &layout);
  ASSERT_EQ(b.result, XIF_OK);

  // IFD0 (3 entries) at 8, 42 bytes; Exif IFD (2) at 50, 30; GPS IFD (1) at
  // 80, 18; interoperability IFD (1) at 98, 18; IFD1 (3) at 116, 42; the
  // thumbnail at 158; 10 + 163 bytes padded to 176.
  ASSERT_EQ(b.bytes.size(), 176u);
  EXPECT_EQ(Be16(b.bytes, 2), 174);
  test::IfdView ifd0 = ReadIfd(b.bytes, 10, 8);
  ASSERT_EQ(ifd0.entries.size(), 3u);
  // All values here fit their entries, so an IFD of n entries takes 2 + 12n + 4 bytes: 8 + 42 =
  // 50, 50 + 30 = 80, 80 + 18 = 98 and 98 + 18 = 116.
  EXPECT_EQ(ifd0.Find(34665)->value, 50u);
  EXPECT_EQ(ifd0.Find(34853)->value, 80u);
  EXPECT_EQ(ifd0.next, 116u);
  test::IfdView exif = ReadIfd(b.bytes, 10, 50);
  EXPECT_EQ(exif.Find(40965)->value, 98u);
  // Only IFD0 leads on to another IFD in the chain; the others are reached through pointer entries
  // or end it, so their next offset is 0.
  EXPECT_EQ(exif.next, 0u);
  EXPECT_EQ(ReadIfd(b.bytes, 10, 80).next, 0u);
  EXPECT_EQ(ReadIfd(b.bytes, 10, 98).next, 0u);
  test::IfdView ifd1 = ReadIfd(b.bytes, 10, 116);
  EXPECT_EQ(ifd1.next, 0u);
  EXPECT_EQ(ifd1.Find(513)->value, 158u);  // directly behind IFD1
  EXPECT_EQ(ifd1.Find(514)->value, 5u);
  // The reader's end position counts from the start of the block, while stored offsets count from
  // the TIFF header, hence the 10.
  EXPECT_EQ(ifd1.end - 10, 158u);
  EXPECT_EQ(Slice(b.bytes, 10 + 158, 5), thumbnail);
  EXPECT_EQ(Slice(b.bytes, 173, 3), (std::vector<uint8_t>{0, 0, 0}));

  // The computed values are stored back, and the layout tells the same.
  EXPECT_EQ(p->record.Ifd0.ExifIfdPointer, 50u);
  EXPECT_EQ(p->record.Ifd0.GPSInfoIfdPointer, 80u);
  EXPECT_EQ(p->record.ExifIfd.InteroperabilityIfdPointer, 98u);
  EXPECT_EQ(p->record.Ifd0.NextIfdOffset, 116u);
  EXPECT_EQ(p->record.Ifd1.JPEGInterchangeFormat, 158u);
  EXPECT_EQ(p->record.Ifd1.JPEGInterchangeFormatLength, 5u);
  // BlockSize covers the whole block with its padding, but the offsets in the layout count from
  // the TIFF header, as those in the record do.
  EXPECT_EQ(layout.BlockSize, 176u);
  EXPECT_EQ(layout.Ifds[kLayoutInterop].Offset, 98u);
  EXPECT_EQ(layout.ThumbnailOffset, 158u);
}

TEST_F(ExifWriter, IfdsThatAreNotMarkedAreNotWritten) {
  auto p = test::NewParts();
  SetUpAllIfds(*p);
  // Only the pointer bits go; the tag marks inside the Exif, GPS and interoperability IFDs stay
  // set and must have no effect.
  ClearBit(p->scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  ClearBit(p->scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer);
  // A leftover offset that the build has to replace with 0, in the block and in the record, since
  // no IFD1 follows.
  p->record.Ifd0.NextIfdOffset = 1234;

  // No Exif pointer bit: no Exif nor interoperability IFD, whatever ExifTags
  // says; no thumbnail: no IFD1, whatever Ifd1Tags says.
  Built b = Build(*p, kExifApp1Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // Prefix 10, TIFF header 8, then an IFD holding Orientation alone: 36 bytes.
  EXPECT_EQ(b.bytes.size(), 10u + 8 + 2 + 12 + 4);
  test::IfdView ifd0 = ReadIfd(b.bytes, 10, 8);
  EXPECT_EQ(ifd0.entries.size(), 1u);
  EXPECT_EQ(ifd0.next, 0u);
  EXPECT_EQ(p->record.Ifd0.NextIfdOffset, 0u);
}

TEST_F(ExifWriter, BuildingTwiceGivesIdenticalBlocks) {
  auto p = test::NewParts();
  SetUpAllIfds(*p);
  // Three values go out of line, so the comparison covers offsets of outside data as well as IFD
  // pointers.
  SetIso(*p, {100, 200, 400});
  const std::vector<uint8_t> thumbnail(301, 0x5A);
  Built first = Build(*p, kExifApp1Mode, &thumbnail);
  // The first build has stored its computed pointers in the record. Equal bytes show that the
  // second run computes them afresh and does not build on what it finds.
  Built second = Build(*p, kExifApp1Mode, &thumbnail);
  ASSERT_EQ(first.result, XIF_OK);
  EXPECT_EQ(first.bytes, second.bytes);
}

TEST_F(ExifWriter, LittleEndianRecordIsWrittenBigEndian) {
  auto p = test::NewParts();
  // 0x4949 is "II", little-endian. Together with the odd magic number and IFD offset below, these
  // are read values that must not reach the output.
  p->record.TiffByteOrder = 0x4949;
  p->record.TiffMagic = 43;
  p->record.Ifd0Offset = 300;
  p->scan.TiffHeaderBits = header_bit::kByteOrderRead | header_bit::kLittleEndian;
  SetBit(p->scan.Ifd0Tags, ifd_tag::kImageWidth);
  // Four different bytes, so a value written in the wrong order would read back as 0x04030201.
  p->record.Ifd0.ImageWidth = 0x01020304;

  // In this mode the block begins with the TIFF header, with no APP1 prefix, so the reads below
  // use base 0.
  Built b = Build(*p, kExifTiffHeadMode);
  ASSERT_EQ(b.result, XIF_OK);
  EXPECT_EQ(Slice(b.bytes, 0, 8), (std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 8}));
  EXPECT_EQ(ReadIfd(b.bytes, 0, 8).Find(256)->value, 0x01020304u);
  // The identifier is set in the record even though this mode writes none into the block.
  EXPECT_EQ(std::memcmp(p->record.ExifIdentifier, "Exif", 4), 0);
  EXPECT_EQ(p->record.TiffByteOrder, 0x4D4D);
  EXPECT_EQ(p->record.TiffMagic, 42);
  EXPECT_EQ(p->record.Ifd0Offset, 8u);
  // The bits are replaced, not added to: the little-endian mark goes, and all three header parts
  // count as read.
  EXPECT_EQ(p->scan.TiffHeaderBits,
            header_bit::kByteOrderRead | header_bit::kMagicRead | header_bit::kIfd0OffsetRead);
}

TEST_F(ExifWriter, Modes) {
  struct Row {
    uint32_t mode;
    ResultCode result;
    size_t size;  // of a block holding an empty IFD0
  };
  // An empty IFD0 is 2 + 4 bytes: 10 + 8 + 6 = 24 with the APP1 prefix, and 8 + 6 = 14 without it,
  // padded to 16. Mode 0x10001 gives the same as 1, so its upper half is ignored here, while
  // BuildMpfSegment refuses that value.
  for (const Row& row : {Row{1, XIF_OK, 24}, Row{2, XIF_OK, 16}, Row{7, XIF_OK, 16}, Row{0x10001, XIF_OK, 24},
                         Row{0, XIF_ERR_PARAM, 0}, Row{3, XIF_ERR_PARAM, 0}, Row{9, XIF_ERR_PARAM, 0}}) {
    SCOPED_TRACE(row.mode);
    auto p = test::NewParts();
    Built b = Build(*p, row.mode);
    EXPECT_EQ(b.result, row.result);
    EXPECT_EQ(b.bytes.size(), row.size);
  }
}

TEST_F(ExifWriter, TiffHeadEndsWithTheFreeArea) {
  struct Row {
    bool marked;
    uint32_t count;
    // How many bytes must follow the padded head, which differs from count when the tags are
    // unmarked or the count is 1.
    uint32_t free_size;
  };
  // A count of 1 or 0 adds no area, and a count without its tags adds none either.
  for (const Row& row : {Row{true, 1000, 1000}, Row{true, 1, 0}, Row{true, 0, 0}, Row{false, 1000, 0}}) {
    SCOPED_TRACE(row.count);
    auto p = test::NewParts();
    SetBit(p->scan.Ifd0Tags, ifd_tag::kOrientation);
    if (row.marked) {
      SetBit(p->scan.Ifd0Tags, ifd_tag::kFreeOffsets);
      SetBit(p->scan.Ifd0Tags, ifd_tag::kFreeByteCounts);
    }
    p->record.Ifd0.FreeByteCounts = row.count;
    Built b = Build(*p, kExifTiffHeadMode);
    ASSERT_EQ(b.result, XIF_OK);
    // The TIFF header and IFD0 (1 or 3 entries), padded to 4, then F bytes.
    const size_t head = 8 + 2 + 12 * (row.marked ? 3 : 1) + 4;
    // With the tags marked, the head is 8 + 2 + 36 + 4 = 50, padded to 52, and 1000 free bytes
    // give 1052. Unmarked it is 26, padded to 28.
    EXPECT_EQ(b.bytes.size(), (head + 3) / 4 * 4 + row.free_size);
    // The record gets the end of the padded head as its offset even in the rows where no free
    // bytes are added.
    EXPECT_EQ(p->record.Ifd0.FreeOffsets, b.bytes.size() - row.free_size);
    if (row.marked) {
      EXPECT_EQ(ReadIfd(b.bytes, 0, 8).Find(288)->value, b.bytes.size() - row.free_size);
    }
    // Starts at the unpadded head, so both the pad bytes and the free area must be zero.
    EXPECT_EQ(Slice(b.bytes, head, b.bytes.size() - head), std::vector<uint8_t>(b.bytes.size() - head, 0));
  }
}

TEST_F(ExifWriter, StripsPointWhereTheyAreGathered) {
  struct Row {
    std::vector<uint32_t> counts;
    std::vector<uint32_t> at;  // behind the head
  };
  // A strip starts where the one before it ends: in the second row the third strip is at 8192 +
  // 9000 = 17192.
  for (const Row& row : {Row{{8192, 8192, 1000}, {0, 8192, 16384}}, Row{{8192, 9000, 1000}, {0, 8192, 17192}},
                         Row{{500}, {0}}}) {
    auto p = test::NewParts();
    SetBit(p->scan.Ifd0Tags, ifd_tag::kStripOffsets);
    SetBit(p->scan.Ifd0Tags, ifd_tag::kStripByteCounts);
    p->record.Ifd0.StripCount = static_cast<uint32_t>(row.counts.size());
    for (size_t i = 0; i < row.counts.size(); ++i) p->record.Ifd0.StripByteCounts[i] = row.counts[i];
    Built b = Build(*p, kExifTiffHeadMode);
    ASSERT_EQ(b.result, XIF_OK);
    const test::IfdView ifd0 = ReadIfd(b.bytes, 0, 8);
    const test::EntryView* offsets = ifd0.Find(273);
    ASSERT_NE(offsets, nullptr);
    ASSERT_EQ(offsets->count, row.counts.size());
    for (size_t i = 0; i < row.at.size(); ++i) {
      // A single offset sits in the entry itself; several form a table out of line, 4 bytes apart,
      // that the value field points to.
      const uint32_t written = row.at.size() == 1 ? offsets->value : Be32(b.bytes, offsets->value + 4 * i);
      // The strips are not part of this block. Their offsets start at its padded size, so the
      // strip data has to be placed directly behind it.
      EXPECT_EQ(written, b.bytes.size() + row.at[i]) << "strip " << i;
      EXPECT_EQ(p->record.Ifd0.StripOffsets[i], written);
    }
  }
}

TEST_F(ExifWriter, StripCountBeyondTheRecordWritesWhatItHolds) {
  auto p = test::NewParts();
  SetBit(p->scan.Ifd0Tags, ifd_tag::kStripByteCounts);
  // Beyond what the record's arrays hold; the entry must state kMaxStrips, not the count it was
  // given.
  p->record.Ifd0.StripCount = 500;
  Built b = Build(*p, kExifTiffHeadMode);
  ASSERT_EQ(b.result, XIF_OK);
  EXPECT_EQ(ReadIfd(b.bytes, 0, 8).Find(279)->count, kMaxStrips);
}

TEST_F(ExifWriter, App1ThatItsLengthFieldCannotStateIsRefused) {
  // An empty IFD0 and IFD1 take 30 bytes with the headers: a thumbnail of
  // 65506 bytes makes a 65536-byte block, one more byte 65540.
  for (uint32_t size : {65506u, 65507u}) {
    SCOPED_TRACE(size);
    auto p = test::NewParts();
    const std::vector<uint8_t> thumbnail(size, 1);
    Built app1 = Build(*p, kExifApp1Mode, &thumbnail);
    Built head = Build(*p, kExifTiffHeadMode, &thumbnail);
    EXPECT_EQ(app1.result, size == 65506u ? XIF_OK : XIF_ERR_FORMAT);
    if (app1.result == XIF_OK) {
      EXPECT_EQ(Be16(app1.bytes, 2), 65534);
    }
    EXPECT_EQ(head.result, XIF_OK);  // a TIFF head has no such limit
  }
}

TEST_F(ExifWriter, ThumbnailSizeBeyondItsBlock) {
  auto p = test::NewParts();
  test::BlockFree thumb(test::MakeBlock({1, 2, 3}));
  MemBlock block = 0;
  uint32_t size = 0;
  // The size passed is 4 while the block was made from 3 bytes, so the call must be refused and
  // not read past the end.
  EXPECT_EQ(BuildExifBlock(&block, &size, kExifApp1Mode, p->scan, p->record, thumb.get(), 4), XIF_ERR_PARAM);
  EXPECT_EQ(block, 0u);
}

TEST_F(ExifWriter, AllocationAndLockFailures) {
  using platform::inject::Point;
  struct Row {
    Point point;
    // Which call at that point fails, counted from FailAt.
    uint32_t nth;
  };
  // With a thumbnail: lock 1 is the thumbnail's, lock 2 the new block's.
  for (const Row& row : {Row{Point::kAlloc, 1}, Row{Point::kLock, 1}, Row{Point::kLock, 2}}) {
    auto p = test::NewParts();
    SetUpAllIfds(*p);
    // Made before FailAt, so its own allocation is not counted among the calls to fail.
    test::BlockFree thumb(test::MakeBlock({1, 2, 3}));
    MemBlock block = 0;
    uint32_t size = 0;
    // Counted with the thumbnail already alive; the same number afterwards proves that a block
    // allocated before the failing lock was released.
    const uint32_t live = platform::MemLiveBlocks();
    platform::inject::FailAt(row.point, row.nth);
    EXPECT_EQ(BuildExifBlock(&block, &size, kExifApp1Mode, p->scan, p->record, thumb.get(), 3),
              XIF_ERR_MEMORY);
    // Ends the injected failure before the checks and before the next row makes its blocks.
    platform::inject::Reset();
    EXPECT_EQ(block, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(platform::MemLiveBlocks(), live);
  }
}

// The maker note is rebuilt for the place where it is written, and the clip
// tags go in when the caller asks for them.
TEST_F(ExifWriter, MakerNoteIsRebuiltForItsNewPlace) {
  const uint32_t old_at = 0x300;
  // The serial number is 16 bytes, too long for an entry, so the note holds an offset that depends
  // on its place. The two Long entries already exist with value 0, so clip values can replace them
  // without changing the note's length.
  const test::TaggedBlock note = test::TaggedBlock::MakerNote()
                                     .Data(5, 7, Bytes().Str("SERIAL-NUMBER-16"))
                                     .Long(0x1004, 0)
                                     .Long(0x1005, 0);
  for (bool clip : {false, true}) {
    SCOPED_TRACE(clip);
    auto p = test::NewParts();
    // Built as if it stood at 0x300, which is what MakerNoteOffset then tells the writer.
    const Bytes old_note = note.Build(old_at);
    SetExif(*p, exif_tag::kMakerNote);
    SetExif(*p, exif_tag::kExifVersion);
    std::memcpy(p->record.ExifIfd.MakerNote, old_note.data().data(), old_note.size());
    p->record.ExifIfd.MakerNoteLength = static_cast<uint16_t>(old_note.size());
    p->record.ExifIfd.MakerNoteOffset = old_at;
    if (clip) {
      // This mark is how a caller asks for the clip values; without it the two zeros stay.
      SetBit(p->scan.ExifTags, exif_tag::kClipImageTags);
      p->record.ExifIfd.ClipImageOffset = 5000;
      p->record.ExifIfd.ClipImageLength = 777;
    }
    Built b = Build(*p, kExifApp1Mode);
    ASSERT_EQ(b.result, XIF_OK);
    const test::IfdView exif = ReadIfd(b.bytes, 10, ReadIfd(b.bytes, 10, 8).Find(34665)->value);
    const test::EntryView* entry = exif.Find(37500);
    ASSERT_NE(entry, nullptr);
    // Moving the note, with or without clip values, must not change its size.
    ASSERT_EQ(entry->count, old_note.size());
    EXPECT_EQ(p->record.ExifIfd.MakerNoteOffset, entry->value);

    MakerNoteFlags flags{};
    auto read = std::make_unique<MakerNoteRecord>();
    const std::vector<uint8_t> written = Slice(b.bytes, 10 + entry->value, entry->count);
    // The note is read with its new position. Had the writer copied it unchanged, the offsets
    // inside would still refer to 0x300 and the serial number would not be found.
    ASSERT_EQ(ReadMakerNote(ByteView(written.data(), written.size()), entry->value, flags, *read), XIF_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->SerialNumber), 16), "SERIAL-NUMBER-16");
    EXPECT_EQ(read->ClipImageOffset, clip ? 5000u : 0u);
    EXPECT_EQ(read->ClipImageLength, clip ? 777u : 0u);
    // Without clip values the result must equal a note built for the new place from the start;
    // with them the two Long entries differ, so bytes are not compared.
    if (!clip) {
      EXPECT_EQ(written, note.Build(entry->value).data());
    }
  }
}

// --- MPF --------------------------------------------------------------------

struct Mpf {
  // Passed to the builder along with the record, and rewritten by it to describe the big-endian
  // header it produced.
  uint32_t header_bits = 0;
  uint32_t tags = 0;
  MpfRecord record{};
};

// Two images, as read from a big-endian file.
Mpf TwoImages() {
  Mpf m;
  m.tags = mpf_tag::kMPFVersion | mpf_tag::kNumberOfImages | mpf_tag::kMPEntry;
  std::memcpy(m.record.MPFVersion, "0100", 4);
  m.record.MPFVersionCount = 4;
  m.record.NumberOfImages = 2;
  m.record.NumberOfImagesCount = 1;
  // Counted in bytes, not images: 2 entries of 16 bytes.
  m.record.MPEntryCount = 32;
  // clang-format off
  const std::vector<uint8_t> entries = Bytes()
                                           .U32BE(0x20030000).U32BE(5000).U32BE(0).U16BE(2).U16BE(0)
                                           .U32BE(0x00010001).U32BE(700).U32BE(4900).U16BE(0).U16BE(0);
  // clang-format on
  std::memcpy(m.record.MPEntry, entries.data(), 32);
  return m;
}

// The MPF counterpart of Build. The Mpf is not const, since the builder updates its header bits
// and record; a failure must leave no block handle behind.
Built BuildMpf(Mpf& m, uint32_t mode) {
  MemBlock block = 7;
  uint32_t size = 7;
  Built built;
  built.result = BuildMpfSegment(&block, &size, mode, m.header_bits, m.tags, m.record);
  test::BlockFree out(block);
  if (built.result == XIF_OK) {
    built.bytes = test::BlockBytes(block, size);
  } else {
    EXPECT_EQ(block, 0u);
  }
  return built;
}

TEST_F(ExifWriter, MpfSegmentForTwoImages) {
  Mpf m = TwoImages();
  // Copied before the build, which may change the record. The entry rows are contiguous, so the
  // range from the first to the end of the second is 32 bytes.
  const std::vector<uint8_t> entries(std::begin(m.record.MPEntry[0]), std::end(m.record.MPEntry[1]));
  Built b = BuildMpf(m, kMpfApp2Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // 8 + 8 + 2 + 36 + 4 + 32 = 90 bytes, padded to 92; MPEntry at 50.
  // clang-format off
  const std::vector<uint8_t> expected = Bytes()
                                            .U16BE(0xFFE2).U16BE(90).Cstr("MPF")
                                            .Str("MM").U16BE(42).U32BE(8)
                                            .U16BE(3)
                                            .U16BE(45056).U16BE(7).U32BE(4).Str("0100")
                                            .U16BE(45057).U16BE(4).U32BE(1).U32BE(2)
                                            .U16BE(45058).U16BE(7).U32BE(32).U32BE(50)
                                            .U32BE(0)
                                            .Append(entries)
                                            .Zeros(2);
  // clang-format on
  EXPECT_EQ(b.bytes, expected);

  // A fresh record, so the second build does not start from what the first one stored.
  Mpf bare = TwoImages();
  Built nine = BuildMpf(bare, kMpfBareMode);
  ASSERT_EQ(nine.result, XIF_OK);
  // The bare form drops the 8 bytes of marker, length and identifier. 90 - 8 = 82 bytes remain and
  // are padded to 84, so the slice leaves out the padding of the longer form and adds its own.
  EXPECT_EQ(nine.bytes, Bytes().Append(Slice(expected, 8, 82)).Zeros(2).data());
}

TEST_F(ExifWriter, MpfSegmentWithoutEntriesIs24Bytes) {
  Mpf m;
  Built b = BuildMpf(m, kMpfApp2Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // 8 bytes of prefix, 8 of TIFF header, a 2-byte count and a 4-byte next offset make 22, padded
  // to 24.
  EXPECT_EQ(b.bytes.size(), 24u);
  // Byte 16 is the entry count of the index IFD: prefix 8 plus IFD offset 8.
  EXPECT_EQ(Be16(b.bytes, 16), 0);  // no entries
  EXPECT_EQ(m.header_bits, header_bit::kByteOrderRead | header_bit::kMagicRead | header_bit::kIfd0OffsetRead);
  EXPECT_EQ(std::memcmp(m.record.Identifier, "MPF", 4), 0);
  EXPECT_EQ(m.record.ByteOrder, 0x4D4D);
  EXPECT_EQ(m.record.FirstIfdOffset, 8u);
}

TEST_F(ExifWriter, LittleEndianMpEntriesAreConvertedWithTheHeader) {
  Mpf m = TwoImages();
  // The big-endian form is kept as the expected result before the area is overwritten with the
  // same values in little-endian order.
  const std::vector<uint8_t> big(std::begin(m.record.MPEntry[0]), std::end(m.record.MPEntry[1]));
  // clang-format off
  const std::vector<uint8_t> little = Bytes()
                                          .U32LE(0x20030000).U32LE(5000).U32LE(0).U16LE(2).U16LE(0)
                                          .U32LE(0x00010001).U32LE(700).U32LE(4900).U16LE(0).U16LE(0);
  // clang-format on
  std::memcpy(m.record.MPEntry, little.data(), 32);
  m.record.ByteOrder = 0x4949;
  m.header_bits = header_bit::kByteOrderRead | header_bit::kLittleEndian;

  Built b = BuildMpf(m, kMpfApp2Mode);
  ASSERT_EQ(b.result, XIF_OK);
  // MPEntry is at offset 50 from the TIFF header, which itself stands at byte 8 of the segment.
  EXPECT_EQ(Slice(b.bytes, 8 + 50, 32), big);
  EXPECT_EQ(std::memcmp(m.record.MPEntry, big.data(), 32), 0);  // the area agrees with its new byte order
  EXPECT_EQ(m.header_bits & header_bit::kLittleEndian, 0u);
}

TEST_F(ExifWriter, MpEntryCountBeyondTheAreaIsCut) {
  Mpf m = TwoImages();
  // 48 bytes would be three entries, but the area holds 32, two entries.
  m.record.MPEntryCount = 48;
  m.record.NumberOfImages = 3;
  Built b = BuildMpf(m, kMpfApp2Mode);
  ASSERT_EQ(b.result, XIF_OK);
  EXPECT_EQ(b.bytes.size(), 92u);
  test::IfdView index = ReadIfd(b.bytes, 8, 8);
  EXPECT_EQ(index.Find(45058)->count, 32u);
  // The image count has to follow the cut, 32 / 16 = 2, or the index would promise an entry that
  // is not there.
  EXPECT_EQ(index.Find(45057)->value, 2u);
  EXPECT_EQ(m.record.MPEntryCount, 48u);  // the record keeps what was read
}

TEST_F(ExifWriter, MpfModes) {
  // Here 0x10001 is refused, so the mode is compared as a whole and its upper half counts.
  for (uint32_t mode : {0u, 2u, 8u, 0x10001u}) {
    Mpf m = TwoImages();
    EXPECT_EQ(BuildMpf(m, mode).result, XIF_ERR_PARAM) << mode;
  }
}

// --- Joining ----------------------------------------------------------------

TEST_F(ExifWriter, JoinSegmentBlocks) {
  // The fourth byte, 9, appears only in the row that passes size 4, which shows that the given
  // size and not the block's own decides how much is copied.
  test::BlockFree app1(test::MakeBlock({1, 1, 1, 9}));
  test::BlockFree app2(test::MakeBlock({2, 2}));
  test::BlockFree app5(test::MakeBlock({5}));
  struct Row {
    // Bytes to take from app1, app2 and app5, in that order; 0 leaves a block out.
    uint32_t sizes[3];
    ResultCode result;
    std::vector<uint8_t> bytes;
  };
  // Three zeros still succeed, with an empty result. In the last row 3 bytes are asked of app2,
  // which was made from 2, so the join is refused.
  for (const Row& row : {Row{{3, 2, 1}, XIF_OK, {1, 1, 1, 2, 2, 5}}, Row{{3, 2, 0}, XIF_OK, {1, 1, 1, 2, 2}},
                         Row{{4, 0, 1}, XIF_OK, {1, 1, 1, 9, 5}}, Row{{0, 0, 0}, XIF_OK, {}},
                         Row{{3, 3, 1}, XIF_ERR_PARAM, {}}}) {
    // Non-zero at the start, so that the rows expecting size 0 prove that the function sets it, on
    // refusal too.
    MemBlock block = 7;
    uint32_t size = 7;
    EXPECT_EQ(JoinSegmentBlocks(&block, &size, app1.get(), row.sizes[0], app2.get(), row.sizes[1], app5.get(),
                                row.sizes[2]),
              row.result);
    test::BlockFree out(block);
    EXPECT_EQ(size, row.bytes.size());
    EXPECT_EQ(test::BlockBytes(block, size), row.bytes);
  }
}

}  // namespace
}  // namespace molva
