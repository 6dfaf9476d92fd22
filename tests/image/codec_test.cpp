// codec_test.cpp - the codec layer: colour conversion, quantisation
// tables, the JPEG encoder and decoder against each other, the MMR decoder,
// the shading correction and the DIB tools.
#include "image/codec/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/blocks.h"
#include "image/dib.h"
#include "support/jpeg_builder.h"
#include "support/mmr_builder.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image::codec {
namespace {

using test::Bgr;

// ---------------------------------------------------------------------------
// Colour conversion
// ---------------------------------------------------------------------------

TEST(ColorConvert, ReferencePairsOfTheTwoSpaces) {
  // Both triples are in memory order: Y, Cb, Cr on one side and blue, green, red on the other, so
  // {0, 0, 254} is a red.
  struct Case {
    uint8_t ycc[3];
    uint8_t bgr[3];
  };
  // Black and white at the ends of the pairs, chroma centred on 128, and
  // the primaries by the JFIF equations.
  const Case cases[] = {
      {{0, 128, 128}, {0, 0, 0}},   {{255, 128, 128}, {255, 255, 255}}, {{76, 85, 255}, {0, 0, 254}},
      {{150, 44, 21}, {1, 255, 0}}, {{29, 255, 107}, {255, 0, 0}},
  };
  // Each pair is checked in both directions with a tolerance of 1, because the byte values are
  // already rounded. For the red pair, R = 76 + 1.402 x (255 - 128) = 254.05, which is why the
  // table holds 254 and not 255.
  for (const Case& c : cases) {
    uint8_t bgr[3], ycc[3];
    // The last argument counts pixels, not bytes: 1 here stands for three bytes in and three out.
    YccToBgrRow(bgr, c.ycc, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bgr[i], c.bgr[i], 1) << int(c.ycc[0]);
    BgrToYccRow(ycc, c.bgr, 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ycc[i], c.ycc[i], 1) << int(c.ycc[0]);
  }
}

TEST(ColorConvert, EveryColourRoundTripsWithinOne) {
  // All 2^24 colours of a 24-bit DIB to YCbCr and back, one row per red.
  std::vector<uint8_t> bgr(256 * 256 * 3), ycc(bgr.size()), back(bgr.size());
  // The largest difference is gathered over the whole run and judged once at the end, which keeps
  // 16.7 million separate expectations out of the loops.
  int most = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        // Green and blue pick the place in the row and red is constant within it, so a row of
        // 65536 pixels holds each green and blue pair once. The buffers are reused for the next
        // red, which overwrites them in full.
        uint8_t* p = &bgr[(g * 256 + b) * 3];
        p[0] = static_cast<uint8_t>(b), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
      }
    }
    BgrToYccRow(ycc.data(), bgr.data(), 256 * 256);
    YccToBgrRow(back.data(), ycc.data(), 256 * 256);
    most = std::max(most, test::MaxDifference(bgr, back));
  }
  EXPECT_LE(most, 1);
}

// A null first descriptor is accepted with YCbCr as the second and refused with BGR as the second,
// so it acts as BGR. What is left are the two directions between the spaces; the same space on
// both sides is an error.
TEST(ColorConvert, OpensOnlyTheTwoDirections) {
  const ColorDesc ycc = YccColorDesc(), bgr = BgrColorDesc();
  ColorConverter* c = nullptr;
  EXPECT_EQ(ColorConvOpen(nullptr, &ycc, 0, &c), kOk);
  ColorConvClose(c);
  EXPECT_EQ(ColorConvOpen(&ycc, &bgr, 0, &c), kOk);
  ColorConvClose(c);
  // A refused open must also set the out pointer to null, although the variable was used for a
  // converter just before.
  EXPECT_NE(ColorConvOpen(&ycc, &ycc, 0, &c), kOk);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(ColorConvOpen(nullptr, &bgr, 0, &c), kOk);
  ColorDesc odd = ycc;
  // Only the size field differs from the accepted descriptor, so the refusal comes from that field
  // alone.
  odd.size = 12;
  EXPECT_NE(ColorConvOpen(nullptr, &odd, 0, &c), kOk);
}

// ---------------------------------------------------------------------------
// Quantisation tables
// ---------------------------------------------------------------------------

TEST(Quality, TablesRunFromFourTimesTheStandardToOnes) {
  uint16_t luma[64], chroma[64];
  QuantTablesForQuality(kQualityMin, luma, chroma);
  EXPECT_EQ(luma[0], 64);      // 16 x 4
  EXPECT_EQ(chroma[63], 255);  // 99 x 4, capped
  QuantTablesForQuality(kQualityMax, luma, chroma);
  // JPEG has no use for a quantiser of 0, so a sum of 2 means that the entry is 1 in both tables.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(luma[i] + chroma[i], 2) << i;
  // Outside the range: the nearer end.
  uint16_t low[64], low_chroma[64];
  QuantTablesForQuality(20, low, low_chroma);
  // The arrays still hold the ones of the best quality, so the tables of the lowest quality are
  // made again before the comparison.
  QuantTablesForQuality(kQualityMin, luma, chroma);
  EXPECT_EQ(std::memcmp(low, luma, sizeof luma), 0);
}

