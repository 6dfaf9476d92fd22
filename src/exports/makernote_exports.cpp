// makernote_exports.cpp - the maker note's bytes and the camera serial
// number.
#include <cstring>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/maker_items.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace molva::file_reads {

// Hands out a picture's maker note and its camera serial number, read from a named file or from a
// block in memory. The file forms live in molva::file_reads and take a FileReading; the C exports
// of the same names call them with kAsExport. Outputs are zeroed before any argument is checked,
// so a refused call still leaves zeros behind every output pointer that was given. The file name
// is passed on without a check here.
ResultCode GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block, uint32_t* out_size,
                               uint32_t* out_offset, FileReading reading) {
  ZeroOutputs(out_block, out_size, out_offset);
  return Guard([&]() -> ResultCode {
    if (out_block == nullptr || out_size == nullptr || out_offset == nullptr) return XIF_ERR_PARAM;
    return GetMakerNoteFile(file_name, out_block, out_size, out_offset, reading);
  });
}

ResultCode GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial, FileReading reading) {
  // Clears kSerialNumberSize bytes whatever the result will be, so the caller's buffer must have
  // that much room even for a call that fails.
  ZeroOutputs(OutputBytes(serial, kSerialNumberSize));
  return Guard([&]() -> ResultCode {
    if (serial == nullptr) return XIF_ERR_PARAM;
    return GetSerialNumberFile(file_name, serial, reading);
  });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFMakerNoteFile(const char* file_name, MemBlock* out_block,
                                                    uint32_t* out_size, uint32_t* out_offset) {
  return molva::file_reads::GetXIFMakerNoteFile(file_name, out_block, out_size, out_offset,
                                                FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFMakerNoteMem(MemBlock* block, uint32_t* size, MemBlock* out_block,
                                                   uint32_t* out_size, uint32_t* out_offset) {
  molva::ZeroOutputs(out_block, out_size, out_offset);
  return Guard([&]() -> ResultCode {
    // The block and size come by address here, so they need their own null test before they are
    // dereferenced below.
    if (block == nullptr || size == nullptr || out_block == nullptr || out_size == nullptr ||
        out_offset == nullptr) {
      return XIF_ERR_PARAM;
    }
    return molva::GetMakerNoteMem(*block, *size, out_block, out_size, out_offset);
  });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFCameraSerialNumFile(const char* file_name, uint8_t* serial) {
  return molva::file_reads::GetXIFCameraSerialNumFile(file_name, serial, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFCameraSerialNumMem(MemBlock block, uint32_t size, uint8_t* serial) {
  molva::ZeroOutputs(molva::OutputBytes(serial, molva::kSerialNumberSize));
  return Guard([&]() -> ResultCode {
    // Only the output pointer is tested at this level; a zero block goes on to GetSerialNumberMem.
    if (serial == nullptr) return XIF_ERR_PARAM;
    return molva::GetSerialNumberMem(block, size, serial);
  });
}

}  // extern "C"
