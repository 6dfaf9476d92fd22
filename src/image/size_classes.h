// size_classes.h - the size classes of the JPEG files written from DIBs:
// for each picture size and class, the window of file sizes in bytes that
// the cameras' own files of that size and quality setting fall into.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "molva.h"

namespace molva::image {

// The class byte of the write options: 2 largest files, 0 middle, 1
// smallest; any value other than 1 and 2 is the middle class.
inline constexpr uint8_t kSizeClassLargest = 2;
inline constexpr uint8_t kSizeClassMiddle = 0;
inline constexpr uint8_t kSizeClassSmallest = 1;

struct SizeWindow {
  uint32_t lower;
  uint32_t upper;
};

// The window of a class for a picture size: the cameras' table for their
// picture sizes (3072 x 2304, 2048 x 1536, 1024 x 768, 1792 x 1200,
// 896 x 600, 1280 x 960, 640 x 480, and 160 x 120 only when the caller
// allows it), else the formula, with n = width x height in 32-bit
// arithmetic: upper = n x 4 / 8 + 7000 (largest), n x 2 / 8 + 5000
// (middle), n / 8 + 3000 (smallest); lower = the integer part of
// upper x 0.85.
SizeWindow SizeWindowFor(uint8_t size_class, uint32_t width, uint32_t height, bool allow_thumbnail);
// The formula's window alone, whatever the picture size.
SizeWindow FormulaWindow(uint8_t size_class, uint32_t width, uint32_t height);

// The largest file size of each class for a picture size and format type:
// the upper bounds of the largest (2), middle (0) and smallest (1) class.
struct SizeMaxima {
  uint32_t largest;
  uint32_t middle;
  uint32_t smallest;
};

// The picture-size check of a format type before a write, and the maxima
// of its classes:
//   4    1280 x 960 and 640 x 480 only (the cameras' table), else 37;
//   5    1792 x 1200 (and the options' quality lowered to quality x 3 / 4
//        first), 896 x 600 and 640 x 480 from the table, any other size by
//        the formula;
//   7    3072 x 2304, 2048 x 1536, 1024 x 768 and 640 x 480 from the
//        table, any other size by the formula;
//   256  the formula for every size;
// any other format type gives 21. *maxima is zero on failure.
ResultCode CheckSizeForFormat(uint16_t format_type, WriteOptions* options, uint32_t width, uint32_t height,
                              SizeMaxima* maxima);

// After the final encode: the class the written file fell into, stored in
// the options' SizeClass. For format types 5, 7 and 256 each maximum is
// first widened by 15 % (the integer part of maximum x 1.15, computed
// exactly). A size not above the smallest class's maximum gives class 1,
// else one not above the middle class's maximum class 0; a larger file
// leaves the byte as it was.
void ClassifyWrittenSize(uint16_t format_type, uint32_t file_size, const SizeMaxima& maxima,
                         WriteOptions* options);

// CompressedBitsPerPixel of a JPEG file written from a picture: the stream's
// size in bits over the number of pixels, both counted in units of 1024
// (size x 8 / 1024 over width x height / 1024, integer parts), as the
// cameras write it. A picture of fewer than 1024 pixels would get the
// denominator 0, which no reader can divide by; it gets the exact value
// size x 8 over width x height instead.
Rational CompressedBitsPerPixelOf(uint32_t jpeg_size, uint32_t width, uint32_t height);

// The size class and starting quality with which a conversion re-encodes a
// picture whose records give this CompressedBitsPerPixel, by the integer
// quotient of numerator and denominator: 0 or 1 the smallest class at 400,
// 2 the middle class at 1000, 3 and more the largest class at 2500. A
// denominator of 0 (the quotient is undefined, and no writer of this
// library makes one) takes the middle class at 1000: the class that every
// class byte other than 1 and 2 means.
struct EncoderChoice {
  uint8_t size_class;
  uint16_t quality;
};
EncoderChoice EncoderChoiceFor(const Rational& compressed_bits_per_pixel);

}  // namespace molva::image
