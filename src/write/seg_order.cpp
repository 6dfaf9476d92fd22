// seg_order.cpp - the head segments of a JPEG image put into the
// recommended order (see jpeg_transform.h).
#include "core/blocks.h"
#include "core/bytes.h"
#include "core/jpeg_segments.h"
#include "identify/checks.h"
#include "platform/platform.h"
#include "write/jpeg_transform.h"

namespace molva {

namespace {

using namespace jpeg_marker;

// The segments of the head, in the order they are written.
enum Slot { kSlotApp1, kSlotDqt, kSlotDht, kSlotDri, kSlotSof0, kSlots };

bool SlotOf(uint16_t marker, Slot* slot) {
  switch (marker) {
    case kApp1:
      *slot = kSlotApp1;
      return true;
    case kDqt:
      *slot = kSlotDqt;
      return true;
    case kDht:
      *slot = kSlotDht;
      return true;
    case kDri:
      *slot = kSlotDri;
      return true;
    case kSof0:
      *slot = kSlotSof0;
      return true;
    default:
      return false;
  }
}

struct Head {
  ByteView segments[kSlots];  // empty when absent
  size_t sos = 0;             // offset of the SOS segment
};

// Walks the head from SOI to SOS; 37 for anything ChangeSegmentOrder
// refuses.
ResultCode ReadHead(const ByteView& image, Head* head) {
  size_t sos_end = 0;
  ResultCode result = WalkJpegHead(image, [&](const JpegSegment& s) -> ResultCode {
    if (s.marker == kSos) {
      head->sos = s.offset;
      sos_end = s.end();
      return XIF_OK;
    }
    Slot slot;
    if (!SlotOf(s.marker, &slot) || !head->segments[slot].empty()) return XIF_ERR_FORMAT;
    head->segments[slot] = s.whole;
    return XIF_OK;
  });
  if (result != XIF_OK) return result;
  // Something must follow the SOS segment: the scan data.
  return sos_end < image.size() ? XIF_OK : XIF_ERR_FORMAT;
}

}  // namespace

ResultCode ChangeSegmentOrder(MemBlock* block, uint32_t size) {
  if (size == 0) size = platform::MemSize(*block);
  uint16_t warnings = 0;
  ResultCode result = CheckFormat3Mem(*block, size, &warnings);
  if (result != XIF_OK && result != XIF_WARN_JPEG) return result;

  LockedBlock locked;
  result = LockImage(*block, size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(size);
  Head head;
  result = ReadHead(image, &head);
  if (result != XIF_OK) return result;
  for (Slot required : {kSlotApp1, kSlotDqt, kSlotDht, kSlotSof0}) {
    if (head.segments[required].empty()) return XIF_ERR_FORMAT;
  }

  OwnedBlock reordered;
  if (!reordered.Allocate(size)) return XIF_ERR_MEMORY;
  {
    LockedBlock out(reordered.get());
    if (!out.ok()) return XIF_ERR_MEMORY;
    ByteWriter w(out.Bytes());
    w.View(image.FirstUpTo(2));
    for (const ByteView& segment : head.segments) w.View(segment);
    w.View(image.FromOrEmpty(head.sos));
    // Every segment before SOS was placed once, so the sizes agree.
    if (!w.ok() || w.position() != size) return XIF_ERR_FORMAT;
  }
  locked.Unlock();
  const MemBlock old = *block;
  *block = reordered.Release();
  platform::MemFree(old);
  return XIF_OK;
}

EditPlan SegmentOrderPlan(Container container) {
  EditPlan plan;
  if (container == Container::kJpeg) plan.rebuild = Rebuild::kReorder;
  return plan;
}

}  // namespace molva
