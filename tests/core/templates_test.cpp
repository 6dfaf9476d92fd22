// Tests of the default record templates: the exact presence bits and
// default texts of every format type from empty records, what each type
// keeps, copies or drops from a filled record, and the types that change
// nothing.
#include "core/templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "write/exif_writer.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::TiffParts;

// Selects the template function under test, so that one parametrised body and one table of
// unchanged types can cover both the JPEG and the TIFF entry points.
enum class Which { kJpeg, kTiff };

// Passes the scan state and the record of the same parts object, which the template changes in
// place, and hands its result code back untouched.
ResultCode ApplyTo(Which which, uint16_t type, TiffParts& p) {
  return which == Which::kJpeg ? ApplyJpegTemplate(type, p.scan, p.record)
                               : ApplyTiffTemplate(type, p.scan, p.record);
}

// Takes exactly size bytes, zeros included, where a string built from the pointer alone would stop
// at the first zero. Comparisons therefore also cover the bytes behind a text.
std::string Field(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }
// Deduces the size from the array, so the whole field is compared. Comparing ExifIdentifier with
// "Exif" thus also checks that the field is four bytes long, without a terminator.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return Field(field, N);
}
// Byte arrays do not bind to the char overload above, so a one-argument call on such a field needs
// this one.
template <size_t N>
std::string Field(const uint8_t (&field)[N]) {
  return Field(field, N);
}
// A text padded with zero bytes to the field's size.
std::string Padded(const std::string& text, size_t size) {
  // The text must not be longer than size: the unsigned subtraction would wrap and the string
  // constructor would throw. Example: "Ll2;Ld2:" has 8 characters, so padding it to 64 adds 56
  // zero bytes.
  return text + std::string(size - text.size(), '\0');
}

// From empty records: the presence words and default texts of each type.
struct EmptyCase {
  const char* name;
  Which which;
  uint16_t type;
  // Expected presence words, compared whole, so an extra bit fails the test as surely as a missing
  // one. 0x1E20, for example, is bits 5, 9, 10, 11 and 12 of word 0.
  uint32_t ifd0[6];
  uint32_t exif[2];
  uint32_t interop;
  uint32_t ifd1[2];
  // Padded with zeros to the field's size before the comparison. The model, the Exif version and
  // the sound file are compared as they stand and must therefore have the full size of their
  // fields.
  std::string make;
  std::string model;
  std::string exif_version;
  std::string maker_text;
  // Serves twice: as the expected MakerNoteLength and as the number of MakerNote bytes compared,
  // with maker_text zero-padded up to it. Bytes behind that length are not looked at.
  uint16_t maker_length;
  std::string sound_file;  // the 13 bytes
};

// Holds no state of its own; each row of the table below becomes a separate test with fresh parts.
class EmptyRecords : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyRecords, Case) {
  const EmptyCase& c = GetParam();
  auto p = test::NewParts();
  ASSERT_EQ(ApplyTo(c.which, c.type, *p), XIF_OK);
  const TiffRecord& r = p->record;
  const TiffScanState& s = p->scan;

  EXPECT_EQ(Field(r.ExifIdentifier), "Exif");
  // The header must come from the template, since the input is empty: "MM" (0x4D4D) means
  // big-endian, and offset 8 puts IFD0 directly behind the header of 2 + 2 + 4 bytes.
  EXPECT_EQ(r.TiffByteOrder, 0x4D4D);
  EXPECT_EQ(r.TiffMagic, 42);
  EXPECT_EQ(r.Ifd0Offset, 8u);
  EXPECT_EQ(s.TiffHeaderBits, 7u);
  for (int w = 0; w < 6; ++w) EXPECT_EQ(s.Ifd0Tags[w], c.ifd0[w]) << "Ifd0Tags word " << w;
  EXPECT_EQ(s.ExifTags[0], c.exif[0]);
  EXPECT_EQ(s.ExifTags[1], c.exif[1]);
  EXPECT_EQ(s.GpsTags, 0u);
  EXPECT_EQ(s.InteropTags, c.interop);
  EXPECT_EQ(s.Ifd1Tags[0], c.ifd1[0]);
  EXPECT_EQ(s.Ifd1Tags[1], c.ifd1[1]);

