// frame_test.cpp - the frame sizes, FitDibToFrame and the size windows of
// the size classes.
#include "image/frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/size_classes.h"
#include "platform/platform.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

namespace inject = platform::inject;

TEST(FrameSizes, EveryCodeAndTheCodesWithoutAFrame) {
  const FrameSize expected[] = {{320, 240},   {640, 480}, {1024, 768}, {0, 0},       {1280, 960}, {896, 600},
                                {1792, 1200}, {768, 576}, {160, 120},  {2048, 1536}, {3072, 2304}};
  for (uint32_t code = 0; code < 11; ++code) {
    FrameSize size{7, 7};
    EXPECT_EQ(FrameSizeOf(code, &size), code != 3) << code;
    if (code != 3) {
      EXPECT_EQ(size.width, expected[code].width) << code;
      EXPECT_EQ(size.height, expected[code].height) << code;
    }
  }
  FrameSize size{};
  EXPECT_FALSE(FrameSizeOf(11, &size));
  EXPECT_FALSE(FrameSizeOf(0xFFFFFFFF, &size));
}

// The fitted DIB: the frame's size, white outside the pasted rectangle, and
// inside it the picture scaled by DibScale to the rectangle's size.
TEST(FitDibToFrame, ScalesBySmallerRatioAndCentresOnWhite) {
  struct Case {
    uint32_t width, height, code;
    uint32_t scaled_width, scaled_height, x, y;
  };
  const Case cases[] = {
      {1000, 500, 1, 640, 320, 0, 80},    // wide: the width limits, 0.64
      {500, 1000, 1, 240, 480, 200, 0},   // tall: the height limits
      {640, 480, 1, 640, 480, 0, 0},      // the frame's own size
      {1280, 1024, 4, 1200, 960, 40, 0},  // 5:4 into 4:3
      {64, 48, 9, 2048, 1536, 0, 0},      // enlarged 32 times
      {640, 480, 6, 1600, 1200, 96, 0},   // 4:3 into 3:2
      {3, 3, 8, 120, 120, 20, 0},         // odd picture, even border
      {2000, 1, 8, 160, 1, 0, 59},        // a line: at least one pixel high
      {7, 5, 0, 320, 228, 0, 6},          // 5 x 320 / 7 = 228.57 cut to 228
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " into code " << c.code);
    const std::vector<uint8_t> picture = test::NaturalDib(c.width, c.height);
    OwnedBlock source(test::MakeBlock(picture)), fitted;
    ASSERT_EQ(FitDibToFrame(source.get(), c.code, fitted.Receive()), XIF_OK);
    FrameSize frame{};
    ASSERT_TRUE(FrameSizeOf(c.code, &frame));
    const std::vector<uint8_t> dib = test::BlockBytes(fitted.get());
    ASSERT_EQ(test::DibWidth(dib), frame.width);
    ASSERT_EQ(test::DibHeight(dib), static_cast<int32_t>(frame.height));

    OwnedBlock scaled;
    ASSERT_EQ(codec::DibScale(0, source.get(), scaled.Receive(), c.scaled_width, c.width, c.scaled_height,
                              c.height, 0, 0),
              codec::kOk);
    const std::vector<uint8_t> inner = test::DibPixels(test::BlockBytes(scaled.get()));
    const std::vector<uint8_t> pixels = test::DibPixels(dib);
    size_t wrong = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
      for (uint32_t x = 0; x < frame.width; ++x) {
        const bool in = x >= c.x && x < c.x + c.scaled_width && y >= c.y && y < c.y + c.scaled_height;
        for (uint32_t k = 0; k < 3; ++k) {
          const uint8_t got = pixels[(static_cast<size_t>(y) * frame.width + x) * 3 + k];
          const uint8_t want =
              in ? inner[(static_cast<size_t>(y - c.y) * c.scaled_width + (x - c.x)) * 3 + k] : 255;
          wrong += got != want;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(FitDibToFrame, RefusesBadCodesAndDibsWithNothingMade) {
  const uint32_t live = test::LiveBlocks();
  OwnedBlock good(test::MakeBlock(test::NaturalDib(8, 6)));
  OwnedBlock eight(
      test::MakeBlock(test::DibOfBits(8, 6, 8, 0, {0}, {}, [](uint32_t, uint32_t) { return 0u; })));
  std::vector<uint8_t> short_rows = test::NaturalDib(8, 6);
  short_rows.resize(short_rows.size() - 1);
  OwnedBlock cut(test::MakeBlock(short_rows));
  OwnedBlock header_only(test::MakeBlock(std::vector<uint8_t>(20, 0)));
  struct Case {
    const char* what;
    MemBlock dib;
    uint32_t code;
    ResultCode expected;
  };
  const Case cases[] = {
      {"code 3", good.get(), 3, XIF_ERR_PARAM},
      {"code 11", good.get(), 11, XIF_ERR_PARAM},
      {"8 bits", eight.get(), 1, XIF_ERR_PARAM},
      {"rows cut short", cut.get(), 1, XIF_ERR_PARAM},
      {"no DIB header", header_only.get(), 1, XIF_ERR_PARAM},
      {"no block", 0, 1, XIF_ERR_MEMORY},
  };
  for (const Case& c : cases) {
    MemBlock out = 99;
    EXPECT_EQ(FitDibToFrame(c.dib, c.code, &out), c.expected) << c.what;
    EXPECT_EQ(out, 0u) << c.what;
  }
  EXPECT_EQ(FitDibToFrame(good.get(), 1, nullptr), XIF_ERR_PARAM);
  good.Reset();
  eight.Reset();
  cut.Reset();
  header_only.Reset();
  EXPECT_EQ(test::LiveBlocks(), live);
}

// Every allocation and every lock: the first lock of the caller's DIB is
// the fitting's own (16); everything after it belongs to the DIB tools (19).
// Nothing is left allocated either way.
TEST(FitDibToFrame, AllocationAndLockFailuresAtEveryStep) {
  OwnedBlock source(test::MakeBlock(test::NaturalDib(40, 20)));
  const uint32_t live = test::LiveBlocks();
  for (inject::Point point : {inject::Point::kAlloc, inject::Point::kLock}) {
    for (uint32_t nth = 1;; ++nth) {
      ASSERT_LT(nth, 20u);
      MemBlock out = 99;
      inject::FailAt(point, nth);
      const ResultCode result = FitDibToFrame(source.get(), 8, &out);
      const bool happened = inject::Pending(point) == 0;
      inject::Reset();
      if (!happened) {
        EXPECT_EQ(result, XIF_OK);
        platform::MemFree(out);
        break;
      }
      const bool own_lock = point == inject::Point::kLock && nth == 1;
      EXPECT_EQ(result, own_lock ? XIF_ERR_MEMORY : XIF_ERR_DIBLIB) << static_cast<int>(point) << " " << nth;
      EXPECT_EQ(out, 0u);
      EXPECT_EQ(test::LiveBlocks(), live) << static_cast<int>(point) << " " << nth;
    }
  }
}

TEST(SizeWindows, TheCamerasTableTheThumbnailAndTheFormula) {
  struct Case {
    uint8_t size_class;
    uint32_t width, height;
    bool thumbnail;
    SizeWindow expected;
  };
  const Case cases[] = {
      {2, 3072, 2304, false, {3014052, 3545944}},
      {1, 2048, 1536, false, {336783, 396216}},
      {0, 1792, 1200, false, {346970, 408200}},  // not the formula's
      {1, 640, 480, false, {35012, 38912}},
      {2, 1280, 960, false, {557568, 619520}},
      {7, 896, 600, false, {119388, 140456}},  // any other class: the middle one
      {0, 160, 120, true, {4080, 4800}},
      {2, 160, 120, true, {4080, 4800}},
      {0, 160, 120, false, {8330, 9800}},  // 19200 x 2 / 8 + 5000 without the flag
      {0, 1000, 700, false, {153000, 180000}},
      {2, 320, 240, false, {38590, 45400}},  // 76800 x 4 / 8 + 7000; 0.85 of it exactly
      {1, 768, 576, false, {49551, 58296}},  // 442368 / 8 + 3000
  };
  for (const Case& c : cases) {
    const SizeWindow w = SizeWindowFor(c.size_class, c.width, c.height, c.thumbnail);
    EXPECT_EQ(w.lower, c.expected.lower) << c.width << " x " << c.height << " class " << int(c.size_class);
    EXPECT_EQ(w.upper, c.expected.upper) << c.width << " x " << c.height << " class " << int(c.size_class);
  }
}

}  // namespace
}  // namespace molva::image
