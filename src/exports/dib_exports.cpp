// dib_exports.cpp - reading pictures and thumbnails into DIBs.
#include <cstring>

#include "exports/guard.h"
#include "image/read_dib.h"
#include "image/thumbnail.h"
#include "molva.h"

using molva::Guard;

namespace {

// The outputs, zeroed first (a failure after the snapshot leaves it in the
// record for the caller, see read_dib.h).
void ClearPicture(ImageDesc* desc, uint16_t* format_type) { molva::ZeroOutputs(desc, format_type); }

// One place for clearing the thumbnail record, used by all three thumbnail exports. It wipes the
// whole record, so a handle still stored there is lost; callers must release it before they reuse
// the record.
void ClearThumbnail(ThumbDesc* desc) { molva::ZeroOutputs(desc); }

}  // namespace

extern "C" {

MOLVA_API ResultCode MOLVA_CALL ReadXIFFileToDIB(const char* file_name, ImageDesc* desc,
                                                 uint16_t* format_type, const ReadOptions* options,
                                                 ProgressRecord* progress) {
  // Clearing precedes Guard, so anything found in desc after an error was put there by this call
  // and is not left over from an earlier one.
  ClearPicture(desc, format_type);
  return Guard(
      [&] { return molva::image::ReadPictureFile(file_name, desc, format_type, options, progress); });
}

MOLVA_API ResultCode MOLVA_CALL ReadXIFMemToDIB(MemBlock block, uint32_t size, ImageDesc* desc,
                                                uint16_t* format_type, const ReadOptions* options,
                                                ProgressRecord* progress) {
  // desc is purely a result: values a caller sets in it beforehand are wiped and never reach the
  // reader. Settings have to go through options.
  ClearPicture(desc, format_type);
  return Guard(
      [&] { return molva::image::ReadPictureMem(block, size, desc, format_type, options, progress); });
}

MOLVA_API ResultCode MOLVA_CALL ReadThumbnailFileToDIB(const char* file_name, ThumbDesc* desc) {
  ClearThumbnail(desc);
  return Guard([&] { return molva::image::ReadThumbnailFile(file_name, desc); });
}

MOLVA_API ResultCode MOLVA_CALL ReadThumbnailMemToDIB(MemBlock block, uint32_t size, ThumbDesc* desc) {
  ClearThumbnail(desc);
  return Guard([&] { return molva::image::ReadThumbnailMem(block, size, desc); });
}

// Takes the thumbnail as a block instead of finding it in a file, so the caller must supply the
// format type that the other two readers do without.
MOLVA_API ResultCode MOLVA_CALL ChangeThumbnailDIBFromMem(uint16_t format_type, MemBlock thumbnail,
                                                          ThumbDesc* desc) {
  ClearThumbnail(desc);
  return Guard([&] { return molva::image::ChangeThumbnail(format_type, thumbnail, desc); });
}

}  // extern "C"
