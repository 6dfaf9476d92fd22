// mmr_builder.h - CCITT T.6 (MMR, Group 4) streams of bilevel pictures
// drawn in code, for test fixtures: the standard two-dimensional coding of
// each row against the row above (pass, vertical and horizontal modes,
// the white and black run-length codes with their make-up codes), ending
// with EOFB and zero bits up to the byte.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace molva::test {

// black(x, y): whether pixel (x, y), y counted from the top, is black.
std::vector<uint8_t> EncodeT6(uint32_t width, uint32_t height,
                              const std::function<bool(uint32_t, uint32_t)>& black);

// A drawn page like a scanned document: a first row white but for two
// pixels at its right end, a ring, slanted strokes from one to many pixels
// wide, and a staircase of black runs of many lengths, so that every mode
// and many run lengths of both colours occur. The same for the same size.
bool DrawnPagePixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// An all-white page: one vertical-mode V0 code a row.
std::vector<uint8_t> WhitePageT6(uint32_t width, uint32_t height);

// The rows of a drawn picture packed as a decoder gives them: ceil(width /
// 8) bytes a row, top row first, a set bit (from the high bit) for black.
std::vector<uint8_t> PackedBilevelRows(uint32_t width, uint32_t height,
                                       const std::function<bool(uint32_t, uint32_t)>& black);

}  // namespace molva::test
