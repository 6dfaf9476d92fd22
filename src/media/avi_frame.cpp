// avi_frame.cpp - the first video frame of an AVI file (see avi_frame.h).
#include "media/avi_frame.h"

#include "core/riff_chunks.h"

namespace molva {

namespace {

constexpr uint64_t kRiffHeaderSize = 12;

}  // namespace

bool FirstVideoFrame(const ByteView& image, ByteView* frame) {
  bool found = false;
  ForEachRiffChunk(image, kRiffHeaderSize, [&](const RiffChunk& chunk) -> ResultCode {
    if (!chunk.Is("LIST")) return XIF_OK;
    uint8_t type[4];
    ByteView body;
    if (ReadListHead(chunk, type, &body) != ListHead::kOk || !IdEquals(type, "movi")) return XIF_OK;
    // The first "movi" list decides, whether it holds a frame or not.
    ForEachRiffChunk(body, 0, [&](const RiffChunk& item) -> ResultCode {
      if (!item.Is("00dc")) return XIF_OK;
      *frame = item.Data;
      found = true;
      return kStopWalk;
    });
    return kStopWalk;
  });
  return found;
}

}  // namespace molva
