// drivers_test.cpp - the codec drivers: layouts and edge cases, cancel at
// every step, failure injection at every step, and one conversion at a
// time.
#include "image/drivers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/conversion.h"
#include "platform/platform.h"
#include "support/picture_builders.h"
#include "support/temp_folder.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;
using test::Bgr;

// A progress callback that counts events and cancels at the n-th one.
struct Cancel {
  // CountAndCancel raises events before comparing, so events count from 1 and an at of 0 finds no
  // match. With at = 2 the first call returns 0 and the second returns -1.
  uint32_t at = 0;  // 0: never
  uint32_t events = 0;
  uint32_t ends = 0;
};
// Global because the callback receives three numbers and no pointer to its caller's data. A test
// must assign a new Cancel before each run, or the counts of the last run carry over.
Cancel g_cancel;

// Returns -1 to ask the driver to cancel and 0 to let it go on. END events are counted apart so a
// test can tell whether a cancelled run still closed its progress.
int32_t MOLVA_CALL CountAndCancel(uint32_t event, uint32_t, uint32_t) {
  ++g_cancel.events;
  if (event == XIF_PROGRESS_END) ++g_cancel.ends;
  return g_cancel.events == g_cancel.at ? -1 : 0;
}

ProgressRecord Callback() {
  ProgressRecord record{};
  record.First.Callback = CountAndCancel;
  return record;
}

// The first two numbers are the horizontal and vertical scale in eighths, so 8 and 8 keep the full
// size.
const ReadOptions kFull{8, 8, 1};
const WriteOptions kWrite{0, 0, 1000, 0, 1, 0};

