// mmr_fuzzer.cpp - libFuzzer entry point: MmrToBilevelRaster over any data.
// The first five bytes choose the width and height (up to 2047 each) and
// the two scales; the rest is the compressed data, in pieces of the first
// strip's size. Properties: a result from the table, the raster's size
// from the scaled picture on success, and nothing left allocated.
#include <cstdio>
#include <cstdlib>

#include "core/blocks.h"
#include "image/drivers.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molva;
  if (size < 6) return 0;
  static const uint8_t kScales[] = {8, 2, 1};
  IfdRecord ifd0{};
  ifd0.ImageWidth = (data[0] | (data[1] << 8)) & 0x7FF;
  ifd0.ImageLength = (data[2] | (data[3] << 8)) & 0x7FF;
  const ReadOptions options{kScales[data[4] % 3], kScales[(data[4] / 3) % 3], 0};
  ifd0.StripByteCounts[0] = 1 + data[4] / 9;
  const uint32_t live = platform::MemLiveBlocks();
  {
    OwnedBlock block(test::MakeBlock(std::vector<uint8_t>(data + 5, data + size)));
    OwnedBlock raster;
    uint32_t raster_size = 0;
    ResultCode result = image::MmrToBilevelRaster(block.get(), static_cast<uint32_t>(size - 5),
                                                  raster.Receive(), &raster_size, &options, nullptr, ifd0);
    if (result != XIF_OK && result != XIF_ERR_MMR && result != XIF_ERR_FORMAT && result != XIF_ERR_MEMORY) {
      Fail("unexpected result");
    }
    if (result == XIF_OK) {
      const uint32_t w = options.HorizontalScale * ifd0.ImageWidth / 8,
                     h = options.VerticalScale * ifd0.ImageLength / 8;
      const uint32_t b = (w + 7) / 8, padded = (b + 3) / 4 * 4;
      if (!raster || raster_size != padded * h) Fail("the raster's size is not the scaled picture's");
    } else if (raster) {
      Fail("a raster without success");
    }
  }
  if (platform::MemLiveBlocks() != live) Fail("blocks left allocated");
  return 0;
}
