// kmeta_reader.cpp - placeholder until the KMETA reader lands: segments are
// passed over.
#include "maker/kmeta.h"

namespace molva {

ResultCode ReadKMetaApp5(const ByteView&, uint32_t&, uint32_t&, KMetaRun&) { return XIF_OK; }

ResultCode WalkFreeArea(const ByteView&, uint32_t, uint32_t, ByteOrder, uint32_t*, FreeAreaItems&) {
  return XIF_OK;
}

}  // namespace molva
