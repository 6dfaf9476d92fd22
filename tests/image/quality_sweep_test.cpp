// quality_sweep_test.cpp - the quality scale on natural pictures: the full
// size photos of the corpus, fitted to every frame size of the camera
// line, encoded over the quality range. The stream grows with the quality,
// and every size window of the three size classes is hit by some quality
// within 50 ... 8067 wherever the range's two ends bracket it.
//
// Quick by design: the sizes are counted as the size search counts them
// (the stream's pieces are discarded), small frames are swept densely,
// large ones at a few qualities, and a window is then searched by halving
// between the two swept qualities around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "image/frame.h"
#include "image/size_classes.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

// The encoder's row callback over one raster, rows of width x 3 bytes.
struct RowFeed {
  const uint8_t* next = nullptr;
};
RowFeed g_feed;

uint32_t FeedRow(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t, uint32_t) {
  std::copy(g_feed.next, g_feed.next + *bytes_per_row, destination);
  g_feed.next += *bytes_per_row;
  return 1;
}

// A picture fitted to a frame, as the encoder's raster.
class FramedRaster {
 public:
  FramedRaster(MemBlock picture, uint32_t code) {
    FrameSize frame{};
    EXPECT_TRUE(FrameSizeOf(code, &frame));
    width_ = frame.width;
    height_ = frame.height;
    OwnedBlock fitted;
    EXPECT_EQ(FitDibToFrame(picture, code, fitted.Receive()), XIF_OK);
    OwnedBlock raster;
    EXPECT_EQ(DibToEncodeRaster(fitted.get(), raster.Receive(), nullptr, nullptr), XIF_OK);
    rows_ = test::BlockBytes(raster.get());
  }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // The stream's length at a quality, counted piece by piece.
  uint32_t Size(uint16_t quality) {
    auto known = sizes_.find(quality);
    if (known != sizes_.end()) return known->second;
    const codec::EncodeParams params = codec::MakeEncodeParams(quality, 0);
    const codec::EncodeImageDesc image = codec::MakeEncodeImageDesc(width_, height_);
    const uint32_t bytes_per_row = width_ * 3;
    g_feed.next = rows_.data();
    codec::JpegEncoder* encoder = nullptr;
    EXPECT_EQ(codec::JpegEncodeOpen(&params, &image, FeedRow, &bytes_per_row, &encoder), codec::kOk);
    uint32_t total = 0, status = codec::kChunkMore;
    uint8_t chunk[1920];
    while (encoder != nullptr && status == codec::kChunkMore) {
      uint32_t count = 0;
      status = codec::JpegEncodeChunk(encoder, chunk, sizeof chunk, &count);
      total += count;
    }
    codec::JpegEncodeClose(encoder);
    EXPECT_EQ(status, codec::kChunkDone);
    ++encodes_;
    return sizes_[quality] = total;
  }

  uint32_t encodes() const { return encodes_; }

 private:
  uint32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> rows_;
  std::map<uint16_t, uint32_t> sizes_;
  uint32_t encodes_ = 0;
};

// Searches a quality whose size lies in the window, by halving between two
// qualities whose sizes lie below and above it. 0 when none does.
uint16_t QualityInWindow(FramedRaster& raster, SizeWindow window, uint16_t below, uint16_t above) {
  while (below + 1 < above) {
    const auto middle = static_cast<uint16_t>((below + above) / 2);
    const uint32_t size = raster.Size(middle);
    if (size >= window.lower && size <= window.upper) return middle;
    (size < window.lower ? below : above) = middle;
  }
  return 0;
}

class QualitySweep : public testing::TestWithParam<const char*> {};

TEST_P(QualitySweep, SizeGrowsWithQualityAndEveryBracketedWindowIsHit) {
  if (!test::HaveCorpus()) GTEST_SKIP() << "no corpus";
  const std::vector<uint8_t> jpeg = test::ReadFile(test::CorpusFile(GetParam()));
  ASSERT_FALSE(jpeg.empty());
  OwnedBlock stream(test::MakeBlock(jpeg)), ycc, picture;
  const ReadOptions full{8, 8, 0};
  ASSERT_EQ(JpegToYccRaster(stream.get(), static_cast<uint32_t>(jpeg.size()), ycc.Receive(), &full, nullptr),
            XIF_OK);
  ASSERT_EQ(YccRasterToDib(ycc.get(), picture.Receive(), nullptr, nullptr), XIF_OK);
  ycc.Reset();

  for (uint32_t code = 0; code < kFrameCodeCount; ++code) {
    FrameSize frame{};
    if (!FrameSizeOf(code, &frame)) continue;
    FramedRaster raster(picture.get(), code);
    SCOPED_TRACE(testing::Message() << GetParam() << " at " << frame.width << " x " << frame.height);
    // Dense on the small frames, a few qualities on the large ones.
    const uint32_t step = frame.width * frame.height <= 640 * 480 ? 100 : 1000;
    std::vector<uint16_t> qualities;
    for (uint32_t q = codec::kQualityMin; q < codec::kQualityMax; q += step) {
      qualities.push_back(static_cast<uint16_t>(q));
    }
    qualities.push_back(codec::kQualityMax);
    uint32_t previous = 0;
    for (uint16_t q : qualities) {
      const uint32_t size = raster.Size(q);
      EXPECT_GE(size, previous) << "quality " << q;
      previous = size;
    }
    const uint32_t least = raster.Size(codec::kQualityMin), most = raster.Size(codec::kQualityMax);
    std::printf("%s %4u x %4u: %8u ... %8u", GetParam(), frame.width, frame.height, least, most);
    for (uint8_t size_class : {kSizeClassSmallest, kSizeClassMiddle, kSizeClassLargest}) {
      const SizeWindow window = SizeWindowFor(size_class, frame.width, frame.height, true);
      if (least > window.upper || most < window.lower) {
        std::printf("  class %u %u..%u out of reach", size_class, window.lower, window.upper);
        continue;
      }
      // The swept qualities next to the window, then halving between them.
      uint16_t found = 0, below = codec::kQualityMin, above = codec::kQualityMax;
      for (uint16_t q : qualities) {
        const uint32_t size = raster.Size(q);
        if (size >= window.lower && size <= window.upper) {
          found = q;
          break;
        }
        if (size < window.lower) below = q;
        if (size > window.upper && q < above) above = q;
      }
      if (found == 0) found = QualityInWindow(raster, window, below, above);
      EXPECT_NE(found, 0) << "class " << int(size_class) << " window " << window.lower << " ... "
                          << window.upper << " between qualities " << below << " and " << above;
      std::printf("  class %u at %u", size_class, found);
    }
    std::printf("  (%u encodes)\n", raster.encodes());
  }
}

INSTANTIATE_TEST_SUITE_P(Photos, QualitySweep,
                         testing::Values("photo_canon_hdr_NO.jpg", "photo_jolla.jpg",
                                         "photo_iphone_hdr_NO.jpg"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace molva::image
