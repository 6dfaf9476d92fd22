// Round trips through the reader: a file parsed, serialised and spliced
// back parses to the same field values, from little- and big-endian input,
// for fixtures and for the real camera files; and serialising the re-parsed
// records gives the same block again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ifd_reader.h"
#include "core/tag_bits.h"
#include "maker/readers.h"
#include "media/movie.h"
#include "platform/platform.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_files.h"
#include "support/media_builders.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"
#include "write/exif_writer.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::JpegBuilder;
using test::TiffBuilder;

// The parts of a parse that a rewrite legitimately changes are cleared:
// the header (always "MM" and "Exif" now), the computed offsets and pointers, the
// thumbnail's block handle, Artist (not written) and the bits of tags the
// reader does not keep (not written either).
void Normalise(TiffScanState& scan, TiffRecord& record) {
  std::memset(record.ExifIdentifier, 0, sizeof record.ExifIdentifier);  // a TIFF file has none
  record.TiffByteOrder = 0;
  record.TiffMagic = 0;
  record.Ifd0Offset = 0;
  scan.TiffHeaderBits = 0;
  // IFD0 and IFD1 share one struct type, so the same pointers and offsets are cleared in both.
  // They say where the data lies in one particular file, and a rebuilt head moves that data.
  for (IfdRecord* ifd : {&record.Ifd0, &record.Ifd1}) {
    ifd->ExifIfdPointer = 0;
    ifd->GPSInfoIfdPointer = 0;
    ifd->NextIfdOffset = 0;
    ifd->FreeOffsets = 0;
    // Strip positions change with the size of the new head. The TIFF tests compare the strip bytes
    // themselves, at the old and the new offsets.
    std::memset(ifd->StripOffsets, 0, sizeof ifd->StripOffsets);
    // The text goes here and its tag bit in the loop below. Clearing just one of the two would
    // leave a difference, either in the IFD compare or in the tag bit compare.
    std::memset(ifd->Artist, 0, sizeof ifd->Artist);
  }
  record.Ifd1.JPEGInterchangeFormat = 0;
  record.ExifIfd.InteroperabilityIfdPointer = 0;
  record.ExifIfd.NextIfdOffset = 0;
  record.ExifIfd.MakerNoteOffset = 0;
  record.GpsIfd.NextIfdOffset = 0;
  record.InteropIfd.NextIfdOffset = 0;
  // Two parses hold equal thumbnails in different blocks, so the handles cannot be compared.
  // ExpectSameValues compares the bytes instead, through the handles of the records it was given.
  record.ThumbnailBlock = 0;
  // The rebuilt segment may have another length than the old one. ExpectJpegRoundTrip checks the
  // new value against the size of the block that was spliced in.
  record.App1SegmentSize = 0;
  for (uint32_t* tags : {scan.Ifd0Tags, scan.Ifd1Tags}) {
    ClearBit(tags, ifd_tag::kArtist);
    ClearBit(tags, ifd_tag::kOtherTag);
  }
  ClearBit(scan.ExifTags, exif_tag::kOtherTag);
  // The GPS and interoperability bits are each held in a single word, so the mask is applied
  // directly; the IFD and Exif bits are arrays and go through ClearBit.
  scan.GpsTags &= ~gps_tag::kOtherTag.mask;
  scan.InteropTags &= ~interop_tag::kOtherTag.mask;
}

