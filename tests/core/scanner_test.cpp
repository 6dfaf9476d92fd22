// Tests of the JPEG segment scanner: positions and sizes, the flags of
// repeated and missing segments, the table readers, the MPF reader, the
// end-of-image search, the thumbnail scan, the clip-image copy, and
// broken or truncated streams.
#include "core/scanner.h"
#include "core/jpeg_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "maker/kmeta.h"
#include "maker/readers.h"
#include "platform/platform.h"
#include "support/jpeg_builder.h"
#include "support/kmeta_builder.h"
#include "support/kmeta_files.h"
#include "support/maker_note_builder.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva {
namespace {

using test::Ifd;
using test::JpegBuilder;
using test::kBig;
using test::kLittle;
using test::ScannedJpeg;
using test::TiffBuilder;

std::vector<uint8_t> SmallTiff(uint16_t orientation = 1) {
  return TiffBuilder(kBig).Ifd0().Short(274, orientation).Build();
}

// An MP index IFD with version, number of images, entries of the given
// size (bytes 0xA0, 0xA1, ...) and one tag of no meaning to the reader.
TiffBuilder MpIndexBuilder(ByteOrder order, uint32_t entry_bytes = 32) {
  std::vector<uint8_t> entries(entry_bytes);
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<uint8_t>(0xA0 + i);
  TiffBuilder b(order);
  b.Ifd0().Undefined(45056, {'0', '1', '0', '0'}).Long(45057, 2).Undefined(45058, entries).Long(45059, 7);
  return b;
}

std::vector<uint8_t> MpIndex(ByteOrder order, uint32_t entry_bytes = 32) {
  return MpIndexBuilder(order, entry_bytes).Build();
}

// A first KMETA segment body: header ("MM", version 1.0, segment 0, next 0,
// data offset 10) and a directory of no entries (count, character set, end).
const std::vector<uint8_t> kKMetaBody = {'M', 'M', 1,   0,   0,   0,   0, 0, 0, 10, 0,
                                         0,   'A', 'S', 'C', 'I', 'I', 0, 0, 0, 0,  0};

// A stream of the camera's kind: SOI, Exif APP1, tables, frame, scan, EOI.
JpegBuilder CameraJpeg(const std::vector<uint8_t>& tiff) {
  JpegBuilder j;
  j.Soi().App1(tiff).StandardDqt().Sof0(16, 32).StandardDht().Sos().GrayScan(16, 32).Eoi();
  return j;
}

TEST(Scanner, PositionsAndSizes) {
  const std::vector<uint8_t> tiff = SmallTiff();
  const uint32_t L = 2 + 6 + static_cast<uint32_t>(tiff.size());  // APP1 length field
  const uint32_t Q = 2 + 65;                                      // DQT length field: one table
  const std::vector<uint8_t> scan_data = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};
  std::vector<uint8_t> jpeg = JpegBuilder()
                                  .Soi()
                                  .App1(tiff)
                                  .Dqt({{0, test::kStandardLuminanceQuant}})
                                  .Sos()
                                  .ScanData(scan_data)
                                  .Eoi()
                                  .Raw({0xAB, 0xFF, 0xD9})  // behind the first EOI
                                  .Build();
  ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.record().ScanPosition, 2 + 2 + L + 2 + Q + 2 + 12);
  EXPECT_EQ(s.record().CopiedSegmentBytes, Q + 2 + 14);
  EXPECT_EQ(s.tiff().App1SegmentSize, L + 2);
  EXPECT_EQ(s.record().ScanDataLength, scan_data.size() + 2);
  EXPECT_EQ(s.flags().EoiSeen, 1u);
}

// Unrecognised segments are counted with the tables; APP1, MPF APP2 and
// APP5 are not.
TEST(Scanner, CopiedSegmentBytesCountsOtherSegments) {
  std::vector<uint8_t> jpeg = JpegBuilder()
                                  .Soi()
                                  .App(0, std::vector<uint8_t>(14, 0))    // 18 bytes
                                  .Segment(test::kMarkerCom, {'h', 'i'})  // 6 bytes
                                  .Mpf(TiffBuilder(kBig).Ifd0().Long(45057, 1).Build())
                                  .KMeta(kKMetaBody)
                                  .App(5, {'O', 'T', 'H', 'E', 'R', 0})
                                  .Xmp()
                                  .Segment(test::kMarkerDri, {0, 4})  // 6 bytes
                                  .Sos()                              // 14 bytes
                                  .Build();
  ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.record().CopiedSegmentBytes, 18u + 6 + 6 + 14);
  EXPECT_EQ(s.record().ScanPosition, jpeg.size());
  EXPECT_EQ(s.flags().OtherSegmentSeen, 1u);
  EXPECT_EQ(s.record().App5SegmentSize, 2u + 2 + 6);  // the last APP5 wins, KMETA or not
}

