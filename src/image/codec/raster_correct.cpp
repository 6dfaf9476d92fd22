// raster_correct.cpp - the lens shading correction of the early 640 x 480
// cameras (see codec.h): luminance times 1 + 0.34 r^2, r measured from the
// centre in full-size pixels over the half diagonal.
#include <new>

#include "image/codec/codec.h"

namespace molva::image::codec {
namespace {

constexpr uint32_t kFullWidth = 640;
constexpr uint32_t kFullHeight = 480;
// (half diagonal)^2 at full size, in doubled coordinates: (640^2 + 480^2).
constexpr uint64_t kHalfDiagonal2x2 = uint64_t{kFullWidth} * kFullWidth + uint64_t{kFullHeight} * kFullHeight;

}  // namespace

uint32_t RasterCorrect(uint8_t* pixels, const CorrectDesc* desc, uint8_t* same_pixels,
                       const CorrectDesc* same_desc, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       uint32_t mode, size_t pixel_bytes) {
  if (pixels == nullptr || desc == nullptr || same_pixels != pixels || same_desc == nullptr || mode != 1) {
    return kFailed;
  }
  if (same_desc->width != desc->width || same_desc->height != desc->height) return kFailed;
  const uint32_t raster_width = desc->width;
  const uint32_t raster_height = desc->height;
  if (raster_width == 0 || raster_height == 0 || raster_width > 0xFFFF || raster_height > 0xFFFF)
    return kFailed;
  if (x > raster_width || width > raster_width - x || y > raster_height || height > raster_height - y) {
    return kFailed;
  }
  const size_t stride = (static_cast<size_t>(raster_width) * 3 + 3) / 4 * 4;
  if (stride * raster_height > pixel_bytes) return kFailed;

  // The gain of each column's share of r^2 (in doubled full-size
  // coordinates, so pixel centres fall on integers), computed once.
  auto* column_part = new (std::nothrow) uint64_t[width];
  if (column_part == nullptr) return kCorrectNoMemory;
  for (uint32_t i = 0; i < width; ++i) {
    // Doubled distance from the centre: (2 (x + 0.5) - w) x 640 / w.
    int64_t dx = (static_cast<int64_t>(2 * (x + i) + 1) - raster_width) * kFullWidth / raster_width;
    column_part[i] = static_cast<uint64_t>(dx * dx);
  }
  for (uint32_t j = 0; j < height; ++j) {
    int64_t dy = (static_cast<int64_t>(2 * (y + j) + 1) - raster_height) * kFullHeight / raster_height;
    const uint64_t row_part = static_cast<uint64_t>(dy * dy);
    uint8_t* row = pixels + (y + j) * stride + static_cast<size_t>(x) * 3;
    for (uint32_t i = 0; i < width; ++i) {
      // gain = 1 + 0.34 r^2 in 16-bit fixed point; r^2 = d^2 / half diagonal^2.
      uint64_t gain = 65536 + kShadingGainQ16 * (column_part[i] + row_part) / kHalfDiagonal2x2;
      uint64_t value = (row[3 * i] * gain + 32768) >> 16;
      row[3 * i] = static_cast<uint8_t>(value > 255 ? 255 : value);
    }
  }
  delete[] column_part;
  return kOk;
}

}  // namespace molva::image::codec
