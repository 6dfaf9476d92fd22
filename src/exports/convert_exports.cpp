// convert_exports.cpp - pictures of the older format types converted to a
// newer one, file to file.
#include "exports/guard.h"
#include "files/conversions.h"
#include "molva.h"

using molva::Guard;
using molva::ZeroOutputs;

extern "C" {

// The variant without a frame size code, bound to the conversion to format 4. Only warnings is
// cleared here; the names, options and progress go on unexamined, so handling a null among them is
// up to the conversion.
MOLVA_API ResultCode MOLVA_CALL ConvertXIFFile(const char* source_name, const char* target_name,
                                               uint16_t format_type, uint32_t* warnings,
                                               const uint8_t* options, ProgressRecord* progress) {
  ZeroOutputs(warnings);
  return Guard([&] {
    return molva::ConvertFileToFormat4(source_name, target_name, format_type, warnings, options, progress);
  });
}

// The general form: the target format and the frame size code both go to ConvertFile, which picks
// the conversion.
MOLVA_API ResultCode MOLVA_CALL ConvertXIFFileEx(const char* source_name, const char* target_name,
                                                 uint16_t format_type, uint32_t frame_size_code,
                                                 uint32_t* warnings, const uint8_t* options,
                                                 ProgressRecord* progress) {
  ZeroOutputs(warnings);
  return Guard([&] {
    return molva::ConvertFile(source_name, target_name, format_type, frame_size_code, warnings, options,
                              progress);
  });
}

// Takes the same arguments as ConvertXIFFileEx but goes straight to the format 5 conversion.
// format_type is still passed on, and no value of it is turned away at this level.
MOLVA_API ResultCode MOLVA_CALL ConvertQX4ToQX5(const char* source_name, const char* target_name,
                                                uint16_t format_type, uint32_t frame_size_code,
                                                uint32_t* warnings, const uint8_t* options,
                                                ProgressRecord* progress) {
  // Cleared outside Guard, so warnings starts from zero whatever the guarded call returns.
  ZeroOutputs(warnings);
  return Guard([&] {
    return molva::ConvertFileToFormat5(source_name, target_name, format_type, frame_size_code, warnings,
                                       options, progress);
  });
}

}  // extern "C"
