// picture_builders.h - pictures for the codec tests, built in code: packed
// DIBs of every bit count, YCbCr rasters, and a natural-looking test
// picture, plus readers for the rows the library and the peers give back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "molva.h"

namespace molva::test {

struct Bgr {
  uint8_t b, g, r;
};

// A 24-bit bottom-up packed DIB (40-byte header, no colour table) whose
// pixel (x, y), y counted from the top, is colour(x, y).
std::vector<uint8_t> Dib24(uint32_t width, uint32_t height,
                           const std::function<Bgr(uint32_t, uint32_t)>& colour, int32_t x_ppm = 0,
                           int32_t y_ppm = 0);

// A packed DIB of any bit count: header (biCompression as given), the
// masks of BI_BITFIELDS (red, green, blue) behind a 40-byte header, the
// colour table (entries 0x00RRGGBB), and rows bottom-up whose pixel value
// (an index, or the packed 16 or 32-bit value) is value(x, y).
std::vector<uint8_t> DibOfBits(uint32_t width, uint32_t height, uint16_t bits, uint32_t compression,
                               const std::vector<uint32_t>& palette, const std::array<uint32_t, 3>& masks,
                               const std::function<uint32_t(uint32_t, uint32_t)>& value);

// A smooth picture with edges and fine detail, like a photograph: the
// same for the same size.
Bgr NaturalPixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
std::vector<uint8_t> NaturalDib(uint32_t width, uint32_t height);

// The pixels of a 24-bit packed DIB (bottom-up or top-down), top row
// first, 3 bytes each (blue, green, red), without padding.
std::vector<uint8_t> DibPixels(const std::vector<uint8_t>& dib);
// The width and height of a packed DIB's header.
uint32_t DibWidth(const std::vector<uint8_t>& dib);
int32_t DibHeight(const std::vector<uint8_t>& dib);
// The pixels of a 24-bit BMP file (as djpeg -bmp writes it), top row first.
std::vector<uint8_t> BmpPixels(const std::vector<uint8_t>& bmp, uint32_t* width, uint32_t* height);

// The largest difference of two equally long byte runs, and their PSNR in
// dB (infinite for equal runs).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The live memory blocks, to check that a call left nothing allocated.
uint32_t LiveBlocks();

// The JPEG stream (SOI ... EOI: DQT, SOF0 with 4:2:2 sampling, the
// standard DHT tables, SOS, no JFIF or Exif segment) of a 24-bit DIB,
// through the library's encoder at the quality given.
// A packed DIB as BMP file bytes: the 14-byte file header in front (the
// pixels right behind a 40-byte header, no colour table).
std::vector<uint8_t> BmpOfDib(const std::vector<uint8_t>& dib);
std::vector<uint8_t> JpegOfDib(const std::vector<uint8_t>& dib, uint16_t quality = 3000);
// The stream without its DHT segments, as motion-JPEG frames store it.
std::vector<uint8_t> WithoutDht(const std::vector<uint8_t>& jpeg);

// The samples of an uncompressed TIFF picture of a 24-bit DIB, top row
// first: 4:2:2 units (Y0, Y1, Cb, Cr; the chroma of the pair's first pixel,
// the JFIF equations), chunky RGB, or RGB in three planes.
std::vector<uint8_t> YccUnitsOfDib(const std::vector<uint8_t>& dib);
std::vector<uint8_t> RgbOfDib(const std::vector<uint8_t>& dib, bool planar = false);

}  // namespace molva::test
