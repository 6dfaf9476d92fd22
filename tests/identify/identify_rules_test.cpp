// Tests of the JPEG and TIFF rule sets and their dispatch, on records
// filled by hand: each table row starts from a file that conforms to one
// rule set and changes what the row is about.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "core/tag_bits.h"
#include "identify/identify.h"

namespace molva {
namespace {

// Holds the two inputs of the JPEG rules, the scan flags and the decoded record. The builders
// create it zeroed, so a tag or segment that they do not set counts as absent.
struct Parsed {
  ScanState scan;
  ImageRecord record;
};

// Only adds bits and leaves those already set, so a builder can extend the tag set of another one.
void Set(uint32_t* words, std::initializer_list<TagBit> bits) {
  for (TagBit b : bits) SetBit(words, b);
}

// The segment-level part every JPEG rule set wants: the six basic
// segments, the standard tables, 2:1:1 sampling, APP1 right after SOI and
// an Exif APP1 with its IFD pointer.
void FillJpegBase(Parsed& p, uint16_t width, uint16_t height) {
  JpegScanFlags& f = p.scan.Jpeg;
  // These are the segments without which a file is refused with XIF_ERR_FORMAT. Sof0Parity holds a
  // parity, not a count: two SOF0 segments give 0 and read as none.
  f.SoiSeen = f.DqtCount = f.DhtCount = f.Sof0Parity = f.SosSeen = f.EoiSeen = 1;
  // Exactly 1 is wanted. This value, the "Exif" identifier and the IFD pointer set below are all
  // required for the Exif data to count; losing any one gives XIF_ERR_NO_EXIF under the base
  // rules.
  f.ExifApp1Parity = 1;
  f.App1FollowsSoi = 1;
  // One bit for each of the four Huffman tables; a table whose bit is clear is not compared with
  // the standard one.
  f.DhtTables = 0xF;
  JpegTables& j = p.record.Jpeg;
  // The tables are full copies of the standard ones, so flipping a single bit in a row is enough
  // to raise XIF_WB_HUFFMAN.
  std::memcpy(j.HuffmanDc0, kStandardHuffmanDc0, sizeof j.HuffmanDc0);
  std::memcpy(j.HuffmanDc1, kStandardHuffmanDc1, sizeof j.HuffmanDc1);
  std::memcpy(j.HuffmanAc0, kStandardHuffmanAc0, sizeof j.HuffmanAc0);
  std::memcpy(j.HuffmanAc1, kStandardHuffmanAc1, sizeof j.HuffmanAc1);
  j.FrameWidth = width;
  j.FrameHeight = height;
  // The high four bits are the horizontal factor and the low four the vertical one: 0x21 is two by
  // one for luminance, against 0x11 for both colour components.
  j.SamplingY = 0x21;
  j.SamplingCb = j.SamplingCr = 0x11;
  std::memcpy(p.record.Tiff.ExifIdentifier, "Exif", 4);
  SetBit(p.scan.Tiff.Ifd0Tags, ifd_tag::kExifIfdPointer);
}

// A DCF JPEG with every tag of format 5 (so it also satisfies 7 and 256).
std::unique_ptr<Parsed> DcfJpeg() {
  auto p = std::make_unique<Parsed>();
  FillJpegBase(*p, 640, 480);
  TiffScanState& t = p->scan.Tiff;
  TiffRecord& r = p->record.Tiff;
  {
    using namespace ifd_tag;
    Set(t.Ifd0Tags, {kYCbCrPositioning, kXResolution, kYResolution, kResolutionUnit, kMake, kModel,
                     kOrientation, kCopyright});
    Set(t.Ifd1Tags, {kCompression, kXResolution, kYResolution, kResolutionUnit, kJPEGInterchangeFormat,
                     kJPEGInterchangeFormatLength});
  }
  {
    using namespace exif_tag;
    Set(t.ExifTags, {kExifVersion, kFlashpixVersion, kColorSpace, kComponentsConfiguration,
                     kCompressedBitsPerPixel, kPixelXDimension, kPixelYDimension, kMakerNote, kUserComment,
                     kRelatedSoundFile, kDateTimeOriginal, kDateTimeDigitized, kInteroperabilityIfdPointer});
  }
  // One bit each for the interoperability index and version; the value 0x1 in a later row means
  // that the version is missing.
  t.InteropTags = 0x3;
  r.ExifIfd.ColorSpace = 1;
  // Four bytes are copied with the zero written out, since the index is a fixed field that is
  // compared with its terminator.
  std::memcpy(r.InteropIfd.InteroperabilityIndex, "R98\0", 4);
  std::memcpy(r.InteropIfd.InteroperabilityVersion, "0100", 4);
  // Compression 6 marks a JPEG thumbnail. Together with a nonzero size and a frame of 160 x 120 it
  // satisfies the thumbnail rule; each of these is broken by a row of its own.
  r.Ifd1.Compression = 6;
  r.ThumbnailSize = 5000;
  r.ThumbnailTables.FrameWidth = 160;
  r.ThumbnailTables.FrameHeight = 120;
  // A make that format 3 does not accept. The detection rows rely on it: once the DCF rules fail,
  // format 3 must not take the file.
  std::strcpy(r.Ifd0.Make, "Other maker");
  std::strcpy(r.Ifd0.Model, "DC-1");
  return p;
}

// The earliest format: 640 x 480, the maker's Make and Model, nothing else.
std::unique_ptr<Parsed> Format3Jpeg() {
  // Without DCF tags and without a maker note the file fails the rule sets tried earlier, so
  // detection gets as far as format 3.
  auto p = std::make_unique<Parsed>();
  FillJpegBase(*p, 640, 480);
  // The field is matched over 12 bytes, the zero at index 11 included; SingleRuleSets puts a space
  // there and the file is refused.
  std::memcpy(p->record.Tiff.Ifd0.Make, "KESTO      \0", 12);
  std::strcpy(p->record.Tiff.Ifd0.Model, "QX-3");
  return p;
}

// A format-4 JPEG: the fixed tag set and "Md49" in the maker note.
std::unique_ptr<Parsed> Format4Jpeg() {
  auto p = std::make_unique<Parsed>();
  // A frame size other than 640 x 480, so that format 3 objects with XIF_WB_IMAGE_SIZE. Several
  // rows use this to see whose verdict was returned.
  FillJpegBase(*p, 1280, 960);
  TiffScanState& t = p->scan.Tiff;
  {
    using namespace ifd_tag;
    // Without dates, an interoperability IFD or a thumbnail IFD the file is no DCF file, so
    // detection passes over 7, 5 and 256 before it reaches 4.
    Set(t.Ifd0Tags,
        {kMake, kModel, kOrientation, kXResolution, kYResolution, kResolutionUnit, kYCbCrPositioning});
  }
  {
    using namespace exif_tag;
    Set(t.ExifTags,
        {kExifVersion, kFlashpixVersion, kColorSpace, kComponentsConfiguration, kCompressedBitsPerPixel,
         kPixelXDimension, kPixelYDimension, kMakerNote, kUserComment, kRelatedSoundFile});
  }
  // The mark "Md49" begins at offset 8, behind two other entries. It is searched for in the text,
  // and the search ends at a zero byte.
  std::memcpy(p->record.Tiff.ExifIfd.MakerNote, "Ll2;Ld2;Md4920:", 15);
  p->record.Tiff.ExifIfd.MakerNoteLength = 15;
  return p;
}

using Change = std::function<void(Parsed&)>;

// One call of JudgeJpeg with its expected outcome. The base is a function, so each row gets a new
// record and cannot disturb the next.
struct JpegCase {
  const char* name;
  std::unique_ptr<Parsed> (*base)();
  Change change;
  // Zero asks for detection; another value asks for a judgement by that type.
  uint16_t format_type;  // requested
  ResultCode result;
  // The exact set of bits, not a minimum. A refusal can come with no bit at all, so the result
  // code has to be checked separately.
  uint32_t warnings;
  // A requested type comes back unchanged even when the file fails. With detection it is the type
  // found, or 0 when no rule set accepts the file.
  uint16_t reported;  // FormatType afterwards
};

void NoChange(Parsed&) {}

// Rows are grouped by requested type. Where a type falls back to another rule set, the expected
// bits show which verdict was passed on, since each set raises its own.
const JpegCase kJpegCases[] = {
    // The base rules, one deviation per bit.
    {"dcf conforms to 256", DcfJpeg, NoChange, 256, XIF_OK, 0, 256},
    {"huffman table differs", DcfJpeg, [](Parsed& p) { p.record.Jpeg.HuffmanAc1[40] ^= 1; }, 256,
     XIF_WARN_JPEG, XIF_WB_HUFFMAN, 256},
    {"huffman table not read is not compared", DcfJpeg,
     [](Parsed& p) {
       // The table is damaged, but 0xB has bit 2 clear, which marks this table as not read; the
       // difference therefore has no effect.
       p.record.Jpeg.HuffmanDc1[3] ^= 1;
       p.scan.Jpeg.DhtTables = 0xB;
     },
     256, XIF_OK, 0, 256},
    {"4:2:0 sampling is DCF", DcfJpeg, [](Parsed& p) { p.record.Jpeg.SamplingY = 0x22; }, 256, XIF_OK, 0,
     256},
    {"1:1:1 sampling", DcfJpeg, [](Parsed& p) { p.record.Jpeg.SamplingY = 0x11; }, 256, XIF_WARN_JPEG,
     XIF_WB_COLOR_LAYOUT, 256},
    {"app0 before app1", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.App1FollowsSoi = 0; }, 256, XIF_WARN_JPEG,
     XIF_WB_STRUCTURE, 256},
    {"no make", DcfJpeg, [](Parsed& p) { ClearBit(p.scan.Tiff.Ifd0Tags, ifd_tag::kMake); }, 256,
     XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256},
    {"no date digitized", DcfJpeg,
     [](Parsed& p) { ClearBit(p.scan.Tiff.ExifTags, exif_tag::kDateTimeDigitized); }, 256, XIF_WARN_JPEG,
     XIF_WB_DCF_TAG, 256},
    {"interop version missing", DcfJpeg, [](Parsed& p) { p.scan.Tiff.InteropTags = 0x1; }, 256, XIF_WARN_JPEG,
     XIF_WB_DCF_TAG, 256},
    {"interop index R03", DcfJpeg,
     [](Parsed& p) { std::memcpy(p.record.Tiff.InteropIfd.InteroperabilityIndex, "R03\0", 4); }, 256,
     XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256},
    {"uncalibrated colour space", DcfJpeg, [](Parsed& p) { p.record.Tiff.ExifIfd.ColorSpace = 0xFFFF; }, 256,
     XIF_WARN_JPEG, XIF_WB_DCF_TAG, 256},
    {"ifd1 without interchange format", DcfJpeg,
     [](Parsed& p) { ClearBit(p.scan.Tiff.Ifd1Tags, ifd_tag::kJPEGInterchangeFormat); }, 256, XIF_WARN_JPEG,
     XIF_WB_DCF_TAG | XIF_WB_THUMBNAIL, 256},
    {"thumbnail 160 x 112", DcfJpeg, [](Parsed& p) { p.record.Tiff.ThumbnailTables.FrameHeight = 112; }, 256,
     XIF_WARN_JPEG, XIF_WB_THUMBNAIL, 256},
    {"no thumbnail copied", DcfJpeg, [](Parsed& p) { p.record.Tiff.ThumbnailSize = 0; }, 256, XIF_WARN_JPEG,
     XIF_WB_THUMBNAIL, 256},
    {"uncompressed thumbnail", DcfJpeg, [](Parsed& p) { p.record.Tiff.Ifd1.Compression = 1; }, 256,
     XIF_WARN_JPEG, XIF_WB_THUMBNAIL, 256},
    {"no exif app1", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.ExifApp1Parity = 0; }, 256, XIF_ERR_NO_EXIF,
     XIF_WB_STRUCTURE, 256},
    {"two exif app1 segments read as none", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.ExifApp1Parity = 2; }, 256,
     XIF_ERR_NO_EXIF, XIF_WB_STRUCTURE, 256},
    {"app1 without the Exif identifier", DcfJpeg,
     [](Parsed& p) { std::memset(p.record.Tiff.ExifIdentifier, 0, 4); }, 256, XIF_ERR_NO_EXIF,
     XIF_WB_STRUCTURE, 256},
    {"no exif ifd pointer", DcfJpeg,
     [](Parsed& p) { ClearBit(p.scan.Tiff.Ifd0Tags, ifd_tag::kExifIfdPointer); }, 256, XIF_ERR_NO_EXIF,
     XIF_WB_STRUCTURE, 256},
    {"no end of image", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.EoiSeen = 0; }, 256, XIF_ERR_FORMAT, 0, 256},
    {"two sof0 segments read as none", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.Sof0Parity = 0; }, 256,
     XIF_ERR_FORMAT, 0, 256},

    // Formats 5 and 7 and their fall-back to the base rules.
    {"dcf conforms to 5", DcfJpeg, NoChange, 5, XIF_OK, 0, 5},
    {"format 5 falls back to 256 without user comment", DcfJpeg,
     [](Parsed& p) { ClearBit(p.scan.Tiff.ExifTags, exif_tag::kUserComment); }, 5, XIF_OK, 0, 5},
    {"format 5 without copyright falls back with the base bits", DcfJpeg,
     [](Parsed& p) {
       ClearBit(p.scan.Tiff.Ifd0Tags, ifd_tag::kCopyright);
       p.record.Tiff.ThumbnailTables.FrameHeight = 112;
     },
     5, XIF_WARN_JPEG, XIF_WB_THUMBNAIL, 5},
    {"format 7 ignores the sound file", DcfJpeg,
     [](Parsed& p) { ClearBit(p.scan.Tiff.ExifTags, exif_tag::kRelatedSoundFile); }, 7, XIF_OK, 0, 7},
    {"formats 8 and 9 are judged as 7", DcfJpeg, NoChange, 9, XIF_OK, 0, 9},
    {"format 7 on a file without exif", DcfJpeg, [](Parsed& p) { p.scan.Jpeg.ExifApp1Parity = 0; }, 8,
     XIF_ERR_NO_EXIF, XIF_WB_STRUCTURE, 8},

    // Detection: 7, 5, 256, 4, 3.
    {"dcf detects as 7", DcfJpeg, NoChange, 0, XIF_OK, 0, 7},
    {"160 x 112 thumbnail: format-3 verdict, type stays 0", DcfJpeg,
     [](Parsed& p) { p.record.Tiff.ThumbnailTables.FrameHeight = 112; }, 0, XIF_WARN_JPEG, 0, 0},
    {"detect reports the format-3 bits", DcfJpeg,
     [](Parsed& p) {
       // The missing thumbnail defeats the DCF sets and the width of 1024 defeats format 3.
       // XIF_WB_THUMBNAIL is not in the result, because detection returns the bits of the last set
       // tried and does not collect them.
       p.record.Tiff.ThumbnailSize = 0;
       p.record.Jpeg.FrameWidth = 1024;
     },
     0, XIF_WARN_JPEG, XIF_WB_IMAGE_SIZE, 0},
    {"format 4 detects as 4", Format4Jpeg, NoChange, 0, XIF_OK, 0, 4},
    {"format 3 detects as 3", Format3Jpeg, NoChange, 0, XIF_OK, 0, 3},
    {"library-written format 3 detects as 3", Format3Jpeg,
     [](Parsed& p) { std::strcpy(p.record.Tiff.Ifd0.Model, "MOLVA"); }, 0, XIF_OK, 0, 3},
    {"detect without exif gives the format-3 result", Format3Jpeg,
     [](Parsed& p) { p.scan.Jpeg.ExifApp1Parity = 0; }, 0, XIF_ERR_NO_EXIF, 0, 0},

    // Format 3 and its detour through format 4.
    {"format 3 accepts another maker without bits", DcfJpeg, NoChange, 3, XIF_OK, 0, 3},
    {"format 3 accepts a file without exif when no bit is set", Format3Jpeg,
     [](Parsed& p) { p.scan.Jpeg.ExifApp1Parity = 0; }, 3, XIF_OK, 0, 3},
    {"format 3 keeps a missing scan refused", Format3Jpeg, [](Parsed& p) { p.scan.Jpeg.SosSeen = 0; }, 3,
     XIF_ERR_FORMAT, 0, 3},
    {"format 3 with bits takes the format-4 verdict", Format3Jpeg,
     [](Parsed& p) { p.record.Jpeg.HuffmanDc0[20] = 0; }, 3, XIF_WARN_JPEG, XIF_WB_HUFFMAN | XIF_WB_STRUCTURE,
     3},
    {"format 3: a format-4 file of another size gets 0x1", Format4Jpeg, NoChange, 3, XIF_WARN_JPEG,
     XIF_WB_IMAGE_SIZE, 3},
    {"format 3: a format-4 file of 640 x 480 with other sampling", Format4Jpeg,
     [](Parsed& p) {
       // Takes away the size objection of format 3, which leaves the sampling as the only bit in
       // the verdict.
       p.record.Jpeg.FrameWidth = 640;
       p.record.Jpeg.FrameHeight = 480;
       p.record.Jpeg.SamplingY = 0x22;  // a format-3 bit, and format 4 refuses it too
     },
     3, XIF_WARN_JPEG, XIF_WB_COLOR_LAYOUT, 3},

    // Format 4 and its detour through format 3.
    {"format 4 conforms", Format4Jpeg, NoChange, 4, XIF_OK, 0, 4},
    {"format 4 without Md49 but clean for format 3", Format3Jpeg, NoChange, 4, XIF_OK, 0, 4},
    {"format 4 with Md49 only beyond a zero byte", Format4Jpeg,
     [](Parsed& p) {
       // The zero at index 3 ends the text search, although MakerNoteLength still says 15. Format
       // 4 then fails and the file is passed to format 3.
       std::memcpy(p.record.Tiff.ExifIfd.MakerNote, "Ll2\0Md49", 8);
       p.record.Jpeg.FrameWidth = 2048;  // so that format 3 sets a bit
     },
     4, XIF_WARN_JPEG, XIF_WB_IMAGE_SIZE, 4},
    {"format 4 with an app0 segment", Format4Jpeg,
     [](Parsed& p) {
       // The extra segment fails format 4, so the format 3 verdict is returned. It has the bit for
       // the changed table and, because the frame is 1280 x 960, the one for the image size.
       p.scan.Jpeg.OtherSegmentSeen = 1;
       p.record.Jpeg.HuffmanAc0[100] ^= 0x10;
     },
     4, XIF_WARN_JPEG, XIF_WB_HUFFMAN | XIF_WB_IMAGE_SIZE, 4},
    {"format 4 keeps a missing scan refused", Format4Jpeg, [](Parsed& p) { p.scan.Jpeg.DqtCount = 0; }, 4,
     XIF_ERR_FORMAT, 0, 4},

    // Format types the JPEG rules do not know.
    {"type 1", DcfJpeg, NoChange, 1, XIF_ERR_FORMAT_TYPE, 0, 1},
    {"type 6", DcfJpeg, NoChange, 6, XIF_ERR_FORMAT_TYPE, 0, 6},
    {"type 10", DcfJpeg, NoChange, 10, XIF_ERR_FORMAT_TYPE, 0, 10},
};

