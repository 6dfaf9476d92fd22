// Tests of ReplaceJpegHead, KeptHeadSize and AppendClipImage: which head
// segments survive and in what order, padding, the bytes behind EOI, the
// multi-picture dependent image, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/tag_bits.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "write/splice.h"
#include "write/write_test_util.h"

namespace molva {
namespace {

using test::Bytes;

// The length field counts its own two bytes and the payload but not the marker, hence the + 2. A
// two-byte payload such as DRI's gives length 4 and a segment of 6 bytes. The cast to 16 bits
// limits a payload to 65533 bytes.
Bytes Segment(uint16_t marker, const std::vector<uint8_t>& payload) {
  return Bytes().U16BE(marker).U16BE(static_cast<uint16_t>(payload.size() + 2)).Append(payload);
}
// Everything around the IFD bytes takes 18 bytes: marker and length 4, "Exif" with two zeros 6,
// TIFF header 8. The padding tests subtract this 18 to reach an exact image size, so a change here
// must be carried over to them. The fill value lets a test tell a new segment from an old one.
Bytes ExifApp1(size_t ifd_bytes, uint8_t fill = 0) {
  return Segment(0xFFE1, Bytes().Str("Exif").Zeros(2).Str("MM").U16BE(42).U32BE(8).Fill(ifd_bytes, fill));
}
// Ten payload bytes, so the length field reads 12 and the whole segment takes 14 bytes.
Bytes Sos() { return Segment(0xFFDA, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0}); }
// Entropy-coded data with a stuffed FF 00 and a restart marker, then EOI.
const std::vector<uint8_t> kScanAndEoi = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xD9};

// The head segments of the tests, by name.
const std::map<std::string, Bytes>& Segments() {
  // Built on the first call and shared by all tests, so callers get a const reference. Several
  // entries share a marker and differ only in the identifier that opens the payload: EXIF,
  // TIFF-APP1 and XMP are all 0xFFE1, MPF and ICC 0xFFE2, the KMETA pair and APP5 0xFFE5. This
  // makes the tests show that the choice rests on the payload and not on the marker alone.
  static const std::map<std::string, Bytes> segments = {
      {"APP0", Segment(0xFFE0, Bytes().Cstr("JFIF").U16BE(0x0102).Zeros(7))},
      {"EXIF", ExifApp1(30)},
      {"TIFF-APP1", Segment(0xFFE1, Bytes().Str("MM").U16BE(42).U32BE(8).Zeros(6))},
      {"XMP", Segment(0xFFE1, Bytes().Cstr("http://ns.adobe.com/xap/1.0/").Str("<x:xmpmeta/>"))},
      {"MPF", Segment(0xFFE2, Bytes().Cstr("MPF").Str("MM").U16BE(42).U32BE(8).Zeros(6))},
      {"ICC", Segment(0xFFE2, Bytes().Cstr("ICC_PROFILE").U8(1).U8(1).Fill(20, 7))},
      {"KMETA", Segment(0xFFE5, Bytes().Cstr("KMETA").Str("MM").Fill(8, 1))},
      {"KMETA2", Segment(0xFFE5, Bytes().Cstr("KMETA").Str("MM").Fill(8, 2))},
      {"APP5", Segment(0xFFE5, Bytes().Cstr("OTHER").Fill(4, 3))},
      {"APP13", Segment(0xFFED, Bytes().Cstr("Photoshop 3.0").Fill(6, 4))},
      {"APP14", Segment(0xFFEE, Bytes().Str("Adobe").Fill(7, 5))},
      {"COM", Segment(0xFFFE, Bytes().Str("a comment"))},
      {"DQT", Segment(0xFFDB, Bytes().U8(0).Fill(64, 16))},
      {"DHT", Segment(0xFFC4, Bytes().U8(0).Fill(16, 0).Fill(12, 1))},
      {"SOF0", Segment(0xFFC0, {8, 0, 16, 0, 16, 3, 1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1})},
      {"DRI", Segment(0xFFDD, {0, 4})},
      {"SOF2", Segment(0xFFC2, {8, 0, 16, 0, 16, 1, 1, 0x11, 0})},
  };
  return segments;
}

