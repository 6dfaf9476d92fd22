// quality_search.cpp - FindQualityForSize (see quality_search.h).
#include "image/quality_search.h"

#include "image/conversion.h"
#include "image/progress.h"
#include "image/raster_stream.h"
#include "image/size_classes.h"

namespace molva::image {
namespace {

uint16_t BringIntoRange(uint16_t quality) {
  return quality < codec::kQualityMin   ? codec::kQualityMin
         : quality > codec::kQualityMax ? codec::kQualityMax
                                        : quality;
}

// One pass: the stream's size at quality q, its bytes dropped piece by
// piece, with the pass number reported again after each piece.
ResultCode MeasurePass(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                       uint32_t height, Progress& report, uint32_t* size) {
  uint32_t total = 0;
  const ResultCode result =
      EncodeRasterPieces(state, raster, quality, width, height, [&](const uint8_t*, uint32_t count) {
        total += count;
        return report.Pass(state.pass) ? XIF_OK : XIF_ERR_CANCELLED;
      });
  if (result == XIF_OK) *size = total;
  return result;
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
