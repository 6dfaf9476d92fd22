// size_classes.cpp - the size windows: the cameras' table and the formula
// for every other picture size.
#include "image/size_classes.h"

namespace molva::image {
namespace {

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
constexpr SizeWindow kThumbnail{4080, 4800};

}  // namespace

SizeWindow SizeWindowFor(uint8_t size_class, uint32_t width, uint32_t height, bool allow_thumbnail) {
  for (const SizeRow& row : kRows) {
    if (row.width == width && row.height == height) {
      return size_class == kSizeClassLargest    ? row.largest
             : size_class == kSizeClassSmallest ? row.smallest
                                                : row.middle;
    }
  }
  if (allow_thumbnail && width == 160 && height == 120) return kThumbnail;
  const uint32_t n = width * height;
  const uint32_t upper = size_class == kSizeClassLargest    ? n * 4 / 8 + 7000
                         : size_class == kSizeClassSmallest ? n / 8 + 3000
                                                            : n * 2 / 8 + 5000;
  // The integer part of upper x 0.85, exactly (floating point could land
  // just below a whole number, and differently on the x87 of the 32-bit
  // build).
  return {static_cast<uint32_t>(uint64_t{upper} * 85 / 100), upper};
}

}  // namespace molva::image
