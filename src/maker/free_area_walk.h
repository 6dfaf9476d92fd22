// free_area_walk.h - the one walk over the items of an IFD free area and
// over the chunks of a KINFO segment, shared by the free-area reader
// (WalkFreeArea), the edits that carry a free area into a rebuilt head, and
// the loss report.
//
// A free area holds, one after another, "mnrt" and "ucmt" items (the id, a
// 32-bit size in the TIFF byte order, the data, a pad byte to even) and
// APP5 segments (FF E5, a big-endian length, the rest). Anything else ends
// the walk, and so does an item whose size field does not lie inside the
// area; an item whose data runs beyond the area ends the walk behind it.
// A KINFO segment's body holds "mnrt" and "ucmt" chunks of the same shape.
// Every step moves forward by at least 2 bytes, so every walk ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "maker/kmeta_layout.h"

namespace molva {

enum class FreeItemType : uint8_t { kMakerNote, kUserComment, kSegment };

// One item as the walk meets it.
struct FreeItemView {
  FreeItemType type;
  size_t offset;   // of the item's first byte, in the walked view
  uint32_t size;   // an item's stated data size; a segment's length field + 2
  ByteView bytes;  // the whole item (with its pad byte) or segment, as far as it lies inside
  ByteView data;   // an item's data as far as it lies inside; empty for a segment

  bool IsItem() const { return type != FreeItemType::kSegment; }
  // An item whose data lies wholly inside the view.
  bool IsWhole() const { return IsItem() && data.size() == size; }
};

// The position behind an item or chunk whose data of `size` bytes starts at
// data_start (padded to even); `end` when the data runs beyond it.
inline size_t NextFreeItem(size_t data_start, uint32_t size, size_t end) {
  if (data_start > end || size > end - data_start) return end;
  return data_start + size + (size & 1u);
}

namespace free_area_detail {

// The "mnrt" or "ucmt" item or chunk at p; false when there is none (or its
// size field does not lie inside). *next: the position behind it.
inline bool ReadItem(const ByteView& view, size_t p, ByteOrder order, FreeItemView* item, size_t* next) {
  using namespace kmeta_layout;
  const bool maker_note = view.Equals(p, kMakerNoteItem, 4);
  if (!maker_note && !view.Equals(p, kUserCommentItem, 4)) return false;
  uint32_t size = 0;
  if (!view.U32(p + 4, order, &size)) return false;
  *next = NextFreeItem(p + kItemHeader, size, view.size());
  *item = FreeItemView{maker_note ? FreeItemType::kMakerNote : FreeItemType::kUserComment, p, size,
                       view.FromOrEmpty(p).FirstUpTo(*next - p),
                       view.FromOrEmpty(p + kItemHeader).FirstUpTo(size)};
  return true;
}

}  // namespace free_area_detail

// Calls visit(const FreeItemView&) for each item of the free area from
// `start` on (positions are those of the view); visit returns false to end
// the walk behind that item. Returns the position where the walk ended: at
// or beyond the view's end when it read every item, else the first byte it
// did not read.
template <class Visit>
size_t WalkFreeAreaItems(const ByteView& area, size_t start, ByteOrder order, Visit&& visit) {
  size_t p = start;
  while (p < area.size()) {
    FreeItemView item{};
    size_t next = 0;
    if (!free_area_detail::ReadItem(area, p, order, &item, &next)) {
      uint16_t length = 0;
      if (!area.Equals(p, kmeta_layout::kApp5Marker, 2) || !area.U16Big(p + 2, &length)) break;
      next = p + 2 + length;
      item = FreeItemView{FreeItemType::kSegment, p, 2u + length, area.FromOrEmpty(p).FirstUpTo(2u + length),
                          ByteView()};
    }
    if (!visit(static_cast<const FreeItemView&>(item))) return next;
    p = next;
  }
  return p;
}

// The same for the chunks of a KINFO segment's body (the bytes behind its
// identifier): only "mnrt" and "ucmt" chunks.
template <class Visit>
size_t WalkKInfoChunks(const ByteView& body, ByteOrder order, Visit&& visit) {
  size_t q = 0;
  FreeItemView chunk{};
  size_t next = 0;
  while (q < body.size() && free_area_detail::ReadItem(body, q, order, &chunk, &next)) {
    if (!visit(static_cast<const FreeItemView&>(chunk))) return next;
    q = next;
  }
  return q;
}

}  // namespace molva