TEST(DibToEncodeRaster, RowsTopDownPaddedToEightRows) {
  OwnedBlock dib(test::MakeBlock(test::Dib24(3, 1, [](uint32_t x, uint32_t) {
    return Bgr{static_cast<uint8_t>(x * 100), 255, 0};
  })));
  OwnedBlock raster;
  ASSERT_EQ(DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  std::vector<uint8_t> rows = test::BlockBytes(raster.get());
  // Raster rows are packed: 3 pixels take 9 bytes, where a DIB row would be padded to 12. One
  // picture row grows to 8, giving 72 bytes.
  ASSERT_EQ(rows.size(), 8u * 3 * 3);  // 8 rows of 3 pixels
  EXPECT_NE(rows[0], 0);               // row 1 holds the picture
  EXPECT_EQ(std::vector<uint8_t>(rows.begin() + 9, rows.end()), std::vector<uint8_t>(7 * 9, 0));
  // Top-down: the DIB's last stored row is the raster's first.
  OwnedBlock two(test::MakeBlock(test::Dib24(2, 2, [](uint32_t, uint32_t y) {
    // Only the top row is white, so the two rows can be told apart by their first byte after
    // conversion.
    uint8_t v = y == 0 ? 255 : 0;
    return Bgr{v, v, v};
  })));
  ASSERT_EQ(DibToEncodeRaster(two.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  rows = test::BlockBytes(raster.get());
  EXPECT_EQ(rows[0], 255);  // Y of the white top row
  // A row of 2 pixels is 6 bytes, so index 6 is the Y of the first pixel in the black second row.
  EXPECT_EQ(rows[6], 0);
}

TEST(DibToEncodeRaster, RefusesWhatIsNotA24BitDib) {
  OwnedBlock raster;
  std::vector<uint8_t> eight = test::DibOfBits(4, 4, 8, 0, {0}, {}, [](uint32_t, uint32_t) { return 0u; });
  std::vector<uint8_t> cut = test::NaturalDib(4, 4);
  // One byte short of the pixel data that the header promises, while the header itself stays
  // valid.
  cut.pop_back();
  std::vector<uint8_t> top_down = test::NaturalDib(4, 4);
  // Byte 11 is the high byte of the little-endian biHeight at offset 8. It turns 4 into
  // 0xFF000004, which is negative as a signed number.
  top_down[11] = 0xFF;  // biHeight negative
  for (const auto& bytes : {eight, cut, top_down}) {
    OwnedBlock dib(test::MakeBlock(bytes));
    EXPECT_EQ(DibToEncodeRaster(dib.get(), raster.Receive(), nullptr, nullptr), XIF_ERR_FORMAT);
    EXPECT_FALSE(raster);
  }
}

TEST(EncodeRasterToJpeg, TemporaryFileTakesTheFirstFreeNameAndGoes) {
  test::TempFolder temp;
  const std::vector<uint8_t> existing = {1, 2, 3};
  // Occupies a temporary name before the encoder runs, so the encoder has to pass over it and pick
  // another.
  temp.dir().Write("~Jpg0000.TMP", existing);
  std::vector<uint8_t> stream = test::JpegOfDib(test::NaturalDib(64, 48));
  ASSERT_GT(stream.size(), 4u);
  EXPECT_EQ(stream[0], 0xFF);
  EXPECT_EQ(stream[1], 0xD8);
  // A JPEG ends with the marker FF D9, so the last byte shows that the stream was not cut short
  // and carries no trailing padding.
  EXPECT_EQ(stream.back(), 0xD9);
  // The existing file is untouched and the encoder's own file is gone.
  EXPECT_EQ(temp.dir().List(), std::vector<std::string>{"~Jpg0000.TMP"});
  // The contents are compared as well as the name, because an overwritten file would leave the
  // folder listing unchanged.
  EXPECT_EQ(test::ReadFile(temp.dir().File("~Jpg0000.TMP")), existing);
}

TEST(EncodeRasterToJpeg, RefusesARasterSmallerThanThePicture) {
  // A picture of 10 x 8 needs 10 * 3 * 8 = 240 bytes, and this block has one row less, 210.
  OwnedBlock raster(test::MakeBlock(std::vector<uint8_t>(10 * 3 * 7)));
  OwnedBlock jpeg;
  uint32_t size = 0;
  EXPECT_EQ(EncodeRasterToJpeg(raster.get(), jpeg.Receive(), &size, codec::MakeEncodeParams(1000, 0), nullptr,
                               nullptr, 10, 8),
            XIF_ERR_PARAM);
  EXPECT_FALSE(jpeg);
}

TEST(JpegToYccRaster, RowsFromTheScaleAndTheHeader) {
  struct Case {
    // The first case scales 40 x 7 by 1/8: the width becomes 5, and 7 / 8 would give no rows, so
    // one is kept. The third uses different scales, 40 * 1 / 8 = 5 across and 24 * 2 / 8 = 6 down,
    // which catches a mix-up of h and v.
    uint32_t width, height;
    uint8_t h, v;
    uint32_t raster_width, rows;
  };
  // Rows = v x height / 8, at least 1; width from the decoder.
  const Case cases[] = {
      {40, 7, 1, 1, 5, 1}, {40, 24, 2, 2, 10, 6}, {40, 24, 1, 2, 5, 6}, {33, 17, 8, 8, 33, 17}};
  for (const Case& c : cases) {
    OwnedBlock jpeg(test::MakeBlock(test::JpegOfDib(test::NaturalDib(c.width, c.height))));
    OwnedBlock raster;
    const ReadOptions options{c.h, c.v, 0};
    ASSERT_EQ(JpegToYccRaster(jpeg.get(), platform::MemSize(jpeg.get()), raster.Receive(), &options, nullptr),
              XIF_OK);
    std::vector<uint8_t> bytes = test::BlockBytes(raster.get());
    // Rows are rounded up to 4 bytes: 5 pixels take 15 bytes and are stored in 16, 33 pixels take
    // 99 and are stored in 100.
    const uint32_t stride = (c.raster_width * 3 + 3) / 4 * 4;
    EXPECT_EQ(test::DibWidth(bytes), c.raster_width) << c.width << "x" << c.height;
    EXPECT_EQ(test::DibHeight(bytes), static_cast<int32_t>(c.rows)) << c.width << "x" << c.height;
    EXPECT_EQ(bytes.size(), 40 + stride * c.rows);
    uint32_t size_image = 0;
    // Offset 20 is biSizeImage, which must count the row padding but not the 40 header bytes.
    std::memcpy(&size_image, &bytes[20], 4);
    EXPECT_EQ(size_image, stride * c.rows);
  }
}

TEST(JpegToYccRaster, BadStreamsAndOptions) {
  OwnedBlock raster;
  // A start marker followed at once by an end marker: well-formed JPEG markers with no picture
  // between them.
  OwnedBlock junk(test::MakeBlock({0xFF, 0xD8, 0xFF, 0xD9}));
  EXPECT_EQ(JpegToYccRaster(junk.get(), 4, raster.Receive(), &kFull, nullptr), XIF_ERR_DECODER);
  // The same bytes with a length one past the end of the block must fail as a bad parameter, not
  // as a decoder error.
  EXPECT_EQ(JpegToYccRaster(junk.get(), 5, raster.Receive(), &kFull, nullptr), XIF_ERR_PARAM);
  const ReadOptions zero{0, 8, 0};
  EXPECT_EQ(JpegToYccRaster(junk.get(), 4, raster.Receive(), &zero, nullptr), XIF_ERR_PARAM);
  EXPECT_FALSE(raster);
}

TEST(YccRasterToDib, BottomUpAndPixelsPerMeterOnlyInTheProgressForm) {
  std::vector<uint8_t> dib = test::Dib24(
      5, 3,
      [](uint32_t x, uint32_t y) {
        return Bgr{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(80 * y), 9};
      },
      2834, 2835);
  // A YccRaster of the picture: header, rows top-down padded to 4 bytes.
  std::vector<uint8_t> pixels = test::DibPixels(dib), ycc(pixels.size());
  // Here 15 counts pixels, 5 x 3: the pixels are packed without row padding, so the whole picture
  // converts as one long row.
  codec::BgrToYccRow(ycc.data(), pixels.data(), 15);
  test::Bytes raster;
  raster.Append(std::vector<uint8_t>(dib.begin(), dib.begin() + 40));
  for (uint32_t y = 0; y < 3; ++y) {
    // Here 15 counts the bytes of one 5-pixel row, and the single zero pads it to 16.
    raster.Append(std::vector<uint8_t>(ycc.begin() + y * 15, ycc.begin() + (y + 1) * 15)).Zeros(1);
  }
  OwnedBlock block(test::MakeBlock(raster.data()));
  for (bool progress_form : {false, true}) {
    OwnedBlock out;
    const ReadOptions options{8, 8, 0};
    ASSERT_EQ(YccRasterToDib(block.get(), out.Receive(), progress_form ? &options : nullptr, nullptr),
              XIF_OK);
    std::vector<uint8_t> result = test::BlockBytes(out.get());
    // Going to YCC and back rounds twice, so a channel may be off by one.
    EXPECT_LE(test::MaxDifference(test::DibPixels(result), pixels), 1);
    uint32_t x_ppm = 0;
    // Offset 24 is biXPelsPerMeter. The source header holds 2834 in both rounds, but it may reach
    // the result only when options are passed.
    std::memcpy(&x_ppm, &result[24], 4);
    EXPECT_EQ(x_ppm, progress_form ? 2834u : 0u);
  }
}

TEST(RgbRasterToDib, ChunkyAndPlanarRowsSwappedIntoDibOrder) {
  // 2 x 2: red, green / blue, white, with a header that holds the DIB
  // header to use.
  test::Bytes header;
  header.U32LE(40).U32LE(2).U32LE(2).U16LE(1).U16LE(24).U32LE(0).U32LE(0).U32LE(0).U32LE(0).U32LE(0).U32LE(0);
  test::Bytes chunky = header, planar = header;
  chunky.Append(std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  // The planes alternate row by row, not over the whole picture: the red, green and blue bytes of
  // row 1, then those of row 2. Neither input layout pads its rows.
  planar.Append(std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
  const std::vector<uint8_t> expected = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};  // BGR, top first
  for (uint16_t planar_config : {1, 2}) {
    OwnedBlock raw(test::MakeBlock(planar_config == 2 ? planar.data() : chunky.data()));
    OwnedBlock dib;
    uint32_t size = 0;
    ASSERT_EQ(RgbRasterToDib(raw.get(), planar_config, dib.Receive(), &size, &kFull, nullptr), XIF_OK);
    std::vector<uint8_t> bytes = test::BlockBytes(dib.get());
    // Two pixels take 6 bytes, padded to 8 in the DIB, so the size is 40 + 16 = 56.
    EXPECT_EQ(size, 40u + 8 * 2);
    EXPECT_EQ(test::DibPixels(bytes), expected) << planar_config;
    EXPECT_EQ(bytes[40 + 6], 0);  // padding stays zero
  }
}

// The all-white T.6 page of rows x width (one V0 code a row, then EOFB).
std::vector<uint8_t> WhitePage(uint32_t rows) {
  // V0 is the single bit 1. Against a white reference row it puts the next colour change at the
  // end of the row, so one bit makes a white row of whatever width, and the function needs no
  // width.
  std::vector<bool> bits(rows, true);
  // EOFB is two end-of-line codes, each eleven zeros and a one.
  for (int eol = 0; eol < 2; ++eol) {
    for (int i = 0; i < 11; ++i) bits.push_back(false);
    bits.push_back(true);
  }
  std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    // Bits fill each byte from the top down. Four rows give 4 + 24 = 28 bits, stored as F0 01 00
    // 10.
    if (bits[i]) bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return bytes;
}

IfdRecord MmrIfd(uint32_t width, uint32_t height, uint32_t first_strip) {
  IfdRecord ifd{};
  ifd.ImageWidth = width;
  ifd.ImageLength = height;
  // The drivers tests pass a small count here on purpose, since it sets the size of the pieces fed
  // to the decoder.
  ifd.StripByteCounts[0] = first_strip;
  return ifd;
}

TEST(MmrToBilevelRaster, ThirtyThreePixelsGiveFiveDataBytesAndThreeZeros) {
  const std::vector<uint8_t> data = WhitePage(4);
  OwnedBlock strips(test::MakeBlock(data));
  OwnedBlock raster;
  uint32_t size = 0;
  // First strip of 2 bytes: the decoder is fed in pieces of 2.
  ASSERT_EQ(MmrToBilevelRaster(strips.get(), static_cast<uint32_t>(data.size()), raster.Receive(), &size,
                               &kFull, nullptr, MmrIfd(33, 4, 2)),
            XIF_OK);
  ASSERT_EQ(size, 8u * 4);
  std::vector<uint8_t> rows = test::BlockBytes(raster.get(), size);
  for (uint32_t y = 0; y < 4; ++y) {
    // White: every data bit inverted from 0 to 1, the padding zero.
    EXPECT_EQ(std::vector<uint8_t>(rows.begin() + y * 8, rows.begin() + y * 8 + 8),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
  }
  // 32 pixels need no padding: the size is the decoder's.
  ASSERT_EQ(MmrToBilevelRaster(strips.get(), static_cast<uint32_t>(data.size()), raster.Receive(), &size,
                               &kFull, nullptr, MmrIfd(32, 4, 2)),
            XIF_OK);
  // 32 pixels are exactly 4 bytes, so 4 rows make 16.
  EXPECT_EQ(size, 16u);
  // Nothing to show at an eighth of 7 pixels.
  const ReadOptions eighth{1, 1, 0};
  // 7 / 8 leaves no whole column, and this is refused, unlike the JPEG driver, which raises an
  // empty row count to 1.
  EXPECT_EQ(MmrToBilevelRaster(strips.get(), static_cast<uint32_t>(data.size()), raster.Receive(), &size,
                               &eighth, nullptr, MmrIfd(7, 4, 2)),
            XIF_ERR_FORMAT);
  // A run of zero bits this long never completes a T.6 code, so the decoder has to fail.
  OwnedBlock junk(test::MakeBlock(std::vector<uint8_t>(16, 0)));
  EXPECT_EQ(MmrToBilevelRaster(junk.get(), 16, raster.Receive(), &size, &kFull, nullptr, MmrIfd(33, 4, 16)),
            XIF_ERR_MMR);
  // The raster held the 32-pixel result earlier, so this also shows that a failed call leaves no
  // old block behind.
  EXPECT_FALSE(raster);
}

// ---------------------------------------------------------------------------
// Every driver, its every step: cancel, and the failures of allocation,
// locking and the encoder's file.
// ---------------------------------------------------------------------------

struct Driver {
  const char* name;
  // Builds its own input block, calls the driver and frees the input on return, so that afterwards
  // only the block in out may remain.
  std::function<ResultCode(const ProgressRecord*, MemBlock* out)> run;
};

// The order is part of the contract: one test takes the encoder as entry 1, and another matches
// its expected results by index.
std::vector<Driver> Drivers() {
  // Function statics outlive the returned lambdas that use them. They are also built on the first
  // call, before a test arms an injected failure that could hit their construction.
  static const std::vector<uint8_t> dib = test::NaturalDib(40, 20);
  static const std::vector<uint8_t> jpeg = test::JpegOfDib(dib);
  static const std::vector<uint8_t> mmr = WhitePage(12);
  return {
      {"DibToEncodeRaster",
       [](const ProgressRecord* p, MemBlock* out) {
         OwnedBlock in(test::MakeBlock(dib));
         return DibToEncodeRaster(in.get(), out, &kWrite, p);
       }},
      {"EncodeRasterToJpeg",
       [](const ProgressRecord* p, MemBlock* out) {
         // The raster must cover whole groups of 8 rows, so a picture of 20 rows needs 24.
         OwnedBlock in(test::MakeBlock(std::vector<uint8_t>(40 * 3 * 24, 100)));
         uint32_t size = 0;
         return EncodeRasterToJpeg(in.get(), out, &size, codec::MakeEncodeParams(2000, 0), &kWrite, p, 40,
                                   20);
       }},
      {"JpegToYccRaster",
       [](const ProgressRecord* p, MemBlock* out) {
         OwnedBlock in(test::MakeBlock(jpeg));
         return JpegToYccRaster(in.get(), static_cast<uint32_t>(jpeg.size()), out, &kFull, p);
       }},
      {"YccRasterToDib",
       [](const ProgressRecord* p, MemBlock* out) {
         OwnedBlock in(test::MakeBlock(dib));  // a DIB's layout is a raster's
         return YccRasterToDib(in.get(), out, &kFull, p);
       }},
      {"RgbRasterToDib",
       [](const ProgressRecord* p, MemBlock* out) {
         // A DIB can stand in for a raw raster here because 40 pixels take 120 bytes, already a
         // multiple of 4, so there is no row padding.
         OwnedBlock in(test::MakeBlock(dib));
         uint32_t size = 0;
         return RgbRasterToDib(in.get(), 1, out, &size, &kFull, p);
       }},
      {"MmrToBilevelRaster",
       [](const ProgressRecord* p, MemBlock* out) {
         OwnedBlock in(test::MakeBlock(mmr));
         uint32_t size = 0;
         // A first strip of 1 byte feeds the 5-byte page one byte at a time, which gives the
         // driver more steps to be stopped at.
         return MmrToBilevelRaster(in.get(), static_cast<uint32_t>(mmr.size()), out, &size, &kFull, p,
                                   MmrIfd(33, 12, 1));
       }},
  };
}

TEST(Drivers, CancelAtEveryStepLeavesNothing) {
  test::TempFolder temp;
  const ProgressRecord record = Callback();
  for (const Driver& d : Drivers()) {
    g_cancel = Cancel{};
    OwnedBlock out;
    // This uncancelled run counts the events; the loop below relies on later runs sending the same
    // sequence.
    ASSERT_EQ(d.run(&record, out.Receive()), XIF_OK) << d.name;
    const uint32_t events = g_cancel.events;
    ASSERT_GE(events, 3u) << d.name;  // START, at least one PERCENT, END
    EXPECT_EQ(g_cancel.ends, 1u) << d.name;
    // Freed before the live blocks are counted, otherwise the baseline would be one too high.
    out.Reset();
    const uint32_t live = test::LiveBlocks();
    // Cancel at START, at every PERCENT (END's answer is not heard).
    for (uint32_t at = 1; at < events; ++at) {
      // Sets at and starts both counters again from zero.
      g_cancel = Cancel{at};
      EXPECT_EQ(d.run(&record, out.Receive()), XIF_ERR_CANCELLED) << d.name << " at event " << at;
      EXPECT_FALSE(out) << d.name;
      // A run refused at START sends no END, while one cancelled later must still send exactly
      // one.
      EXPECT_EQ(g_cancel.ends, at == 1 ? 0u : 1u) << d.name << " at event " << at;
      EXPECT_EQ(test::LiveBlocks(), live) << d.name << " at event " << at;
      EXPECT_TRUE(temp.dir().List().empty()) << d.name << " at event " << at;
    }
  }
}

TEST(Drivers, AllocationAndLockFailuresAtEveryStep) {
  test::TempFolder temp;
  for (const Driver& d : Drivers()) {
    for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
      for (uint32_t nth = 1;; ++nth) {
        // The loop has no bound of its own, so this stops it if the injected failure never runs
        // out of calls to hit.
        ASSERT_LT(nth, 50u) << d.name;
        const uint32_t live = test::LiveBlocks();
        // The inputs are made before the point is armed.
        OwnedBlock out;
        inject::Reset();
        ResultCode result = XIF_OK;
        {
          struct Armed {
            // Makes the n-th call at this point fail. With nth = 1 the second call fails, the
            // first one after the input block is made.
            Armed(inject::Point p, uint32_t n) { inject::FailAt(p, n); }
            // Disarms on each way out of the scope, the break included, so the checks that follow
            // run without injected failures.
            ~Armed() { inject::Reset(); }
          };
          // Each driver call makes its input block first: count it.
          Armed armed(point, nth + 1);
          result = d.run(nullptr, out.Receive());
          // A failure still pending means the run made fewer calls than nth + 1, so it was not
          // disturbed and the driver is done for this point.
          if (inject::Pending(point) > 0) break;  // no such call left to fail
        }
        EXPECT_EQ(result, XIF_ERR_MEMORY) << d.name << " call " << nth;
        EXPECT_FALSE(out) << d.name;
        // Should a block have been returned by mistake, it is freed here so that it does not also
        // show up as a leak.
        out.Reset();
        EXPECT_EQ(test::LiveBlocks(), live) << d.name << " call " << nth;
        EXPECT_TRUE(temp.dir().List().empty()) << d.name;
      }
    }
  }
}

TEST(EncodeRasterToJpeg, FileFailuresGiveTheirResultsAndLeaveNoFile) {
  test::TempFolder temp;
  const Driver encode = Drivers()[1];
  struct Case {
    inject::Point point;
    ResultCode expected;
  };
  // A full disk at a write is 5, another write error 4, a read error 2;
  // a name that cannot be created is passed over for the next.
  const Case cases[] = {{inject::Point::kDiskFull, XIF_ERR_DISK_FULL},
                        {inject::Point::kWrite, XIF_ERR_WRITE},
                        {inject::Point::kRead, XIF_ERR_READ},
                        {inject::Point::kCreate, XIF_OK}};
  for (const Case& c : cases) {
    for (uint32_t nth = 1; nth <= 3; ++nth) {
      OwnedBlock out;
      // No offset for the input here, unlike the allocation test: making the input block is not a
      // file operation.
      inject::FailAt(c.point, nth);
      ResultCode result = encode.run(nullptr, out.Receive());
      // Must be read before Reset, which clears the pending failure.
      bool happened = inject::Pending(c.point) == 0;
      inject::Reset();
      // The encoder made fewer than nth calls of this kind, so higher numbers cannot be hit
      // either.
      if (!happened) break;
      EXPECT_EQ(result, c.expected) << static_cast<int>(c.point) << " call " << nth;
      EXPECT_EQ(static_cast<bool>(out), c.expected == XIF_OK);
      EXPECT_TRUE(temp.dir().List().empty());
    }
  }
}

TEST(Drivers, ASecondConversionWhileOneRunsFailsAndLeavesTheFirstAlone) {
  // The test holds the slot as a running conversion would; another thread
  // then tries each driver.
  ConversionSlot running;
  ASSERT_TRUE(running.ok());
  // An arbitrary mark in the state of the running conversion; it must still be there after the
  // other thread's attempts.
  running.state().pass = 7;
  // One result for each entry of Drivers(), in its order. A busy slot is reported through the
  // driver's own error code, not a common one.
  const ResultCode expected[] = {XIF_ERR_CODEC, XIF_ERR_ENCODER, XIF_ERR_DECODER,
                                 XIF_ERR_CODEC, XIF_ERR_CODEC,   XIF_ERR_MMR};
  std::vector<Driver> drivers = Drivers();
  for (size_t i = 0; i < drivers.size(); ++i) {
    // A separate thread is needed because the thread that holds the slot is let through, as the
    // last call shows. Waiting on get() lets one attempt end before the next starts and keeps the
    // captured references valid.
    ResultCode result = std::async(std::launch::async, [&] {
                          MemBlock out = 0;
                          ResultCode r = drivers[i].run(nullptr, &out);
                          EXPECT_EQ(out, 0u);
                          return r;
                        }).get();
    EXPECT_EQ(result, expected[i]) << drivers[i].name;
  }
  EXPECT_EQ(running.state().pass, 7u);
  // The holder itself may go on.
  MemBlock out = 0;
  // Runs on the test's own thread while the slot is still held.
  EXPECT_EQ(drivers[0].run(nullptr, &out), XIF_OK);
  // The handle is a plain value with no owner, so it has to be freed by hand.
  platform::MemFree(out);
}

}  // namespace
}  // namespace molva::image
