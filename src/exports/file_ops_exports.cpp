// file_ops_exports.cpp - the whole-file operations: copies, combined files
// made and split, blocks saved under DCF names, and Exif files made from
// plain JPEGs.
#include "exports/guard.h"
#include "files/dcf_names.h"
#include "files/file_ops.h"
#include "molva.h"

using molva::ClearDcfName;
using molva::Guard;
using molva::ZeroOutputs;

extern "C" {

// No output parameters, so nothing is zeroed first. All three arguments go on without a check
// here, and unless something is thrown the result code is the one WriteFormat3Image returns.
MOLVA_API ResultCode MOLVA_CALL ExtractXIFFromMem0(MemBlock block, uint32_t size, const char* target_name) {
  return Guard([&] { return molva::WriteFormat3Image(block, size, target_name); });
}

MOLVA_API ResultCode MOLVA_CALL CreateMemFromXIF0(const char* file_name, MemBlock* out_block,
                                                  uint32_t* out_size) {
  // Runs before the null check below, and null pointers are passed over. With out_size null and
  // out_block given, the caller gets XIF_ERR_PARAM and still finds 0 in *out_block.
  ZeroOutputs(out_block, out_size);
  return Guard([&]() -> ResultCode {
    // Only the two output pointers are checked; file_name goes to LoadPadded as the caller gave
    // it.
    if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
    return molva::LoadPadded(file_name, out_block, out_size);
  });
}

MOLVA_API ResultCode MOLVA_CALL CreateXIFFromJPGFile(const char* source_name, const char* target_name,
                                                     MemBlock template_snapshot) {
  return Guard([&] { return molva::CreateExifFromJpegFile(source_name, target_name, template_snapshot); });
}

MOLVA_API ResultCode MOLVA_CALL CreateXIFFromJPGMem(MemBlock block, uint32_t size, MemBlock template_snapshot,
                                                    MemBlock* out_block, uint32_t* out_size) {
  ZeroOutputs(out_block, out_size);
  return Guard([&]() -> ResultCode {
    // The source block, its size and template_snapshot are not checked at this level, so any
    // refusal of them has to come from CreateExifFromJpegMem.
    if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
    return molva::CreateExifFromJpegMem(block, size, template_snapshot, out_block, out_size);
  });
}

MOLVA_API ResultCode MOLVA_CALL CopyXIFFile(const char* source_name, const char* target_name,
                                            uint16_t* warnings) {
  // The number of bytes cleared follows from the pointer type: two for this uint16_t, four for the
  // uint32_t warnings of CopyXIFFileEx. A caller must not swap the two types.
  ZeroOutputs(warnings);
  return Guard([&]() -> ResultCode {
    if (warnings == nullptr) return XIF_ERR_PARAM;
    return molva::CopyFormat3File(source_name, target_name, warnings);
  });
}

MOLVA_API ResultCode MOLVA_CALL ExtractXIFFromMem(MemBlock block, uint32_t size, const char* directory,
                                                  char* image_name, char* sound_name) {
  // The names have their own clearing function because ZeroOutputs, given a bare char*, would take
  // it for a pointer to one char and clear a single byte. Both calls come before Guard, so the
  // names are already cleared if the save throws.
  ClearDcfName(image_name);
  ClearDcfName(sound_name);
  return Guard([&] { return molva::SaveUnderDcfNames(block, size, directory, image_name, sound_name); });
}

MOLVA_API ResultCode MOLVA_CALL CreateMemFromXIF(const char* directory, const char* image_name,
                                                 const char* sound_name, MemBlock* out_block,
                                                 uint32_t* out_size) {
  ZeroOutputs(out_block, out_size);
  return Guard([&]() -> ResultCode {
    if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
    return molva::CombineFiles(directory, image_name, sound_name, out_block, out_size);
  });
}

MOLVA_API ResultCode MOLVA_CALL ExtractKxWMemFromMem(MemBlock block, uint32_t size, MemBlock* image_block,
                                                     uint32_t* image_size, MemBlock* sound_block,
                                                     uint32_t* sound_size) {
  ZeroOutputs(image_block, image_size, sound_block, sound_size);
  return Guard([&]() -> ResultCode {
    // All four outputs are required, even when the caller wants only the image or only the sound.
    // Those that were given are already zero when this refuses the call.
    if (image_block == nullptr || image_size == nullptr || sound_block == nullptr || sound_size == nullptr) {
      return XIF_ERR_PARAM;
    }
    return molva::SplitCombined(block, size, image_block, image_size, sound_block, sound_size);
  });
}

MOLVA_API ResultCode MOLVA_CALL CopyXIFFileEx(const char* source_directory, const char* source_image,
                                              const char* source_sound, const char* target_directory,
                                              char* image_name, char* sound_name, uint32_t* warnings) {
  ZeroOutputs(warnings);
  ClearDcfName(image_name);
  ClearDcfName(sound_name);
  return Guard([&]() -> ResultCode {
    // Only warnings is checked here; the directories, the source names and the two name buffers
    // are passed on as they came.
    if (warnings == nullptr) return XIF_ERR_PARAM;
    return molva::CopyToDcfFolder(source_directory, source_image, source_sound, target_directory, image_name,
                                  sound_name, warnings);
  });
}

}  // extern "C"
