// media_info_exports.cpp - WAVE and AVI information.
#include <cstring>

#include "exports/guard.h"
#include "identify/media_info.h"
#include "molva.h"

using molva::Guard;

extern "C" {

// Fills a WavInfo or AviInfo from a named file or from a block, with the overloads of ReadWavInfo
// and ReadAviInfo doing the parsing. In each export the record is zeroed first, a null record is
// refused before Guard is entered, and file name, block and size go on unchecked.
MOLVA_API ResultCode MOLVA_CALL GetXIFWavFileInfo(const char* file_name, WavInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadWavInfo(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFWavMemInfo(MemBlock block, uint32_t size, WavInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadWavInfo(block, size, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetAVIFileInfo(const char* file_name, AviInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadAviInfo(file_name, info); });
}

MOLVA_API ResultCode MOLVA_CALL GetAVIMemInfo(MemBlock block, uint32_t size, AviInfo* info) {
  molva::ZeroOutputs(info);
  if (info == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadAviInfo(block, size, info); });
}

}  // extern "C"
