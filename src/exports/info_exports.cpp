// info_exports.cpp - file information: the summary of a still-image file
// and the second set of shooting parameters.
#include <cstring>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "identify/file_info.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

ResultCode GetXIFFileInfo(const char* file_name, FileInfo* info, FileReading reading) {
  ZeroOutputs(info);
  // This test stands outside Guard, which is fine for a plain pointer comparison that cannot
  // throw. Only the reading itself needs the guard.
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return ReadFileInfo(file_name, info, reading); });
}

ResultCode GetXIFFileInfoEx(const char* file_name, FileInfoEx* info, FileReading reading) {
  ZeroOutputs(info);
  // Since info was zeroed above, a failed read leaves a zero record unless ReadFileInfoEx had
  // already written to it.
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return ReadFileInfoEx(file_name, info, reading); });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfo(const char* file_name, FileInfo* info) {
  return molva::file_reads::GetXIFFileInfo(file_name, info, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfo(MemBlock block, uint32_t size, FileInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  // This overload of ReadFileInfo takes two sizes, and the block's size serves as both;
  // ReadFileInfoEx below takes it once.
  return Guard([&] { return molva::ReadFileInfo(block, size, size, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfoEx(const char* file_name, FileInfoEx* info) {
  return molva::file_reads::GetXIFFileInfoEx(file_name, info, FileReading::kAsExport);
}

// Here block and size come by value, so a null info is the only argument refused before the reader
// is called.
MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfoEx(MemBlock block, uint32_t size, FileInfoEx* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadFileInfoEx(block, size, info); });
}

}  // extern "C"