// The fixed-point scale has to fall strictly from one quality to the next, while the table entries
// may only stay or fall: rounding, the cap at 255 and the floor of 1 let neighbouring qualities
// share an entry.
TEST(Quality, ScaleFallsContinuouslyAndEntriesNeverGrow) {
  uint16_t prev_luma[64], prev_chroma[64];
  QuantTablesForQuality(kQualityMin, prev_luma, prev_chroma);
  for (uint32_t q = kQualityMin + 1; q <= kQualityMax; ++q) {
    ASSERT_LT(QuantScaleQ24ForQuality(static_cast<uint16_t>(q)),
              QuantScaleQ24ForQuality(static_cast<uint16_t>(q - 1)))
        << q;
    uint16_t luma[64], chroma[64];
    QuantTablesForQuality(static_cast<uint16_t>(q), luma, chroma);
    for (int i = 0; i < 64; ++i) {
      ASSERT_LE(luma[i], prev_luma[i]) << q;
      ASSERT_LE(chroma[i], prev_chroma[i]) << q;
    }
    // The tables just checked become the ones to compare with, so each quality is held against its
    // direct neighbour and not against the lowest one.
    std::memcpy(prev_luma, luma, sizeof luma);
    std::memcpy(prev_chroma, chroma, sizeof chroma);
  }
  // The two ends of the scale explain the tables tested above: 16 x 4.0 is 64, and at 1/128 even
  // the largest standard entry, 121, comes to less than 1 and ends up as 1.
  EXPECT_DOUBLE_EQ(QuantScaleForQuality(kQualityMin), 4.0);
  EXPECT_DOUBLE_EQ(QuantScaleForQuality(kQualityMax), 1.0 / 128);
}

// ---------------------------------------------------------------------------
// Encoder and decoder
// ---------------------------------------------------------------------------

// YCbCr rows of a picture, and an encoder's row callback over them: the
// bytes-per-row value is the first member of the feed.
struct Feed {
  // Must stay the first member. The encoder is given the address of this field and hands it back
  // to FeedRow, which casts it to the whole Feed; that works only while both have the same
  // address.
  uint32_t bytes_per_row;
  const std::vector<uint8_t>* rows;
  // Byte offset in *rows of the next row to hand out.
  size_t next;
};

// Copies one row to the encoder and moves on by one row. The offset lives in the Feed, so rows go
// out strictly in order and a Feed serves one encoding only. The last two arguments are not used.
// There is no check for the end, so *rows must hold as many rows as the encoder asks for. A return
// of 1 means success; 0 is the failure that RefusesBadImagesAndAFailingRowCallback provokes.
uint32_t FeedRow(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t, uint32_t) {
  auto* feed = reinterpret_cast<Feed*>(const_cast<uint32_t*>(bytes_per_row));
  std::memcpy(destination, feed->rows->data() + feed->next, *bytes_per_row);
  feed->next += *bytes_per_row;
  return 1;
}

// The pixels come without row padding, so the picture can be converted as a single row of width x
// height pixels, and its rows are then width x 3 bytes apart, as Encode sets up its Feed.
std::vector<uint8_t> YccRows(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bgr = test::DibPixels(test::NaturalDib(width, height)), ycc(bgr.size());
  BgrToYccRow(ycc.data(), bgr.data(), width * height);
  return ycc;
}

// Encodes the rows; every piece's size goes into *pieces.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& ycc, uint32_t width, uint32_t height,
                            uint16_t quality, uint32_t mode, std::vector<uint32_t>* pieces = nullptr) {
  // The encoder pulls rows through this local while chunks are made, so it has to outlive the
  // encoder; both end in this function.
  Feed feed{width * 3, &ycc, 0};
  EncodeParams params = MakeEncodeParams(quality, mode);
  EncodeImageDesc image = MakeEncodeImageDesc(width, height);
  JpegEncoder* encoder = nullptr;
  // An EXPECT and not an ASSERT, since the fatal form needs a function that returns void. If the
  // open fails, the loop below is skipped, status stays at kChunkMore, and the check after the
  // loop reports it as well.
  EXPECT_EQ(JpegEncodeOpen(&params, &image, FeedRow, &feed.bytes_per_row, &encoder), kOk);
  std::vector<uint8_t> stream;
  uint32_t status = kChunkMore;
  while (encoder != nullptr && status == kChunkMore) {
    uint8_t chunk[1920];
    uint32_t count = 0;
    // The encoder works on demand: each call fills at most one chunk, and the status tells whether
    // another call is needed. The bytes of the last call, which answers kChunkDone, still belong
    // to the stream and are appended before the loop ends.
    status = JpegEncodeChunk(encoder, chunk, sizeof chunk, &count);
    if (pieces != nullptr) pieces->push_back(count);
    stream.insert(stream.end(), chunk, chunk + count);
  }
  EXPECT_EQ(status, kChunkDone);
  JpegEncodeClose(encoder);
  return stream;
}

// Read position in a byte vector, passed to the decoder as the opaque state of ReadSource. It
// borrows the vector, which must stay alive and unchanged until the decoder is closed.
struct Source {
  const std::vector<uint8_t>* bytes;
  size_t offset;
};