TEST(Scanner, CameraStreamFillsEveryFlagAndTable) {
  ScannedJpeg s(CameraJpeg(SmallTiff(6)).Build());
  ASSERT_EQ(s.result(), XIF_OK);
  const JpegScanFlags& f = s.flags();
  EXPECT_EQ(f.SoiSeen, 1u);
  EXPECT_EQ(f.DqtCount, 1u);
  EXPECT_EQ(f.DhtCount, 1u);
  EXPECT_EQ(f.Sof0Parity, 1u);
  EXPECT_EQ(f.SosSeen, 1u);
  EXPECT_EQ(f.EoiSeen, 1u);
  EXPECT_EQ(f.ExifApp1Parity, 1u);
  EXPECT_EQ(f.App1FollowsSoi, 1u);
  EXPECT_EQ(f.OtherSegmentSeen, 0u);
  EXPECT_EQ(f.MpfSeen, 0u);
  EXPECT_EQ(f.KMetaSeen, 0u);
  EXPECT_EQ(f.DqtTables, 0x3u);
  EXPECT_EQ(f.DhtTables, 0xFu);
  EXPECT_EQ(f.Sof0Fields, 0x1Fu);
  EXPECT_EQ(f.SosFields, 0x1u);

  const JpegTables& t = s.record().Jpeg;
  EXPECT_EQ(std::memcmp(t.QuantTables[0], test::kStandardLuminanceQuant.data(), 64), 0);
  EXPECT_EQ(std::memcmp(t.QuantTables[1], test::kStandardChrominanceQuant.data(), 64), 0);
  EXPECT_EQ(test::kStandardDcLuminance.Bytes(), std::vector<uint8_t>(t.HuffmanDc0, t.HuffmanDc0 + 28));
  EXPECT_EQ(test::kStandardAcLuminance.Bytes(), std::vector<uint8_t>(t.HuffmanAc0, t.HuffmanAc0 + 178));
  EXPECT_EQ(test::kStandardDcChrominance.Bytes(), std::vector<uint8_t>(t.HuffmanDc1, t.HuffmanDc1 + 28));
  EXPECT_EQ(test::kStandardAcChrominance.Bytes(), std::vector<uint8_t>(t.HuffmanAc1, t.HuffmanAc1 + 178));
  EXPECT_EQ(t.FrameHeight, 16);
  EXPECT_EQ(t.FrameWidth, 32);
  EXPECT_EQ(t.SamplingY, 0x22);
  EXPECT_EQ(t.SamplingCb, 0x11);
  EXPECT_EQ(t.SamplingCr, 0x11);
  const uint8_t sos[10] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  EXPECT_EQ(std::memcmp(t.ScanHeader, sos, 10), 0);

  EXPECT_EQ(std::memcmp(s.tiff().ExifIdentifier, "Exif", 4), 0);
  EXPECT_EQ(s.tiff().Ifd0.Orientation, 6);
}

