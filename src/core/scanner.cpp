// scanner.cpp - placeholder until the segment scanner lands.
#include "core/scanner.h"

namespace molva {

ResultCode ScanJpeg(const ByteView&, ScanState&, ImageRecord&) { return XIF_ERR_UNSUPPORTED; }

ResultCode ScanThumbnail(const ByteView&, JpegScanFlags&, JpegTables&) { return XIF_ERR_UNSUPPORTED; }

ResultCode CopyAndScanThumbnail(const ByteView&, JpegScanFlags&, JpegTables&, MemBlock* block,
                                uint32_t* size) {
  *block = 0;
  *size = 0;
  return XIF_ERR_UNSUPPORTED;
}

}  // namespace molva