// Compares two parses part by part, so that a failure names the part.
void ExpectSameValues(const TiffScanState& scan_a, const TiffRecord& a, const TiffScanState& scan_b,
                      const TiffRecord& b) {
  // Normalise writes to what it is given, so it works on heap copies and the caller's parses keep
  // their offsets, handles and sizes for later checks.
  auto na = test::NewParts();
  auto nb = test::NewParts();
  na->scan = scan_a;
  na->record = a;
  nb->scan = scan_b;
  nb->record = b;
  Normalise(na->scan, na->record);
  Normalise(nb->scan, nb->record);
  const TiffRecord& x = na->record;
  const TiffRecord& y = nb->record;
  // The bytes are compared whole, so a field added to one of these structs is covered without a
  // new line here. If its value depends on the file's layout, it has to be cleared in Normalise.
  EXPECT_EQ(std::memcmp(&na->scan, &nb->scan, sizeof na->scan), 0) << "tag bits differ";
  EXPECT_EQ(std::memcmp(&x.Ifd0, &y.Ifd0, sizeof x.Ifd0), 0) << "IFD0 differs";
  EXPECT_EQ(std::memcmp(&x.ExifIfd, &y.ExifIfd, sizeof x.ExifIfd), 0) << "Exif IFD differs";
  EXPECT_EQ(std::memcmp(&x.GpsIfd, &y.GpsIfd, sizeof x.GpsIfd), 0) << "GPS IFD differs";
  EXPECT_EQ(std::memcmp(&x.InteropIfd, &y.InteropIfd, sizeof x.InteropIfd), 0)
      << "interoperability IFD differs";
  EXPECT_EQ(std::memcmp(&x.Ifd1, &y.Ifd1, sizeof x.Ifd1), 0) << "IFD1 differs";
  // This takes in the fields outside the five parts above. When it fails alone, the difference
  // lies in one of those.
  EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "the records differ";
  EXPECT_EQ(x.ThumbnailSize, y.ThumbnailSize);
  // The handles come from a and b, since those in x and y are zero by now. If either side has no
  // thumbnail the bytes are skipped, and the size compare above still shows a thumbnail that went
  // missing.
  if (a.ThumbnailBlock != 0 && b.ThumbnailBlock != 0) {
    EXPECT_EQ(test::BlockBytes(a.ThumbnailBlock, a.ThumbnailSize),
              test::BlockBytes(b.ThumbnailBlock, b.ThumbnailSize));
  }
}

// Serialises a parse and splices the block in: the rebuilt image.
std::vector<uint8_t> RebuildJpeg(const std::vector<uint8_t>& image, test::ScannedJpeg& parse,
                                 std::vector<uint8_t>* app1) {
  TiffRecord& r = parse.tiff();
  MemBlock block = 0;
  uint32_t size = 0;
  // The thumbnail is handed over from the parse's own block, which stays with the parse:
  // ExpectSameValues reads it again after the rebuild. EXPECT is used because a failing ASSERT
  // returns without a value, which a function returning a vector does not allow.
  EXPECT_EQ(
      BuildExifBlock(&block, &size, kExifApp1Mode, parse.scan().Tiff, r, r.ThumbnailBlock, r.ThumbnailSize),
      XIF_OK);
  // The block is needed until the splice below has read it, so it is freed at the end of the
  // scope. BlockFree skips a zero handle, which covers a failed build.
  test::BlockFree block_free(block);
  *app1 = test::BlockBytes(block, size);
  // The splice works on memory blocks, so the image is copied into one that lives for this call
  // only.
  test::BlockFree old_image(test::MakeBlock(image));
  MemBlock out = 0;
  uint32_t out_size = 0;
  EXPECT_EQ(
      ReplaceJpegHead(old_image.get(), static_cast<uint32_t>(image.size()), block, size, 0, &out, &out_size),
      XIF_OK);
  test::BlockFree out_free(out);
  return test::BlockBytes(out, out_size);
}

// Gathers a TIFF parse's strips behind a head serialised from it: the
// rebuilt image (empty when a step failed).
std::vector<uint8_t> RebuildTiff(const std::vector<uint8_t>& file, test::ReadTiff& parse) {
  MemBlock gathered = 0, head = 0, out = 0;
  uint32_t gathered_size = 0, head_size = 0, out_size = 0;
  // The strips are collected first, from the places the parse found in the old file; the head is
  // then serialised from the same record, and the last step joins the two.
  EXPECT_EQ(GatherTiffStrips(ByteView(file.data(), file.size()), parse.record(), &gathered, &gathered_size),
            XIF_OK);
  test::BlockFree gathered_free(gathered);
  // The two zeros stand for the thumbnail block and its size: a rebuilt TIFF head is given no
  // thumbnail.
  EXPECT_EQ(BuildExifBlock(&head, &head_size, kExifTiffHeadMode, parse.scan(), parse.record(), 0, 0), XIF_OK);
  test::BlockFree head_free(head);
  EXPECT_EQ(ReplaceTiffHead(gathered, gathered_size, head, head_size, &out, &out_size), XIF_OK);
  test::BlockFree out_free(out);
  return test::BlockBytes(out, out_size);
}

