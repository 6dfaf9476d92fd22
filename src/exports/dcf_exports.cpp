// dcf_exports.cpp - the DCF naming exports: next free file and folder names.
#include "exports/guard.h"
#include "files/dcf_names.h"
#include "molva.h"

using molva::ClearDcfName;
using molva::Guard;

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFFileName(const char* folder, char* name) {
  // Cleared before the search for a free name, so that a failed call does not leave an earlier
  // name in the buffer.
  ClearDcfName(name);
  return Guard([&] { return molva::NextKimFileName(folder, name); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFFileNameEx(uint16_t format_type, const char* folder,
                                                 uint16_t image_kind, uint16_t sound_kind, char* image_name,
                                                 char* sound_name) {
  // Both buffers are cleared whatever image_kind and sound_kind ask for, so a name that is not
  // produced does not show old text.
  ClearDcfName(image_name);
  ClearDcfName(sound_name);
  return Guard([&] {
    return molva::NextFileNames(format_type, folder, image_kind, sound_kind, image_name, sound_name);
  });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFDirNameEx(const char* parent, uint32_t format_type,
                                                uint32_t folder_kind, char* folder_name) {
  ClearDcfName(folder_name);
  return Guard([&] {
    // Only the low 16 bits of the two 32-bit arguments count: 0x00010004 is treated as 4. Bits
    // above them are dropped without an error.
    return molva::NextFolderName(parent, static_cast<uint16_t>(format_type & 0xFFFFu),
                                 static_cast<uint16_t>(folder_kind & 0xFFFFu), folder_name);
  });
}

}  // extern "C"
