// riff_chunks.cpp - RIFF chunks and item walks (see riff_chunks.h).
#include "media/riff_chunks.h"

#include <cstring>

namespace molva {

// Cuts a RIFF container into chunks and copies the texts of its item lists into fixed fields.
// ReadRiffChunk bounds the data view by the container but keeps the stated size for finding the
// next chunk. ReadListHead splits a list into type and body, and WalkListItems matches the items
// of such a body against a table, which WalkInfoItems supplies for "INFO". Identifiers are
// compared byte by byte, so case and trailing spaces count.
bool IdEquals(const uint8_t id[4], const char* text) {
  return id[0] == static_cast<uint8_t>(text[0]) && id[1] == static_cast<uint8_t>(text[1]) &&
         id[2] == static_cast<uint8_t>(text[2]) && id[3] == static_cast<uint8_t>(text[3]);
}

bool RiffChunk::Is(const char* id) const { return IdEquals(Id, id); }

bool ReadRiffChunk(const ByteView& container, uint64_t offset, RiffChunk* chunk) {
  if (container.size() < 8 || offset > container.size() - 8) return false;
  const size_t at = static_cast<size_t>(offset);
  RiffChunk c{};
  container.Copy(at, 4, c.Id);
  container.U32Little(at + 4, &c.Size);
  c.Start = offset;
  const size_t data = at + 8;
  const size_t inside = container.size() - data;
  container.Sub(data, c.Size < inside ? c.Size : inside, &c.Data);
  // Odd sizes are followed by a pad byte: a chunk at 12 with size 5 has its data at 20 to 24 and
  // Next at 26. The 64-bit sum keeps a huge stated size from wrapping back into the container.
  c.Next = offset + 8 + c.Size + (c.Size & 1u);
  *chunk = c;
  return true;
}

ListHead ReadListHead(const RiffChunk& list, uint8_t type[4], ByteView* body) {
  // The stated size decides first: 3 gives kNoType, while a stated 10 with only 2 bytes present
  // gives kCut.
  if (list.Size < 4) return ListHead::kNoType;
  if (!list.Data.Copy(0, 4, type)) return ListHead::kCut;
  *body = list.Data.From(4);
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

void CopyText(const ByteView& data, uint8_t* field, size_t width) {
  std::memset(field, 0, width);
  data.CopyUpTo(0, width, field);
}

void CopyComment(const RiffChunk& item, RiffComment& comment) {
  // At most 256 of the 257 text bytes are filled later, so this clearing also provides the closing
  // zero.
  comment = RiffComment{};
  if (item.Size >= 8) {
    item.Data.CopyUpTo(0, sizeof comment.Code, comment.Code);
    item.Data.From(8).CopyUpTo(0, kRiffCommentTextRoom, comment.Text);
  } else {
    item.Data.CopyUpTo(0, kRiffCommentTextRoom, comment.Text);
  }
}

void WalkListItems(const ByteView& body, const ListItem* items, size_t count, uint32_t other_bit,
                   uint32_t& bits) {
  ForEachRiffChunk(body, 0, [&](const RiffChunk& item) {
    for (size_t i = 0; i < count; ++i) {
      if (!item.Is(items[i].id)) continue;
      // A second item of the same kind flips the bit back to 0, although the field then holds that
      // item's text.
      bits ^= items[i].bit;
      if (items[i].comment != nullptr) {
        CopyComment(item, *items[i].comment);
      } else {
        CopyText(item.Data, items[i].field, items[i].width);
      }
      // This ends the table search for one item only; the walk goes on with the next chunk.
      return XIF_OK;
    }
    bits |= other_bit;
    return XIF_OK;
  });
}

void WalkInfoItems(const ByteView& body, uint32_t& bits, RiffInfoItems& info) {
  // The table is built on each call because its entries point into the caller's info.
  const ListItem items[] = {
      {"INAM", info_item::kINAM, info.INAM, sizeof info.INAM, nullptr},
      {"IGNR", info_item::kIGNR, info.IGNR, sizeof info.IGNR, nullptr},
      {"ICRD", info_item::kICRD, info.ICRD, sizeof info.ICRD, nullptr},
      {"ICMT", info_item::kICMT, info.ICMT, sizeof info.ICMT, nullptr},
      {"IART", info_item::kIART, info.IART, sizeof info.IART, nullptr},
      {"ICOP", info_item::kICOP, info.ICOP, sizeof info.ICOP, nullptr},
      {"ISFT", info_item::kISFT, info.ISFT, sizeof info.ISFT, nullptr},
  };
  WalkListItems(body, items, sizeof items / sizeof items[0], info_item::kOther, bits);
}

}  // namespace molva