TEST(JpegRules, Table) {
  for (const JpegCase& c : kJpegCases) {
    SCOPED_TRACE(c.name);
    auto p = c.base();
    c.change(*p);
    // The type is read and written by the call, so each row works on a local copy of its request.
    uint16_t type = c.format_type;
    // A value that no row expects: if the call left the warnings untouched, even the rows that
    // expect 0 would fail.
    uint32_t warnings = 0xDEAD;
    EXPECT_EQ(JudgeJpeg(p->scan, p->record, &type, &warnings), c.result);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(type, c.reported);
  }
}

// The single rule sets, where the dispatch hides a verdict.
TEST(JpegRules, SingleRuleSets) {
  uint32_t warnings = 0;
  auto dcf = DcfJpeg();
  // Without a user comment format 5 refuses the file and format 7 accepts it. JudgeJpeg answers
  // XIF_OK for type 5 as well, because the base rules accept the file, so only a direct call shows
  // the refusal.
  ClearBit(dcf->scan.Tiff.ExifTags, exif_tag::kUserComment);
  EXPECT_EQ(ApplyJpegRules(5, dcf->scan, dcf->record, &warnings), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_STRUCTURE);
  EXPECT_EQ(ApplyJpegRules(7, dcf->scan, dcf->record, &warnings), XIF_OK);

  auto f3 = Format3Jpeg();
  std::memcpy(f3->record.Tiff.Ifd0.Make, "KESTO       ", 12);  // a space where the zero byte belongs
  EXPECT_EQ(ApplyJpegRules(3, f3->scan, f3->record, &warnings), XIF_WARN_JPEG);
  // A wrong make refuses the file without setting a bit, so a zero mask does not mean that the
  // file conforms.
  EXPECT_EQ(warnings, 0u);

  auto f4 = Format4Jpeg();
  // Two faults at once: the missing Exif data decides the result code, yet the sampling fault is
  // still recorded, so the mask holds both bits.
  f4->scan.Jpeg.ExifApp1Parity = 0;
  f4->record.Jpeg.SamplingY = 0x22;
  EXPECT_EQ(ApplyJpegRules(4, f4->scan, f4->record, &warnings), XIF_ERR_NO_EXIF);
  EXPECT_EQ(warnings, XIF_WB_COLOR_LAYOUT | XIF_WB_STRUCTURE);

  // Type 8 is judged as 7 by the dispatch. The single rule sets do not know this alias, so a
  // direct caller has to translate it first.
  EXPECT_EQ(ApplyJpegRules(8, dcf->scan, dcf->record, &warnings), XIF_ERR_FORMAT_TYPE);
}