  EXPECT_EQ(Field(r.Ifd0.Make), Padded(c.make, sizeof r.Ifd0.Make));
  // The length counts the terminator: both default makes are 11 characters and a zero byte.
  EXPECT_EQ(r.Ifd0.MakeLength, 12);
  EXPECT_EQ(Field(r.Ifd0.Model), c.model);
  EXPECT_EQ(Field(r.ExifIfd.ExifVersion), c.exif_version);
  EXPECT_EQ(Field(r.ExifIfd.MakerNote, c.maker_length), Padded(c.maker_text, c.maker_length));
  EXPECT_EQ(r.ExifIfd.MakerNoteLength, c.maker_length);
  EXPECT_EQ(Field(r.ExifIfd.RelatedSoundFile), c.sound_file);
  // These defaults are the same for all rows. Of each resolution only one half is checked, the
  // numerator 72 for X and the denominator 1 for Y.
  EXPECT_EQ(r.Ifd0.Orientation, 1);
  EXPECT_EQ(r.Ifd0.XResolution.Numerator, 72u);
  EXPECT_EQ(r.Ifd0.YResolution.Denominator, 1u);
  EXPECT_EQ(r.Ifd0.ResolutionUnit, 2);
  EXPECT_EQ(r.Ifd0.YCbCrPositioning, 2);
}

// The zero byte is appended separately because a string built from a literal ends at the first
// zero. "KESTO" and six spaces make 11 characters, 12 with the terminator, which matches the
// expected MakeLength.
const std::string kMakeJpeg = std::string("KESTO      ") + '\0';
const std::string kMakeTiff = std::string(11, ' ') + '\0';
// Fills the model field exactly: 8 characters, 7 spaces and the terminator make 16 bytes. The
// blank model below has the same size.
const std::string kModel3 = std::string("MOLVAW32       ") + '\0';
const std::string kModelOther = std::string(15, ' ') + '\0';
const std::string kBlankSound = std::string(12, ' ') + '\0';
// Thirteen zero bytes, to tell a field left empty from one given the blank text of 12 spaces and a
// terminator.
const std::string kNoSound(13, '\0');

// The values follow the member order of EmptyCase. Types 5 and 7 expect equal IFD0, Interop and
// IFD1 words; their first Exif words, 0xFFF and 0xCFF, differ in bits 8 and 9 only.
INSTANTIATE_TEST_SUITE_P(Templates, EmptyRecords,
                         testing::Values(EmptyCase{"Jpeg3",
                                                   Which::kJpeg,
                                                   3,
                                                   {0x1E20, 0, 0, 0x0C, 0, 0x1},
                                                   {0x199, 0},
                                                   0,
                                                   {0, 0},
                                                   kMakeJpeg,
                                                   kModel3,
                                                   "0110",
                                                   "Ll2;Ld2:",
                                                   64,
                                                   kNoSound},
                                         EmptyCase{"Jpeg4",
                                                   Which::kJpeg,
                                                   4,
                                                   {0x1E20, 0, 0, 0x0C, 0, 0x1},
                                                   {0x3FF, 0},
                                                   0,
                                                   {0x1F5F, 0x7},
                                                   kMakeJpeg,
                                                   kModelOther,
                                                   "0200",
                                                   "Ll2;Ld2;Md4920:",
                                                   112,
                                                   kBlankSound},
                                         EmptyCase{"Jpeg5",
                                                   Which::kJpeg,
                                                   5,
                                                   {0x1E20, 0, 0, 0x4C, 0, 0x1},
                                                   {0xFFF, 0x4},
                                                   3,
                                                   {0x1C08, 0x18},
                                                   kMakeJpeg,
                                                   kModelOther,
                                                   "0221",
                                                   "Ll2;Ld2;Md6720:",
                                                   112,
                                                   kBlankSound},
                                         EmptyCase{"Jpeg7",
                                                   Which::kJpeg,
                                                   7,
                                                   {0x1E20, 0, 0, 0x4C, 0, 0x1},
                                                   {0xCFF, 0x4},
                                                   3,
                                                   {0x1C08, 0x18},
                                                   kMakeJpeg,
                                                   kModelOther,
                                                   "0221",
                                                   "Ll2;Ld2;Md8820:",
                                                   112,
                                                   kNoSound},
                                         EmptyCase{"Tiff4",
                                                   Which::kTiff,
                                                   4,
                                                   {0x1FFF, 0x7, 0, 0x4C, 0, 0x1},
                                                   {0x787, 0},
                                                   0,
                                                   {0x1F5F, 0x7},
                                                   kMakeTiff,
                                                   kModelOther,
                                                   "0200",
                                                   "Ll2;Ld2;Md4920:",
                                                   112,
                                                   kBlankSound}),
                         [](const testing::TestParamInfo<EmptyCase>& info) {
                           // The test framework accepts only letters, digits and underscores here
                           // and needs each name to be unique, so a new row must keep to that.
                           return std::string(info.param.name);
                         });

