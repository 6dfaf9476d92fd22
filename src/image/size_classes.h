// size_classes.h - the size classes of the JPEG files written from DIBs:
// for each picture size and class, the window of file sizes in bytes that
// the cameras' own files of that size and quality setting fall into.
#pragma once

#include <cstdint>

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

}  // namespace molva::image
