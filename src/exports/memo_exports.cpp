// memo_exports.cpp - the user comment (memo): read and set.
#include <cstring>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/memo.h"
#include "molva.h"

using molva::FileReading;
using molva::Guard;

namespace {

// The getters' results, zeroed first: the code and the whole text buffer.
bool ClearMemo(uint16_t* code, char* text) {
  // The text is cleared over kMemoBufferSize bytes, not just up to its end, so the caller must
  // supply a buffer of that size even if the read then fails.
  molva::ZeroOutputs(code, molva::OutputBytes(text, molva::kMemoBufferSize));
  // Clearing comes before this test, so when one pointer is null the other output is still zeroed.
  return code != nullptr && text != nullptr;
}

}  // namespace

namespace molva::file_reads {

ResultCode GetXIFMemoFile(const char* file_name, uint16_t* code, char* text, FileReading reading) {
  if (!ClearMemo(code, text)) return XIF_ERR_PARAM;
  return Guard([&] { return ReadMemo(file_name, code, text, reading); });
}

}  // namespace molva::file_reads

extern "C" {

MOLVA_API ResultCode MOLVA_CALL GetXIFMemoFile(const char* file_name, uint16_t* code, char* text) {
  return molva::file_reads::GetXIFMemoFile(file_name, code, text, FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFMemoMem(MemBlock* block, uint32_t* size, uint16_t* code, char* text) {
  // ClearMemo has to stand first: the || stops at the first true operand, and with a null block
  // tested earlier the caller's old code and text would survive the error.
  if (!ClearMemo(code, text) || block == nullptr || size == nullptr) return XIF_ERR_PARAM;
  return Guard([&] { return molva::ReadMemo(*block, *size, code, text); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFMemoFile0(const char* file_name, uint16_t code, const char* text) {
  return Guard([&] { return molva::WriteMemo(file_name, code, text); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFMemoMem0(MemBlock* block, uint32_t* size, uint16_t code,
                                               const char* text) {
  // The pointers go on as they are, null included, unlike in GetXIFMemoMem, which has to
  // dereference them.
  return Guard([&] { return molva::WriteMemo(block, size, code, text); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFMemoFile(const char* file_name, const char* text) {
  // The forms without a code argument store the text with XIF_MEMO_NONE.
  return Guard([&] { return molva::WriteMemo(file_name, XIF_MEMO_NONE, text); });
}

MOLVA_API ResultCode MOLVA_CALL PutXIFMemoMem(MemBlock* block, uint32_t* size, const char* text) {
  return Guard([&] { return molva::WriteMemo(block, size, XIF_MEMO_NONE, text); });
}

}  // extern "C"
