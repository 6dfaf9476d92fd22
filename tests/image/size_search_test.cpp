// size_search_test.cpp - the size check by format type, the classification
// of a written file, CompressedBitsPerPixel, the conversions' encoder
// choice, and the quality search.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "core/blocks.h"
#include "image/conversion.h"
#include "image/drivers.h"
#include "image/quality_search.h"
#include "image/size_classes.h"
#include "platform/platform.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;
using test::Bgr;

TEST(CheckSizeForFormat, AcceptedSizesAndTheirMaxima) {
  struct Case {
    uint16_t type;
    uint32_t width, height;
    ResultCode expected;
    SizeMaxima maxima;
    uint16_t quality_after;  // from 1000
  };
  const Case cases[] = {
      {4, 1280, 960, XIF_OK, {619520, 308224, 160768}, 1000},
      {4, 640, 480, XIF_OK, {160768, 78848, 38912}, 1000},
      {4, 1024, 768, XIF_ERR_FORMAT, {}, 1000},  // type 4 takes only its two sizes
      {5, 1792, 1200, XIF_OK, {813400, 408200, 204600}, 750},
      {5, 896, 600, XIF_OK, {279720, 140456, 74920}, 1000},
      {5, 640, 480, XIF_OK, {160768, 78848, 38912}, 1000},
      // 1280 x 960 is not one of type 5's sizes: the formula, not the
      // cameras' row (619520).
      {5, 1280, 960, XIF_OK, {621400, 312200, 156600}, 1000},
      {7, 3072, 2304, XIF_OK, {3545944, 1774472, 887736}, 1000},
      {7, 2048, 1536, XIF_OK, {1579864, 791432, 396216}, 1000},
      {7, 1024, 768, XIF_OK, {400216, 201608, 101304}, 1000},
      {7, 640, 480, XIF_OK, {160768, 78848, 38912}, 1000},
      {7, 1000, 700, XIF_OK, {357000, 180000, 90500}, 1000},
      {7, 1792, 1200, XIF_OK, {1082200, 542600, 271800}, 1000},
      {256, 640, 480, XIF_OK, {160600, 81800, 41400}, 1000},  // the formula for every size
      {3, 640, 480, XIF_ERR_PARAM, {}, 1000},
      {8, 640, 480, XIF_ERR_PARAM, {}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.width << " x " << c.height);
    WriteOptions options{0, 0, 1000, 0, 0, 0};
    SizeMaxima maxima{1, 2, 3};
    EXPECT_EQ(CheckSizeForFormat(c.type, &options, c.width, c.height, &maxima), c.expected);
    EXPECT_EQ(maxima.largest, c.maxima.largest);
    EXPECT_EQ(maxima.middle, c.maxima.middle);
    EXPECT_EQ(maxima.smallest, c.maxima.smallest);
    EXPECT_EQ(options.Quality, c.quality_after);
  }
}

TEST(ClassifyWrittenSize, WidenedMaximaForTheLaterTypes) {
  const SizeMaxima vga{160768, 78848, 38912};
  struct Case {
    uint16_t type;
    uint32_t size;
    uint8_t before, after;
  };
  const Case cases[] = {
      // 150000 bytes at 640 x 480: above 78848 x 1.15 = 90675, so the byte
      // stays, at type 7 and at type 4.
      {7, 150000, 2, 2},  {4, 150000, 2, 2},
      {7, 44748, 0, 1},                      // 38912 x 1.15 = 44748.8: still the smallest class
      {7, 44749, 0, 0},   {4, 38912, 2, 1},  // type 4 uses the maxima as they are
      {4, 38913, 2, 0},   {5, 90675, 2, 0},
      {256, 90676, 0, 0}, {256, 90676, 1, 1},  // above both: the byte as it was
  };
  for (const Case& c : cases) {
    WriteOptions options{c.before, 0, 1000, 0, 0, 0};
    ClassifyWrittenSize(c.type, c.size, vga, &options);
    EXPECT_EQ(options.SizeClass, c.after) << "type " << c.type << ", " << c.size << " bytes";
  }
}

