// dependent_image.h - the offset at which a JPEG image's MPF APP2 segment
// states its multi-picture dependent image, kept true when a rewrite moves
// the dependent image relative to the MP header (a new head of another
// size, a new MPF segment at another place).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

// Where a JPEG image's MPF APP2 segment states the offset of the dependent
// image, what it states, and where the dependent image lies when it follows
// the main image's EOI (both counted from the MP header).
struct DependentImageRef {
  size_t field_at = 0;
  ByteOrder order = ByteOrder::kBig;
  uint32_t stated = 0;
  uint64_t behind_eoi = 0;
};

// Reads the reference from the image's first MPF APP2 segment; false when
// the image has no MPF segment whose first MP entry names a dependent
// image (entry 2) that the segment holds, or no EOI behind its scan.
bool FindDependentImage(const ByteView& image, DependentImageRef* ref);

// After a rewrite that moved the dependent image relative to the MP
// header: when the old image's MPF segment (`before`, read from the old
// image) located it right behind the main image, the new image's segment
// (the first `size` bytes of the block) is made to do so again. Nothing is
// changed otherwise, or when the block cannot be locked.
void RefreshDependentImageOffset(const DependentImageRef& before, MemBlock image, uint32_t size);

}  // namespace molva
