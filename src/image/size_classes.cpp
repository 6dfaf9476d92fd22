// size_classes.cpp - the size windows: the cameras' table and the formula
// for every other picture size.
#include "image/size_classes.h"

#include <iterator>

namespace molva::image {
namespace {

// Each row holds finished bounds in the order lower, upper. They can't all be recomputed from the
// upper ones: for the largest class at 1280 x 960, 557568 is 90 % of 619520, where the formula
// takes 85 %.
struct SizeRow {
  uint32_t width, height;
  SizeWindow largest, middle, smallest;
};

// The first three rows equal the formula; the others are the cameras' own.
constexpr SizeRow kRows[] = {
    {3072, 2304, {3014052, 3545944}, {1508301, 1774472}, {754575, 887736}},
    {2048, 1536, {1342884, 1579864}, {672717, 791432}, {336783, 396216}},
    {1024, 768, {340183, 400216}, {171366, 201608}, {86108, 101304}},
    {1792, 1200, {691390, 813400}, {346970, 408200}, {173910, 204600}},
    {896, 600, {237762, 279720}, {119388, 140456}, {63682, 74920}},
    {1280, 960, {557568, 619520}, {277420, 308224}, {144691, 160768}},
    {640, 480, {144691, 160768}, {70694, 78848}, {35012, 38912}},
};
// One window for all three classes, below even the formula's smallest upper bound for 160 x 120,
// which is 19200 / 8 + 3000 = 5400.
constexpr SizeWindow kThumbnail{4080, 4800};

}  // namespace

// Width and height must match in that order. A 1200 x 1792 picture misses the table and gets the
// formula's largest upper bound 1082200, not 813400.
SizeWindow SizeWindowFor(uint8_t size_class, uint32_t width, uint32_t height, bool allow_thumbnail) {
  for (const SizeRow& row : kRows) {
    if (row.width == width && row.height == height) {
      return size_class == kSizeClassLargest    ? row.largest
             : size_class == kSizeClassSmallest ? row.smallest
                                                : row.middle;
    }
  }
  if (allow_thumbnail && width == 160 && height == 120) return kThumbnail;
  return FormulaWindow(size_class, width, height);
}

// For 800 x 600, n is 480000, so the windows are 209950 to 247000 (largest), 106250 to 125000
// (middle) and 53550 to 63000 (smallest). The lower bound is multiplied in 64 bits because upper x
// 85 passes 32 bits once upper exceeds about 50.5 million.
SizeWindow FormulaWindow(uint8_t size_class, uint32_t width, uint32_t height) {
  const uint32_t n = width * height;
  const uint32_t upper = size_class == kSizeClassLargest    ? n * 4 / 8 + 7000
                         : size_class == kSizeClassSmallest ? n / 8 + 3000
                                                            : n * 2 / 8 + 5000;
  // The integer part of upper x 0.85, exactly (floating point could land
  // just below a whole number, and differently on the x87 of the 32-bit
  // build).
  return {static_cast<uint32_t>(uint64_t{upper} * 85 / 100), upper};
}

ResultCode CheckSizeForFormat(uint16_t format_type, WriteOptions* options, uint32_t width, uint32_t height,
                              SizeMaxima* maxima) {
  *maxima = SizeMaxima{};
  // Each size listed below also has a row in kRows, and a new one needs a row there too, or
  // SizeWindowFor silently falls back to the formula.
  struct Size {
    uint32_t width, height;
  };
  // The sizes each format type takes from the cameras' table.
  static constexpr Size kType4[] = {{1280, 960}, {640, 480}};
  static constexpr Size kType5[] = {{1792, 1200}, {896, 600}, {640, 480}};
  static constexpr Size kType7[] = {{3072, 2304}, {2048, 1536}, {1024, 768}, {640, 480}};
  const Size* table = nullptr;
  size_t count = 0;
  switch (format_type) {
    case XIF_FORMAT_4:
      table = kType4, count = std::size(kType4);
      break;
    case XIF_FORMAT_5:
      table = kType5, count = std::size(kType5);
      break;
    case XIF_FORMAT_7:
      table = kType7, count = std::size(kType7);
      break;
    // The count stays 0, so no size matches and the formula serves every one.
    case XIF_FORMAT_256:
      break;
    default:
      return XIF_ERR_PARAM;
  }
  bool in_table = false;
  for (size_t i = 0; i < count; ++i) in_table |= table[i].width == width && table[i].height == height;
  if (format_type == XIF_FORMAT_4 && !in_table) return XIF_ERR_FORMAT;
  // A size counts as a table size only if this format type lists it. Type 7 at 1280 x 960 gets
  // 621400 from the formula for the largest class, although kRows holds 619520.
  auto window = [&](uint8_t size_class) {
    return in_table ? SizeWindowFor(size_class, width, height, false)
                    : FormulaWindow(size_class, width, height);
  };
  *maxima = {window(kSizeClassLargest).upper, window(kSizeClassMiddle).upper,
             window(kSizeClassSmallest).upper};
  // The cameras' 1792 x 1200 files are encoded finer than the others.
  if (format_type == XIF_FORMAT_5 && width == 1792 && height == 1200) {
    // This changes the caller's options, so a second call lowers the quality again: 1000 becomes
    // 750, then 562.
    options->Quality = static_cast<uint16_t>(uint32_t{options->Quality} * 3 / 4);
  }
  return XIF_OK;
}

void ClassifyWrittenSize(uint16_t format_type, uint32_t file_size, const SizeMaxima& maxima,
                         WriteOptions* options) {
  const bool widened =
      format_type == XIF_FORMAT_5 || format_type == XIF_FORMAT_7 || format_type == XIF_FORMAT_256;
  // For type 7 at 640 x 480 the smallest maximum 38912 widens to 44748, so a file of 44000 bytes
  // is class 1. For type 4 the same file is class 0.
  auto limit = [&](uint32_t maximum) {
    return widened ? static_cast<uint32_t>(uint64_t{maximum} * 115 / 100) : maximum;
  };
  if (file_size <= limit(maxima.smallest)) {
    options->SizeClass = kSizeClassSmallest;
  } else if (file_size <= limit(maxima.middle)) {
    options->SizeClass = kSizeClassMiddle;
  }
}

// A file of 100000 bytes at 640 x 480 gives 800000 / 1024 = 781 over 307200 / 1024 = 300.
Rational CompressedBitsPerPixelOf(uint32_t jpeg_size, uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t bits = uint64_t{jpeg_size} * 8;
  if (pixels / 1024 != 0) {
    return {static_cast<uint32_t>(bits / 1024), static_cast<uint32_t>(pixels / 1024)};
  }
  // An empty picture gets the denominator 1, so the result can always be divided.
  return {static_cast<uint32_t>(bits), static_cast<uint32_t>(pixels == 0 ? 1 : pixels)};
}

EncoderChoice EncoderChoiceFor(const Rational& compressed_bits_per_pixel) {
  if (compressed_bits_per_pixel.Denominator == 0) return {kSizeClassMiddle, 1000};
  // The fraction is dropped: 781 / 300 gives 2 and the middle class, and so would 2.99.
  const uint32_t quotient = compressed_bits_per_pixel.Numerator / compressed_bits_per_pixel.Denominator;
  if (quotient <= 1) return {kSizeClassSmallest, 400};
  if (quotient == 2) return {kSizeClassMiddle, 1000};
  return {kSizeClassLargest, 2500};
}

}  // namespace molva::image
