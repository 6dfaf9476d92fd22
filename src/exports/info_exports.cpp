// info_exports.cpp - file information: the summary of a still-image file
// and the second set of shooting parameters.
#include <cstring>

#include "exports/guard.h"
#include "identify/file_info.h"
#include "molva.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfo(const char* file_name, FileInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadFileInfo(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfo(MemBlock block, uint32_t size, FileInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadFileInfo(block, size, size, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFFileInfoEx(const char* file_name, FileInfoEx* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadFileInfoEx(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFMemInfoEx(MemBlock block, uint32_t size, FileInfoEx* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadFileInfoEx(block, size, info); });
}

}  // extern "C"
