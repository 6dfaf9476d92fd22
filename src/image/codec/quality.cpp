// quality.cpp - the quality scale 50 ... 8067 mapped onto quantisation
// tables.
//
// The scale is continuous: the standard tables (ITU-T T.81 Annex K.1 and
// K.2) are multiplied by a factor that falls from 4 at quality 50 to 1/128
// at 8067, halving nine times at evenly spaced qualities and linear in
// between, so every quality step makes every table entry smaller or leaves
// it as it is, and a larger quality never gives coarser quantisation. At
// 8067 every entry is 1. The factor is computed in 24-bit fixed point with
// integers only, so every build makes the same tables. docs/quality.md has
// the measurement behind the two ends.

#include "image/codec/codec.h"

namespace molva::image::codec {
namespace {

// Natural (row by row) order.
constexpr uint16_t kStandardLuma[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,                                  //
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,                                  //
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,                                  //
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};                                 //
constexpr uint16_t kStandardChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,   //
                                          24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,   //
                                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,   //
                                          99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};  //

// The scale halves kHalvings times from 4 (2^26 in 24-bit fixed point).
constexpr uint32_t kHalvings = 9;
constexpr uint64_t kScaleAtMinQ24 = uint64_t{4} << 24;

uint16_t ScaledEntry(uint16_t standard, uint64_t scale_q24) {
  uint64_t v = (standard * scale_q24 + (uint64_t{1} << 23)) >> 24;
  return static_cast<uint16_t>(v < 1 ? 1 : (v > 255 ? 255 : v));
}

}  // namespace

uint64_t QuantScaleQ24ForQuality(uint16_t quality) {
  if (quality < kQualityMin) quality = kQualityMin;
  if (quality > kQualityMax) quality = kQualityMax;
  const uint32_t span = kQualityMax - kQualityMin;
  const uint32_t n = quality - kQualityMin;
  // The knot at or below n: knot i lies at span x i / kHalvings.
  uint32_t i = n * kHalvings / span;
  if (i >= kHalvings) return kScaleAtMinQ24 >> kHalvings;
  uint32_t from = span * i / kHalvings;
  uint32_t to = span * (i + 1) / kHalvings;
  uint64_t high = kScaleAtMinQ24 >> i;
  uint64_t low = high / 2;
  return high - (high - low) * (n - from) / (to - from);
}

double QuantScaleForQuality(uint16_t quality) {
  return static_cast<double>(QuantScaleQ24ForQuality(quality)) / static_cast<double>(uint64_t{1} << 24);
}

void QuantTablesForQuality(uint16_t quality, uint16_t luma[64], uint16_t chroma[64]) {
  const uint64_t scale_q24 = QuantScaleQ24ForQuality(quality);
  for (int i = 0; i < 64; ++i) {
    luma[i] = ScaledEntry(kStandardLuma[i], scale_q24);
    chroma[i] = ScaledEntry(kStandardChroma[i], scale_q24);
  }
}

}  // namespace molva::image::codec