Bytes Head(const std::vector<std::string>& names) {
  Bytes b;
  // at() throws on an unknown name, so a misspelt segment stops the test instead of silently
  // leaving a gap in the image.
  for (const std::string& name : names) b.Append(Segments().at(name));
  return b;
}

// SOI, the named segments, SOS, scan data and EOI, then the tail behind EOI. The head must not
// name SOS, which is added here.
Bytes Image(const std::vector<std::string>& head, const std::vector<uint8_t>& tail = {}) {
  return Bytes().U16BE(0xFFD8).Append(Head(head)).Append(Sos()).Append(kScanAndEoi).Append(tail);
}

// Models the padding expected of the output: 0x1A up to the next multiple of 1024. 25 bytes become
// 1024, while 1024 bytes, or none, stay as they are.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  while (bytes.size() % 1024 != 0) bytes.push_back(0x1A);
  return bytes;
}

// After a refusal bytes stays empty, so a comparison with a real image also fails when the call
// did.
struct Spliced {
  ResultCode result = XIF_OK;
  std::vector<uint8_t> bytes;
};

Spliced Replace(const std::vector<uint8_t>& image, const std::vector<uint8_t>& segments, uint32_t replaced) {
  test::BlockFree old_block(test::MakeBlock(image));
  test::BlockFree new_block(test::MakeBlock(segments));
  // Both outputs start at a nonzero value, so finding 0 after a refusal proves that the call
  // cleared them.
  MemBlock out = 7;
  uint32_t size = 7;
  Spliced s;
  s.result = ReplaceJpegHead(old_block.get(), static_cast<uint32_t>(image.size()), new_block.get(),
                             static_cast<uint32_t>(segments.size()), replaced, &out, &size);
  test::BlockFree out_block(out);
  if (s.result == XIF_OK) {
    // The reported size must be that of the whole block, padding included, with no slack behind
    // it.
    EXPECT_EQ(platform::MemSize(out), size);
    s.bytes = test::BlockBytes(out, size);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
  }
  return s;
}

class JpegSplice : public test::NoLeakTest {};

struct OrderCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the suite.
  const char* name;
  std::vector<std::string> head;  // between SOI and SOS
  // Bits from new_segment for the old segments that give way. Old EXIF segments go even when this
  // is 0.
  uint32_t replaced;
  std::vector<std::string> kept;  // behind the new segments, before SOS
};

class HeadOrder : public JpegSplice, public testing::WithParamInterface<OrderCase> {};

TEST_P(HeadOrder, Case) {
  const OrderCase& c = GetParam();
  // The same new segments go into every case, a KMETA one included. With replaced at 0 an old
  // KMETA still stays beside it, so the flags decide and not what the new block contains.
  const Bytes fresh =
      Bytes().Append(ExifApp1(60, 0xEE)).Append(Segment(0xFFE5, Bytes().Cstr("KMETA").Zeros(4)));
  // Looks like the start of another JPEG, to show that the bytes behind EOI are copied as they
  // stand and come before the padding.
  const std::vector<uint8_t> behind_eoi = {0xFF, 0xD8, 0xFF, 0xD9};  // an image behind EOI
  const Bytes image = Image(c.head, behind_eoi);
  Spliced s = Replace(image, fresh, c.replaced);
  ASSERT_EQ(s.result, XIF_OK);
  const std::vector<uint8_t> expected = Padded(Bytes()
                                                   .U16BE(0xFFD8)
                                                   .Append(fresh)
                                                   .Append(Head(c.kept))
                                                   .Append(Sos())
                                                   .Append(kScanAndEoi)
                                                   .Append(behind_eoi));
  EXPECT_EQ(s.bytes, expected);

  uint32_t kept = 7;
  ASSERT_EQ(KeptHeadSize(ByteView(image.data().data(), image.size()), c.replaced, &kept), XIF_OK);
  // The kept size includes the SOS segment but neither SOI nor the new segments. With only DQT
  // kept it is 69 + 14 = 83.
  EXPECT_EQ(kept, Head(c.kept).size() + Sos().size());
}

