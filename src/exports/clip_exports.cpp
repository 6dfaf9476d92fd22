// clip_exports.cpp - reading and storing the clip image.
#include "core/bytes.h"
#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/clip_image.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

// The body behind the export of the same name, with the reading mode as an extra argument so that
// C++ callers can choose it. The outputs are cleared before the null test inside Guard.
ResultCode GetXIFClipImageFile(const char* file_name, MemBlock* out_block, uint32_t* out_length,
                               FileReading reading) {
  ZeroOutputs(out_block, out_length);
  return Guard([&]() -> ResultCode {
    if (out_block == nullptr || out_length == nullptr) return XIF_ERR_PARAM;
    return GetClipImageFile(file_name, out_block, out_length, reading);
  });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFClipImageFile(const char* file_name, MemBlock* out_block,
                                                    uint32_t* out_length) {
  // The qualified name is needed: the namespaced function shares its name with this export, which
  // always reads in the kAsExport mode.
  return molva::file_reads::GetXIFClipImageFile(file_name, out_block, out_length, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFClipImageMem(MemBlock* block, uint32_t* size, MemBlock* out_block,
                                                   uint32_t* out_length) {
  // Only the two results are cleared. block and size are inputs despite being pointers, and
  // zeroing them would lose the caller's picture.
  molva::ZeroOutputs(out_block, out_length);
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || out_block == nullptr || out_length == nullptr) {
      return XIF_ERR_PARAM;
    }
    return molva::GetClipImageMem(*block, *size, out_block, out_length);
  });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFClipImageFile(const char* file_name, uint32_t* length,
                                                    const uint8_t* clip) {
  // length is dereferenced only after the null tests, and this function writes nothing back
  // through it.
  return Guard([&]() -> ResultCode {
    if (length == nullptr || clip == nullptr) return XIF_ERR_PARAM;
    return molva::PutClipImageFile(file_name, molva::ByteView(clip, *length));
  });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFClipImageMem(MemBlock* block, uint32_t* size, uint32_t* length,
                                                   const uint8_t* clip) {
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || length == nullptr || clip == nullptr) return XIF_ERR_PARAM;
    // block and size are passed on as pointers, so the callee can replace both; after the call the
    // caller must use the values found there and not earlier copies.
    return molva::PutClipImageMem(block, size, molva::ByteView(clip, *length));
  });
}

}  // extern "C"
