// date_exports.cpp - the recording date and time: read, set, delete.
#include "exports/guard.h"
#include "items/date_time.h"
#include "molva.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date) {
  molva::ZeroOutputs(date);
  if (date == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadDateTime(file_name, date); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeMem(MemBlock* block, uint32_t* size, DateTimeDesc* date) {
  molva::ZeroOutputs(date);
  if (date == nullptr || block == nullptr || size == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadDateTime(*block, *size, date); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeFile(const char* file_name, const DateTimeDesc* date) {
  if (date == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::WriteDateTime(file_name, *date); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeMem(MemBlock* block, uint32_t* size, const DateTimeDesc* date) {
  if (date == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::WriteDateTime(block, size, *date); });
}

MOLVA_API ResultCode MOLVA_CALL DelDateTimeFile(const char* file_name) {
  return Guard([&] { return molva::DeleteDateTime(file_name); });
}

MOLVA_API ResultCode MOLVA_CALL DelDateTimeMem(MemBlock* block, uint32_t* size) {
  return Guard([&] { return molva::DeleteDateTime(block, size); });
}

}  // extern "C"