// In these cases the other kept segments move ahead of DQT, DHT, DRI and SOF0 and keep their own
// order: APP0, EXIF, DQT, KMETA, COM, DHT, SOF0 comes out as APP0, KMETA, COM, DQT, DHT, SOF0. An
// APP1 that opens directly with a TIFF header goes like an EXIF one, while XMP under the same
// marker stays. SOF2 is dropped.
INSTANTIATE_TEST_SUITE_P(
    Jpeg, HeadOrder,
    testing::Values(OrderCase{"CameraFile", {"EXIF", "DQT", "DHT", "SOF0"}, 0, {"DQT", "DHT", "SOF0"}},
                    OrderCase{"OtherSegmentsInTheirOrderBeforeTheTables",
                              {"APP0", "EXIF", "DQT", "KMETA", "COM", "DHT", "SOF0"},
                              0,
                              {"APP0", "KMETA", "COM", "DQT", "DHT", "SOF0"}},
                    OrderCase{"NewKMetaReplacesEveryOldKMeta",
                              {"EXIF", "KMETA", "KMETA2", "APP5", "DQT", "DHT", "SOF0"},
                              new_segment::kKMeta,
                              {"APP5", "DQT", "DHT", "SOF0"}},
                    OrderCase{"OldMpfKeptWithoutANewOne",
                              {"EXIF", "MPF", "ICC", "DQT", "SOF0"},
                              0,
                              {"MPF", "ICC", "DQT", "SOF0"}},
                    OrderCase{"NewMpfReplacesTheOldOnly",
                              {"EXIF", "MPF", "ICC", "DQT", "SOF0"},
                              new_segment::kMpf,
                              {"ICC", "DQT", "SOF0"}},
                    OrderCase{"XmpPhotoshopAdobeKept",
                              {"EXIF", "XMP", "APP13", "APP14", "DQT", "DHT", "DRI", "SOF0"},
                              new_segment::kMpf | new_segment::kKMeta,
                              {"XMP", "APP13", "APP14", "DQT", "DHT", "DRI", "SOF0"}},
                    OrderCase{"EveryExifApp1Goes", {"EXIF", "TIFF-APP1", "EXIF", "DQT"}, 0, {"DQT"}},
                    OrderCase{"OtherMarkersAreDropped", {"EXIF", "DQT", "SOF2", "DHT"}, 0, {"DQT", "DHT"}},
                    OrderCase{"NoExif", {"DQT", "DHT", "SOF0"}, 0, {"DQT", "DHT", "SOF0"}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(JpegSplice, ListHeadSegmentsNamesEachAction) {
  const Bytes image = Image({"APP0", "EXIF", "SOF2", "KMETA", "DQT"});
  std::vector<HeadSegment> segments;
  ASSERT_EQ(ListHeadSegments(ByteView(image.data().data(), image.size()), new_segment::kKMeta, &segments),
            XIF_OK);
  const std::vector<HeadAction> expected = {HeadAction::kCarried, HeadAction::kReplaced,
                                            HeadAction::kDropped, HeadAction::kReplaced,
                                            HeadAction::kKept,    HeadAction::kScan};
  // Must be fatal, since the loop indexes expected by the length of segments.
  ASSERT_EQ(segments.size(), expected.size());
  // The list starts behind the two bytes of SOI. Each size covers marker, length field and
  // payload, so the offsets join without a gap, dropped and replaced segments included.
  size_t at = 2;
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].action, expected[i]) << i;
    EXPECT_EQ(segments[i].offset, at);
    at += segments[i].size;
  }
  EXPECT_EQ(segments.back().marker, 0xFFDA);
}

