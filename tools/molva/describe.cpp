// describe.cpp - words for warning bits and file kinds (see describe.h).
#include "describe.h"

#include <cinttypes>
#include <cstdio>

namespace molva::cli {

std::vector<WarningBit> WarningBitsOf(uint32_t warnings) {
  // The rows come from the MOLVA_WARNING_BITS list, with each name spelt as its identifier there.
  // The table is static and the strings are literals, so the pointers in the returned bits stay
  // valid.
  static const WarningBit kTable[] = {
#define MOLVA_WARNING_ROW(mask, name, meaning) {mask, #name, meaning},
      MOLVA_WARNING_BITS(MOLVA_WARNING_ROW)
#undef MOLVA_WARNING_ROW
  };
  std::vector<WarningBit> bits;
  // Goes from the lowest bit up; shifting out of bit 31 gives 0 and ends the loop.
  for (uint32_t mask = 1; mask != 0; mask <<= 1) {
    if ((warnings & mask) == 0) continue;
    // Stays as it is when no row matches, so a set bit is reported even without a name.
    WarningBit bit{mask, "unknown", "a warning bit without a name"};
    for (const WarningBit& row : kTable) {
      if (row.mask == mask) bit = row;
    }
    bits.push_back(bit);
  }
  return bits;
}

const char* FileKindName(uint16_t file_kind) {
  switch (file_kind) {
    case XIF_KIND_JPEG:
      return "JPEG";
    case XIF_KIND_TIFF:
      return "TIFF";
    case XIF_KIND_WAVE:
      return "WAVE";
    case XIF_KIND_COMBINED_JPEG:
      return "combined file (JPEG image)";
    case XIF_KIND_COMBINED_TIFF:
      return "combined file (TIFF image)";
    case XIF_KIND_AVI:
      return "AVI";
    case XIF_KIND_TIFF_RGB:
      return "TIFF (RGB with thumbnail)";
    case XIF_KIND_TIFF_BILEVEL:
      return "TIFF (bilevel)";
    case XIF_KIND_QUICKTIME:
      return "QuickTime";
    case 0:
      return "none";
    default:
      return "unknown";
  }
}

std::string WarningLines(uint32_t warnings) {
  if (warnings == 0) return "  warnings: none\n";
  char line[128];
  std::snprintf(line, sizeof line, "  warnings: 0x%08" PRIx32 "\n", warnings);
  std::string text = line;
  for (const WarningBit& bit : WarningBitsOf(warnings)) {
    // The mask is padded to eight places so that the meanings line up. The meaning is appended
    // outside the fixed buffer, so its length is not limited by it.
    std::snprintf(line, sizeof line, "    0x%-8" PRIx32 " ", bit.mask);
    text += line + std::string(bit.meaning) + "\n";
  }
  return text;
}

Json JsonWarnings(uint32_t warnings) {
  Json bits = Json::array();
  for (const WarningBit& bit : WarningBitsOf(warnings)) {
    bits.push_back({{"mask", bit.mask}, {"name", bit.name}, {"meaning", bit.meaning}});
  }
  return bits;
}

// The member order in the class matters: block_ and size_ are set to 0 before result_ is
// initialised, so the values this call stores are not overwritten afterwards.
FileBlock::FileBlock(const std::string& file_name)
    : result_(CreateMemFromFile(&block_, file_name.c_str(), &size_)) {}

FileBlock::~FileBlock() {
  // A block of 0 means that there is nothing to free.
  if (block_ != 0) MemBlockFree(block_);
}

}  // namespace molva::cli
