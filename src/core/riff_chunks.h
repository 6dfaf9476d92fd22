// riff_chunks.h - the one walk over the chunks of a RIFF container (the
// file, a list, a JUNK chunk) through the bounded reader.
//
// Bounds: a chunk's data is taken only as far as it lies inside its
// container (the image, or the list that holds it), so a size that reaches
// beyond never causes a read outside; the walk over that container then
// ends, because the next chunk would start behind its end. Each step moves
// at least 8 bytes, so every walk ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

// One chunk inside a container view.
struct RiffChunk {
  uint8_t Id[4];
  uint32_t Size;   // as stated in the file
  uint64_t Start;  // of the header, in the container
  ByteView Data;   // the data, cut at the container's end
  uint64_t Next;   // behind the data and its pad byte (may lie beyond the container)

  bool Is(const char* id) const;
  // The end of the data as stated (may lie beyond the container).
  uint64_t DataEnd() const { return Start + 8 + Size; }
};

// Reads the chunk whose header starts at offset; false when the 8-byte
// header does not lie wholly inside the container.
bool ReadRiffChunk(const ByteView& container, uint64_t offset, RiffChunk* chunk);

// A visitor's answer that ends a walk without a failure.
inline constexpr ResultCode kStopWalk = 0xFFFFFFFFu;

// Calls visit(chunk) for every chunk from offset on whose header lies
// inside the container. visit returns XIF_OK to go on, kStopWalk to end
// the walk with XIF_OK, or a failure, which ends the walk and is returned.
template <class Visit>
ResultCode ForEachRiffChunk(const ByteView& container, uint64_t offset, Visit&& visit) {
  RiffChunk chunk;
  while (ReadRiffChunk(container, offset, &chunk)) {
    ResultCode r = visit(static_cast<const RiffChunk&>(chunk));
    if (r == kStopWalk) return XIF_OK;
    if (r != XIF_OK) return r;
    offset = chunk.Next;
  }
  return XIF_OK;
}

// The list type of a "LIST" chunk and the sub-chunks behind it.
enum class ListHead {
  kOk,      // *type and *body are set
  kNoType,  // the stated size is below 4: the list has no type
  kCut,     // the type lies beyond the container
};
ListHead ReadListHead(const RiffChunk& list, uint8_t type[4], ByteView* body);
// ReadListHead as the walks over a file's top-level chunks answer it: XIF_OK
// with *type and *body set, XIF_ERR_FORMAT for a list without a type, and
// kStopWalk (the walk ends there) when the type lies beyond the image.
ResultCode ReadListHeadOrStop(const RiffChunk& list, uint8_t type[4], ByteView* body);
bool IdEquals(const uint8_t id[4], const char* text);

}  // namespace molva