// The tables are the canonical codes of T.81 Annex K: the counts add up to
// the symbols that follow, every length's codes fit (Kraft), the DC tables
// hold the categories 0 to 11 and the AC tables every run/size pair with
// end-of-block and the run of 16 zeros.
TEST(JpegRules, StandardHuffmanTablesAreCanonical) {
  // A table consists of 16 count bytes, one for each code length from 1 to 16 bits, followed by
  // the symbols in code order.
  struct Table {
    const uint8_t* bytes;
    size_t size;
    bool ac;
  };
  for (const Table& t :
       {Table{kStandardHuffmanDc0, kHuffmanDcBytes, false},
        Table{kStandardHuffmanDc1, kHuffmanDcBytes, false}, Table{kStandardHuffmanAc0, kHuffmanAcBytes, true},
        Table{kStandardHuffmanAc1, kHuffmanAcBytes, true}}) {
    size_t symbols = 0;
    double kraft = 0;
    for (int i = 0; i < 16; ++i) {
      symbols += t.bytes[i];
      // A code of n bits uses up 2^-n of the code space; two codes of two bits, for example, take
      // 2 x 1/4 = 1/2. All terms are binary fractions, so the sum is exact in a double and the
      // strict comparison below is reliable.
      kraft += t.bytes[i] / double(1u << (i + 1));
    }
    EXPECT_EQ(symbols, t.size - 16);
    EXPECT_LT(kraft, 1.0);  // the all-ones code stays free
    // The set drops duplicates, so its size equals the number of symbol bytes only if they all
    // differ. It is also sorted, which puts the largest symbol at rbegin.
    std::set<uint8_t> values(t.bytes + 16, t.bytes + t.size);
    EXPECT_EQ(values.size(), t.size - 16);  // no symbol twice
    if (!t.ac) {
      // With twelve different symbols, a largest value of 11 leaves exactly the categories 0 to
      // 11.
      EXPECT_EQ(*values.rbegin(), 11);
    } else {
      // End-of-block (0x00) and the zero run (0xF0) are the two symbols with a size of 0, so the
      // loop below leaves them out.
      EXPECT_TRUE(values.count(0x00));
      EXPECT_TRUE(values.count(0xF0));
      for (uint8_t v : values) {
        if (v != 0 && v != 0xF0) {
          // The low four bits are the size of the coefficient and must be 1 to 10; the high four
          // are the run of zeros before it, where every value is possible.
          EXPECT_TRUE((v & 0xF) >= 1 && (v & 0xF) <= 10) << int(v);
        }
      }
    }
  }
  // The first codes of K.5: 0/1 and 0/2 have two bits, 0/3 three, then
  // end-of-block, 0/4 and 1/1 four.
  EXPECT_EQ(kStandardHuffmanAc0[16], 0x01);
  // Symbols start at index 16, behind the counts. The first three take 16 to 18, so end-of-block
  // is at 19, 0/4 at 20 and 1/1 at 21.
  EXPECT_EQ(kStandardHuffmanAc0[19], 0x00);
  EXPECT_EQ(kStandardHuffmanAc0[21], 0x11);
  // K.6 starts with end-of-block and 0/1.
  EXPECT_EQ(kStandardHuffmanAc1[16], 0x00);
  EXPECT_EQ(kStandardHuffmanAc1[17], 0x01);
}