// How repeated, missing and foreign segments show in the flags.
TEST(Scanner, SegmentFlags) {
  struct Case {
    const char* name;
    std::vector<uint8_t> jpeg;
    std::function<void(ScannedJpeg&)> check;
  };
  const std::vector<uint8_t> tiff = SmallTiff(6);
  const Case cases[] = {
      {"only an XMP APP1", JpegBuilder().Soi().Xmp().StandardDqt().Sos().Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().ExifApp1Parity, 0u);
         EXPECT_EQ(s.flags().App1FollowsSoi, 1u);
         EXPECT_EQ(s.tiff().ExifIdentifier[0], 0);
         EXPECT_EQ(s.tiff().App1SegmentSize, 0u);
         EXPECT_EQ(s.scan().Tiff.TiffHeaderBits, 0u);
       }},
      {"two Exif APP1", JpegBuilder().Soi().App1(tiff).App1(SmallTiff(3)).Sos().Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().ExifApp1Parity, 0u);
         EXPECT_EQ(s.tiff().Ifd0.Orientation, 3);
         EXPECT_FALSE(HasBit(s.scan().Tiff.Ifd0Tags, ifd_tag::kOrientation));
       }},
      {"two SOF0", JpegBuilder().Soi().Sof0(8, 8).Sof0(16, 16).Sos().Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().Sof0Parity, 0u);
         EXPECT_EQ(s.record().Jpeg.FrameWidth, 16);
       }},
      {"one DQT with three tables",
       JpegBuilder()
           .Soi()
           .Dqt({{0, test::kStandardLuminanceQuant},
                 {1, test::kStandardChrominanceQuant},
                 {2, test::kStandardChrominanceQuant}})
           .Sos()
           .Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().DqtCount, 1u);
         EXPECT_EQ(s.flags().DqtTables, 7u);
       }},
      {"two DQT and two DHT segments",
       JpegBuilder()
           .Soi()
           .Dqt({{0, test::kStandardLuminanceQuant}})
           .Dht({test::kStandardDcLuminance})
           .Dqt({{1, test::kStandardChrominanceQuant}})
           .Dht({test::kStandardAcLuminance})
           .Dqt({{2, test::kStandardChrominanceQuant}})
           .Sos()
           .Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().DqtCount, 2u);
         EXPECT_EQ(s.flags().DqtTables, 7u);
         EXPECT_EQ(s.flags().DhtCount, 2u);
         EXPECT_EQ(s.flags().DhtTables, 3u);
       }},
      {"APP0 before the APP1", JpegBuilder().Soi().App(0, {'J', 'F', 'I', 'F', 0}).App1(tiff).Sos().Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().OtherSegmentSeen, 1u);
         EXPECT_EQ(s.flags().App1FollowsSoi, 0u);
         EXPECT_EQ(s.flags().ExifApp1Parity, 1u);
       }},
      {"no segments at all", JpegBuilder().Soi().Eoi().Raw({0, 4, 0, 0}).Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().SoiSeen, 1u);
         EXPECT_EQ(s.flags().SosSeen, 0u);
         EXPECT_EQ(s.flags().OtherSegmentSeen, 1u);  // EOI is read as a marker with a length
       }},
      {"a stream that does not start with SOI",
       JpegBuilder().Dqt({{0, test::kStandardLuminanceQuant}}).Sos().Build(),
       [](ScannedJpeg& s) {
         EXPECT_EQ(s.flags().SoiSeen, 0u);
         EXPECT_EQ(s.flags().DqtCount, 1u);
         EXPECT_EQ(s.flags().SosSeen, 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedJpeg s(c.jpeg);
    ASSERT_EQ(s.result(), XIF_OK);
    c.check(s);
  }
}

// A reader failure ends the scan with its result; no later segment is
// looked at.
TEST(Scanner, SegmentReaderFailures) {
  std::vector<uint8_t> quant(65, 1);
  auto dqt_with_id = [&](uint8_t id) {
    quant[0] = id;
    return quant;
  };
  std::vector<uint8_t> sof0_cut = {8, 0, 16, 0, 16, 3, 1, 0x22, 0};
  std::vector<uint8_t> mpf_bad_order = {'M', 'P', 'F', 0, 'X', 'X', 0, 42, 0, 0, 0, 8};
  std::vector<uint8_t> mpf_far_ifd = {'M', 'P', 'F', 0, 'M', 'M', 0, 42, 0, 0, 0, 8};  // IFD at the end
  std::vector<uint8_t> mpf_empty = {'M', 'P', 'F', 0};
  struct Case {
    const char* name;
    uint16_t marker;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {"DQT with 16-bit precision", test::kMarkerDqt, dqt_with_id(0x10)},
      {"DQT identifier 3", test::kMarkerDqt, dqt_with_id(3)},
      {"DHT class byte 2", test::kMarkerDht, std::vector<uint8_t>(29, 2)},
      {"DHT class byte 0x20", test::kMarkerDht, {0x20, 0, 0, 0}},
      {"SOF0 precision 12", test::kMarkerSof0, {12, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}},
      {"SOF0 with one component", test::kMarkerSof0, {8, 0, 16, 0, 16, 1, 1, 0x11, 0}},
      {"SOF0 cut short", test::kMarkerSof0, sof0_cut},
      {"SOS payload of 8 bytes", test::kMarkerSos, {2, 1, 0, 2, 0x11, 0, 63, 0}},
      {"SOS payload of 12 bytes", test::kMarkerSos, std::vector<uint8_t>(12, 0)},
      {"APP1 neither XMP nor TIFF", 0xFFE1, {'J', 'U', 'N', 'K', 0, 0, 1, 2}},
      {"Exif APP1 with byte order XX", 0xFFE1, {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42, 0, 0, 0, 8}},
      {"Exif APP1 with IFD0 beyond the segment",
       0xFFE1,
       {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 1, 0}},
      {"MPF with byte order XX", 0xFFE2, mpf_bad_order},
      {"MPF with its IFD at the segment end", 0xFFE2, mpf_far_ifd},
      {"MPF identifier alone", 0xFFE2, mpf_empty},
      {"TIFF APP2 without identifier, IFD far away", 0xFFE2, {'I', 'I', 42, 0, 0xFF, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> jpeg = JpegBuilder().Soi().Segment(c.marker, c.payload).Sof0(8, 8).Sos().Build();
    ScannedJpeg s(jpeg);
    EXPECT_EQ(s.result(), XIF_ERR_FORMAT);
    if (c.marker != test::kMarkerSof0) {
      EXPECT_EQ(s.flags().Sof0Parity, 0u);
    }
    EXPECT_EQ(s.flags().SosSeen, c.marker == test::kMarkerSos ? 1u : 0u);
  }
}

TEST(Scanner, EmptyTableSegmentsAreNotFailures) {
  ScannedJpeg s(
      JpegBuilder().Soi().Segment(test::kMarkerDqt, {}).Segment(test::kMarkerDht, {0, 0}).Sos().Build());
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.flags().DqtCount, 1u);
  EXPECT_EQ(s.flags().DqtTables, 0u);
  EXPECT_EQ(s.flags().DhtCount, 1u);
  EXPECT_EQ(s.flags().DhtTables, 0u);
}

// Huffman tables of other sizes than the standard ones (optimised tables)
// are read table by table: each stored with its own bytes, the rest of its
// field zero.
TEST(Scanner, HuffmanTablesOfOtherSizes) {
  test::HuffmanTable dc = {0x00, {0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4}};
  test::HuffmanTable ac = {0x10, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x01}};
  test::HuffmanTable dc1 = {0x01, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0}};
  ScannedJpeg s(JpegBuilder().Soi().Dht({dc, ac, dc1}).Sos().Build());
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.flags().DhtTables, 0x7u);
  const JpegTables& t = s.record().Jpeg;
  std::vector<uint8_t> expected_dc = dc.Bytes();
  expected_dc.resize(28, 0);
  EXPECT_EQ(std::vector<uint8_t>(t.HuffmanDc0, t.HuffmanDc0 + 28), expected_dc);
  std::vector<uint8_t> expected_ac = ac.Bytes();
  expected_ac.resize(178, 0);
  EXPECT_EQ(std::vector<uint8_t>(t.HuffmanAc0, t.HuffmanAc0 + 178), expected_ac);
  EXPECT_EQ(t.HuffmanDc1[1], 1);
}

