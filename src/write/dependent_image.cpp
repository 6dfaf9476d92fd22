// dependent_image.cpp - the MPF segment's reference to the dependent image
// (see dependent_image.h).
#include "write/dependent_image.h"

#include <vector>

#include "core/blocks.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "write/splice.h"

namespace molva {

namespace {

// The MP header starts right behind these bytes, and MP offsets count from it.
constexpr uint32_t kMpfHead = 8;       // FF E2, length, "MPF" and a zero byte
constexpr uint32_t kMpEntrySize = 16;  // attribute, size, offset (u32), two entry numbers (u16)

}  // namespace

bool FindDependentImage(const ByteView& image, DependentImageRef* ref) {
  std::vector<HeadSegment> head;
  if (ListHeadSegments(image, 0, &head) != XIF_OK || head.empty()) return false;
  const HeadSegment& sos = head.back();
  // Starting behind the last head segment passes over the EOI of a thumbnail held in an APP
  // segment. In entropy-coded data a byte FF is followed by a stuffed zero, so it cannot pose as
  // the marker.
  const size_t eoi = image.FindPair(size_t{sos.offset} + sos.size, 0xFF, 0xD9);
  if (eoi == kNotFound) return false;
  for (const HeadSegment& s : head) {
    ByteView segment;
    if (s.marker != jpeg_marker::kApp2 || !image.Sub(s.offset, s.size, &segment) ||
        !segment.Equals(4, "MPF", 4))
      continue;
    uint32_t header_bits = 0, tags = 0;
    MpfRecord mpf{};
    // The first MPF segment decides: if it cannot be used, the search ends instead of trying a
    // later one.
    if (ReadMpf(segment.FromOrEmpty(4), header_bits, tags, mpf) != XIF_OK || (tags & mpf_tag::kMPEntry) == 0)
      return false;
    const ByteOrder order =
        (header_bits & header_bit::kLittleEndian) != 0 ? ByteOrder::kLittle : ByteOrder::kBig;
    uint16_t entry = ByteView(mpf.MPEntry[0], kMpEntrySize).U16OrZero(12, order);
    // MPEntryCount counts bytes here, so two entries need at least 32.
    if (entry != 2 || mpf.MPEntryCount < 2 * kMpEntrySize) return false;
    // Skips the first entry, then the second's attribute and size. With MPEntryOffset 50 the field
    // lies at 8 + 50 + 16 + 8 = 82 in the segment.
    const size_t field = kMpfHead + size_t{mpf.MPEntryOffset} + kMpEntrySize + 8;
    if (!segment.U32(field, order, &ref->stated)) return false;
    ref->field_at = s.offset + field;
    ref->order = order;
    // With the segment at 2000 and the EOI at 50000, this is 50002 - 2008 = 47994.
    ref->behind_eoi = eoi + 2 - (size_t{s.offset} + kMpfHead);
    return true;
  }
  return false;
}

void RefreshDependentImageOffset(const DependentImageRef& before, MemBlock image, uint32_t size) {
  // An offset that pointed elsewhere before the rewrite is left alone. before must come from a
  // successful FindDependentImage, since a default one has both values 0 and passes.
  if (before.stated != before.behind_eoi) return;
  LockedBlock locked(image);
  if (!locked.ok()) return;
  DependentImageRef after;
  if (!FindDependentImage(locked.View(size), &after) || after.stated == after.behind_eoi ||
      after.behind_eoi > 0xFFFFFFFFu) {
    return;
  }
  locked.Bytes().PutU32(after.field_at, after.order, static_cast<uint32_t>(after.behind_eoi));
}

}  // namespace molva