// ---------------------------------------------------------------------------
// TIFF
// ---------------------------------------------------------------------------

struct TiffParsed {
  // The TIFF rules take only these two parts; there are no JPEG segment flags to fill.
  TiffScanState scan;
  TiffRecord record;
};

void FillTiffBase(TiffParsed& p) {
  using namespace ifd_tag;
  // Sets the tags shared by all the TIFF builders as present but leaves their values zero, so each
  // builder must still supply the values that tell its kind apart.
  Set(p.scan.Ifd0Tags,
      {kImageWidth, kImageLength, kBitsPerSample, kCompression, kPhotometricInterpretation, kStripOffsets,
       kRowsPerStrip, kStripByteCounts, kSamplesPerPixel, kXResolution, kYResolution, kResolutionUnit});
}

// YCbCr with 2:1 subsampling and its positioning (TIFF-7).
std::unique_ptr<TiffParsed> YccTiff() {
  auto p = std::make_unique<TiffParsed>();
  FillTiffBase(*p);
  Set(p->scan.Ifd0Tags, {ifd_tag::kYCbCrSubSampling, ifd_tag::kYCbCrPositioning});
  // Photometric interpretation 6 is YCbCr; bilevel and RGB files are told from this kind by such
  // values and not by the basic tags.
  p->record.Ifd0.PhotometricInterpretation = 6;
  p->record.Ifd0.YCbCrSubSampling[0] = 2;
  // Horizontal 2, vertical 1. Two of the detection rows change this second factor to 2, which is
  // enough to lose the match with TIFF-7.
  p->record.Ifd0.YCbCrSubSampling[1] = 1;
  p->record.Ifd0.BitsPerSample[0] = 8;
  return p;
}