// A table that runs past its segment keeps only the bytes inside.
TEST(Scanner, TablesCutByTheirSegment) {
  std::vector<uint8_t> short_dqt = {0};
  for (uint8_t i = 1; i <= 10; ++i) short_dqt.push_back(i);
  ScannedJpeg s(JpegBuilder().Soi().Segment(test::kMarkerDqt, short_dqt).Sof0(8, 8).Sos().Build());
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.flags().DqtTables, 1u);
  EXPECT_EQ(s.record().Jpeg.QuantTables[0][9], 10);
  EXPECT_EQ(s.record().Jpeg.QuantTables[0][10], 0);  // the SOF0 behind it is not read into the table
}

TEST(Scanner, SoiBehindAnExifApp1EndsTheScan) {
  JpegBuilder j;
  j.Soi().App1(SmallTiff());
  const size_t embedded = j.size();
  j.Soi().StandardDqt().Sof0(8, 8).StandardDht().Sos().GrayScan(8, 8).Eoi();
  ScannedJpeg s(j.Build());
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.record().ScanPosition, embedded);
  EXPECT_EQ(s.flags().SosSeen, 0u);
  EXPECT_EQ(s.flags().EoiSeen, 0u);
  EXPECT_EQ(s.flags().DqtCount, 0u);
  EXPECT_EQ(s.record().ScanDataLength, 0u);

  // Behind an XMP APP1 a second SOI is only a marker.
  ScannedJpeg xmp(JpegBuilder().Soi().Xmp().Soi().StandardDqt().Sos().Eoi().Build());
  ASSERT_EQ(xmp.result(), XIF_OK);
  EXPECT_EQ(xmp.flags().SosSeen, 1u);
  EXPECT_EQ(xmp.flags().App1FollowsSoi, 0u);  // judged again at the second SOI
}

// A length field that cannot be a segment, or one that runs past the image
// end, stops the marker loop with the flags as far as they were filled;
// the end-of-image search starts where the loop stopped.
TEST(Scanner, BrokenLengthsStopTheLoop) {
  for (uint16_t length : {0, 1, 0x4000}) {
    SCOPED_TRACE(length);
    JpegBuilder j;
    j.Soi().StandardDqt();
    const size_t stop = j.size() + 2;  // behind the SOF0 marker
    j.SegmentWithLength(test::kMarkerSof0, length, {8, 0, 8, 0, 8, 3}).Raw({0x11, 0x22}).Eoi();
    std::vector<uint8_t> jpeg = j.Build();
    ScannedJpeg s(jpeg);
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_EQ(s.flags().DqtCount, 1u);
    EXPECT_EQ(s.flags().Sof0Parity, 0u);
    EXPECT_EQ(s.flags().SosSeen, 0u);
    EXPECT_EQ(s.record().ScanPosition, stop);
    EXPECT_EQ(s.flags().EoiSeen, 1u);
    EXPECT_EQ(s.record().ScanDataLength, jpeg.size() - stop);
  }
}

TEST(Scanner, EndOfImageSearch) {
  struct Case {
    const char* name;
    std::vector<uint8_t> scan_data;
    uint32_t length;  // ScanDataLength; 0: no EOI
  };
  const Case cases[] = {
      {"EOI right behind SOS", {0xFF, 0xD9}, 2},
      {"stuffed bytes and restart markers", {1, 0xFF, 0x00, 0xFF, 0xD0, 0xFF, 0xFF, 0xD9, 7}, 8},
      {"ends inside the entropy-coded data", {1, 2, 3, 0xFF, 0x00, 4}, 0},
      {"ends with a lone 0xFF", {1, 2, 0xFF}, 0},
      {"nothing behind SOS", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedJpeg s(JpegBuilder().Soi().Sos().ScanData(c.scan_data).Build());
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_EQ(s.flags().SosSeen, 1u);
    EXPECT_EQ(s.record().ScanDataLength, c.length);
    EXPECT_EQ(s.flags().EoiSeen, c.length != 0 ? 1u : 0u);
  }
}

// The APP1 length field is the limit of IFD offsets: a pointer above it is
// dropped without failure; one at the limit is kept but names nothing that
// lies inside the segment.
TEST(Scanner, ExifPointersBeyondTheApp1Length) {
  std::vector<uint8_t> probe = TiffBuilder(kBig).Ifd0().Short(274, 1).Long(34665, 0).Long(34853, 0).Build();
  const uint32_t L = 2 + 6 + static_cast<uint32_t>(probe.size());
  for (uint32_t pointer : {L + 1, 0xFFFFFFFFu, L}) {
    SCOPED_TRACE(pointer);
    std::vector<uint8_t> tiff =
        TiffBuilder(kBig).Ifd0().Short(274, 1).Long(34665, pointer).Long(34853, pointer).Build();
    ScannedJpeg s(JpegBuilder().Soi().App1(tiff).Sos().Build());
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_EQ(s.tiff().Ifd0.ExifIfdPointer, pointer == L ? L : 0u);
    EXPECT_EQ(s.tiff().Ifd0.GPSInfoIfdPointer, pointer == L ? L : 0u);
    EXPECT_TRUE(HasBit(s.scan().Tiff.Ifd0Tags, ifd_tag::kExifIfdPointer));  // the tag was met
    EXPECT_EQ(s.scan().Tiff.ExifTags[0], 0u);
    EXPECT_EQ(s.scan().Tiff.GpsTags, 0u);
    EXPECT_EQ(s.flags().ExifApp1Parity, 1u);
  }
}

// Each KMETA APP5 reaches the KMETA reader whole, from its marker on: the
// scan leaves the run as a direct call on the segment does.
TEST(Scanner, KMetaSegmentsReachTheReader) {
  JpegBuilder j;
  j.Soi().App1(SmallTiff());
  const size_t start = j.size();
  j.KMeta(kKMetaBody);
  const size_t end = j.size();
  j.Sos();
  const std::vector<uint8_t> jpeg = j.Build();
  ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);

  auto run = std::make_unique<KMetaRun>();
  uint32_t seen = 0;
  uint32_t options = 0;
  ByteView segment(jpeg.data() + start, end - start);
  ASSERT_EQ(ReadKMetaApp5(segment, seen, options, *run), XIF_OK);
  EXPECT_EQ(s.flags().KMetaSeen, seen);
  EXPECT_EQ(s.scan().KMetaOptions, options);
  EXPECT_EQ(std::memcmp(&s.record().KMeta, run.get(), sizeof *run), 0);
  EXPECT_EQ(s.record().App5SegmentSize, end - start);
}