// Gives what is left when less than the wanted count remains, and 0 at the end of the bytes; with
// 10 bytes left and 4096 wanted it copies 10.
uint32_t ReadSource(void* state, uint8_t* destination, uint32_t wanted) {
  auto* s = static_cast<Source*>(state);
  size_t n = std::min<size_t>(wanted, s->bytes->size() - s->offset);
  // An empty vector may have a null data pointer, which memcpy does not allow even for a length of
  // 0. Decode({}) comes here with such a vector.
  if (n > 0) std::memcpy(destination, s->bytes->data() + s->offset, n);
  s->offset += n;
  return static_cast<uint32_t>(n);
}

// Decodes a stream at the scales; false when a step fails.
bool Decode(const std::vector<uint8_t>& stream, uint8_t h, uint8_t v, JpegOutput* output,
            std::vector<uint8_t>* rows) {
  Source source{&stream, 0};
  JpegInfo info{};
  JpegDecoder* decoder = nullptr;
  // A failed open returns at once, leaving *output and *rows as the caller passed them.
  if (JpegDecodeOpen(ReadSource, &source, &info, &decoder) != kOk) return false;
  DecodeParams params = MakeDecodeParams(h, v);
  // The order matters: the output size depends on the scales, so it is asked for only after the
  // setup has taken them.
  bool ok = JpegDecodeSetup(decoder, &params, 0) == kOk && JpegDecodeGetOutput(decoder, output) == kOk;
  // Callers pass a zeroed output, so a refused setup gives an empty buffer here and no row is
  // read.
  rows->assign(static_cast<size_t>(output->row_bytes) * output->rows, 0);
  // Stops at the first row that fails. Rows not reached stay 0, and the decoder is still closed
  // below.
  for (uint32_t r = 0; ok && r < output->rows; ++r) {
    ok = JpegDecodeRow(decoder, rows->data() + static_cast<size_t>(r) * output->row_bytes) == kOk;
  }
  JpegDecodeClose(decoder);
  return ok;
}

TEST(JpegEncoder, PiecesOfAtMost1920BytesMakeOneStream) {
  const uint32_t width = 301, height = 117;  // neither a multiple of 16 nor of 8
  std::vector<uint32_t> pieces;
  std::vector<uint8_t> stream = Encode(YccRows(width, height), width, height, 4000, 0, &pieces);
  // More than two pieces are required so that the check for full pieces below has something to
  // work on; a stream that fits one chunk would pass it without testing anything.
  ASSERT_GT(pieces.size(), 2u);
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i], 1920u);
    if (i + 1 < pieces.size()) {
      EXPECT_EQ(pieces[i], 1920u);  // only the last piece is short
    }
  }
  ASSERT_GE(stream.size(), 4u);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
  EXPECT_EQ(stream[2], 0xFF);
  EXPECT_EQ(stream[3], 0xDB);  // mode 0: the tables follow SOI, no JFIF segment
  EXPECT_EQ(stream[stream.size() - 2], 0xFF);
  EXPECT_EQ(stream.back(), 0xD9);
  std::vector<uint8_t> jfif = Encode(YccRows(width, height), width, height, 4000, 1);
  EXPECT_EQ(jfif[3], 0xE0);
  // Offset 6 comes from two bytes of SOI, two of the APP0 marker and two of its length; the
  // identifier follows.
  EXPECT_EQ(std::string(jfif.begin() + 6, jfif.begin() + 10), "JFIF");
}

TEST(JpegEncoder, DecodesBackCloseToTheRowsAndGrowsWithQuality) {
  const uint32_t width = 96, height = 64;
  const std::vector<uint8_t> ycc = YccRows(width, height);
  size_t previous = 0;
  // The qualities must stay in ascending order, because each stream is compared in size with the
  // one before it.
  for (uint16_t quality : {50, 500, 2000, 5000, 8067}) {
    std::vector<uint8_t> stream = Encode(ycc, width, height, quality, 0);
    EXPECT_GE(stream.size(), previous) << quality;
    previous = stream.size();
    JpegOutput output{};
    std::vector<uint8_t> rows;
    ASSERT_TRUE(Decode(stream, 8, 8, &output, &rows));
    EXPECT_EQ(output.width, width);
    EXPECT_EQ(output.rows, height);
    // Closeness is judged only at the finest quality of the list. At the lower ones the test asks
    // just for a stream that decodes at the right size.
    if (quality == 8067) {
      EXPECT_GT(test::Psnr(rows, ycc), 36.0);  // the chroma is sampled 2 x 1
    }
  }
}

