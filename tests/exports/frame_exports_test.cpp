// frame_exports_test.cpp - the 768 x 576 pictures of the older format to and
// from the other frame sizes.
#include <gtest/gtest.h>

#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/frame.h"
#include "molva.h"
#include "support/picture_builders.h"
#include "support/test_support.h"

namespace molva {
namespace {

// The height is signed, as in a DIB header, where a negative value means rows stored top down.
// Comparing it with a positive number therefore checks the row order too.
struct Size {
  uint32_t width;
  int32_t height;
};

Size SizeOf(MemBlock dib) {
  const std::vector<uint8_t> bytes = test::BlockBytes(dib);
  return {test::DibWidth(bytes), test::DibHeight(bytes)};
}

// 768 * 5 / 6 = 640 and 576 * 5 / 6 = 480, so the result is exactly 640 x 480 with no rounding.
TEST(FrameExports, FromQ7PScalesByFiveSixths) {
  OwnedBlock q7p(test::MakeBlock(test::NaturalDib(768, 576))), out;
  ASSERT_EQ(ChangeXIFDIBFromQ7P(q7p.get(), out.Receive()), XIF_OK);
  const Size size = SizeOf(out.get());
  EXPECT_EQ(size.width, 640u);
  EXPECT_EQ(size.height, 480);
  // The pixels are DibScale's at 5/6.
  OwnedBlock scaled;
  // Comparing whole blocks covers the header as well as the pixels.
  ASSERT_EQ(image::codec::DibScale(0, q7p.get(), scaled.Receive(), 5, 6, 5, 6, 0, 0), image::codec::kOk);
  EXPECT_EQ(test::BlockBytes(out.get()), test::BlockBytes(scaled.get()));
}

TEST(FrameExports, ToQ7PAndFromQ7PExFitIntoTheFrame) {
  OwnedBlock q7p(test::MakeBlock(test::NaturalDib(768, 576))),
      wide(test::MakeBlock(test::NaturalDib(1000, 500)));
  struct Case {
    MemBlock dib;
    // FitDibToFrame takes 7 as a frame code like the others, but ChangeXIFDIBFromQ7PEx refuses it,
    // so the loop sends 7 to the other export.
    uint32_t code;  // for ChangeXIFDIBFromQ7PEx; 7 stands for ChangeXIFDIBToQ7P
    uint32_t width;
    int32_t height;
  };
  // The 1000 x 500 source is 2:1 and the 768 x 576 frame 4:3, yet the output must have the size of
  // the whole frame. The same holds for 4:3 pictures going to 896 x 600 and 1792 x 1200.
  const Case cases[] = {
      {wide.get(), 7, 768, 576},  {q7p.get(), 0, 320, 240},   {q7p.get(), 1, 640, 480},
      {q7p.get(), 2, 1024, 768},  {q7p.get(), 4, 1280, 960},  {q7p.get(), 5, 896, 600},
      {q7p.get(), 6, 1792, 1200}, {q7p.get(), 9, 2048, 1536}, {q7p.get(), 10, 3072, 2304},
  };
  for (const Case& c : cases) {
    OwnedBlock out, fitted;
    const ResultCode result = c.code == 7 ? ChangeXIFDIBToQ7P(c.dib, out.Receive())
                                          : ChangeXIFDIBFromQ7PEx(c.dib, c.code, out.Receive());
    ASSERT_EQ(result, XIF_OK) << c.code;
    const Size size = SizeOf(out.get());
    EXPECT_EQ(size.width, c.width) << c.code;
    EXPECT_EQ(size.height, c.height) << c.code;
    ASSERT_EQ(image::FitDibToFrame(c.dib, c.code, fitted.Receive()), XIF_OK);
    EXPECT_EQ(test::BlockBytes(out.get()), test::BlockBytes(fitted.get())) << c.code;
  }
}

TEST(FrameExports, RefusalsLeaveNoBlock) {
  OwnedBlock q7p(test::MakeBlock(test::NaturalDib(768, 576)));
  OwnedBlock other(test::MakeBlock(test::NaturalDib(800, 600)));
  OwnedBlock eight(
      test::MakeBlock(test::DibOfBits(768, 576, 8, 0, {0}, {}, [](uint32_t, uint32_t) { return 0u; })));
  // Sixteen zero bytes are too short for a 40-byte DIB info header, and the header size they give
  // is 0.
  OwnedBlock not_a_dib(test::MakeBlock(std::vector<uint8_t>(16, 0)));
  // Counted after the four inputs are made, so a refused call must bring the count back to exactly
  // this number.
  const uint32_t live = test::LiveBlocks();
  struct Case {
    const char* what;
    ResultCode (*call)(MemBlock, uint32_t, MemBlock*);
    MemBlock dib;
    uint32_t code;
    ResultCode expected;
  };
  // These lambdas capture nothing, so they convert to the plain function pointer in Case; the
  // first two ignore the code.
  auto from = [](MemBlock d, uint32_t, MemBlock* o) { return ChangeXIFDIBFromQ7P(d, o); };
  auto to = [](MemBlock d, uint32_t, MemBlock* o) { return ChangeXIFDIBToQ7P(d, o); };
  auto ex = [](MemBlock d, uint32_t c, MemBlock* o) { return ChangeXIFDIBFromQ7PEx(d, c, o); };
  // A zero handle gives XIF_ERR_MEMORY, while a real block with unsuitable contents gives
  // XIF_ERR_PARAM.
  const Case cases[] = {
      {"FromQ7P of 800 x 600", from, other.get(), 0, XIF_ERR_PARAM},
      {"FromQ7P of 8 bits", from, eight.get(), 0, XIF_ERR_PARAM},
      {"FromQ7P of no DIB", from, not_a_dib.get(), 0, XIF_ERR_PARAM},
      {"FromQ7P of no block", from, 0, 0, XIF_ERR_MEMORY},
      {"ToQ7P of 8 bits", to, eight.get(), 0, XIF_ERR_PARAM},
      {"FromQ7PEx code 7", ex, q7p.get(), 7, XIF_ERR_PARAM},
      {"FromQ7PEx code 8", ex, q7p.get(), 8, XIF_ERR_PARAM},
      {"FromQ7PEx code 3", ex, q7p.get(), 3, XIF_ERR_PARAM},
      {"FromQ7PEx code 11", ex, q7p.get(), 11, XIF_ERR_PARAM},
      {"FromQ7PEx of 800 x 600", ex, other.get(), 1, XIF_ERR_PARAM},
  };
  for (const Case& c : cases) {
    // Starts nonzero, so that reading 0 afterwards proves the export cleared it.
    MemBlock out = 99;
    EXPECT_EQ(c.call(c.dib, c.code, &out), c.expected) << c.what;
    EXPECT_EQ(out, 0u) << c.what;
    EXPECT_EQ(test::LiveBlocks(), live) << c.what;
  }
  // The source and code 1 are ones the tests above accept for FromQ7P and FromQ7PEx, which leaves
  // the null output pointer as the reason for refusal.
  EXPECT_EQ(ChangeXIFDIBFromQ7P(q7p.get(), nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(ChangeXIFDIBToQ7P(q7p.get(), nullptr), XIF_ERR_PARAM);
  EXPECT_EQ(ChangeXIFDIBFromQ7PEx(q7p.get(), 1, nullptr), XIF_ERR_PARAM);
}

}  // namespace
}  // namespace molva