// Parse, rebuild, parse again: the same values, and the same APP1 block
// when the re-parsed records are serialised again.
void ExpectJpegRoundTrip(const std::vector<uint8_t>& image) {
  // The ASSERTs in this helper return from the helper alone, so a caller that loops over files
  // goes on with the next one.
  test::ScannedJpeg first(image);
  ASSERT_EQ(first.result(), XIF_OK);
  ASSERT_EQ(first.scan().Jpeg.ExifApp1Parity, 1u);
  std::vector<uint8_t> app1;
  const std::vector<uint8_t> rebuilt = RebuildJpeg(image, first, &app1);
  ASSERT_FALSE(rebuilt.empty());

  test::ScannedJpeg second(rebuilt);
  ASSERT_EQ(second.result(), XIF_OK);
  // 0x4D4D is "MM", the big-endian mark, whatever order the input had. Normalise clears this field
  // and the segment size, so both are checked here, before the general compare.
  EXPECT_EQ(second.tiff().TiffByteOrder, 0x4D4D);
  EXPECT_EQ(second.tiff().App1SegmentSize, app1.size());
  // The scan data and the JPEG tables lie outside the Exif block, so replacing the head must leave
  // them as they were.
  EXPECT_EQ(second.record().ScanDataLength, first.record().ScanDataLength);
  EXPECT_EQ(std::memcmp(&second.record().Jpeg, &first.record().Jpeg, sizeof(JpegTables)), 0) << "JPEG tables";
  ExpectSameValues(first.scan().Tiff, first.tiff(), second.scan().Tiff, second.tiff());

  std::vector<uint8_t> app1_again;
  // Only the block is wanted here, so the rebuilt image is dropped. Equal blocks show that the
  // writer's output is stable: what the first pass cut or left out, such as the long model name or
  // the artist, does not change again on the second.
  RebuildJpeg(rebuilt, second, &app1_again);
  EXPECT_EQ(app1_again, app1) << "serialising the re-parsed records changes the block";
}

