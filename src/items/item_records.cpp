// item_records.cpp - helpers shared by the item accessors (see
// item_records.h).
#include "items/item_records.h"

#include "core/blocks.h"
#include "core/loader.h"
#include "files/combined_header.h"

namespace molva {

ResultCode CombinedPicture(const ByteView& file, ByteView* picture) {
  CombinedHeader header{};
  ResultCode result = ParseCombinedHeader(file, &header);
  if (result != XIF_OK) return result;
  return CombinedImage(file, header, picture) ? XIF_OK : XIF_ERR_FORMAT;
}

bool IsFormat4Jpeg(const JpegParse& parse) {
  uint32_t warnings = 0;
  return ApplyJpegRules(XIF_FORMAT_4, parse.Scan, parse.Record, &warnings) == XIF_OK;
}

bool IsFormat4Wave(const WaveFlags& flags, const WaveRecord& record) {
  uint32_t warnings = 0;
  return ApplyWaveRules(XIF_FORMAT_4, flags, record, &warnings) == XIF_OK;
}

ResultCode QueryFile(const char* file_name, LoadMode mode,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query) {
  LoadedFile file;
  ResultCode result = Load(file_name, mode, &file);
  if (result != XIF_OK) return result;
  return query(file.block.get(), file.size);
}

}  // namespace molva
