// quality_search.cpp - FindQualityForSize (see quality_search.h).
#include "image/quality_search.h"

#include "image/conversion.h"
#include "image/dib.h"
#include "image/progress.h"
#include "image/size_classes.h"

namespace molva::image {
namespace {

uint16_t BringIntoRange(uint16_t quality) {
  return quality < codec::kQualityMin   ? codec::kQualityMin
         : quality > codec::kQualityMax ? codec::kQualityMax
                                        : quality;
}

// The encoder of one pass, closed (and forgotten by the feed) when it goes.
class PassEncoder {
 public:
  explicit PassEncoder(ConversionState& state) : state_(state) {}
  ~PassEncoder() {
    codec::JpegEncodeClose(state_.encoder);
    state_.encoder = nullptr;
    state_.row_cursor = state_.rows_end = nullptr;
  }
  PassEncoder(const PassEncoder&) = delete;
  PassEncoder& operator=(const PassEncoder&) = delete;

 private:
  ConversionState& state_;
};

// One pass: the stream's size at quality q, its bytes dropped piece by piece.
ResultCode MeasurePass(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                       uint32_t height, Progress& report, uint32_t* size) {
  LockedPixels rows(raster);
  if (!rows.ok()) return XIF_ERR_MEMORY;
  if (uint64_t{width} * 3 * height > rows.size()) return XIF_ERR_PARAM;
  StartEncoderFeed(state, rows.data(), width * 3, height);
  PassEncoder scope(state);
  const codec::EncodeParams params = codec::MakeEncodeParams(quality, 0);
  const codec::EncodeImageDesc image = codec::MakeEncodeImageDesc(width, height);
  if (codec::JpegEncodeOpen(&params, &image, EncoderRowCallback, &state.bytes_per_row, &state.encoder) !=
      codec::kOk) {
    return XIF_ERR_ENCODER;
  }
  uint32_t total = 0;
  for (;;) {
    uint32_t count = 0;
    const uint32_t status = codec::JpegEncodeChunk(state.encoder, state.chunk, kChunkBufferSize, &count);
    if (status != codec::kChunkMore && status != codec::kChunkDone) return XIF_ERR_ENCODER;
    total += count;
    if (!report.Pass(state.pass)) return XIF_ERR_CANCELLED;
    if (status == codec::kChunkDone) break;
  }
  *size = total;
  return XIF_OK;
}

}  // namespace

ResultCode FindQualityForSize(MemBlock raster, codec::EncodeParams* params, const WriteOptions* options,
                              const ProgressRecord* progress, uint32_t width, uint32_t height,
                              bool allow_thumbnail) {
  if (params == nullptr || options == nullptr || width == 0 || height == 0) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_ENCODER;
  ConversionState& state = slot.state();
  // 1. The start, the interval and the pass counter.
  uint16_t q = BringIntoRange(options->Quality);
  uint32_t lo = codec::kQualityMin, hi = codec::kQualityMax;
  state.pass = 0;
  const SizeWindow window = SizeWindowFor(options->SizeClass, width, height, allow_thumbnail);
  // 2. Progress.
  Progress report(options->ProgressMode, progress, DialogTemplate::kAdjustUs, DialogTemplate::kAdjustJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  for (;;) {
    // 3. The pass number.
    ++state.pass;
    if (!report.Pass(state.pass)) return XIF_ERR_CANCELLED;
    // 4. - 6. The size at q.
    uint32_t size = 0;
    const ResultCode result = MeasurePass(state, raster, q, width, height, report, &size);
    if (result != XIF_OK) return result;
    // 7. Inside the window: done.
    if (size >= window.lower && size <= window.upper) break;
    if (size < window.lower) {
      lo = uint32_t{q} + 1;
    } else {
      hi = q;
    }
    // 8. The middle of what is left.
    const auto next = static_cast<uint16_t>((lo + hi) / 2);
    if (state.pass == options->PassLimit) {
      q = next;
      break;
    }
    if (lo > hi || next == q) break;
    q = next;
  }
  // 9. The result.
  params->quality = q;
  params->quality_again = q;
  report.Close();
  return XIF_OK;
}

}  // namespace molva::image
