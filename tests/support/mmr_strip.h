// mmr_strip.h - CCITT T.6 (Group 4) data of bilevel pictures for the MMR
// fixtures, encoded by libtiff in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace molva::test {

// The T.6 data of a width x height picture whose pixel (x, y), y counted
// from the top, is black when black(x, y); one strip, no TIFF around it.
// Empty when libtiff fails.
std::vector<uint8_t> MmrStrip(uint32_t width, uint32_t height,
                              const std::function<bool(uint32_t, uint32_t)>& black);

}  // namespace molva::test