TEST(JpegEncoder, RefusesBadImagesAndAFailingRowCallback) {
  std::vector<uint8_t> ycc = YccRows(16, 8);
  Feed feed{16 * 3, &ycc, 0};
  EncodeParams params = MakeEncodeParams(1000, 0);
  JpegEncoder* encoder = nullptr;
  // 70000 is beyond the 65535 that a JPEG frame header can hold. The last image is 15 pixels wide,
  // 45 bytes, while the feed announces 48 bytes per row; an odd width as such is accepted, as the
  // 301 of the piece test shows.
  for (EncodeImageDesc image : {MakeEncodeImageDesc(0, 8), MakeEncodeImageDesc(16, 0),
                                MakeEncodeImageDesc(70000, 8), MakeEncodeImageDesc(15, 8)}) {
    EXPECT_NE(JpegEncodeOpen(&params, &image, FeedRow, &feed.bytes_per_row, &encoder), kOk);
    EXPECT_EQ(encoder, nullptr);
  }
  EncodeImageDesc image = MakeEncodeImageDesc(16, 8);
  // Without captures the lambda converts to the plain function pointer the encoder takes. The open
  // must succeed with it, so that the failure appears where the rows are pulled.
  auto refuse = [](const uint32_t*, uint8_t*, uint32_t, uint32_t) -> uint32_t { return 0; };
  ASSERT_EQ(JpegEncodeOpen(&params, &image, refuse, &feed.bytes_per_row, &encoder), kOk);
  uint8_t chunk[1920];
  // Starts at a value other than 0, so that the check below proves the failing call wrote the
  // count.
  uint32_t count = 7;
  EXPECT_EQ(JpegEncodeChunk(encoder, chunk, sizeof chunk, &count), kChunkFailed);
  EXPECT_EQ(count, 0u);
  // The failure is lasting: asking again must not restart the encoding or report an end.
  EXPECT_EQ(JpegEncodeChunk(encoder, chunk, sizeof chunk, &count), kChunkFailed);
  JpegEncodeClose(encoder);
}

TEST(JpegDecoder, ScalesAcrossAndDownApart) {
  const uint32_t width = 100, height = 52;
  const std::vector<uint8_t> stream = Encode(YccRows(width, height), width, height, 3000, 0);
  // The scales are in eighths, across and down, so 8 is full size and 1 is one eighth.
  struct Case {
    uint8_t h, v;
    uint32_t width, rows;
  };
  // libjpeg's sizes round up: ceil(100 x h / 8) by ceil(52 x v / 8).
  const Case cases[] = {{8, 8, 100, 52}, {2, 2, 25, 13}, {1, 1, 13, 7}, {1, 2, 13, 13},
                        {2, 1, 25, 7},   {8, 1, 100, 7}, {1, 8, 13, 52}};
  for (const Case& c : cases) {
    JpegOutput output{};
    std::vector<uint8_t> rows;
    ASSERT_TRUE(Decode(stream, c.h, c.v, &output, &rows)) << int(c.h) << "," << int(c.v);
    EXPECT_EQ(output.width, c.width) << int(c.h) << "," << int(c.v);
    EXPECT_EQ(output.rows, c.rows) << int(c.h) << "," << int(c.v);
    // Rows come out packed, without padding to four bytes: 13 pixels take 39 bytes.
    EXPECT_EQ(output.row_bytes, c.width * 3);
  }
  // (1, 2) is (2, 2) with pairs of pixels averaged across.
  JpegOutput quarter{}, mixed{};
  std::vector<uint8_t> quarter_rows, mixed_rows;
  ASSERT_TRUE(Decode(stream, 2, 2, &quarter, &quarter_rows));
  ASSERT_TRUE(Decode(stream, 1, 2, &mixed, &mixed_rows));
  // Checks the first pixel, one pass for each of Y, Cb and Cr. Halves round up: 101 and 104 sum to
  // 205 and give 103.
  for (int c = 0; c < 3; ++c) {
    int sum = quarter_rows[c] + quarter_rows[3 + c];
    EXPECT_EQ(mixed_rows[c], (sum + 1) / 2);
  }
}

TEST(JpegDecoder, GreyStreamsGiveNeutralChroma) {
  // A stream with a single component still has to give three bytes per pixel, so that callers need
  // no second row layout; the chroma bytes then hold the neutral 128.
  std::vector<uint8_t> grey =
      test::JpegBuilder().Soi().StandardDqt().Sof0(16, 16).StandardDht().Sos().GrayScan(16, 16).Eoi().Build();
  JpegOutput output{};
  std::vector<uint8_t> rows;
  ASSERT_TRUE(Decode(grey, 8, 8, &output, &rows));
  EXPECT_EQ(rows[1], 128);
  EXPECT_EQ(rows[2], 128);
}

TEST(JpegDecoder, BrokenAndCutStreamsEndInTheFailureStatus) {
  const uint32_t width = 48, height = 32;
  const std::vector<uint8_t> stream = Encode(YccRows(width, height), width, height, 3000, 0);
  // Every prefix either decodes (the missing part grey) or fails cleanly.
  for (size_t n = 0; n < stream.size(); n += 7) {
    // The result of the decoding is dropped on purpose, since a prefix may go either way; the loop
    // shows that the decoder comes back from each cut. The first prefix, n = 0, is the empty
    // stream.
    std::vector<uint8_t> cut(stream.begin(), stream.begin() + static_cast<long>(n));
    JpegOutput output{};
    std::vector<uint8_t> rows;
    (void)Decode(cut, 8, 8, &output, &rows);
  }
  // SOI, then a frame header whose length of 2 covers only the length field itself, leaving no
  // room for the precision, the size or the components.
  std::vector<uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34};
  JpegOutput output{};
  std::vector<uint8_t> rows;
  EXPECT_FALSE(Decode(garbage, 8, 8, &output, &rows));
  EXPECT_FALSE(Decode({}, 8, 8, &output, &rows));
  // Scales that are no whole factor apart are refused.
  Source source{&stream, 0};
  JpegInfo info{};
  JpegDecoder* decoder = nullptr;
  // The picture size is known right after the open, before any scale is set, and is the full size
  // of the stream.
  ASSERT_EQ(JpegDecodeOpen(ReadSource, &source, &info, &decoder), kOk);
  EXPECT_EQ(info.width, width);
  EXPECT_EQ(info.height, height);
  // 3 against 2 is a ratio of 1.5. Pairs such as (1, 2) or (8, 1) pass because the larger is a
  // whole multiple of the smaller. The decoder is closed normally after the refusal.
  DecodeParams odd = MakeDecodeParams(3, 2);
  EXPECT_NE(JpegDecodeSetup(decoder, &odd, 0), kOk);
  JpegDecodeClose(decoder);
}

