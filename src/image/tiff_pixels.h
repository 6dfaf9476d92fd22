// tiff_pixels.h - the uncompressed pixels of a TIFF file at full or reduced
// size, laid out for the codec drivers: YCbCr 4:2:2 units expanded into a
// YccRaster, and RGB samples (chunky or planar) behind the DIB header that
// RgbRasterToDib takes.
//
// Reduction keeps pixels, it does not average them: a step s across keeps
// every s-th pixel (for 4:2:2 data every s-th unit of two pixels), a step
// down keeps every s-th row. Steps are 1, 4 or 8 (8 / the scale in
// eighths).
//
// The headers describe exactly the pixels produced: width and height are
// the numbers of pixels and rows written, never ImageWidth / step when the
// reduction yields another number. A size that leaves no pixel, or pixel
// data shorter than the image, gives 37.
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "molva.h"

namespace molva::image {

// Steps from the read options: 8 / scale across and down.
struct Steps {
  uint32_t x = 1;
  uint32_t y = 1;
  bool Full() const { return x == 1 && y == 1; }
};
Steps StepsOf(const ReadOptions& options);

// Where the kept 4:2:2 units of a width x height picture lie, for a
// reduction by the steps. Rows of the picture hold ceil(width / 2) units of
// four bytes (Y0, Y1, Cb, Cr for two pixels).
//
// Across, step 1 keeps every unit of a row. A larger step works on whole
// groups of 32 pixels: the bytes of a row that are used are 2 x width when
// the width is a multiple of 32, else (width / 32) x 64, and one unit is
// kept out of every step units of them, so that a width of 1000 at step 8
// gives 31 groups of four pixels (124). Down, row 0 and every step-th row
// after it are kept, height / step rows in all.
struct UnitGrid {
  uint64_t row_bytes = 0;    // bytes of one picture row
  uint32_t unit_stride = 0;  // bytes from one kept unit to the next (4 x step)
  uint32_t units = 0;        // kept units per row
  uint32_t pixels = 0;       // pixels per produced row (width at step 1, else 2 x units)
  uint32_t row_step = 0;     // picture rows from one kept row to the next
  uint32_t rows = 0;         // rows produced
  // Bytes of 4:2:2 data the picture needs (its rows, in full).
  uint64_t DataSize(uint32_t height) const { return row_bytes * height; }
};
UnitGrid YccUnitGrid(uint32_t width, uint32_t height, Steps steps);

// The 4:2:2 units of a width x height picture (data, size bytes) reduced
// by the steps and expanded to a new YccRaster: each kept unit gives the
// pixels (Y0, Cb, Cr) and (Y1, Cb, Cr). The raster's header carries the
// pixels per meter given. 37: no pixel, or fewer than the picture's bytes;
// 16.
ResultCode YccUnitsToRaster(const uint8_t* data, uint64_t size, uint32_t width, uint32_t height, Steps steps,
                            int32_t x_pels_per_meter, int32_t y_pels_per_meter, MemBlock* raster);

// The RGB samples of a width x height picture (data, size bytes; planar 2:
// three planes of red, green and blue, any other value: chunky rows of red,
// green, blue) reduced by the steps into a new block: the 40-byte header
// of the DIB to make (width / step x height / step, 24 bits, biSizeImage
// 0, the pixels per meter given) and the kept samples, in the planar
// layout given. 37: no pixel, or fewer than the picture's bytes; 16.
ResultCode RgbSamplesToRaw(const uint8_t* data, uint64_t size, uint32_t width, uint32_t height,
                           uint16_t planar, Steps steps, int32_t x_pels_per_meter, int32_t y_pels_per_meter,
                           MemBlock* raw);

}  // namespace molva::image
