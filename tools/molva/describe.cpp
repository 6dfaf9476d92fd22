// describe.cpp - words for warning bits and file kinds (see describe.h).
#include "describe.h"

#include <cinttypes>
#include <cstdio>

#include "platform/platform.h"

namespace molva::cli {

// Turns warning words and file kinds into text, and holds a loaded file's block for as long as a
// FileBlock lives. Text and JSON output both get their warnings from WarningBitsOf, so they list
// the same bits in the same order, lowest first. A bit without a table row is still reported.
std::vector<WarningBit> WarningBitsOf(uint32_t warnings) {
  static const WarningBit kTable[] = {
#define MOLVA_WARNING_ROW(mask, name, meaning) {mask, #name, meaning},
      MOLVA_WARNING_BITS(MOLVA_WARNING_ROW)
#undef MOLVA_WARNING_ROW
  };
  std::vector<WarningBit> bits;
  // Shifting the top bit out leaves 0, which ends the loop after bit 31. A word of 0x21 yields
  // 0x01, then 0x20.
  for (uint32_t mask = 1; mask != 0; mask <<= 1) {
    if ((warnings & mask) == 0) continue;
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

void PrintWarnings(Context& context, uint32_t warnings) {
  if (warnings == 0) {
    std::fprintf(context.out, "  warnings: none\n");
    return;
  }
  std::fprintf(context.out, "  warnings: 0x%08" PRIx32 "\n", warnings);
  for (const WarningBit& bit : WarningBitsOf(warnings)) {
    std::fprintf(context.out, "    0x%-8" PRIx32 " %s\n", bit.mask, bit.meaning);
  }
}

void JsonWarnings(Json& json, uint32_t warnings) {
  json.BeginArray();
  for (const WarningBit& bit : WarningBitsOf(warnings)) {
    json.BeginObject();
    json.Key("mask").Unsigned(bit.mask);
    json.Key("name").String(bit.name);
    json.Key("meaning").String(bit.meaning);
    json.EndObject();
  }
  json.EndArray();
}

// result_ is declared last, so block_ and size_ already have their zeros when the load writes to
// them. Declared first, it would run the load before those zeros were stored, and the handle would
// be lost.
FileBlock::FileBlock(const std::string& file_name)
    : result_(CreateMemFromFile(&block_, file_name.c_str(), &size_)) {}

FileBlock::~FileBlock() {
  if (block_ != 0) platform::MemFree(block_);
}

}  // namespace molva::cli