TEST_F(JpegSplice, GrownApp1PadsToTheNextKilobyte) {
  // An image of exactly 10240 bytes whose APP1 grows by 100 bytes.
  const Bytes tail_head = Head({"DQT", "DHT", "SOF0"}).Append(Sos());
  // The 2 is SOI and the 18 is what ExifApp1 adds around the IFD bytes. The rest of the head takes
  // 135 bytes and the scan 9, which leaves 10076.
  const size_t app1_ifd = 10240 - 2 - 18 - tail_head.size() - kScanAndEoi.size();
  const Bytes image = Bytes().U16BE(0xFFD8).Append(ExifApp1(app1_ifd)).Append(tail_head).Append(kScanAndEoi);
  ASSERT_EQ(image.size(), 10240u);
  Spliced s = Replace(image, ExifApp1(app1_ifd + 100, 1), 0);
  ASSERT_EQ(s.result, XIF_OK);
  // 10340 bytes round up to 11 * 1024 = 11264, so 924 bytes of padding follow EOI.
  ASSERT_EQ(s.bytes.size(), 11264u);
  const size_t behind_eoi = 10240 + 100;
  EXPECT_EQ(test::Slice(s.bytes, behind_eoi - 2, 2), (std::vector<uint8_t>{0xFF, 0xD9}));
  EXPECT_EQ(test::Slice(s.bytes, behind_eoi, 11264 - behind_eoi),
            std::vector<uint8_t>(11264 - behind_eoi, 0x1A));
}

TEST_F(JpegSplice, ImageOfWholeKilobytesGetsNoPadding) {
  const Bytes rest = Head({"DQT"}).Append(Sos()).Append(kScanAndEoi);
  const Bytes image = Bytes().U16BE(0xFFD8).Append(ExifApp1(2048 - 2 - 18 - rest.size())).Append(rest);
  ASSERT_EQ(image.size(), 2048u);
  // The new APP1 is identical to the old one, so the output must equal the input. A rounding that
  // always added a block would give 3072 bytes here.
  Spliced s = Replace(image, ExifApp1(2048 - 2 - 18 - rest.size()), 0);
  ASSERT_EQ(s.result, XIF_OK);
  EXPECT_EQ(s.bytes, image.data());
}

TEST_F(JpegSplice, Refusals) {
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
  };
  // Each row breaks one rule of the head. A length of 1 cannot cover its own two bytes, 0x100 runs
  // past the 10 bytes that follow, and the cut SOS promises 10 payload bytes where 9 are left.
  const std::vector<Row> rows = {
      {"Empty", {}},
      {"NoSoi", Bytes().Append(ExifApp1(8)).Append(Sos()).Append(kScanAndEoi)},
      {"NoSos", Bytes().U16BE(0xFFD8).Append(ExifApp1(8)).Append(Head({"DQT"}))},
      {"LengthBelowTwo", Bytes().U16BE(0xFFD8).U16BE(0xFFE0).U16BE(1).Append(Sos())},
      {"LengthBeyondTheImage", Bytes().U16BE(0xFFD8).U16BE(0xFFE0).U16BE(0x100).Zeros(10)},
      {"SecondSoi",
       Bytes().U16BE(0xFFD8).Append(ExifApp1(8)).U16BE(0xFFD8).Append(Sos()).Append(kScanAndEoi)},
      {"SosCutShort", Bytes().U16BE(0xFFD8).U16BE(0xFFDA).U16BE(12).Zeros(9)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t>& image = row.image;
    EXPECT_EQ(Replace(image, ExifApp1(8), 0).result, XIF_ERR_FORMAT);
    uint32_t kept = 7;
    // The size query must refuse the same images as the rebuild, so a caller that asks for the
    // size first gets the same answer.
    EXPECT_EQ(KeptHeadSize(ByteView(image.data(), image.size()), 0, &kept), XIF_ERR_FORMAT);
    EXPECT_EQ(kept, 0u);
  }
}