// ---------------------------------------------------------------------------
// MMR
// ---------------------------------------------------------------------------

struct Pieces {
  // The coded page. The decoder is given a pointer into this vector, so the Pieces must outlive it
  // and stay unchanged.
  std::vector<uint8_t> data;
  bool given;
};

// Hands out the whole page in the first call, and null with a count of 0 after that, which marks
// the end of the data. The flag sits in the state, so a second decoding needs a fresh Pieces.
const uint8_t* GivePieces(void* state, uint32_t* count) {
  auto* p = static_cast<Pieces*>(state);
  if (p->given) {
    *count = 0;
    return nullptr;
  }
  p->given = true;
  *count = static_cast<uint32_t>(p->data.size());
  return p->data.data();
}

TEST(MmrDecoder, WhitePageGivesClearBitsAtEveryScale) {
  for (uint8_t scale : {8, 2, 1}) {
    Pieces pieces{test::WhitePageT6(264, 16), false};
    MmrParams params = MakeMmrParams(264, 16, scale, scale);
    MmrDecoder* decoder = nullptr;
    uint32_t status = 0;
    ASSERT_EQ(MmrDecodeOpen(&decoder, &params, GivePieces, &pieces, &status), kOk) << int(scale);
    EXPECT_EQ(status, kMmrMore);
    // The width is scaled first and then rounded up to whole bytes. For 264 x 16 this gives 33
    // bytes by 16 rows at scale 8, 66 pixels in 9 bytes by 4 rows at 2, and 33 pixels in 5 bytes
    // by 2 rows at 1.
    const uint32_t row_bytes = (264 * scale / 8 + 7) / 8, rows = 16 * scale / 8;
    // Filled with a pattern and not with zeros, because a white page decodes to zeros and bytes
    // the decoder skipped would otherwise go unnoticed.
    std::vector<uint8_t> out(row_bytes * rows, 0xAA);
    uint32_t produced = 0;
    // The buffer has room for the whole page, so one call must deliver it and already report the
    // end.
    ASSERT_EQ(MmrDecodeChunk(decoder, out.data(), static_cast<uint32_t>(out.size()), &produced, &status),
              kOk);
    EXPECT_EQ(produced, out.size());
    EXPECT_EQ(status, kMmrDone);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
    MmrDecodeClose(decoder, status);
  }
}

// A drawn page (every coding mode, runs of many lengths and both colours,
// rows wider than the longest make-up code) through libtiff's Group 4
// decoder at full size: the rows drawn, bit for bit.
TEST(MmrDecoder, DrawnPageGivesItsRowsBack) {
  // 33 leaves a single pixel in its last byte, 264 fills whole bytes, and 2700 is longer than the
  // 2560 of the longest make-up code, so its longest runs can need more than one.
  for (uint32_t width : {33u, 264u, 2700u}) {
    const uint32_t height = 40;
    // One function feeds both the coder and the expected rows, so the two cannot drift apart.
    auto pixel = [&](uint32_t x, uint32_t y) { return test::DrawnPagePixel(x, y, width, height); };
    Pieces pieces{test::EncodeT6(width, height, pixel), false};
    MmrParams params = MakeMmrParams(width, height, 8, 8);
    MmrDecoder* decoder = nullptr;
    uint32_t status = 0;
    ASSERT_EQ(MmrDecodeOpen(&decoder, &params, GivePieces, &pieces, &status), kOk);
    const std::vector<uint8_t> drawn = test::PackedBilevelRows(width, height, pixel);
    std::vector<uint8_t> out(drawn.size());
    uint32_t produced = 0;
    // An EXPECT, so that the decoder is closed after a failure too; the comparisons follow the
    // close.
    EXPECT_EQ(MmrDecodeChunk(decoder, out.data(), static_cast<uint32_t>(out.size()), &produced, &status), kOk)
        << width;
    MmrDecodeClose(decoder, status);
    EXPECT_EQ(produced, drawn.size()) << width;
    EXPECT_EQ(out, drawn) << width;
  }
}