TEST(Templates, EmptyType3Details) {
  auto p = test::NewParts();
  ASSERT_EQ(ApplyJpegTemplate(3, p->scan, p->record), XIF_OK);
  const TiffRecord& r = p->record;
  // The explicit length keeps the closing zero byte in the expected string. In Exif these codes
  // stand for Y, Cb, Cr and no fourth component.
  EXPECT_EQ(Field(r.ExifIfd.ComponentsConfiguration), std::string("\1\2\3\0", 4));
  EXPECT_EQ(r.ExifIfd.CompressedBitsPerPixel.Numerator, 4u);
  EXPECT_EQ(r.Ifd0.CopyrightLength, 26);  // copied (nothing) without its bit
  EXPECT_EQ(Field(r.Ifd0.Copyright), std::string(257, '\0'));
  EXPECT_EQ(Field(r.ExifIfd.DateTimeOriginal), std::string(20, '\0'));
}

TEST(Templates, BlankDatesAndCopyrights) {
  auto four = test::NewParts();
  ASSERT_EQ(ApplyJpegTemplate(4, four->scan, four->record), XIF_OK);
  // The blank date keeps its colons and has spaces for digits: 19 characters and a terminator fill
  // the 20 bytes. The next check shows that such a text does not set the presence bit.
  EXPECT_EQ(Field(four->record.ExifIfd.DateTimeOriginal), std::string("    :  :     :  :  ") + '\0');
  EXPECT_FALSE(HasBit(four->scan.ExifTags, exif_tag::kDateTimeOriginal));
  // Type 4 fills all 257 bytes with spaces, leaving no terminator inside the field, and records a
  // length of 0. Type 5 below writes 26 spaces, then zeros, and records 26.
  EXPECT_EQ(Field(four->record.Ifd0.Copyright), std::string(257, ' '));
  EXPECT_EQ(four->record.Ifd0.CopyrightLength, 0);

  auto five = test::NewParts();
  ASSERT_EQ(ApplyJpegTemplate(5, five->scan, five->record), XIF_OK);
  EXPECT_EQ(Field(five->record.ExifIfd.DateTimeDigitized), std::string("    :  :     :  :  ") + '\0');
  EXPECT_EQ(Field(five->record.Ifd0.Copyright), Padded(std::string(26, ' '), 257));
  EXPECT_EQ(five->record.Ifd0.CopyrightLength, 26);
  EXPECT_EQ(Field(five->record.InteropIfd.InteroperabilityIndex), std::string("R98\0", 4));
  EXPECT_EQ(Field(five->record.InteropIfd.InteroperabilityVersion), "0100");
}