TEST_F(JpegSplice, EveryTruncatedPrefix) {
  const Bytes image = Image({"APP0", "EXIF", "DQT", "DHT", "SOF0"});
  // The shortest prefix that is accepted ends with the SOS segment. Here that is 203 of 212 bytes,
  // so lengths 0 to 202 are refused and neither scan data nor EOI is required.
  const size_t sos_end = image.size() - kScanAndEoi.size();
  for (size_t n = 0; n <= image.size(); ++n) {
    std::vector<uint8_t> prefix(image.data().begin(), image.data().begin() + static_cast<ptrdiff_t>(n));
    Spliced s = Replace(prefix, ExifApp1(8), 0);
    // Complete up to SOS: rebuilt (the scan data is copied as it stands).
    EXPECT_EQ(s.result, n >= sos_end ? XIF_OK : XIF_ERR_FORMAT) << n;
  }
}

TEST_F(JpegSplice, BadBlocksAndFailures) {
  const Bytes image = Image({"EXIF", "DQT"});
  test::BlockFree old_block(test::MakeBlock(image));
  const Bytes app1 = ExifApp1(8);
  test::BlockFree new_block(test::MakeBlock(app1));
  const uint32_t size = static_cast<uint32_t>(image.size());
  const uint32_t app1_size = static_cast<uint32_t>(app1.size());
  MemBlock out = 0;
  uint32_t out_size = 0;
  // A size one byte above that of its block is a parameter error, for the old image and for the
  // new segments alike.
  EXPECT_EQ(ReplaceJpegHead(old_block.get(), size + 1, new_block.get(), app1_size, 0, &out, &out_size),
            XIF_ERR_PARAM);
  EXPECT_EQ(ReplaceJpegHead(old_block.get(), size, new_block.get(), app1_size + 1, 0, &out, &out_size),
            XIF_ERR_PARAM);
  EXPECT_EQ(ReplaceJpegHead(old_block.get(), size, 0, 0, 0, &out, &out_size), XIF_OK);  // nothing inserted
  // This test holds the result as a bare handle, so it must free it itself before out is used
  // again.
  platform::MemFree(out);

  using platform::inject::Point;
  for (Point point : {Point::kAlloc, Point::kLock}) {
    // Armed only after both input blocks exist, so that the failure hits the call under test, and
    // reset straight after it.
    platform::inject::FailAt(point, 1);
    EXPECT_EQ(ReplaceJpegHead(old_block.get(), size, new_block.get(), app1_size, 0, &out, &out_size),
              XIF_ERR_MEMORY);
    platform::inject::Reset();
    // On the first pass out still held the handle freed above, so 0 shows that the failing call
    // overwrote it.
    EXPECT_EQ(out, 0u);
  }
}

// --- AppendClipImage ----------------------------------------------------------

struct ClipSetup {
  std::unique_ptr<JpegParse> parse = std::make_unique<JpegParse>();

  // MP entries: the first names entry `number` as its dependent image,
  // the second is `size` bytes long.
  void Mpf(uint16_t number, uint32_t size, bool little, uint16_t count = 32) {
    parse->Scan.MpfTags = mpf_tag::kMPEntry;
    // The entries are stored as raw bytes, so this flag must agree with the byte order they are
    // written in below.
    parse->Scan.MpfHeaderBits = little ? header_bit::kLittleEndian : 0;
    // clang-format off
    const std::vector<uint8_t> entries = Bytes()
                                             .U32(little, 0x20030000).U32(little, 9999).U32(little, 0)
                                             .U16(little, number).U16(little, 0)
                                             .U32(little, 0x00010001).U32(little, size).U32(little, 123)
                                             .U16(little, 0).U16(little, 0);
    // clang-format on
    std::memcpy(parse->Record.Mpf.MPEntry, entries.data(), 32);
    parse->Record.Mpf.MPEntryCount = count;
  }
};