TEST(MmrDecoder, RefusesBadParamsAndBadData) {
  Pieces pieces{test::WhitePageT6(64, 4), false};
  MmrDecoder* decoder = nullptr;
  uint32_t status = 0;
  MmrParams zero = MakeMmrParams(0, 4, 8, 8);
  EXPECT_NE(MmrDecodeOpen(&decoder, &zero, GivePieces, &pieces, &status), kOk);
  MmrParams three = MakeMmrParams(64, 4, 3, 3);
  EXPECT_NE(MmrDecodeOpen(&decoder, &three, GivePieces, &pieces, &status), kOk);
  EXPECT_EQ(decoder, nullptr);
  // Garbage where the codes should be: a row fails, not the process.
  Pieces junk{std::vector<uint8_t>(8, 0x00), false};
  MmrParams params = MakeMmrParams(64, 4, 8, 8);
  // The open accepts the junk and the error has to surface in the chunk call. No T.6 code consists
  // of zero bits only, so 64 of them match nothing.
  ASSERT_EQ(MmrDecodeOpen(&decoder, &params, GivePieces, &junk, &status), kOk);
  std::vector<uint8_t> out(8 * 4);
  uint32_t produced = 0;
  EXPECT_NE(MmrDecodeChunk(decoder, out.data(), static_cast<uint32_t>(out.size()), &produced, &status), kOk);
  MmrDecodeClose(decoder, status);
}

// ---------------------------------------------------------------------------
// Shading correction
// ---------------------------------------------------------------------------

