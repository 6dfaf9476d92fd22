// riff_chunks.cpp - the chunks of a RIFF container (see riff_chunks.h).
#include "core/riff_chunks.h"

namespace molva {

// Exactly four bytes are compared, case included, so text needs at least four characters and id no
// terminator.
bool IdEquals(const uint8_t id[4], const char* text) {
  return id[0] == static_cast<uint8_t>(text[0]) && id[1] == static_cast<uint8_t>(text[1]) &&
         id[2] == static_cast<uint8_t>(text[2]) && id[3] == static_cast<uint8_t>(text[3]);
}

bool RiffChunk::Is(const char* id) const { return IdEquals(Id, id); }

bool ReadRiffChunk(const ByteView& container, uint64_t offset, RiffChunk* chunk) {
  // The size test must come first: the unsigned subtraction would wrap for a container under 8
  // bytes.
  if (container.size() < 8 || offset > container.size() - 8) return false;
  const size_t at = static_cast<size_t>(offset);
  RiffChunk c{};
  container.CopyIfInside(at, 4, c.Id);
  c.Size = container.U32OrZero(at + 4, ByteOrder::kLittle);
  c.Start = offset;
  const size_t data = at + 8;
  // Cannot wrap, since the check above keeps data at or below container.size().
  const size_t inside = container.size() - data;
  c.Data = container.SubOrEmpty(data, c.Size < inside ? c.Size : inside);
  // The 64-bit sum keeps a huge Size from wrapping back into the container. Offset 12 with Size 5
  // gives 12 + 8 + 5 + 1 = 26.
  c.Next = offset + 8 + c.Size + (c.Size & 1u);
  *chunk = c;
  return true;
}

ListHead ReadListHead(const RiffChunk& list, uint8_t type[4], ByteView* body) {
  if (list.Size < 4) return ListHead::kNoType;
  // Size is the stated length but Data the cut one, so a list stating 4 or more can still fail
  // here.
  if (!list.Data.Copy(0, 4, type)) return ListHead::kCut;
  *body = list.Data.FromOrEmpty(4);
  return ListHead::kOk;
}

ResultCode ReadListHeadOrStop(const RiffChunk& list, uint8_t type[4], ByteView* body) {
  switch (ReadListHead(list, type, body)) {
    case ListHead::kNoType:
      return XIF_ERR_FORMAT;
    case ListHead::kCut:
      return kStopWalk;
    case ListHead::kOk:
      break;
  }
  return XIF_OK;
}

}  // namespace molva