// A format-4 YCbCr TIFF (also TIFF-7).
std::unique_ptr<TiffParsed> Ycc4Tiff() {
  auto p = YccTiff();
  // These tags and the Exif ones below are added to the YCbCr set, so the file still has all that
  // TIFF-7 asks for.
  Set(p->scan.Ifd0Tags, {ifd_tag::kMake, ifd_tag::kModel, ifd_tag::kOrientation,
                         ifd_tag::kPlanarConfiguration, ifd_tag::kExifIfdPointer});
  using namespace exif_tag;
  Set(p->scan.ExifTags,
      {kExifVersion, kFlashpixVersion, kColorSpace, kMakerNote, kUserComment, kRelatedSoundFile});
  // The mark is matched with its case: a row that turns the first letter into "m" is refused.
  std::memcpy(p->record.ExifIfd.MakerNote, "Md49", 4);
  return p;
}

// RGB with a thumbnail IFD (TIFF-8).
std::unique_ptr<TiffParsed> RgbTiff() {
  auto p = std::make_unique<TiffParsed>();
  FillTiffBase(*p);
  using namespace ifd_tag;
  Set(p->scan.Ifd0Tags, {kMake, kModel, kOrientation, kExifIfdPointer});
  // The thumbnail IFD has to be complete: SingleRuleSets removes one tag from it and TIFF-8
  // answers with XIF_WB_STRUCTURE.
  Set(p->scan.Ifd1Tags, {kImageWidth, kImageLength, kBitsPerSample, kCompression, kPhotometricInterpretation,
                         kSamplesPerPixel, kPlanarConfiguration, kXResolution, kYResolution, kResolutionUnit,
                         kStripOffsets, kRowsPerStrip, kStripByteCounts});
  // The sound file tag is left out on purpose, as TIFF-8 refuses a file that has it.
  Set(p->scan.ExifTags, {exif_tag::kExifVersion, exif_tag::kFlashpixVersion, exif_tag::kColorSpace,
                         exif_tag::kMakerNote, exif_tag::kDateTimeOriginal, exif_tag::kDateTimeDigitized});
  // Photometric interpretation 2 is RGB, which keeps the file from matching TIFF-7 and lets
  // detection go on to 8.
  p->record.Ifd0.PhotometricInterpretation = 2;
  p->record.Ifd0.BitsPerSample[0] = 8;
  return p;
}

