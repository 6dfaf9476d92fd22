// jpeg_fuzzer.cpp - libFuzzer entry point: JpegToYccRaster and
// YccRasterToDib over any stream, at the scale the first byte chooses.
// Properties: a result from the table, a raster only on success, and
// nothing left allocated.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/drivers.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace {

// A read cursor over the fuzz input. It borrows the bytes, and offset never passes size, so size -
// offset cannot wrap.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

// Pull callback for the decoder: a short count means the input is running out, and 0 means it is
// used up.
uint32_t Read(void* state, uint8_t* destination, uint32_t wanted) {
  auto* s = static_cast<Source*>(state);
  size_t n = s->size - s->offset < wanted ? s->size - s->offset : wanted;
  if (n > 0) std::memcpy(destination, s->data + s->offset, n);
  s->offset += n;
  return static_cast<uint32_t>(n);
}

// Pictures beyond 16 megapixels only cost time here.
bool Small(const uint8_t* data, size_t size) {
  Source source{data, size, 0};
  molva::image::codec::JpegInfo info{};
  molva::image::codec::JpegDecoder* decoder = nullptr;
  // A stream that does not open counts as small, so broken headers still reach JpegToYccRaster and
  // its error paths.
  if (molva::image::codec::JpegDecodeOpen(Read, &source, &info, &decoder) != 0) return true;
  molva::image::codec::JpegDecodeClose(decoder);
  return uint64_t{info.width} * info.height <= (16u << 20);
}

void Fail(const char* what) {
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace molva;
  if (size < 1 || !Small(data + 1, size - 1)) return 0;
  static const uint8_t kScales[] = {8, 2, 1};
  // Base-3 digits of the first byte pick the two scales: 5 gives index 2 (1 eighth) across and
  // index 1 (2 eighths) down.
  const ReadOptions options{kScales[data[0] % 3], kScales[(data[0] / 3) % 3], 0};
  // Counted before the inner scope, whose end destroys the OwnedBlocks; comparing inside it would
  // count blocks still in use.
  const uint32_t live = platform::MemLiveBlocks();
  {
    OwnedBlock block(test::MakeBlock(std::vector<uint8_t>(data + 1, data + size)));
    OwnedBlock raster, dib;
    ResultCode result = image::JpegToYccRaster(block.get(), static_cast<uint32_t>(size - 1), raster.Receive(),
                                               &options, nullptr);
    if (result != XIF_OK && result != XIF_ERR_DECODER && result != XIF_ERR_MEMORY) Fail("unexpected result");
    // Catches both mismatches: success with no raster, and an error that leaves one behind.
    if ((result == XIF_OK) != static_cast<bool>(raster)) Fail("a raster without success or none with it");
    if (result == XIF_OK && image::YccRasterToDib(raster.get(), dib.Receive(), nullptr, nullptr) != XIF_OK) {
      Fail("the decoder's raster does not convert");
    }
  }
  if (platform::MemLiveBlocks() != live) Fail("blocks left allocated");
  return 0;
}
