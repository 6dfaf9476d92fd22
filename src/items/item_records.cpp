// item_records.cpp - helpers shared by the item accessors (see
// item_records.h).
#include "items/item_records.h"

#include "files/combined_header.h"

namespace molva {

ResultCode CombinedPicture(const ByteView& file, ByteView* picture) {
  CombinedHeader header{};
  ResultCode result = ParseCombinedHeader(file, &header);
  if (result != XIF_OK) return result;
  return CombinedImage(file, header, picture) ? XIF_OK : XIF_ERR_FORMAT;
}

bool IsFormat4Jpeg(const ItemRecords& r, uint16_t detected) {
  uint32_t warnings = 0;
  return detected == XIF_FORMAT_4 ||
         ApplyJpegRules(XIF_FORMAT_4, r.jpeg.Scan, r.jpeg.Record, &warnings) == XIF_OK;
}

bool IsFormat4Tiff(const ItemRecords& r, uint16_t detected) {
  uint32_t warnings = 0;
  return detected == XIF_FORMAT_4 ||
         ApplyTiffRules(TiffRuleSet::kTiff4, r.tiff.Scan, r.tiff.Record, &warnings) == XIF_OK;
}

bool IsFormat4Wave(const ItemRecords& r, uint16_t detected) {
  uint32_t warnings = 0;
  return detected == XIF_FORMAT_4 || ApplyWaveRules(XIF_FORMAT_4, r.wave_flags, r.wave, &warnings) == XIF_OK;
}

}  // namespace molva
