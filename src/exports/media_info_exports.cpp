// media_info_exports.cpp - WAVE and AVI information.
#include <cstring>

#include "exports/guard.h"
#include "identify/media_info.h"
#include "molva.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFWavFileInfo(const char* file_name, WavInfo* info) {
  if (info == nullptr) return XIF_ERR_PARAM;
  std::memset(info, 0, sizeof *info);
  return Guard([&] { return molva::ReadWavInfo(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFWavMemInfo(MemBlock block, uint32_t size, WavInfo* info) {
  if (info == nullptr) return XIF_ERR_PARAM;
  std::memset(info, 0, sizeof *info);
  return Guard([&] { return molva::ReadWavInfo(block, size, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetAVIFileInfo(const char* file_name, AviInfo* info) {
  if (info == nullptr) return XIF_ERR_PARAM;
  std::memset(info, 0, sizeof *info);
  return Guard([&] { return molva::ReadAviInfo(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetAVIMemInfo(MemBlock block, uint32_t size, AviInfo* info) {
  if (info == nullptr) return XIF_ERR_PARAM;
  std::memset(info, 0, sizeof *info);
  return Guard([&] { return molva::ReadAviInfo(block, size, info); });
}

}  // extern "C"