// Bilevel, MMR-compressed.
std::unique_ptr<TiffParsed> BilevelTiff() {
  auto p = std::make_unique<TiffParsed>();
  FillTiffBase(*p);
  Set(p->scan.Ifd0Tags, {ifd_tag::kMake, ifd_tag::kModel, ifd_tag::kDateTime, ifd_tag::kCopyright});
  p->record.Ifd0.BitsPerSample[0] = 1;
  // Compression 4 is the MMR coding; a row with 3 is refused without a warning bit.
  p->record.Ifd0.Compression = 4;
  return p;
}

using TiffChange = std::function<void(TiffParsed&)>;

// Like JpegCase, with the kind of image as a further output.
struct TiffCase {
  const char* name;
  std::unique_ptr<TiffParsed> (*base)();
  TiffChange change;
  uint16_t format_type;
  ResultCode result;
  uint32_t warnings;
  uint16_t reported;
  // Separates files that the type does not: YCbCr and bilevel both detect as 7 but differ in kind.
  // A refused file is reported as XIF_KIND_TIFF even if it began as RGB or bilevel.
  uint16_t kind;
};

void NoTiffChange(TiffParsed&) {}

// Types 7, 8 and 9 also try the bilevel rules, and a file that fails there gets the bilevel
// verdict. XIF_WARN_JPEG appears for TIFF files too: TIFF-4 and TIFF-8 answer it when the Exif
// pointer is present, and XIF_WARN_TIFF when it is not.
const TiffCase kTiffCases[] = {
    {"ycc detects as 7", YccTiff, NoTiffChange, 0, XIF_OK, 0, 7, XIF_KIND_TIFF},
    {"rgb detects as 8", RgbTiff, NoTiffChange, 0, XIF_OK, 0, 8, XIF_KIND_TIFF_RGB},
    {"bilevel detects as 7", BilevelTiff, NoTiffChange, 0, XIF_OK, 0, 7, XIF_KIND_TIFF_BILEVEL},
    {"detect ends with the TIFF-4 verdict", YccTiff,
     [](TiffParsed& p) { p.record.Ifd0.YCbCrSubSampling[1] = 2; }, 0, XIF_WARN_TIFF, 0, 0, XIF_KIND_TIFF},
    {"detect ends with the TIFF-4 bits", Ycc4Tiff,
     [](TiffParsed& p) { p.record.Ifd0.YCbCrSubSampling[1] = 2; }, 0, XIF_WARN_JPEG, XIF_WB_COLOR_LAYOUT, 0,
     XIF_KIND_TIFF},
    {"format 4 conforms", Ycc4Tiff, NoTiffChange, 4, XIF_OK, 0, 4, XIF_KIND_TIFF},
    {"format 4 without Md49", Ycc4Tiff, [](TiffParsed& p) { p.record.ExifIfd.MakerNote[0] = 'm'; }, 4,
     XIF_WARN_JPEG, 0, 4, XIF_KIND_TIFF},
    {"format 4 without exif pointer", YccTiff, NoTiffChange, 4, XIF_WARN_TIFF, 0, 4, XIF_KIND_TIFF},
    {"format 4 without sound file", Ycc4Tiff,
     [](TiffParsed& p) { ClearBit(p.scan.ExifTags, exif_tag::kRelatedSoundFile); }, 4, XIF_WARN_JPEG,
     XIF_WB_STRUCTURE, 4, XIF_KIND_TIFF},
    {"format 7 rgb falls to bilevel", RgbTiff, NoTiffChange, 7, XIF_WARN_TIFF,
     XIF_WB_COLOR_LAYOUT | XIF_WB_STRUCTURE, 7, XIF_KIND_TIFF},
    {"format 7 ycc without positioning falls to bilevel", YccTiff,
     [](TiffParsed& p) { ClearBit(p.scan.Ifd0Tags, ifd_tag::kYCbCrPositioning); }, 7, XIF_WARN_TIFF,
     XIF_WB_COLOR_LAYOUT | XIF_WB_STRUCTURE, 7, XIF_KIND_TIFF},
    {"format 9 bilevel", BilevelTiff, NoTiffChange, 9, XIF_OK, 0, 9, XIF_KIND_TIFF_BILEVEL},
    {"format 8 rgb", RgbTiff, NoTiffChange, 8, XIF_OK, 0, 8, XIF_KIND_TIFF_RGB},
    {"format 8 bilevel", BilevelTiff, NoTiffChange, 8, XIF_OK, 0, 8, XIF_KIND_TIFF_BILEVEL},
    {"format 8 with a sound file", RgbTiff,
     [](TiffParsed& p) { SetBit(p.scan.ExifTags, exif_tag::kRelatedSoundFile); }, 0, XIF_WARN_JPEG,
     XIF_WB_COLOR_LAYOUT | XIF_WB_STRUCTURE, 0, XIF_KIND_TIFF},
    {"bilevel with other compression", BilevelTiff, [](TiffParsed& p) { p.record.Ifd0.Compression = 3; }, 7,
     XIF_WARN_TIFF, 0, 7, XIF_KIND_TIFF},
    {"bilevel without copyright", BilevelTiff,
     [](TiffParsed& p) { ClearBit(p.scan.Ifd0Tags, ifd_tag::kCopyright); }, 8, XIF_WARN_TIFF,
     XIF_WB_STRUCTURE, 8, XIF_KIND_TIFF},
    {"format 3", YccTiff, NoTiffChange, 3, XIF_ERR_FORMAT, 0, 3, XIF_KIND_TIFF},
    {"format 5", YccTiff, NoTiffChange, 5, XIF_ERR_FORMAT, 0, 5, XIF_KIND_TIFF},
    {"format 256", YccTiff, NoTiffChange, 256, XIF_ERR_FORMAT, 0, 256, XIF_KIND_TIFF},
    {"format 10", YccTiff, NoTiffChange, 10, XIF_ERR_FORMAT_TYPE, 0, 10, XIF_KIND_TIFF},
    {"format 2", YccTiff, NoTiffChange, 2, XIF_ERR_FORMAT_TYPE, 0, 2, XIF_KIND_TIFF},
};