// The KMETA run is kept across the clearing, but the segment count and the
// total are the scan's own.
TEST(Scanner, KMetaCountersStartAtZero) {
  ScannedJpeg s(CameraJpeg(SmallTiff()).Build(), [](ScanState&, ImageRecord& record) {
    record.KMeta.Area.KMetaSegmentCount = 5;
    record.KMeta.Area.KMetaTotalBytes = 1000;
    record.KMeta.Area.RequestedRelation = 2;
  });
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.record().KMeta.Area.KMetaSegmentCount, 0);
  EXPECT_EQ(s.record().KMeta.Area.KMetaTotalBytes, 0u);
  EXPECT_EQ(s.record().KMeta.Area.RequestedRelation, 2);
}

TEST(Scanner, MpfSegment) {
  for (ByteOrder order : {kBig, kLittle}) {
    SCOPED_TRACE(order == kBig ? "MM" : "II");
    std::vector<uint8_t> index = MpIndex(order);
    ScannedJpeg s(JpegBuilder().Soi().App1(SmallTiff()).Mpf(index).Sos().Build());
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_EQ(s.flags().MpfSeen, 1u);
    EXPECT_EQ(s.record().App2SegmentSize, 2 + 2 + 4 + index.size());
    EXPECT_EQ(s.scan().MpfHeaderBits, order == kLittle ? 0xFu : 0x7u);
    EXPECT_EQ(s.scan().MpfTags,
              mpf_tag::kMPFVersion | mpf_tag::kNumberOfImages | mpf_tag::kMPEntry | mpf_tag::kOtherTag);
    const MpfRecord& mpf = s.record().Mpf;
    EXPECT_EQ(std::memcmp(mpf.Identifier, "MPF", 4), 0);
    EXPECT_EQ(mpf.ByteOrder, order == kLittle ? 0x4949 : 0x4D4D);
    EXPECT_EQ(mpf.Magic, 42);
    EXPECT_EQ(mpf.FirstIfdOffset, 8u);
    EXPECT_EQ(std::memcmp(mpf.MPFVersion, "0100", 4), 0);
    EXPECT_EQ(mpf.MPFVersionCount, 4);
    EXPECT_EQ(mpf.NumberOfImages, 2u);
    EXPECT_EQ(mpf.NumberOfImagesCount, 1);
    EXPECT_EQ(mpf.MPEntryCount, 32);
    EXPECT_EQ(mpf.MPEntryOffset, MpIndexBuilder(order).DataOffset(Ifd::k0, 45058));
    EXPECT_EQ(mpf.MPEntry[0][0], 0xA0);  // raw, in file order
    EXPECT_EQ(mpf.MPEntry[1][15], 0xA0 + 31);
    EXPECT_EQ(mpf.NextIfdOffset, 0u);
  }
}

TEST(Scanner, MpfTagsFlipAndEntriesOutsideStayZero) {
  // MPEntry twice: its bit reads as absent.
  std::vector<uint8_t> twice = TiffBuilder(kBig)
                                   .Ifd0()
                                   .Undefined(45058, std::vector<uint8_t>(32, 1))
                                   .Undefined(45058, std::vector<uint8_t>(32, 2))
                                   .Build();
  ScannedJpeg t(JpegBuilder().Soi().Mpf(twice).Build());
  ASSERT_EQ(t.result(), XIF_OK);
  EXPECT_EQ(t.scan().MpfTags, 0u);
  EXPECT_EQ(t.record().Mpf.MPEntry[0][0], 2);

  // A single entry at the very end of the segment: the second is outside.
  std::vector<uint8_t> one = MpIndex(kBig, 16);
  ScannedJpeg s(JpegBuilder().Soi().Mpf(one).Build());
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.record().Mpf.MPEntry[0][15], 0xA0 + 15);
  EXPECT_EQ(s.record().Mpf.MPEntry[1][0], 0);

  // The entries far outside the segment: nothing copied, no failure.
  for (uint32_t offset : {0x1000u, 0xFFFFFFF8u}) {
    std::vector<uint8_t> far = TiffBuilder(kBig).Ifd0().RawEntry(45058, 7, 32, offset).Build();
    ScannedJpeg f(JpegBuilder().Soi().Mpf(far).Build());
    ASSERT_EQ(f.result(), XIF_OK);
    EXPECT_EQ(f.record().Mpf.MPEntryOffset, offset);
    EXPECT_EQ(f.record().Mpf.MPEntry[0][0], 0);
    EXPECT_EQ(f.scan().MpfTags, mpf_tag::kMPEntry);
  }
}

