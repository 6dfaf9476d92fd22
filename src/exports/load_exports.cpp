// load_exports.cpp - loading files into blocks and writing blocks back.
#include "core/loader.h"
#include "exports/guard.h"
#include "molva.h"

using molva::Guard;

extern "C" {

// The output handle comes before the file name here, unlike in CreateMemFromXIF0. The null check
// can stay outside Guard because it cannot throw.
MOLVA_API ResultCode MOLVA_CALL CreateMemFromFile(MemBlock* out_block, const char* file_name,
                                                  uint32_t* out_size) {
  molva::ZeroOutputs(out_block, out_size);
  if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::LoadFile(file_name, out_block, out_size); });
}

MOLVA_API ResultCode MOLVA_CALL CreateFileFromMem(MemBlock block, const char* file_name, uint32_t size) {
  return Guard([&] { return molva::ReplaceFileFromBlock(block, file_name, size); });
}

// The count precedes the file name, the reverse of CreateFileFromMem, and the work goes to
// WriteBlockToFile, not ReplaceFileFromBlock.
MOLVA_API ResultCode MOLVA_CALL MemToFile(MemBlock block, uint32_t count, const char* file_name) {
  return Guard([&] { return molva::WriteBlockToFile(block, count, file_name); });
}

}  // extern "C"
