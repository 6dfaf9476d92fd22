// ifd_walk.h - the one walk over the 12-byte entries of an IFD (TIFF,
// Exif, MPF and the IFD-like blocks of the maker note), through the
// bounded reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

inline constexpr size_t kIfdEntrySize = 12;

// One 12-byte IFD entry, converted from the data's byte order.
struct IfdEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  size_t field;    // position of the 4-byte value field in the data
  uint32_t value;  // the value field read as a LONG
};

// Calls visit(entry) for the count entries that start at `first` in the
// data, stopping at the first entry that does not lie wholly inside. A
// visit that returns a ResultCode other than XIF_OK ends the walk with it.
// *end, when given, receives the position behind the last entry read.
template <class Visit>
ResultCode ForEachIfdEntry(const ByteView& data, ByteOrder order, size_t first, uint32_t count, Visit&& visit,
                           size_t* end = nullptr) {
  size_t position = first;
  ResultCode result = XIF_OK;
  for (uint32_t i = 0; i < count && data.Contains(position, kIfdEntrySize); ++i) {
    IfdEntry e;
    e.tag = data.U16OrZero(position, order);
    e.type = data.U16OrZero(position + 2, order);
    e.count = data.U32OrZero(position + 4, order);
    e.field = position + 8;
    e.value = data.U32OrZero(e.field, order);
    position += kIfdEntrySize;
    const IfdEntry& entry = e;
    if constexpr (std::is_same_v<decltype(visit(entry)), ResultCode>) {
      result = visit(entry);
      if (result != XIF_OK) break;
    } else {
      visit(entry);
    }
  }
  if (end != nullptr) *end = position;
  return result;
}

// Walks the IFD at offset of the TIFF data: calls handle(entry) for each
// entry, up to the entry count while a whole 12-byte entry lies inside the
// data, and returns the next-IFD offset that follows the last entry read
// (0 when it lies outside). An IFD whose count lies outside has no entries.
template <class Handle>
uint32_t WalkIfd(const ByteView& tiff, ByteOrder order, uint32_t offset, Handle&& handle) {
  uint16_t count = 0;
  if (!tiff.U16(offset, order, &count)) return 0;
  size_t end = 0;
  // offset + 2 cannot wrap: the count lies inside.
  ForEachIfdEntry(tiff, order, size_t{offset} + 2, count, handle, &end);
  uint32_t next = tiff.U32OrZero(end, order);
  return next;
}

}  // namespace molva
