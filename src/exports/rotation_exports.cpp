// rotation_exports.cpp - the orientation of a picture (IFD0's Orientation).
#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/rotation.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

// Reads and sets the orientation of a picture in a file or in a block. The getters zero the result
// before they test the pointers, so a failed check never leaves an old orientation behind; the
// file getter goes through molva::file_reads with a FileReading, which the export sets to
// kAsExport. The setters pass the orientation on without a range check of their own.
ResultCode GetXIFRotationFile(const char* file_name, uint16_t* orientation, FileReading reading) {
  ZeroOutputs(orientation);
  return Guard([&]() -> ResultCode {
    if (orientation == nullptr) return XIF_ERR_PARAM;
    return GetRotationFile(file_name, orientation, reading);
  });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFRotationFile(const char* file_name, uint16_t* orientation) {
  return molva::file_reads::GetXIFRotationFile(file_name, orientation, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFRotationMem(MemBlock* block, uint32_t* size, uint16_t* orientation) {
  molva::ZeroOutputs(orientation);
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || orientation == nullptr) return XIF_ERR_PARAM;
    return molva::GetRotationMem(*block, *size, orientation);
  });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFRotationFile(const char* file_name, uint16_t orientation) {
  return Guard([&] { return molva::PutRotationFile(file_name, orientation); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation) {
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr) return XIF_ERR_PARAM;
    // Block and size go by address, so the callee can update both for the caller.
    return molva::PutRotationMem(block, size, orientation);
  });
}

}  // extern "C"
