// maker_readers.cpp - the readers that read nothing (see maker_readers.h).
#include "core/maker_readers.h"

namespace molva {
namespace {

ResultCode NoKMetaSegment(const ByteView&, uint32_t&, uint32_t&, KMetaRun&) { return XIF_OK; }
ResultCode NoFreeArea(const ByteView&, uint32_t, uint32_t, ByteOrder, uint32_t*, FreeAreaItems&) {
  return XIF_OK;
}
ResultCode NoClipImage(const ExifIfdRecord&, uint32_t*, uint32_t*, bool* both) {
  *both = false;
  return XIF_OK;
}

}  // namespace

const MakerReaders kNoMakerReaders = {&NoKMetaSegment, &NoFreeArea, &NoClipImage};

}  // namespace molva
