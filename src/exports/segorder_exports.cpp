// segorder_exports.cpp - the two whole-file transformations of JPEG images:
// the head segments in the recommended order, and format type 4 to 3.
#include "exports/guard.h"
#include "molva.h"
#include "write/jpeg_transform.h"

using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL ChangeSegOrder(MemBlock* block, uint32_t size) {
  return Guard([&]() -> ResultCode {
    if (block == nullptr) return XIF_ERR_PARAM;
    return molva::ChangeSegmentOrder(block, size);
  });
}

MOLVA_API ResultCode MOLVA_CALL ModifyXIFMem(uint32_t mode, MemBlock source, uint32_t source_size,
                                             uint16_t* flag, MemBlock* out_block, uint32_t* out_size) {
  molva::ZeroOutputs(flag, out_block, out_size);
  return Guard([&]() -> ResultCode {
    if (flag == nullptr || out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
    return molva::ModifyToFormat3(mode, source, source_size, flag, out_block, out_size);
  });
}

}  // extern "C"