// Every kind of value the writer handles, in the byte order given.
TiffBuilder FullExif(ByteOrder order) {
  TiffBuilder t(order);
  // The numbers are TIFF tag ids. A value of up to four bytes sits in the entry itself and a
  // longer one behind an offset, and both kinds occur: the short of 274 takes 2 bytes, the three
  // shorts of 258 take 6.
  t.Ifd0()
      .Ascii(270, "A description")
      .Ascii(271, "Maker")
      .Ascii(272, "Model 20 characters!")  // cut at 15
      .Short(274, 6)
      .Shorts(258, {8, 8, 8})
      .Rational(282, 72, 1)
      .Rational(283, 72, 1)
      .Short(296, 2)
      .Ascii(305, "Software")  // 9 bytes: odd
      .Ascii(306, "2024:01:02 03:04:05")
      .Rationals(318, {{313, 1000}, {329, 1000}})
      .Rationals(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}})
      .Short(531, 2)
      .Ascii(315, "An artist")  // kept by the reader, not written
      .Ascii(33432, "(C) Someone");
  // The signed rationals include negative values (-5/1 and -1/3), so a lost sign shows. Tag 37510
  // is an 8-byte character code, 6 bytes of text and 250 zeros, 264 bytes in all.
  t.Exif()
      .Rational(33434, 1, 60)
      .Rational(33437, 28, 10)
      .Short(34850, 2)
      .Shorts(34855, {100, 200, 400})
      .Undefined(36864, {'0', '2', '2', '0'})
      .Ascii(36867, "2024:01:02 03:04:05")
      .Ascii(36868, "2024:01:02 03:04:06")
      .Undefined(37121, {1, 2, 3, 0})
      .Rational(37122, 4, 1)
      .SRational(37377, -5, 1)
      .Rational(37378, 3, 1)
      .SRational(37379, -1, 3)
      .SRational(37380, 0, 1)
      .Rational(37381, 3, 1)
      .Rational(37382, 5, 2)
      .Short(37383, 5)
      .Short(37384, 1)
      .Short(37385, 16)
      .Rational(37386, 60, 10)
      .Undefined(37500, std::vector<uint8_t>(40, 0x4E))
      .Undefined(37510, test::Bytes().Str("ASCII").Zeros(3).Str("a memo").Zeros(250))
      .Undefined(40960, {'0', '1', '0', '0'})
      .Short(40961, 1)
      .Long(40962, 640)
      .Short(40963, 480)
      .Ascii(40964, "SND00001.WAV")
      .Rational(41493, 100, 1)
      .Short(41495, 2)
      .Undefined(41728, {3})
      .Undefined(41729, {1})
      .Short(41986, 0)
      .Short(41987, 1)
      .Short(41990, 0)
      .Short(41994, 2)
      .Short(0xA500, 7);  // a tag the reader does not keep
  // Tags 5 and 30 hold zero, the same as a cleared field, so it is their tag bits that tell
  // whether they were carried over. Tag 27 is 8 + 3 + 21 = 32 bytes.
  t.Gps()
      .Entry(0, test::kTypeByte, 4, {2, 2, 0, 0})
      .Ascii(1, "N")
      .Rationals(2, {{35, 1}, {40, 1}, {1234, 100}})
      .Ascii(3, "E")
      .Rationals(4, {{139, 1}, {45, 1}, {0, 1}})
      .Byte(5, 0)
      .Rational(6, 1500, 10)
      .Rationals(7, {{12, 1}, {30, 1}, {0, 1}})
      .Ascii(8, "5")
      .Ascii(18, "WGS-84")
      .Undefined(27, test::Bytes().Str("ASCII").Zeros(3).Str("GPS").Zeros(21))
      .Ascii(29, "2024:01:02")
      .Short(30, 0);
  t.Interop().Ascii(1, "R98").Undefined(2, {'0', '1', '0', '0'});
  // Compression 6 marks a JPEG thumbnail. A real small JPEG is used, so the thumbnail bytes can be
  // followed through the block and back.
  t.Ifd1()
      .Short(259, 6)
      .Rational(282, 72, 1)
      .Rational(283, 72, 1)
      .Short(296, 2)
      .JpegThumbnail(test::MinimalJpeg(8, 8));
  return t;
}

std::vector<uint8_t> JpegWith(const std::vector<uint8_t>& tiff) {
  return test::KMetaJpeg(test::Bytes(), tiff);
}

// The base class counts live memory blocks before and after each test, so each block a test
// creates must be freed by then, through a BlockFree, a parse object or ReleaseRecord.
class ReadBack : public test::NoLeakTest {};

TEST_F(ReadBack, JpegFromBothByteOrders) {
  for (ByteOrder order : {test::kLittle, test::kBig}) {
    SCOPED_TRACE(order == test::kLittle ? "II" : "MM");
    ExpectJpegRoundTrip(JpegWith(FullExif(order).Build()));
  }
}

TEST_F(ReadBack, LittleAndBigEndianInputGiveTheSameBlock) {
  std::vector<uint8_t> blocks[2];
  int i = 0;
  for (ByteOrder order : {test::kLittle, test::kBig}) {
    const std::vector<uint8_t> image = JpegWith(FullExif(order).Build());
    test::ScannedJpeg parse(image);
    ASSERT_EQ(parse.result(), XIF_OK);
    // Slot 0 gets the block made from little-endian input and slot 1 the one from big-endian
    // input. The rebuilt image is not needed.
    RebuildJpeg(image, parse, &blocks[i++]);
  }
  // The writer works from decoded values, so the order of the input must leave no trace, not even
  // in a single byte.
  EXPECT_EQ(blocks[0], blocks[1]);
}