// A record full of values, every bit set, as a source for the keeping rules.
std::unique_ptr<TiffParts> FilledInput() {
  auto p = test::NewParts();
  TiffRecord& r = p->record;
  // Marks every tag as present, even those whose fields stay zero, so a bit found clear afterwards
  // was cleared by the template.
  std::memset(&p->scan, 0xFF, sizeof p->scan);
  // The zero inside the text separates the two ways of copying: as text only "ABC" survives, by
  // the recorded length of 7 "XYZ" does too.
  std::memcpy(r.Ifd0.Make, "ABC\0XYZ", 7);
  r.Ifd0.MakeLength = 7;
  std::strcpy(r.Ifd0.Model, "CAM-1");
  std::strcpy(r.Ifd0.Copyright, "(C) SOMEONE");
  // A length of 0 beside a real text shows which rule a type follows: copying by length yields
  // nothing, copying as text yields the whole string.
  r.Ifd0.CopyrightLength = 0;
  std::strcpy(r.Ifd0.Software, "soft");
  r.Ifd0.SoftwareLength = 5;
  std::strcpy(r.Ifd0.DateTime, "2001:02:03 04:05:06");
  r.Ifd0.Orientation = 6;
  r.Ifd0.ImageWidth = 640;
  r.Ifd0.WhitePoint[0] = {313, 1000};
  std::memcpy(r.ExifIfd.ExifVersion, "0220", 4);
  std::strcpy(r.ExifIfd.DateTimeOriginal, "2001:02:03 04:05:06");
  // Thirteen bytes are the 12 characters and the literal's own terminator, which fill the field.
  std::memcpy(r.ExifIfd.RelatedSoundFile, "SND00001.WAV", 13);
  std::memcpy(r.ExifIfd.MakerNote, "XY", 2);
  r.ExifIfd.MakerNoteLength = 300;
  r.ExifIfd.MakerNoteOffset = 1234;
  std::memcpy(r.ExifIfd.UserCommentCode, "ASCII\0\0\0", 8);
  std::strcpy(r.ExifIfd.UserComment, "memo");
  r.ExifIfd.ExposureTime = {1, 60};
  r.ExifIfd.Flash = 1;
  r.ExifIfd.ISOSpeedRatings[0] = 100;
  r.ExifIfd.ISOSpeedRatingsCount = 1;
  r.ExifIfd.SubjectDistance = {3, 1};
  r.GpsIfd.GPSLatitudeRef[0] = 'N';
  r.Ifd1.Orientation = 8;
  // Just a number, not an allocated block, so a test that uses this record must not free it.
  r.ThumbnailBlock = 1234;
  r.ThumbnailSize = 99;
  r.Ifd0.FreeArea.KMeta.Area.EntryCount = 3;
  std::strcpy(r.Ifd0.FreeArea.UserComment, "free-area memo");
  return p;
}