// An APP2 of TIFF data without the "MPF" identifier is still read as
// multi-picture data; an APP2 with another identifier (a colour profile) is
// a segment like any unrecognised one.
TEST(Scanner, OtherApp2Segments) {
  std::vector<uint8_t> bare = MpIndex(kLittle);
  std::vector<uint8_t> jpeg = JpegBuilder().Soi().App(2, bare).Sos().Build();
  ScannedJpeg s(jpeg);
  ASSERT_EQ(s.result(), XIF_OK);
  EXPECT_EQ(s.flags().MpfSeen, 1u);
  EXPECT_EQ(s.record().Mpf.Identifier[0], 0);
  EXPECT_EQ(s.record().Mpf.NumberOfImages, 2u);

  std::vector<uint8_t> icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  icc.resize(100, 0x42);
  ScannedJpeg p(JpegBuilder().Soi().App(2, icc).Sos().Build());
  ASSERT_EQ(p.result(), XIF_OK);
  EXPECT_EQ(p.flags().MpfSeen, 0u);
  EXPECT_EQ(p.flags().OtherSegmentSeen, 1u);
  EXPECT_EQ(p.record().App2SegmentSize, 0u);
  EXPECT_EQ(p.record().CopiedSegmentBytes, 104u + 14);
  EXPECT_EQ(p.scan().MpfHeaderBits, 0u);
}