// A TIFF file: strips gathered, head rebuilt, strips behind it; the new file
// reads back with the same values and the same strip data.
TEST_F(ReadBack, TiffFromBothByteOrders) {
  // Each strip has its own fill byte and the last is shorter, so strips that are swapped, shifted
  // or cut at the wrong length do not compare equal.
  const std::vector<std::vector<uint8_t>> strips = {
      std::vector<uint8_t>(8192, 1), std::vector<uint8_t>(8192, 2), std::vector<uint8_t>(1000, 3)};
  for (ByteOrder order : {test::kLittle, test::kBig}) {
    SCOPED_TRACE(order == test::kLittle ? "II" : "MM");
    TiffBuilder t(order);
    t.Ifd0()
        .Long(256, 64)
        .Long(257, 64)
        .Shorts(258, {8, 8, 8})
        .Short(259, 1)
        .Short(262, 6)
        .Ascii(271, "Maker")
        .Short(277, 3)
        .Long(278, 20)
        .Short(284, 1)
        .Shorts(530, {2, 1})
        .Strips(strips);
    t.Exif().Undefined(36864, {'0', '2', '0', '0'}).Ascii(36867, "2024:01:02 03:04:05");
    const std::vector<uint8_t> file = t.Build();

    test::ReadTiff first(file);
    ASSERT_EQ(first.result(), XIF_OK);
    const std::vector<uint8_t> rebuilt = RebuildTiff(file, first);
    ASSERT_FALSE(rebuilt.empty());

    test::ReadTiff second(rebuilt);
    ASSERT_EQ(second.result(), XIF_OK);
    ExpectSameValues(first.scan(), first.record(), second.scan(), second.record());
    for (size_t i = 0; i < strips.size(); ++i) {
      // The offsets come from the second parse, so this checks that the new head points at the
      // moved data. Slice reports a range beyond the end of the file as a failure.
      EXPECT_EQ(test::Slice(rebuilt, second.record().Ifd0.StripOffsets[i], strips[i].size()), strips[i]) << i;
    }
  }
}