TEST(Templates, WhatEachTypeKeeps) {
  for (uint16_t type : {3, 4, 5, 7}) {
    SCOPED_TRACE(type);
    auto p = FilledInput();
    ASSERT_EQ(ApplyJpegTemplate(type, p->scan, p->record), XIF_OK);
    const TiffRecord& r = p->record;
    const TiffScanState& s = p->scan;
    // Types 5 and 7 share most keeping rules. Where they part, or where 3 and 4 do, the checks
    // below name the type itself.
    const bool full = type == 5 || type == 7;

    // Make: as text in types 3 and 4, by its recorded length in 5 and 7.
    EXPECT_EQ(Field(r.Ifd0.Make, 8), full ? std::string("ABC\0XYZ\0", 8) : std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(r.Ifd0.MakeLength, 7);
    EXPECT_EQ(std::string(r.Ifd0.Model), "CAM-1");
    EXPECT_EQ(r.Ifd0.Orientation, 6);
    EXPECT_EQ(r.Ifd0.ImageWidth, 0u);  // JPEG templates drop the image size
    // Value and bit are separate: type 3 still carries the 313 but clears the bit, type 4 keeps
    // both, and types 5 and 7 drop both.
    EXPECT_EQ(r.Ifd0.WhitePoint[0].Numerator, type == 5 || type == 7 ? 0u : 313u);
    EXPECT_EQ(HasBit(s.Ifd0Tags, ifd_tag::kWhitePoint), type == 4);
    // Copyright: as text in types 3 and 4 (a length of 0 becomes 26), by its
    // recorded length (here 0) in 5 and 7.
    EXPECT_EQ(std::string(r.Ifd0.Copyright), full ? "" : "(C) SOMEONE");
    EXPECT_EQ(r.Ifd0.CopyrightLength, full ? 0 : 26);
    EXPECT_EQ(HasBit(s.Ifd0Tags, ifd_tag::kCopyright), type != 3);
    EXPECT_EQ(std::string(r.Ifd0.Software), full ? "soft" : "");
    EXPECT_EQ(std::string(r.Ifd0.DateTime), full ? "2001:02:03 04:05:06" : "");
    EXPECT_EQ(HasBit(s.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer), full);
    EXPECT_EQ(HasBit(s.Ifd0Tags, ifd_tag::kArtist), false);

    // Types 3 and 4 write their own version over the input's "0220". Types 5 and 7 keep it, and
    // their default "0221" shows only when the input is empty.
    EXPECT_EQ(Field(r.ExifIfd.ExifVersion), type == 3 ? "0110" : type == 4 ? "0200" : "0220");
    EXPECT_EQ(r.ExifIfd.MakerNoteLength, 300);
    EXPECT_EQ(Field(r.ExifIfd.MakerNote, 2), "XY");
    EXPECT_EQ(r.ExifIfd.MakerNoteOffset, type == 7 ? 1234u : 0u);
    EXPECT_EQ(std::string(r.ExifIfd.UserComment), "memo");
    EXPECT_EQ(Field(r.ExifIfd.RelatedSoundFile), type == 3 ? kNoSound : std::string("SND00001.WAV") + '\0');
    EXPECT_EQ(std::string(r.ExifIfd.DateTimeOriginal), "2001:02:03 04:05:06");
    EXPECT_EQ(HasBit(s.ExifTags, exif_tag::kDateTimeOriginal), type != 3);
    // Flash: copied without its bit in type 3, kept in the others.
    EXPECT_EQ(r.ExifIfd.Flash, 1);
    EXPECT_EQ(HasBit(s.ExifTags, exif_tag::kFlash), type != 3);
    // The fuller set of types 5 and 7.
    EXPECT_EQ(r.ExifIfd.ExposureTime.Denominator, full ? 60u : 0u);
    EXPECT_EQ(r.ExifIfd.ISOSpeedRatingsCount, full ? 1 : 0);
    EXPECT_EQ(HasBit(s.ExifTags, exif_tag::kISOSpeedRatings), full);
    // Never kept.
    EXPECT_EQ(r.ExifIfd.SubjectDistance.Numerator, 0u);
    EXPECT_FALSE(HasBit(s.ExifTags, exif_tag::kSubjectDistance));
    EXPECT_FALSE(HasBit(s.ExifTags, exif_tag::kOtherTag));

    // GPS: dropped by 3 and 4, copied whole by 5 and 7.
    EXPECT_EQ(r.GpsIfd.GPSLatitudeRef[0], full ? 'N' : 0);
    EXPECT_EQ(s.GpsTags, full ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(r.Ifd1.Orientation, full ? 8 : 0);

    // Thumbnail fields end zero (the block is not freed: it is stale here);
    // the free area's KMETA run and its words are kept, the rest of it not.
    EXPECT_EQ(r.ThumbnailBlock, 0u);
    EXPECT_EQ(r.ThumbnailSize, 0u);
    EXPECT_EQ(r.Ifd0.FreeArea.KMeta.Area.EntryCount, 3);
    EXPECT_EQ(s.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord], 0xFFFFFFFFu);
    EXPECT_EQ(r.Ifd0.FreeArea.UserComment[0], 0);
    EXPECT_EQ(s.Ifd0Tags[4], 0u);
  }
}

TEST(Templates, Type7LeavesAbsentItemsOut) {
  auto seven = test::NewParts();
  auto five = test::NewParts();
  // The text is set but its presence bit is not, so the two types can differ: type 7 goes by the
  // bit and drops the comment.
  std::strcpy(seven->record.ExifIfd.UserComment, "not marked");
  std::strcpy(five->record.ExifIfd.UserComment, "not marked");
  ASSERT_EQ(ApplyJpegTemplate(7, seven->scan, seven->record), XIF_OK);
  ASSERT_EQ(ApplyJpegTemplate(5, five->scan, five->record), XIF_OK);
  EXPECT_FALSE(HasBit(seven->scan.ExifTags, exif_tag::kRelatedSoundFile));
  EXPECT_FALSE(HasBit(seven->scan.ExifTags, exif_tag::kUserComment));
  EXPECT_EQ(seven->record.ExifIfd.UserComment[0], 0);
  // Type 5 copies the comment whatever its bit, and marks it.
  EXPECT_TRUE(HasBit(five->scan.ExifTags, exif_tag::kUserComment));
  EXPECT_EQ(std::string(five->record.ExifIfd.UserComment), "not marked");
}

TEST(Templates, TiffTemplate) {
  auto empty = test::NewParts();
  ASSERT_EQ(ApplyTiffTemplate(4, empty->scan, empty->record), XIF_OK);
  const IfdRecord& ifd0 = empty->record.Ifd0;
  EXPECT_EQ(ifd0.ImageWidth, 1280u);
  EXPECT_EQ(ifd0.ImageLength, 960u);
  // The strips add up: 48 strips of 20 rows give 960 rows, and 1280 pixels × 20 rows × 2 bytes
  // give 51200 bytes per strip. Two bytes per pixel follow from the 2:1 horizontal subsampling
  // checked below.
  EXPECT_EQ(ifd0.StripCount, 48u);
  EXPECT_EQ(ifd0.StripByteCounts[0], 51200u);
  EXPECT_EQ(ifd0.StripByteCounts[47], 51200u);
  // The first entry behind the 48 strips must stay zero, which shows that the fill stops at
  // StripCount.
  EXPECT_EQ(ifd0.StripByteCounts[48], 0u);
  EXPECT_EQ(ifd0.RowsPerStrip, 20u);
  EXPECT_EQ(ifd0.YCbCrSubSampling[0], 2);
  EXPECT_EQ(ifd0.YCbCrSubSampling[1], 1);
  EXPECT_EQ(ifd0.PhotometricInterpretation, 6);
  EXPECT_EQ(empty->record.Ifd1.StripByteCounts[0], 9600u);
  EXPECT_EQ(empty->record.Ifd1.RowsPerStrip, 60u);

  auto filled = FilledInput();
  ASSERT_EQ(ApplyTiffTemplate(4, filled->scan, filled->record), XIF_OK);
  // The input's width wins over the default 1280, whereas the JPEG templates drop the image size.
  EXPECT_EQ(filled->record.Ifd0.ImageWidth, 640u);
  EXPECT_EQ(filled->record.Ifd0.CopyrightLength, 0);  // kept by its length, as types 5 and 7
  EXPECT_EQ(filled->record.ExifIfd.ISOSpeedRatingsCount, 0);
  EXPECT_EQ(filled->scan.GpsTags, 0u);
}

TEST(Templates, TypesThatChangeNothing) {
  struct Row {
    Which which;
    uint16_t type;
    ResultCode result;
  };
  // Type 256 succeeds for JPEG without touching anything but is a parameter error for TIFF. Type 5
  // is valid for JPEG only, and 0 and 8 are refused.
  for (const Row& row : {Row{Which::kJpeg, 256, XIF_OK}, Row{Which::kJpeg, 0, XIF_ERR_PARAM},
                         Row{Which::kJpeg, 8, XIF_ERR_PARAM}, Row{Which::kTiff, 256, XIF_ERR_PARAM},
                         Row{Which::kTiff, 5, XIF_ERR_PARAM}}) {
    SCOPED_TRACE(row.type);
    auto p = FilledInput();
    auto before = FilledInput();
    EXPECT_EQ(ApplyTo(row.which, row.type, *p), row.result);
    // Compares all bytes of the object, padding included, so it relies on two calls of FilledInput
    // giving identical memory.
    EXPECT_EQ(std::memcmp(p.get(), before.get(), sizeof *p), 0);
  }
}

// A template's records serialise into the format's IFDs.
TEST(Templates, SerialiseAfterTheTemplate) {
  struct Row {
    uint16_t type;
    bool gps_input;
    bool interop;
    bool gps;
  };
  for (const Row& row : {Row{3, false, false, false}, Row{5, false, true, false}, Row{7, true, true, true}}) {
    SCOPED_TRACE(row.type);
    auto p = test::NewParts();
    // Type 7 takes its GPS data from the input, so the row needs both the pointer bit in IFD0 and
    // at least one GPS tag to have that IFD written.
    if (row.gps_input) {
      SetBit(p->scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer);
      p->scan.GpsTags = 1;
    }
    ASSERT_EQ(ApplyJpegTemplate(row.type, p->scan, p->record), XIF_OK);
    MemBlock block = 0;
    uint32_t size = 0;
    ExifLayout layout;
    ASSERT_EQ(BuildExifBlock(&block, &size, kExifApp1Mode, p->scan, p->record, 0, 0, &layout), XIF_OK);
    // The block is the caller's to free. Only the layout, a separate local object, is examined
    // afterwards.
    platform::MemFree(block);
    EXPECT_TRUE(layout.Ifds[kLayoutExif].Written);
    EXPECT_EQ(layout.Ifds[kLayoutInterop].Written, row.interop);
    EXPECT_EQ(layout.Ifds[kLayoutGps].Written, row.gps);
    // No IFD1 is written even in the type 5 row, although that template sets IFD1 presence bits on
    // an empty record; those bits alone do not bring the IFD into the block.
    EXPECT_FALSE(layout.Ifds[kLayoutIfd1].Written);
  }
}

}  // namespace
}  // namespace molva
