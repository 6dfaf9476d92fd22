// check_exports.cpp - identification and validation: the format-3 check,
// detection, the check against a format type and the DCF check.
#include "exports/guard.h"
#include "identify/checks.h"
#include "molva.h"
#include "platform/platform.h"

using molva::Guard;
using molva::OutputBytes;
using molva::ZeroOutputs;

namespace {

// An adapter with a plain function signature, so that its address can be handed to the file checks
// below as their way of splitting a path. The checks on memory blocks have no path and take no
// such callback.
bool SplitDrive(const char* path, std::string* drive, std::string* rest) {
  return molva::platform::SplitDrive(path, drive, rest);
}

}  // namespace

extern "C" {

MOLVA_API ResultCode MOLVA_CALL CheckXIFFile(const char* file_name, uint16_t* warnings) {
  // Zeroing comes before the null test, so ZeroOutputs has to accept null pointers. The order
  // matters to callers: whatever error follows, an output they did pass does not keep an old
  // value.
  ZeroOutputs(warnings);
  if (warnings == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::CheckFormat3File(file_name, warnings); });
}

MOLVA_API ResultCode MOLVA_CALL CheckXIFMem(MemBlock block, uint32_t size, uint16_t* warnings) {
  ZeroOutputs(warnings);
  if (warnings == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::CheckFormat3Mem(block, size, warnings); });
}

MOLVA_API ResultCode MOLVA_CALL CheckXIFFileEx(const char* file_name, uint16_t* format_type,
                                               uint32_t* warnings, uint16_t* file_kind) {
  // With one pointer missing, say warnings, the call returns XIF_ERR_PARAM, yet format_type and
  // file_kind have been zeroed already.
  ZeroOutputs(format_type, warnings, file_kind);
  if (format_type == nullptr || warnings == nullptr || file_kind == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::DetectFile(file_name, &SplitDrive, format_type, warnings, file_kind); });
}

MOLVA_API ResultCode MOLVA_CALL CheckXIFMemEx(MemBlock block, uint32_t size, uint16_t* format_type,
                                              uint32_t* warnings, uint16_t* file_kind) {
  // Here format_type is a result of the detection, so it is cleared and must not be null, in
  // contrast to the loadable checks below.
  ZeroOutputs(format_type, warnings, file_kind);
  if (format_type == nullptr || warnings == nullptr || file_kind == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::DetectMem(block, size, format_type, warnings, file_kind); });
}

MOLVA_API ResultCode MOLVA_CALL CheckXIFLoadableFile(const char* file_name, uint16_t format_type,
                                                     uint32_t* warnings, uint16_t* file_kind) {
  // format_type is an input, the type to check against, and is passed on as given; only the two
  // real outputs are cleared and tested.
  ZeroOutputs(warnings, file_kind);
  if (warnings == nullptr || file_kind == nullptr) return XIF_ERR_PARAM;
  return Guard(
      [&] { return molva::CheckLoadableFile(file_name, &SplitDrive, format_type, warnings, file_kind); });
}

MOLVA_API ResultCode MOLVA_CALL CheckXIFLoadableMem(MemBlock block, uint32_t size, uint16_t format_type,
                                                    uint32_t* warnings, uint16_t* file_kind) {
  // Same contract as the file form; block and size go by value, so the caller's own variables stay
  // as they are.
  ZeroOutputs(warnings, file_kind);
  if (warnings == nullptr || file_kind == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::CheckLoadableMem(block, size, format_type, warnings, file_kind); });
}

MOLVA_API ResultCode MOLVA_CALL CheckDCF98File(const char* file_name, uint16_t* status, uint32_t* warnings,
                                               uint32_t information[3]) {
  // An array parameter is really a pointer, so sizeof information would give the pointer's size;
  // the length is spelled out as 3 * 4 = 12 bytes. sizeof does not evaluate its operand, so a null
  // information does no harm in this expression.
  ZeroOutputs(status, warnings, OutputBytes(information, 3 * sizeof *information));
  if (status == nullptr || warnings == nullptr || information == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::CheckDcf98File(file_name, &SplitDrive, status, warnings, information); });
}

MOLVA_API ResultCode MOLVA_CALL CheckDCF98Mem(MemBlock block, uint32_t size, uint16_t* status,
                                              uint32_t* warnings, uint32_t information[3]) {
  // The three words of information are cleared by explicit length, as in the file form; a change
  // to their number has to be made in both functions.
  ZeroOutputs(status, warnings, OutputBytes(information, 3 * sizeof *information));
  if (status == nullptr || warnings == nullptr || information == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::CheckDcf98Mem(block, size, status, warnings, information); });
}

}  // extern "C"