// A movie: the KEST atom's Exif data rewritten from what the movie walk read
// (its clip image, a JPEG stream, kept behind it) reads back the same.
TEST_F(ReadBack, QuickTimeKestAtom) {
  const std::vector<uint8_t> clip = test::MinimalJpeg(8, 8);
  const std::vector<uint8_t> old_app1 = JpegBuilder().App1(FullExif(test::kLittle).Build()).Build();
  // The atom's data is the old Exif segment with the clip directly behind it. The same layout is
  // built again below with the new segment to get the expected movie.
  const test::Bytes movie = test::qt::CameraMovie(test::Bytes().Append(old_app1).Append(clip));

  struct Walk {
    MovieFlags flags;
    ImageRecord record;
  };
  auto first = std::make_unique<Walk>();
  // Both the flags and the record are cleared before WalkMovie fills them; the second walk below
  // does the same.
  ClearForMovieWalk(first->flags, first->record);
  const test::Bytes skeleton = test::qt::Skeleton(movie);
  ASSERT_EQ(WalkMovie(ByteView(skeleton.data().data(), skeleton.size()), kMakerReaders, first->flags,
                      first->record),
            XIF_OK);
  ASSERT_EQ(first->flags.KestScanned, 1u);
  // This position is where the old segments end and the clip begins. It is passed to
  // ReplaceQuickTimeExif below, which has to keep what lies from there on.
  EXPECT_EQ(first->record.ScanPosition, old_app1.size());  // the clip's SOI ends the segments

  TiffRecord& r = first->record.Tiff;
  MemBlock app1 = 0, out = 0;
  uint32_t app1_size = 0, out_size = 0;
  ASSERT_EQ(BuildExifBlock(&app1, &app1_size, kExifApp1Mode, first->flags.Scan.Tiff, r, r.ThumbnailBlock,
                           r.ThumbnailSize),
            XIF_OK);
  test::BlockFree app1_free(app1);
  test::BlockFree old_movie(test::MakeBlock(movie));
  ASSERT_EQ(ReplaceQuickTimeExif(old_movie.get(), static_cast<uint32_t>(movie.size()), app1, app1_size,
                                 ByteView(), first->record.ScanPosition, &out, &out_size),
            XIF_OK);
  test::BlockFree out_free(out);
  const std::vector<uint8_t> rebuilt = test::BlockBytes(out, out_size);
  const test::Bytes expected =
      test::qt::CameraMovie(test::Bytes().Append(test::BlockBytes(app1, app1_size)).Append(clip));
  // Only the first expected.size() bytes are compared. A shorter result fails in Slice, and bytes
  // behind that length are left out of the check and of the second walk.
  EXPECT_EQ(test::Slice(rebuilt, 0, expected.size()), expected.data());

  auto second = std::make_unique<Walk>();
  ClearForMovieWalk(second->flags, second->record);
  const test::Bytes new_skeleton =
      test::qt::Skeleton(test::Bytes().Append(test::Slice(rebuilt, 0, expected.size())));
  ASSERT_EQ(WalkMovie(ByteView(new_skeleton.data().data(), new_skeleton.size()), kMakerReaders, second->flags,
                      second->record),
            XIF_OK);
  ExpectSameValues(first->flags.Scan.Tiff, first->record.Tiff, second->flags.Scan.Tiff, second->record.Tiff);
  // Released only now, because the compare above reads the thumbnail bytes through both records.
  // Walk has no destructor that would do it, and the fixture counts the blocks.
  ReleaseRecord(first->record);
  ReleaseRecord(second->record);
}

// The real camera files: every JPEG with Exif data, and the TIFF files.
TEST_F(ReadBack, CorpusFiles) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  for (const char* name : test::kCorpusCameraJpegs) {
    SCOPED_TRACE(name);
    ExpectJpegRoundTrip(test::ReadFile(test::CorpusFile(name)));
  }
  for (const char* name : {"tiff_Arbitro.tiff", "tiff_Tless0.tiff"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = test::ReadFile(test::CorpusFile(name));
    test::ReadTiff first(file);
    ASSERT_EQ(first.result(), XIF_OK);
    // Copied before RebuildTiff, which takes the parse by non-const reference, so the old
    // positions are at hand whatever happens to the record.
    const std::vector<uint32_t> old_offsets(
        first.record().Ifd0.StripOffsets, first.record().Ifd0.StripOffsets + first.record().Ifd0.StripCount);
    const std::vector<uint8_t> rebuilt = RebuildTiff(file, first);
    ASSERT_FALSE(rebuilt.empty());
    test::ReadTiff second(rebuilt);
    ASSERT_EQ(second.result(), XIF_OK);
    ExpectSameValues(first.scan(), first.record(), second.scan(), second.record());
    const IfdRecord& new_ifd0 = second.record().Ifd0;
    // The loop below indexes old_offsets by the new count, so the counts must agree before it
    // starts.
    ASSERT_EQ(new_ifd0.StripCount, old_offsets.size());
    for (uint32_t i = 0; i < new_ifd0.StripCount; ++i) {
      // The new byte count serves for both files; ExpectSameValues has already compared the
      // counts, as Normalise does not clear them.
      EXPECT_EQ(test::Slice(rebuilt, new_ifd0.StripOffsets[i], new_ifd0.StripByteCounts[i]),
                test::Slice(file, old_offsets[i], new_ifd0.StripByteCounts[i]))
          << "strip " << i;
    }
  }
}

}  // namespace
}  // namespace molva
