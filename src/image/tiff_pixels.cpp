// tiff_pixels.cpp - TIFF pixels at full or reduced size (see
// tiff_pixels.h).
#include "image/tiff_pixels.h"

#include "image/dib.h"

namespace molva::image {

namespace {

constexpr uint32_t kGroupPixels = 32;  // the reduction across works on groups of 32 pixels

uint32_t StepOf(uint8_t eighths) { return eighths == 0 ? 1 : 8u / eighths; }

// A new block of a 40-byte header and rows x stride bytes, its header
// written; 16 when it cannot be made.
ResultCode NewRaster(uint32_t width, uint32_t rows, uint32_t stride, uint32_t size_image, int32_t x_ppm,
                     int32_t y_ppm, OwnedBlock* block) {
  const uint32_t size = RasterSize(kDibHeaderSize, stride, rows);
  if (size == 0 || !block->Allocate(size)) return XIF_ERR_MEMORY;
  LockedPixels pixels(block->get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(rows);
  header.size_image = size_image;
  header.x_pels_per_meter = x_ppm;
  header.y_pels_per_meter = y_ppm;
  WriteDibHeader(pixels.bytes(), header);
  return XIF_OK;
}

}  // namespace

Steps StepsOf(const ReadOptions& options) {
  return Steps{StepOf(options.HorizontalScale), StepOf(options.VerticalScale)};
}

UnitGrid YccUnitGrid(uint32_t width, uint32_t height, Steps steps) {
  UnitGrid grid;
  const uint32_t units_per_row = width / 2 + width % 2;
  grid.row_bytes = uint64_t{units_per_row} * 4;
  grid.unit_stride = 4 * steps.x;
  if (steps.x == 1) {
    grid.units = units_per_row;
    grid.pixels = width;
  } else {
    const uint64_t used =
        width % kGroupPixels == 0 ? uint64_t{width} * 2 : uint64_t{width / kGroupPixels} * 64;
    grid.units = static_cast<uint32_t>(used / grid.unit_stride);
    grid.pixels = grid.units * 2;
  }
  grid.row_step = steps.y;
  grid.rows = height / steps.y;
  return grid;
}

ResultCode YccUnitsToRaster(const uint8_t* data, uint64_t size, uint32_t width, uint32_t height, Steps steps,
                            int32_t x_pels_per_meter, int32_t y_pels_per_meter, MemBlock* raster) {
  const UnitGrid grid = YccUnitGrid(width, height, steps);
  if (grid.pixels == 0 || grid.rows == 0 || size < grid.DataSize(height)) return XIF_ERR_FORMAT;
  const uint32_t stride = DibStride(grid.pixels, 24);
  if (stride == 0) return XIF_ERR_MEMORY;
  OwnedBlock out;
  ResultCode result = NewRaster(grid.pixels, grid.rows, stride, RasterSize(0, stride, grid.rows),
                                x_pels_per_meter, y_pels_per_meter, &out);
  if (result != XIF_OK) return result;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  // The raster's extent was made for grid.rows x stride and the data
  // checked for the picture's rows, so every row pointer below stays
  // inside.
  for (uint32_t r = 0; r < grid.rows; ++r) {
    const uint8_t* unit = data + uint64_t{r} * grid.row_step * grid.row_bytes;
    uint8_t* to = pixels.data() + kDibHeaderSize + size_t{r} * stride;
    uint32_t left = grid.pixels;
    for (uint32_t u = 0; u < grid.units && left > 0; ++u, unit += grid.unit_stride) {
      to[0] = unit[0];
      to[1] = unit[2];
      to[2] = unit[3];
      to += 3;
      if (--left == 0) break;  // an odd width: the last unit's second pixel lies outside
      to[0] = unit[1];
      to[1] = unit[2];
      to[2] = unit[3];
      to += 3;
      --left;
    }
  }
  pixels.Unlock();
  *raster = out.Release();
  return XIF_OK;
}

ResultCode RgbSamplesToRaw(const uint8_t* data, uint64_t size, uint32_t width, uint32_t height,
                           uint16_t planar, Steps steps, int32_t x_pels_per_meter, int32_t y_pels_per_meter,
                           MemBlock* raw) {
  const uint32_t w = width / steps.x;
  const uint32_t h = height / steps.y;
  const uint64_t plane = uint64_t{width} * height;
  if (w == 0 || h == 0 || size / 3 < plane) return XIF_ERR_FORMAT;
  // The kept samples, without row padding, w x 3 bytes per row.
  const uint64_t out_row = uint64_t{w} * 3;
  if (out_row > 0xFFFFFFFFu) return XIF_ERR_MEMORY;
  OwnedBlock out;
  ResultCode result =
      NewRaster(w, h, static_cast<uint32_t>(out_row), 0, x_pels_per_meter, y_pels_per_meter, &out);
  if (result != XIF_OK) return result;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  uint8_t* to = pixels.data() + kDibHeaderSize;
  if (planar == 2) {
    // Three planes in, three planes (of the kept size) out.
    const uint64_t out_plane = uint64_t{w} * h;
    for (uint32_t c = 0; c < 3; ++c) {
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* from = data + c * plane + uint64_t{y} * steps.y * width;
        uint8_t* row = to + c * out_plane + uint64_t{y} * w;
        for (uint32_t x = 0; x < w; ++x) row[x] = from[uint64_t{x} * steps.x];
      }
    }
  } else {
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* from = data + uint64_t{y} * steps.y * width * 3;
      uint8_t* row = to + uint64_t{y} * out_row;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* pixel = from + uint64_t{x} * steps.x * 3;
        row[3 * x] = pixel[0];
        row[3 * x + 1] = pixel[1];
        row[3 * x + 2] = pixel[2];
      }
    }
  }
  pixels.Unlock();
  *raw = out.Release();
  return XIF_OK;
}

}  // namespace molva::image