TEST(Scanner, ThumbnailScan) {
  JpegScanFlags flags{};
  JpegTables tables{};
  const std::vector<uint8_t> not_jpeg = {0x00, 0xD8, 0xFF, 0xDB, 0, 2};
  EXPECT_EQ(ScanThumbnail(ByteView(not_jpeg.data(), not_jpeg.size()), flags, tables), XIF_ERR_FORMAT);
  EXPECT_EQ(flags.SoiSeen, 0u);
  EXPECT_EQ(flags.OtherSegmentSeen, 0u);

  // DQT and DHT flags flip per segment; APPn segments are only other
  // segments; no sizes are kept.
  std::vector<uint8_t> thumbnail = JpegBuilder()
                                       .Soi()
                                       .App1(SmallTiff())
                                       .Dqt({{0, test::kStandardLuminanceQuant}})
                                       .Dqt({{1, test::kStandardChrominanceQuant}})
                                       .StandardDht()
                                       .Sof0(120, 160)
                                       .Sos()
                                       .GrayScan(120, 160)
                                       .Eoi()
                                       .Build();
  EXPECT_EQ(ScanThumbnail(ByteView(thumbnail.data(), thumbnail.size()), flags, tables), XIF_OK);
  EXPECT_EQ(flags.SoiSeen, 1u);
  EXPECT_EQ(flags.DqtCount, 0u);
  EXPECT_EQ(flags.DqtTables, 3u);
  EXPECT_EQ(flags.DhtCount, 1u);
  EXPECT_EQ(flags.OtherSegmentSeen, 1u);
  EXPECT_EQ(flags.ExifApp1Parity, 0u);
  EXPECT_EQ(flags.SosSeen, 1u);
  EXPECT_EQ(flags.EoiSeen, 1u);
  EXPECT_EQ(tables.FrameWidth, 160);

  MemBlock block = 7;
  uint32_t size = 7;
  EXPECT_EQ(CopyAndScanThumbnail(ByteView(), flags, tables, &block, &size), XIF_OK);
  EXPECT_EQ(block, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(tables.FrameWidth, 0);
}

// The cameras' maker note with the clip tags (both inline LONGs).
std::vector<uint8_t> CameraMakerNote(uint32_t clip_offset, uint32_t clip_length) {
  return test::TaggedBlock::MakerNote().Long(0x1004, clip_offset).Long(0x1005, clip_length).Build(0);
}

// A camera stream whose maker note names clip bytes behind the EOI (its
// offset counts from the TIFF header, which stands 12 bytes in), moved by
// offset_shift.
struct ClipFixture {
  std::vector<uint8_t> jpeg;
  std::vector<uint8_t> clip;
};

ClipFixture MakeClipFixture(int64_t offset_shift = 0) {
  ClipFixture f;
  for (int i = 0; i < 300; ++i) f.clip.push_back(static_cast<uint8_t>(i * 7));
  auto build = [&](uint32_t offset) {
    TiffBuilder b(kBig);
    b.Ifd0().Short(274, 1);
    b.Exif().Undefined(37500, CameraMakerNote(offset, static_cast<uint32_t>(f.clip.size())));
    std::vector<uint8_t> jpeg = CameraJpeg(b.Build()).Build();
    jpeg.insert(jpeg.end(), f.clip.begin(), f.clip.end());
    return jpeg;
  };
  size_t clip_at = build(0).size() - f.clip.size();
  f.jpeg = build(static_cast<uint32_t>(static_cast<int64_t>(clip_at) - 12 + offset_shift));
  return f;
}

// The caller's request for the clip image: the maker note that the IFD
// reader found is read, the block it names is copied into the caller's
// buffer, and a maker-note failure ends the scan.
TEST(Scanner, ClipImageCopy) {
  const uint32_t before = platform::MemLiveBlocks();
  const ClipFixture f = MakeClipFixture();
  MemBlock buffer = platform::MemAlloc(platform::kMemDefault, static_cast<uint32_t>(f.jpeg.size()));
  ASSERT_NE(buffer, 0u);
  MemBlock small = platform::MemAlloc(platform::kMemDefault, 10);
  auto request_into = [](MemBlock into) {
    return [into](ScanState& scan, ImageRecord& record) {
      SetBit(scan.Tiff.ExifTags, exif_tag::kMakerNoteCopyRequest);
      record.Tiff.MakerNoteCopyBuffer = into;
    };
  };
  {
    ScannedJpeg s(f.jpeg, request_into(buffer));
    ASSERT_EQ(s.result(), XIF_OK);
    ASSERT_EQ(s.tiff().MakerNoteCopySize, f.clip.size());
    EXPECT_EQ(test::BlockBytes(buffer, s.tiff().MakerNoteCopySize), f.clip);
  }
  TiffBuilder foreign(kBig);
  foreign.Exif().Undefined(37500, {'F', 'o', 'r', 'e', 'i', 'g', 'n', 0, 0, 0});
  TiffBuilder offset_only(kBig);
  offset_only.Exif().Undefined(37500, test::TaggedBlock::MakerNote().Long(0x1004, 100).Build(0));
  struct Case {
    const char* name;
    std::vector<uint8_t> jpeg;
    MemBlock buffer;  // 0: no request
    ResultCode result;
  };
  const Case cases[] = {
      {"no request: the maker note is not read", CameraJpeg(foreign.Build()).Build(), 0, XIF_OK},
      {"no maker note: nothing to copy", CameraJpeg(SmallTiff()).Build(), buffer, XIF_OK},
      {"another maker's note fails the scan", CameraJpeg(foreign.Build()).Build(), buffer, XIF_ERR_NO_ITEM},
      {"only the clip offset", CameraJpeg(offset_only.Build()).Build(), buffer, XIF_OK},
      {"a clip running past the image end", MakeClipFixture(1).jpeg, buffer, XIF_OK},
      {"a clip larger than the caller's block", f.jpeg, small, XIF_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScannedJpeg s(c.jpeg,
                  c.buffer != 0 ? request_into(c.buffer) : std::function<void(ScanState&, ImageRecord&)>());
    EXPECT_EQ(s.result(), c.result);
    EXPECT_EQ(s.flags().SosSeen, c.result == XIF_OK ? 1u : 0u);
    EXPECT_EQ(s.tiff().MakerNoteCopySize, 0u);
  }
  platform::MemFree(small);
  platform::MemFree(buffer);
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

// The content of a movie's KEST atom: the segment scan ends where the clip
// image the maker note locates begins, so that clip bytes that read as
// segments are not taken for any.
TEST(Scanner, KestContentEndsAtTheClipImage) {
  const test::Bytes clip = test::Bytes()
                               .U16BE(0xFFFE)
                               .U16BE(6)
                               .Str("note")
                               .U16BE(0xFFE5)
                               .U16BE(10)
                               .Str("KMETA")
                               .Zeros(3)
                               .U16BE(0xFFDB)
                               .U16BE(3)
                               .U8(9);  // a quantisation table the reader refuses
  const std::vector<uint8_t> kest = test::KestContentWithClip(test::Bytes(), clip).data();
  const size_t clip_at = kest.size() - clip.size();
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  ASSERT_EQ(ScanKestContent(ByteView(kest.data(), kest.size()), kMakerReaders, parse->Scan, parse->Record),
            XIF_OK);
  EXPECT_EQ(parse->Record.ScanPosition, clip_at);
  EXPECT_EQ(parse->Scan.Jpeg.OtherSegmentSeen, 0u);
  EXPECT_EQ(parse->Scan.Jpeg.KMetaSeen, 0u);
  EXPECT_EQ(parse->Record.ScanDataLength, 0u);
  ReleaseRecord(parse->Record);
  // The JPEG scan reads them (and fails on the table).
  ClearForJpegParse(parse->Scan, parse->Record);
  EXPECT_EQ(ScanJpeg(ByteView(kest.data(), kest.size()), kMakerReaders, parse->Scan, parse->Record),
            XIF_ERR_FORMAT);
  ReleaseRecord(parse->Record);

  // A clip said to lie inside the Exif APP1 ends nothing: the KMETA
  // segment behind it is read.
  TiffBuilder t(kBig);
  t.Exif().Undefined(37500, test::TaggedBlock::MakerNote().Long(0x1004, 2).Long(0x1005, 4).Build(0));
  const std::vector<uint8_t> inside =
      JpegBuilder().App1(t.Build()).Raw(test::KMetaSegment().Directory(0).End().Build().data()).Build();
  ClearForJpegParse(parse->Scan, parse->Record);
  ASSERT_EQ(
      ScanKestContent(ByteView(inside.data(), inside.size()), kMakerReaders, parse->Scan, parse->Record),
      XIF_OK);
  EXPECT_EQ(parse->Scan.Jpeg.KMetaSeen, 1u);
  ReleaseRecord(parse->Record);
}

// A repeated Exif APP1 with a thumbnail replaces the first thumbnail
// rather than leaking it.
TEST(Scanner, RepeatedExifApp1KeepsOneThumbnail) {
  const uint32_t before = platform::MemLiveBlocks();
  TiffBuilder b(kBig);
  b.Ifd1().JpegThumbnail(test::MinimalJpeg());
  std::vector<uint8_t> tiff = b.Build();
  {
    ScannedJpeg s(JpegBuilder().Soi().App1(tiff).App1(tiff).Sos().Build());
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_NE(s.tiff().ThumbnailBlock, 0u);
    EXPECT_EQ(platform::MemLiveBlocks(), before + 1);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

// A stream with every kind of segment, for the generic checks below.
std::vector<uint8_t> RichJpeg() {
  TiffBuilder b(kLittle);
  b.Ifd0().Short(274, 6).Ascii(271, "Maker").Rational(282, 72, 1);
  b.Exif()
      .Ascii(36867, "2024:01:02 03:04:05")
      .Rational(33434, 1, 100)
      .Undefined(37510, std::vector<uint8_t>(20, 'c'));
  b.Gps().Rationals(2, {{1, 1}, {2, 1}, {3, 1}});
  b.Interop().Ascii(1, "R98");
  b.Ifd1().Short(259, 6).JpegThumbnail(test::MinimalJpeg());
  return JpegBuilder()
      .Soi()
      .App1(b.Build())
      .Mpf(MpIndex(kBig))
      .KMeta(kKMetaBody)
      .Xmp()
      .StandardDqt()
      .Sof0(16, 16)
      .StandardDht()
      .Sos()
      .GrayScan(16, 16)
      .Eoi()
      .Build();
}

// Every prefix of a valid stream gives a result and reads nothing outside
// (each prefix is its own allocation, so a sanitizer build sees an
// overrun); nothing is left allocated.
TEST(Scanner, EveryTruncatedPrefix) {
  const std::vector<uint8_t> full = RichJpeg();
  const uint32_t before = platform::MemLiveBlocks();
  for (size_t n = 0; n <= full.size(); ++n) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(n));
    ScannedJpeg s(prefix);
    EXPECT_TRUE(s.result() == XIF_OK || s.result() == XIF_ERR_FORMAT) << n;
    EXPECT_LE(s.record().ScanPosition, n);
    EXPECT_LE(s.record().ScanPosition + s.record().ScanDataLength, n);
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

// Every single byte of a valid stream overwritten with 0x00 or 0xFF: the
// scan ends with a result code and leaves nothing allocated.
TEST(Scanner, EveryByteCorrupted) {
  const std::vector<uint8_t> full = RichJpeg();
  const uint32_t before = platform::MemLiveBlocks();
  for (size_t i = 0; i < full.size(); ++i) {
    for (uint8_t value : {0x00, 0xFF}) {
      std::vector<uint8_t> bytes = full;
      bytes[i] = value;
      ScannedJpeg s(bytes);
      EXPECT_TRUE(s.result() == XIF_OK || s.result() == XIF_ERR_FORMAT) << i;
    }
  }
  EXPECT_EQ(platform::MemLiveBlocks(), before);
}

// The real camera files all scan to their end.
TEST(Scanner, CorpusFiles) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  struct Case {
    const char* file;
    uint32_t exif;  // ExifApp1Parity
    const char* make;
  };
  const Case cases[] = {
      {"Canon_40D.jpg", 1, "Canon"},
      {"Fujifilm_FinePix_E500.jpg", 1, "FUJIFILM"},
      {"Nikon_D70.jpg", 1, "NIKON CORPORATION"},
      {"Olympus_C8080WZ.jpg", 1, "OLYMPUS CORPORATION"},
      {"Pentax_K10D.jpg", 1, "PENTAX Corporation "},
      {"gps_DSCN0010.jpg", 1, "NIKON"},
      {"invalid_image01551.jpg", 0, ""},
      {"xmp_BlueSquare.jpg", 1, ""},
      {"xmp_no_exif.jpg", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes = test::ReadFile(test::CorpusFile(c.file));
    ScannedJpeg s(bytes);
    ASSERT_EQ(s.result(), XIF_OK);
    EXPECT_EQ(s.flags().SosSeen, 1u);
    EXPECT_EQ(s.flags().EoiSeen, 1u);
    EXPECT_EQ(s.flags().ExifApp1Parity, c.exif);
    EXPECT_EQ(std::string(s.tiff().Ifd0.Make), c.make);
    // The end of image is the end of the file in all of them.
    EXPECT_EQ(s.record().ScanPosition + s.record().ScanDataLength, bytes.size());
  }
}

}  // namespace
}  // namespace molva