TEST(CompressedBitsPerPixel, UnitsOf1024AndTinyPictures) {
  struct Case {
    uint32_t size, width, height;
    Rational expected;
  };
  const Case cases[] = {
      {100000, 640, 480, {781, 300}},
      {300000, 1280, 960, {2343, 1200}},
      {4000, 32, 32, {31, 1}},  // exactly 1024 pixels
      // Fewer than 1024 pixels: no denominator 0, the exact value.
      {900, 30, 30, {7200, 900}},
      {10, 1, 1, {80, 1}},
  };
  for (const Case& c : cases) {
    const Rational r = CompressedBitsPerPixelOf(c.size, c.width, c.height);
    EXPECT_EQ(r.Numerator, c.expected.Numerator) << c.width << " x " << c.height;
    EXPECT_EQ(r.Denominator, c.expected.Denominator) << c.width << " x " << c.height;
  }
}

TEST(EncoderChoice, ClassAndQualityFromBitsPerPixel) {
  struct Case {
    Rational bits;
    uint8_t size_class;
    uint16_t quality;
  };
  const Case cases[] = {
      {{3, 1}, 2, 2500},
      {{2, 1}, 0, 1000},
      {{1, 2}, 1, 400},
      {{1, 1}, 1, 400},
      {{781, 300}, 0, 1000},
      {{40, 1}, 2, 2500},
      {{4, 0}, 0, 1000},  // the undefined quotient: the middle
                          // class
      {{0, 0}, 0, 1000},
  };
  for (const Case& c : cases) {
    const EncoderChoice choice = EncoderChoiceFor(c.bits);
    EXPECT_EQ(choice.size_class, c.size_class) << c.bits.Numerator << "/" << c.bits.Denominator;
    EXPECT_EQ(choice.quality, c.quality) << c.bits.Numerator << "/" << c.bits.Denominator;
  }
}

// ---------------------------------------------------------------------------
// The quality search.
// ---------------------------------------------------------------------------

// A progress callback that records the pass numbers it hears and can cancel
// at the n-th event.
struct Heard {
  std::vector<uint32_t> passes;  // every PASS event's number
  uint32_t events = 0;
  uint32_t cancel_at = 0;
  uint32_t ends = 0;
};
Heard g_heard;

int32_t MOLVA_CALL Listen(uint32_t event, uint32_t value, uint32_t) {
  ++g_heard.events;
  if (event == XIF_PROGRESS_PASS) g_heard.passes.push_back(value);
  if (event == XIF_PROGRESS_END) ++g_heard.ends;
  return g_heard.events == g_heard.cancel_at ? -1 : 0;
}

ProgressRecord Listener() {
  ProgressRecord record{};
  record.First.Callback = Listen;
  return record;
}

// The number of the last pass heard (0 without any).
uint32_t LastPass() { return g_heard.passes.empty() ? 0 : g_heard.passes.back(); }

