// dib_source.h - a packed DIB given to the DIB tools, as it lies in its
// locked block (inside the codec layer).
#pragma once

#include <cstdint>

#include "image/dib.h"

namespace molva::image::codec {

inline constexpr uint32_t kBadArgument = 1;

// Header, optional masks, colour table and rows of a source DIB.
struct SourceDib {
  DibHeader header;
  uint32_t width = 0;
  uint32_t rows = 0;
  bool top_down = false;
  uint32_t stride = 0;
  uint8_t* pixels = nullptr;
  uint32_t palette[256] = {};  // 0x00RRGGBB as stored (B, G, R, reserved)
  uint32_t masks[3] = {};      // red, green, blue for BI_BITFIELDS
};

// false when the block does not hold a DIB of 1, 4, 8, 16, 24 or 32 bits
// (uncompressed, or BI_BITFIELDS for 16 and 32) whose rows all lie inside
// it.
bool ParseDib(const LockedPixels& block, SourceDib* d);
// The row of image row y (0 = top).
uint8_t* Row(const SourceDib& d, uint32_t y);

}  // namespace molva::image::codec