TEST(TiffRules, Table) {
  for (const TiffCase& c : kTiffCases) {
    SCOPED_TRACE(c.name);
    auto p = c.base();
    c.change(*p);
    uint16_t type = c.format_type;
    // As in the JPEG table, a value that no row expects shows that the call sets the mask each
    // time.
    uint32_t warnings = 0xDEAD;
    uint16_t kind = 0;
    EXPECT_EQ(JudgeTiff(p->scan, p->record, &type, &warnings, &kind), c.result);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(type, c.reported);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST(TiffRules, SingleRuleSets) {
  uint32_t warnings = 0;
  auto rgb = RgbTiff();
  // Through JudgeTiff the same file gives XIF_WARN_TIFF for type 7, because the bilevel rules are
  // tried next and replace this answer.
  EXPECT_EQ(ApplyTiffRules(TiffRuleSet::kTiff7, rgb->scan, rgb->record, &warnings), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_COLOR_LAYOUT | XIF_WB_STRUCTURE);
  // The changes to this record add up: the tag removed here is still missing in the third call.
  ClearBit(rgb->scan.Ifd1Tags, ifd_tag::kRowsPerStrip);
  EXPECT_EQ(ApplyTiffRules(TiffRuleSet::kTiff8, rgb->scan, rgb->record, &warnings), XIF_WARN_JPEG);
  EXPECT_EQ(warnings, XIF_WB_STRUCTURE);
  ClearBit(rgb->scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  EXPECT_EQ(ApplyTiffRules(TiffRuleSet::kTiff8, rgb->scan, rgb->record, &warnings), XIF_WARN_TIFF);
  // The thumbnail IFD is still incomplete, yet no bit is set: without the Exif pointer the verdict
  // does not include the tag check.
  EXPECT_EQ(warnings, 0u);

  auto bilevel = BilevelTiff();
  // Eight bits per sample contradict a bilevel image and count as a fault of the colour layout,
  // whereas a wrong compression sets no bit.
  bilevel->record.Ifd0.BitsPerSample[0] = 8;
  EXPECT_EQ(ApplyTiffRules(TiffRuleSet::kBilevel, bilevel->scan, bilevel->record, &warnings), XIF_WARN_TIFF);
  EXPECT_EQ(warnings, XIF_WB_COLOR_LAYOUT);
}

}  // namespace
}  // namespace molva
