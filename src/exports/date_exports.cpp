// date_exports.cpp - the recording date and time: read, set, delete.
#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/date_time.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

// Shared by the export below and by C++ callers that need another reading mode. The null test on
// date stands before Guard, so a bad parameter returns without starting the guarded work.
ResultCode GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date, FileReading reading) {
  ZeroOutputs(date);
  if (date == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return ReadDateTime(file_name, date, reading); });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeFile(const char* file_name, DateTimeDesc* date) {
  return molva::file_reads::GetXIFDateTimeFile(file_name, date, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFDateTimeMem(MemBlock* block, uint32_t* size, DateTimeDesc* date) {
  molva::ZeroOutputs(date);
  // block and size are dereferenced inside the lambda, so both must be tested here first.
  if (date == nullptr || block == nullptr || size == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadDateTime(*block, *size, date); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeFile(const char* file_name, const DateTimeDesc* date) {
  // Needed before the lambda binds *date to a reference. The date is an input and is therefore not
  // cleared.
  if (date == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::WriteDateTime(file_name, *date); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFDateTimeMem(MemBlock* block, uint32_t* size, const DateTimeDesc* date) {
  if (date == nullptr) return XIF_ERR_PARAM;
  // Unlike the reading form, this one hands over the pointers themselves, so the block and its
  // size can change; block and size are not tested here.
  return Guard([&] { return molva::WriteDateTime(block, size, *date); });
}

MOLVA_API ResultCode MOLVA_CALL DelDateTimeFile(const char* file_name) {
  return Guard([&] { return molva::DeleteDateTime(file_name); });
}

MOLVA_API ResultCode MOLVA_CALL DelDateTimeMem(MemBlock* block, uint32_t* size) {
  // Passes the pointers on too, for the same reason as when a date is written.
  return Guard([&] { return molva::DeleteDateTime(block, size); });
}

}  // extern "C"