// The EncodeRaster of a picture, owned by the caller.
OwnedBlock RasterOf(const std::vector<uint8_t>& dib) {
  OwnedBlock source(test::MakeBlock(dib)), raster;
  EXPECT_EQ(DibToEncodeRaster(source.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
  return raster;
}

std::vector<uint8_t> Flat(uint32_t width, uint32_t height) {
  return test::Dib24(width, height, [](uint32_t, uint32_t) { return Bgr{90, 140, 200}; });
}

std::vector<uint8_t> Noise(uint32_t width, uint32_t height) {
  uint32_t state = 12345;
  return test::Dib24(width, height, [&](uint32_t, uint32_t) {
    state = state * 1103515245u + 12345u;
    return Bgr{static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16),
               static_cast<uint8_t>(state >> 8)};
  });
}

// The size of the stream at a quality, through the encode driver.
uint32_t SizeAt(MemBlock raster, uint16_t quality, uint32_t width, uint32_t height) {
  OwnedBlock jpeg;
  uint32_t size = 0;
  EXPECT_EQ(EncodeRasterToJpeg(raster, jpeg.Receive(), &size, codec::MakeEncodeParams(quality, 0), nullptr,
                               nullptr, width, height),
            XIF_OK);
  return size;
}

ResultCode Search(MemBlock raster, const WriteOptions& options, uint32_t width, uint32_t height,
                  uint16_t* quality, bool thumbnail = false) {
  g_heard = Heard{};
  const ProgressRecord record = Listener();
  codec::EncodeParams params = codec::MakeEncodeParams(1, 0);
  const ResultCode result = FindQualityForSize(raster, &params, &options, &record, width, height, thumbnail);
  EXPECT_EQ(params.quality, params.quality_again);
  *quality = params.quality;
  return result;
}

TEST(FindQualityForSize, StartingQualityBroughtIntoRange) {
  // A flat picture is far below every window at every quality, so each
  // pass raises the lower end; with a limit of 1 the result is the middle
  // between the first quality + 1 and 8067.
  OwnedBlock raster = RasterOf(Flat(640, 480));
  struct Case {
    uint16_t start, expected;
  };
  const Case cases[] = {
      {20, (51 + 8067) / 2}, {50, (51 + 8067) / 2}, {9000, 8067}, {1000, (1001 + 8067) / 2}};
  for (const Case& c : cases) {
    uint16_t quality = 0;
    ASSERT_EQ(Search(raster.get(), WriteOptions{0, 0, c.start, 1, 1, 0}, 640, 480, &quality), XIF_OK);
    EXPECT_EQ(quality, c.expected) << c.start;
    EXPECT_EQ(g_heard.passes.front(), 1u);
    EXPECT_EQ(LastPass(), 1u);
  }
}

TEST(FindQualityForSize, AFirstPassInsideTheWindowEndsWithTheStartingQuality) {
  // Find a quality whose stream lies in 640 x 480's smallest window, then
  // start there: one pass, that quality.
  OwnedBlock raster = RasterOf(test::NaturalDib(640, 480));
  uint16_t found = 0;
  ASSERT_EQ(Search(raster.get(), WriteOptions{1, 0, 1000, 30, 1, 0}, 640, 480, &found), XIF_OK);
  const uint32_t size = SizeAt(raster.get(), found, 640, 480);
  ASSERT_GE(size, 35012u);
  ASSERT_LE(size, 38912u);
  uint16_t again = 0;
  ASSERT_EQ(Search(raster.get(), WriteOptions{1, 0, found, 30, 1, 0}, 640, 480, &again), XIF_OK);
  EXPECT_EQ(again, found);
  EXPECT_EQ(LastPass(), 1u);
}

// Every class and every kind of picture: the search ends within the pass
// limit, and with a quality whose stream lies in the window, or where no
// quality gives such a stream, at the edge of the gap: the size jumps over
// the window between this quality and its neighbour, or the range ends. A
// limit of 0 never stops the search by the count; it still ends, also on
// pictures that no quality brings into the window: a flat picture is too
// small at every quality, noise too large for the smallest class even at
// 50 (there the search would repeat the quality 50 for ever).
TEST(FindQualityForSize, EndsWithinItsLimitOnNaturalFlatAndNoisePictures) {
  struct Picture {
    const char* name;
    std::vector<uint8_t> dib;
    bool reaches;  // the windows of all three classes (noise: two of them)
  };
  const Picture pictures[] = {
      {"natural", test::NaturalDib(640, 480), true},
      {"flat", Flat(640, 480), false},
      {"noise", Noise(640, 480), false},
  };
  for (const Picture& p : pictures) {
    OwnedBlock raster = RasterOf(p.dib);
    for (uint8_t size_class : {0, 1, 2}) {
      for (uint16_t limit : {0, 20}) {
        SCOPED_TRACE(testing::Message() << p.name << ", class " << int(size_class) << ", limit " << limit);
        uint16_t quality = 0;
        ASSERT_EQ(Search(raster.get(), WriteOptions{size_class, 0, 1000, limit, 1, 0}, 640, 480, &quality),
                  XIF_OK);
        EXPECT_LE(LastPass(), 15u);  // halving 50 ... 8067 takes at most 14 passes
        const SizeWindow w = SizeWindowFor(size_class, 640, 480, false);
        const uint32_t size = SizeAt(raster.get(), quality, 640, 480);
        if (size >= w.lower && size <= w.upper) continue;
        EXPECT_FALSE(p.reaches) << size;
        if (size < w.lower) {
          EXPECT_TRUE(quality == 8067 || SizeAt(raster.get(), quality + 1, 640, 480) > w.upper) << quality;
        } else {
          EXPECT_TRUE(quality == 50 || SizeAt(raster.get(), quality - 1, 640, 480) < w.lower) << quality;
        }
      }
    }
  }
}

TEST(FindQualityForSize, ThumbnailWindowsOnlyWhenAllowed) {
  OwnedBlock raster = RasterOf(test::NaturalDib(160, 120));
  uint16_t quality = 0;
  ASSERT_EQ(Search(raster.get(), WriteOptions{0, 0, 1000, 20, 1, 0}, 160, 120, &quality, true), XIF_OK);
  uint32_t size = SizeAt(raster.get(), quality, 160, 120);
  EXPECT_GE(size, 4080u);
  EXPECT_LE(size, 4800u);
  // Without the flag the formula: 19200 x 2 / 8 + 5000 = 9800 for class 0.
  ASSERT_EQ(Search(raster.get(), WriteOptions{0, 0, 1000, 20, 1, 0}, 160, 120, &quality, false), XIF_OK);
  size = SizeAt(raster.get(), quality, 160, 120);
  EXPECT_GE(size, 8330u);
  EXPECT_LE(size, 9800u);
}

TEST(FindQualityForSize, CancelAtEveryEventClosesEverything) {
  OwnedBlock raster = RasterOf(test::NaturalDib(64, 48));
  const WriteOptions options{2, 0, 1000, 3, 1, 0};
  uint16_t quality = 0;
  ASSERT_EQ(Search(raster.get(), options, 64, 48, &quality), XIF_OK);
  const uint32_t events = g_heard.events;
  ASSERT_GE(events, 5u);  // START, PASS per pass and per piece, END
  const uint32_t live = test::LiveBlocks();
  for (uint32_t at = 1; at < events; ++at) {
    g_heard = Heard{};
    g_heard.cancel_at = at;
    const ProgressRecord record = Listener();
    codec::EncodeParams params = codec::MakeEncodeParams(77, 0);
    EXPECT_EQ(FindQualityForSize(raster.get(), &params, &options, &record, 64, 48, false), XIF_ERR_CANCELLED)
        << "at event " << at;
    EXPECT_EQ(params.quality, 77) << "at event " << at;
    EXPECT_EQ(g_heard.ends, at == 1 ? 0u : 1u) << "at event " << at;
    EXPECT_EQ(test::LiveBlocks(), live);
    ConversionSlot slot;  // the encoder is gone
    EXPECT_EQ(slot.state().encoder, nullptr);
  }
}

TEST(FindQualityForSize, FailuresLeaveTheParamsAlone) {
  OwnedBlock raster = RasterOf(test::NaturalDib(64, 48));
  const WriteOptions options{0, 0, 1000, 3, 0, 0};
  codec::EncodeParams params = codec::MakeEncodeParams(77, 0);
  inject::FailAt(inject::Point::kLock, 1);
  EXPECT_EQ(FindQualityForSize(raster.get(), &params, &options, nullptr, 64, 48, false), XIF_ERR_MEMORY);
  inject::Reset();
  // A raster smaller than the picture, no picture, no options.
  EXPECT_EQ(FindQualityForSize(raster.get(), &params, &options, nullptr, 64, 49, false), XIF_ERR_PARAM);
  EXPECT_EQ(FindQualityForSize(raster.get(), &params, &options, nullptr, 0, 48, false), XIF_ERR_PARAM);
  EXPECT_EQ(FindQualityForSize(raster.get(), &params, nullptr, nullptr, 64, 48, false), XIF_ERR_PARAM);
  EXPECT_EQ(params.quality, 77);
  // Another thread's conversion is running: the encoder's failure, and the
  // pass counter of that conversion is left alone.
  ConversionSlot running;
  running.state().pass = 5;
  const ResultCode result =
      std::async(std::launch::async, [&] {
        return FindQualityForSize(raster.get(), &params, &options, nullptr, 64, 48, false);
      }).get();
  EXPECT_EQ(result, XIF_ERR_ENCODER);
  EXPECT_EQ(running.state().pass, 5u);
  EXPECT_EQ(params.quality, 77);
}

}  // namespace
}  // namespace molva::image