// The MP entries come from setup and not from the image, whose own MPF segment holds only zeros
// behind its header.
Spliced Append(const std::vector<uint8_t>& image, const std::vector<uint8_t>& clip, const ClipSetup& setup) {
  test::BlockFree block(test::MakeBlock(image));
  MemBlock out = 7;
  uint32_t size = 7;
  Spliced s;
  s.result =
      AppendClipImage(block.get(), static_cast<uint32_t>(image.size()), ByteView(clip.data(), clip.size()),
                      setup.parse->Scan, setup.parse->Record, &out, &size);
  test::BlockFree out_block(out);
  if (s.result == XIF_OK) {
    s.bytes = test::BlockBytes(out, size);
  } else {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(size, 0u);
  }
  return s;
}

TEST_F(JpegSplice, ClipReplacesWhatFollowedEoi) {
  const std::vector<uint8_t> clip = test::Text("NEWCLIP");
  // The old clip and its padding both go. The new clip starts right behind EOI and the padding is
  // worked out afresh.
  const Bytes image = Image({"EXIF", "DQT"}, Bytes().Str("OLDCLIP").Fill(9, 0x1A));
  ClipSetup none;
  Spliced s = Append(image, clip, none);
  ASSERT_EQ(s.result, XIF_OK);
  EXPECT_EQ(s.bytes, Padded(Image({"EXIF", "DQT"}, clip)));
}

TEST_F(JpegSplice, ClipGoesBehindTheDependentImage) {
  // 2 + 46 + 2 = 50 bytes, the size passed to Mpf below. The clip must start exactly 50 bytes
  // behind EOI.
  const std::vector<uint8_t> dependent = Bytes().U16BE(0xFFD8).Fill(46, 0x44).U16BE(0xFFD9);
  const std::vector<uint8_t> clip = test::Text("NEWCLIP");
  const Bytes image = Image({"EXIF", "MPF", "DQT"}, Bytes().Append(dependent).Str("OLDCLIP"));
  for (bool little : {false, true}) {
    SCOPED_TRACE(little);
    ClipSetup setup;
    setup.Mpf(2, 50, little);
    Spliced s = Append(image, clip, setup);
    ASSERT_EQ(s.result, XIF_OK);
    EXPECT_EQ(s.bytes, Padded(Image({"EXIF", "MPF", "DQT"}, Bytes().Append(dependent).Append(clip))));
  }
  ClipSetup no_dependent;
  // Entry number 0 means no dependent image, so the 50 bytes behind EOI are cut off together with
  // the old clip.
  no_dependent.Mpf(0, 50, false);
  EXPECT_EQ(Append(image, clip, no_dependent).bytes, Padded(Image({"EXIF", "MPF", "DQT"}, clip)));
}

TEST_F(JpegSplice, ClipRefusals) {
  const Bytes good = Image({"EXIF", "DQT"}, Bytes().Fill(50, 0x44));
  struct Row {
    const char* name;
    std::vector<uint8_t> image;
    uint16_t number;
    uint32_t size;
    // Bytes of MP entry data marked as read. 0 leaves the setup without any MP entries.
    uint16_t count;
  };
  // The good image has exactly 50 bytes behind EOI, so a dependent image of 51 misses by one. In
  // EntryNotRead the 50 would fit, and only the count of 16, one entry, causes the refusal.
  const std::vector<Row> rows = {
      {"EntryNumberAboveTwo", good, 3, 50, 32},
      {"EntryNotRead", good, 2, 50, 16},
      {"DependentBeyondTheImage", good, 2, 51, 32},
      {"NoEoi", Bytes().U16BE(0xFFD8).Append(Sos()).Fill(20, 0x12), 0, 0, 0},
      {"NoSos", Bytes().U16BE(0xFFD8).Append(Head({"DQT"})), 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClipSetup setup;
    if (row.count != 0) setup.Mpf(row.number, row.size, false, row.count);
    EXPECT_EQ(Append(row.image, test::Text("CLIP"), setup).result, XIF_ERR_FORMAT);
  }
}

}  // namespace
}  // namespace molva
