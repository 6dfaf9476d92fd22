// dib_write_exports.cpp - new camera files written from DIBs.
#include "exports/guard.h"
#include "image/write_dib.h"
#include "molva.h"

using molva::Guard;

namespace {

// Serves the two memory exports; the file exports have no result parameters to clear. desc is the
// input picture here and must not be cleared, unlike in the reading exports.
void ClearImage(MemBlock* out_block, uint32_t* out_size) { molva::ZeroOutputs(out_block, out_size); }

}  // namespace

extern "C" {

MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB(const char* file_name, ImageDesc* desc,
                                                    WriteOptions* options, ProgressRecord* progress) {
  // false says that the caller named no format type, and the 0 behind it only fills the argument.
  // The Ex form passes true with the caller's value, so a 0 given there stays distinguishable from
  // no type at all.
  return Guard([&] { return molva::image::WritePictureFile(file_name, false, 0, desc, options, progress); });
}

MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB(MemBlock* out_block, uint32_t* out_size, ImageDesc* desc,
                                                   WriteOptions* options, ProgressRecord* progress) {
  // Done before the guarded write, so that a failed call does not leave the caller with an old
  // block handle that looks like a new picture.
  ClearImage(out_block, out_size);
  return Guard(
      [&] { return molva::image::WritePictureMem(false, 0, desc, options, progress, out_block, out_size); });
}

MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIBEx(const char* file_name, uint32_t format_type,
                                                      ImageDesc* desc, WriteOptions* options,
                                                      ProgressRecord* progress) {
  // format_type goes on with all its 32 bits; it is neither narrowed nor checked at this level.
  return Guard(
      [&] { return molva::image::WritePictureFile(file_name, true, format_type, desc, options, progress); });
}

MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIBEx(MemBlock* out_block, uint32_t* out_size,
                                                     uint32_t format_type, ImageDesc* desc,
                                                     WriteOptions* options, ProgressRecord* progress) {
  ClearImage(out_block, out_size);
  return Guard([&] {
    // Note the order: the export takes its two outputs first, while WritePictureMem expects them
    // last.
    return molva::image::WritePictureMem(true, format_type, desc, options, progress, out_block, out_size);
  });
}

}  // extern "C"
