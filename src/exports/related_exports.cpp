// related_exports.cpp - the file that belongs with a picture or a sound.
#include <cstring>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/related.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace {

// What a caller sees when no name is found: 12 spaces and a zero byte.
void FillSpaces(char* name) {
  // The getters call this before they test their arguments, so a null name must be let through
  // here.
  if (name == nullptr) return;
  // With the 12 spaces named above, kRelatedNameSize is 13: indexes 0 to 11 get spaces and index
  // 12 the zero byte.
  std::memset(name, ' ', molva::kRelatedNameSize - 1);
  name[molva::kRelatedNameSize - 1] = '\0';
}

}  // namespace

namespace molva::file_reads {

ResultCode GetXIFRelFile(const char* file_name, char* related_name, FileReading reading) {
  // Filled before anything can fail, so an error leaves a blank, terminated name and not the
  // caller's old bytes.
  FillSpaces(related_name);
  return Guard([&]() -> ResultCode {
    if (related_name == nullptr) return XIF_ERR_PARAM;
    return GetRelatedFile(file_name, related_name, reading);
  });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFRelFile(const char* file_name, char* related_name) {
  return molva::file_reads::GetXIFRelFile(file_name, related_name, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFRelMem(MemBlock* block, uint32_t* size, char* related_name) {
  // Done ahead of the null tests, so a null block or size still blanks the name.
  FillSpaces(related_name);
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || related_name == nullptr) return XIF_ERR_PARAM;
    return molva::GetRelatedMem(*block, *size, related_name);
  });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFRelFile(const char* file_name, const char* related_name) {
  return Guard([&]() -> ResultCode {
    // A null name is an error, not a request to remove the stored one.
    if (related_name == nullptr) return XIF_ERR_PARAM;
    return molva::PutRelatedFile(file_name, related_name);
  });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFRelMem(MemBlock* block, uint32_t* size, const char* related_name) {
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || related_name == nullptr) return XIF_ERR_PARAM;
    // Passes the addresses, not the values as GetXIFRelMem does, so that the callee can change the
    // caller's block and size.
    return molva::PutRelatedMem(block, size, related_name);
  });
}

}  // extern "C"
