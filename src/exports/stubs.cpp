// stubs.cpp - the exports that are not supported: they take their
// arguments, look at none of them and answer XIF_ERR_UNSUPPORTED.
#include "molva.h"

extern "C" {

// Keeps the unsupported exports callable by name, each with its own number of 32-bit arguments,
// from three to six. The parameters have no names, so no body can read them, and a caller's output
// variables keep what they held before the call, whereas the getters elsewhere zero theirs. The
// functions share no state and may be called in any order.
MOLVA_API ResultCode MOLVA_CALL WriteAPP1Mem(uint32_t, uint32_t, uint32_t) { return XIF_ERR_UNSUPPORTED; }
MOLVA_API ResultCode MOLVA_CALL GetXIFDirPrefix(uint32_t, uint32_t, uint32_t) { return XIF_ERR_UNSUPPORTED; }
MOLVA_API ResultCode MOLVA_CALL ReadAPP1Mem(uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL GetXIFFilePrefix(uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL PutXIFFilePrefix(uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
// C linkage leaves the parameter types out of the symbol, so the linker does not notice a caller
// that declares another number of arguments. Keep each count as it is: this function takes four
// and WriteXIFFileFromDIB1 five.
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB0(uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL GetMaxDCF98DirNumber(uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL WriteHeadMem(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL GetMaxDCF98FileNumber(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL WriteXIFFileFromDIB1(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB0(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL ReadHeadMem(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRelationMem(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                       uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}
MOLVA_API ResultCode MOLVA_CALL WriteXIFMemFromDIB1(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                    uint32_t) {
  return XIF_ERR_UNSUPPORTED;
}

}  // extern "C"