TEST(RasterCorrect, BrightensTowardTheCornersAtEveryScale) {
  for (uint8_t scale : {8, 2, 1}) {
    CorrectDesc desc = MakeCorrectDesc(scale, scale);
    // Rows are padded to four bytes as in a DIB; at scale 1 the 80 pixels take 240 bytes, which
    // needs no padding.
    const size_t stride = (desc.width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> raster(stride * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
      for (uint32_t x = 0; x < desc.width; ++x) {
        uint8_t* p = &raster[y * stride + x * 3];
        // The three bytes are Y, Cb and Cr. A flat luma of 100 lets the results below be read as
        // percentages of gain.
        p[0] = 100, p[1] = 90, p[2] = 170;
      }
    }
    // Source and destination are the same raster, so this also covers correction in place.
    ASSERT_EQ(RasterCorrect(raster.data(), &desc, raster.data(), &desc, 0, 0, desc.width, desc.height, 1,
                            raster.size()),
              kOk);
    auto y_at = [&](uint32_t x, uint32_t y) { return raster[y * stride + x * 3]; };
    // The centre keeps its value; the corners get about 1.34 (less the
    // half pixel the corner pixel's centre lies inside).
    EXPECT_EQ(y_at(desc.width / 2, desc.height / 2), 100) << int(scale);
    // At scale 1 the corner pixel's centre lies 39.5 across and 29.5 down from the middle, where
    // the true corner is 40 and 30. The squared radius is 2430.5 / 2500 = 0.972 and the gain about
    // 1.33, so 133 is within the tolerance.
    EXPECT_NEAR(y_at(0, 0), 134, 2) << int(scale);
    // Opposite corners are equally far from the centre, so they must agree exactly; a centre off
    // by a pixel would show here.
    EXPECT_EQ(y_at(0, 0), y_at(desc.width - 1, desc.height - 1));
    // The middle of the top edge: r = 240 / 400, gain 1 + 0.34 x 0.36.
    EXPECT_NEAR(y_at(desc.width / 2, 0), 112, 1) << int(scale);
    // Chroma is untouched.
    EXPECT_EQ(raster[1], 90);
    EXPECT_EQ(raster[2], 170);
  }
}

TEST(RasterCorrect, RefusesRegionsOutsideTheRaster) {
  CorrectDesc desc = MakeCorrectDesc(1, 1);  // 80 x 60
  std::vector<uint8_t> raster(240 * 60);
  CorrectDesc other = MakeCorrectDesc(2, 2);
  // The calls below each depart from an accepted one. Here it is the argument before the size, 2
  // where the working call above passes 1.
  EXPECT_EQ(RasterCorrect(raster.data(), &desc, raster.data(), &desc, 0, 0, 80, 60, 2, raster.size()),
            kFailed);
  // Starting at column 1, a width of 80 ends at column 81 of a raster of 80.
  EXPECT_EQ(RasterCorrect(raster.data(), &desc, raster.data(), &desc, 1, 0, 80, 60, 1, raster.size()),
            kFailed);
  // The raster needs 240 x 60 = 14400 bytes, and one byte less is claimed.
  EXPECT_EQ(RasterCorrect(raster.data(), &desc, raster.data(), &desc, 0, 0, 80, 60, 1, raster.size() - 1),
            kFailed);
  // At twice the scale the raster would need 480 x 120 = 57600 bytes, four times what is there.
  EXPECT_EQ(RasterCorrect(raster.data(), &other, raster.data(), &other, 0, 0, 160, 120, 1, raster.size()),
            kFailed);
  // Source and destination must be described at the same scale, even when the region would fit
  // both.
  EXPECT_EQ(RasterCorrect(raster.data(), &desc, raster.data(), &other, 0, 0, 80, 60, 1, raster.size()),
            kFailed);
}

// ---------------------------------------------------------------------------
// DIB tools
// ---------------------------------------------------------------------------

std::vector<uint8_t> Bytes(MemBlock block) { return test::BlockBytes(block); }

TEST(DibTools, ToFullColorOfEveryBitCount) {
  // A 5 x 3 picture whose pixel (x, y) has the colour table entry or the
  // packed value of index (x + y) % 4; the expected widened colours per
  // index come with each case.
  const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  struct Case {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> palette;
    // Red, green and blue masks, in that order; filled in only for the cases with compression 3,
    // the bit-field form.
    std::array<uint32_t, 3> masks;
    std::array<uint32_t, 4> values;   // the stored value of each index
    std::array<uint32_t, 4> colours;  // 0x00RRGGBB after widening
  };
  // Some values test one detail each. 0x4210 holds 16 of 31 in each field and widens to 0x84.
  // 0xFF0000FF has its unused top byte set, which must not reach the colour. The last case has red
  // in the low byte, so 0x00563412 reads as 0x123456.
  const Case cases[] = {
      {"1-bit", 1, 0, {0x000000, 0xFFFFFF}, {}, {0, 1, 0, 1}, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
      {"4-bit", 4, 0, four, {}, {0, 1, 2, 3}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}},
      {"8-bit", 8, 0, four, {}, {0, 1, 2, 3}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}},
      {"16-bit 5-5-5",
       16,
       0,
       {},
       {},
       {0x7C00, 0x03E0, 0x001F, 0x4210},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x848484}},
      {"16-bit 5-6-5 fields",
       16,
       3,
       {},
       {0xF800, 0x07E0, 0x001F},
       {0xF800, 0x07E0, 0x001F, 0x0000},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}},
      {"32-bit",
       32,
       0,
       {},
       {},
       {0x00FF0000, 0x0000FF00, 0xFF0000FF, 0x00123456},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x123456}},
      {"32-bit fields",
       32,
       3,
       {},
       {0x000000FF, 0x0000FF00, 0x00FF0000},
       {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00563412},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x123456}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes =
        test::DibOfBits(5, 3, c.bits, c.compression, c.palette, c.masks,
                        [&](uint32_t x, uint32_t y) { return c.values[(x + y) % 4]; });
    OwnedBlock source(test::MakeBlock(bytes));
    OwnedBlock full;
    ASSERT_EQ(DibToFullColor(0, source.get(), full.Receive(), 0, 0), kOk) << c.name;
    ASSERT_TRUE(full) << c.name;
    std::vector<uint8_t> dib = Bytes(full.get());
    // Offset 14 of the DIB header is the low byte of the bit count.
    EXPECT_EQ(dib[14], 24) << c.name;
    std::vector<uint8_t> pixels = test::DibPixels(dib);
    for (uint32_t y = 0; y < 3; ++y) {
      for (uint32_t x = 0; x < 5; ++x) {
        uint32_t colour = c.colours[(x + y) % 4];
        const uint8_t* p = &pixels[(y * 5 + x) * 3];
        // The pixel bytes run blue, green, red; put together with blue lowest they give
        // 0x00RRGGBB, the form of the table.
        EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), colour) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(DibTools, ToFullColorLeavesA24BitDibAndRefusesBrokenOnes) {
  OwnedBlock source(test::MakeBlock(test::NaturalDib(4, 4)));
  OwnedBlock full;
  // Success without a block is the answer for a DIB that is already 24-bit: no copy is made, and
  // the caller has to go on with its source.
  EXPECT_EQ(DibToFullColor(0, source.get(), full.Receive(), 0, 0), kOk);
  EXPECT_FALSE(full);
  // Compression 1 is run-length coding, which the widening does not take. The second DIB is plain
  // but lacks the last byte of its rows.
  std::vector<uint8_t> rle = test::DibOfBits(4, 4, 8, 1, {0}, {}, [](uint32_t, uint32_t) { return 0u; });
  std::vector<uint8_t> short_rows =
      test::DibOfBits(4, 4, 8, 0, {0}, {}, [](uint32_t, uint32_t) { return 0u; });
  short_rows.pop_back();
  for (const auto& bytes : {rle, short_rows}) {
    OwnedBlock bad(test::MakeBlock(bytes));
    EXPECT_EQ(DibToFullColor(0, bad.get(), full.Receive(), 0, 0), 1u);
    EXPECT_FALSE(full);
  }
}

TEST(DibTools, ScaleAveragesTheAreaItCovers) {
  // 768 x 576 by 5/6 gives 640 x 480.
  OwnedBlock big(test::MakeBlock(test::NaturalDib(768, 576)));
  OwnedBlock scaled;
  // The scales are fractions, numerator before denominator, first across and then down: 768 x 5 /
  // 6 = 640 and 576 x 5 / 6 = 480.
  ASSERT_EQ(DibScale(0, big.get(), scaled.Receive(), 5, 6, 5, 6, 0, 0), kOk);
  std::vector<uint8_t> dib = Bytes(scaled.get());
  EXPECT_EQ(test::DibWidth(dib), 640u);
  EXPECT_EQ(test::DibHeight(dib), 480);
  // Halving a checkerboard of black and white gives the grey between.
  OwnedBlock board(test::MakeBlock(test::Dib24(4, 4, [](uint32_t x, uint32_t y) {
    uint8_t v = (x + y) % 2 ? 255 : 0;
    return Bgr{v, v, v};
  })));
  ASSERT_EQ(DibScale(0, board.get(), scaled.Receive(), 1, 2, 1, 2, 0, 0), kOk);
  std::vector<uint8_t> grey = test::DibPixels(Bytes(scaled.get()));
  // Each 2 x 2 area has two black and two white pixels; the mean of 127.5 rounds up to 128.
  EXPECT_EQ(grey, std::vector<uint8_t>(2 * 2 * 3, 128));
  // Enlarging interpolates between pixel centres: 0 and 255 across become
  // 0, 64, 191, 255 at twice the width.
  OwnedBlock pair(test::MakeBlock(test::Dib24(2, 1, [](uint32_t x, uint32_t) {
    uint8_t v = x == 0 ? 0 : 255;
    return Bgr{v, v, v};
  })));
  ASSERT_EQ(DibScale(0, pair.get(), scaled.Receive(), 2, 1, 1, 1, 0, 0), kOk);
  std::vector<uint8_t> wide = test::DibPixels(Bytes(scaled.get()));
  ASSERT_EQ(wide.size(), 12u);
  // One byte of each grey pixel is looked at, hence the steps of 3. The four new centres fall at
  // -0.25, 0.25, 0.75 and 1.25 of the old pixels: the outer two are held at the edge, the inner
  // two give 63.75 and 191.25.
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[3], 64);
  EXPECT_EQ(wide[6], 191);
  EXPECT_EQ(wide[9], 255);
  EXPECT_EQ(DibScale(0, pair.get(), scaled.Receive(), 0, 1, 1, 1, 0, 0), 1u);
}

TEST(DibTools, CreateAndPasteWithClipping) {
  OwnedBlock white;
  ASSERT_EQ(DibCreate(0, white.Receive(), 6, 4, 0, 0, 24, 0xFFFFFFFF, 0), kOk);
  EXPECT_EQ(test::DibPixels(Bytes(white.get())), std::vector<uint8_t>(6 * 4 * 3, 255));
  // Only the bit count differs from the call above. The refused call was handed the same owner, so
  // the picture is created anew before the paste.
  EXPECT_EQ(DibCreate(0, white.Receive(), 6, 4, 0, 0, 8, 0xFFFFFFFF, 0), 1u);
  ASSERT_EQ(DibCreate(0, white.Receive(), 6, 4, 0, 0, 24, 0xFFFFFFFF, 0), kOk);
  OwnedBlock red(test::MakeBlock(test::Dib24(3, 3, [](uint32_t, uint32_t) { return Bgr{0, 0, 255}; })));
  // At (4, 2): only 2 x 2 of the 3 x 3 fit.
  ASSERT_EQ(DibPaste(0, 4, 2, 3, 3, 0, 0, white.get(), red.get(), 0), kOk);
  std::vector<uint8_t> pixels = test::DibPixels(Bytes(white.get()));
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      bool inside = x >= 4 && y >= 2;
      // Red and white differ in blue and green only. The blue byte therefore shows where the paste
      // landed, and the red byte must be 255 in both areas.
      EXPECT_EQ(pixels[(y * 6 + x) * 3], inside ? 0 : 255) << x << "," << y;
      EXPECT_EQ(pixels[(y * 6 + x) * 3 + 2], 255) << x << "," << y;
    }
  }
}

TEST(DibToFile, WritesAJfifFileThatDecodesToThePicture) {
  test::TempDir dir;
  const std::string path = dir.File("out.jpg");
  // An 8-bit DIB: the widening happens inside.
  std::vector<uint8_t> bytes = test::DibOfBits(40, 24, 8, 0, {0x000000, 0x808080, 0xFFFFFF}, {},
                                               [](uint32_t x, uint32_t) { return x < 20 ? 1u : 2u; });
  OwnedBlock dib(test::MakeBlock(bytes));
  EncodeParams params = MakeEncodeParams(6000, 1);
  FileWriteParams write = MakeFileWriteParams(false);
  ASSERT_EQ(DibToFile(path.c_str(), dib.get(), 7, 8, &write, &params), kOk);
  std::vector<uint8_t> file = test::ReadFile(path);
  // SOI and a JFIF segment without a thumbnail take 2 + 18 = 20 bytes, so a longer file holds more
  // than its opening.
  ASSERT_GT(file.size(), 20u);
  EXPECT_EQ(file[3], 0xE0);  // the APP0 segment the callers drop
  JpegOutput output{};
  std::vector<uint8_t> rows;
  ASSERT_TRUE(Decode(file, 8, 8, &output, &rows));
  EXPECT_EQ(output.width, 40u);
  // The first byte of a pixel is its luma. The edge at x = 20 falls inside the block of columns 16
  // to 23, so pixels 0 and 30 are read from blocks that hold one colour and show no ringing.
  EXPECT_NEAR(rows[0], 128, 3);         // grey on the left
  EXPECT_NEAR(rows[(30) * 3], 255, 3);  // white on the right
  // An existing file is not replaced.
  EXPECT_EQ(DibToFile(path.c_str(), dib.get(), 7, 8, &write, &params), kFailed);
  // The refusal must also leave the file as it was, neither emptied nor cut.
  EXPECT_EQ(test::ReadFile(path), file);
}

}  // namespace
}  // namespace molva::image::codec
