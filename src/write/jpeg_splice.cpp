// jpeg_splice.cpp - a JPEG image with a new head, and with a clip image
// behind it (see splice.h).
#include <cstring>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/jpeg_segments.h"
#include "core/tag_bits.h"
#include "write/output_block.h"
#include "write/splice.h"

namespace molva {
namespace {

using namespace jpeg_marker;

bool PayloadStartsWith(const ByteView& payload, const void* id, size_t size) {
  return payload.Equals(0, id, size);
}

// Decides by marker first, then by the payload's opening bytes. The replaced mask matters only for
// APP2 and APP5: an Exif APP1 counts as replaced even when the mask is 0.
HeadAction Classify(uint16_t marker, const ByteView& payload, uint32_t replaced) {
  switch (marker) {
    case kSof0:
    case kDht:
    case kDqt:
    case kDri:
      return HeadAction::kKept;
    case kApp1:
      // The Exif APP1, with its identifier or as bare TIFF data (as the
      // scanner reads it); XMP and other APP1 segments stay.
      return PayloadStartsWith(payload, "Exif", 4) || PayloadStartsWith(payload, "II*\0", 4) ||
                     PayloadStartsWith(payload, "MM\0*", 4)
                 ? HeadAction::kReplaced
                 : HeadAction::kCarried;
    case kApp2:
      // Comparing 4 bytes takes in the literal's zero byte, so the payload must open with "MPF\0";
      // "KMETA" with 6 bytes works the same way.
      return (replaced & new_segment::kMpf) && PayloadStartsWith(payload, "MPF", 4) ? HeadAction::kReplaced
                                                                                    : HeadAction::kCarried;
    case kApp5:
      return (replaced & new_segment::kKMeta) && PayloadStartsWith(payload, "KMETA", 6)
                 ? HeadAction::kReplaced
                 : HeadAction::kCarried;
    case kCom:
      return HeadAction::kCarried;
    default:
      return IsApp(marker) ? HeadAction::kCarried : HeadAction::kDropped;
  }
}

// Walks the head segments from SOI to SOS (WalkJpegHead) and calls
// visit(action, marker, offset, size) for each, the SOS segment last.
template <class Visit>
ResultCode WalkHead(const ByteView& image, uint32_t replaced, Visit&& visit) {
  // SOS is singled out before Classify, whose default case would mark it as dropped.
  return WalkJpegHead(image, [&](const JpegSegment& s) {
    visit(s.marker == kSos ? HeadAction::kScan : Classify(s.marker, s.payload, replaced), s.marker, s.offset,
          s.size());
  });
}

ByteView Slice(const ByteView& image, size_t offset, size_t size) {
  ByteView out = image.SubOrEmpty(offset, size);
  return out;
}

}  // namespace

// Entries come in file order. The list is not emptied when the walk fails, so check the result
// before using it.
ResultCode ListHeadSegments(const ByteView& image, uint32_t replaced, std::vector<HeadSegment>* segments) {
  segments->clear();
  return WalkHead(image, replaced, [&](HeadAction action, uint16_t marker, size_t offset, size_t size) {
    segments->push_back(
        HeadSegment{marker, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), action});
  });
}

// Counts whole segments, the SOS header included, but neither the SOI marker nor the compressed
// data behind SOS. *size stays 0 when the walk fails.
ResultCode KeptHeadSize(const ByteView& image, uint32_t replaced, uint32_t* size) {
  *size = 0;
  uint64_t kept = 0;
  ResultCode result = WalkHead(image, replaced, [&](HeadAction action, uint16_t, size_t, size_t bytes) {
    if (action == HeadAction::kKept || action == HeadAction::kCarried || action == HeadAction::kScan)
      kept += bytes;
  });
  if (result != XIF_OK) return result;
  *size = static_cast<uint32_t>(kept);
  return XIF_OK;
}

// Writes SOI, the new segments, the carried ones, the kept ones, then everything from SOS on. For
// example Exif APP1, DQT, APP13, SOF0, COM, DHT, SOS becomes SOI, new segments, APP13, COM, DQT,
// SOF0, DHT, SOS.
ResultCode ReplaceJpegHead(MemBlock image_block, uint32_t image_size, MemBlock segments_block,
                           uint32_t segments_size, uint32_t replaced, MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  LockedBlock image_lock, segments_lock;
  ByteView image, segments;
  ResultCode result = LockInput(image_block, image_size, &image_lock, &image);
  if (result != XIF_OK) return result;
  result = LockInput(segments_block, segments_size, &segments_lock, &segments);
  if (result != XIF_OK) return result;

  size_t scan_at = 0;
  // This walk also validates the head before anything is written; the copying walks below repeat
  // it over the same bytes, so they ignore their result.
  result = WalkHead(image, replaced, [&](HeadAction action, uint16_t, size_t offset, size_t) {
    if (action == HeadAction::kScan) scan_at = offset;
  });
  if (result != XIF_OK) return result;

  PaddedImage rebuilt;
  // An upper bound: each image byte is copied at most once, and replaced or dropped segments only
  // shorten the output. The sum is 64-bit so that two 32-bit sizes cannot wrap.
  result = rebuilt.Open(uint64_t{image.size()} + segments.size());
  if (result != XIF_OK) return result;
  ByteWriter& w = rebuilt.writer();
  w.View(image.FirstUpTo(2));  // SOI
  w.View(segments);
  // One full walk per group keeps the file order within each group while putting all carried
  // segments ahead of the tables and frame header.
  for (HeadAction wanted : {HeadAction::kCarried, HeadAction::kKept}) {
    WalkHead(image, replaced, [&](HeadAction action, uint16_t, size_t offset, size_t size) {
      if (action == wanted) w.View(Slice(image, offset, size));
    });
  }
  w.View(image.FromOrEmpty(scan_at));
  return rebuilt.Finish(out, out_size);
}

ResultCode DependentImageSize(const ScanState& scan, const ImageRecord& record, uint32_t* size) {
  *size = 0;
  if ((scan.MpfTags & mpf_tag::kMPEntry) == 0) return XIF_OK;
  // The record holds the first two MP entries only.
  const ByteOrder order =
      (scan.MpfHeaderBits & header_bit::kLittleEndian) ? ByteOrder::kLittle : ByteOrder::kBig;
  const MpfRecord& mpf = record.Mpf;
  // Bytes 12-13 of the first entry hold a dependent image's entry number, counted from 1; 0 means
  // there is none. The order must match the header bit, which BuildMpfSegment clears when it
  // converts the entries.
  uint16_t number = ByteView(mpf.MPEntry[0], sizeof mpf.MPEntry[0]).U16OrZero(12, order);
  if (number == 0) return XIF_OK;
  // MPEntryCount is in bytes: number 2 needs at least 32, and the size is then read from bytes 4-7
  // of MPEntry[1].
  if (number > kMaxMpEntries || mpf.MPEntryCount < number * sizeof mpf.MPEntry[0]) return XIF_ERR_FORMAT;
  *size = ByteView(mpf.MPEntry[number - 1], sizeof mpf.MPEntry[0]).U32OrZero(4, order);
  return XIF_OK;
}

// Keeps the main image through EOI and its dependent image, then adds the clip. Whatever else
// followed is left out, so a clip appended earlier is replaced, not stacked.
ResultCode AppendClipImage(MemBlock image_block, uint32_t image_size, const ByteView& clip,
                           const ScanState& scan, const ImageRecord& record, MemBlock* out,
                           uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  LockedBlock image_lock;
  ByteView image;
  ResultCode result = LockInput(image_block, image_size, &image_lock, &image);
  if (result != XIF_OK) return result;

  size_t scan_data = 0;
  result = WalkHead(image, 0, [&](HeadAction action, uint16_t, size_t offset, size_t size) {
    if (action == HeadAction::kScan) scan_data = offset + size;
  });
  if (result != XIF_OK) return result;
  // The search starts behind the SOS header because an earlier segment, such as an Exif thumbnail,
  // can hold its own FF D9. Within scan data an FF byte is followed by a stuffed 00, so it cannot
  // pass for EOI.
  const size_t eoi = image.FindPair(scan_data, 0xFF, 0xD9);
  if (eoi == kNotFound) return XIF_ERR_FORMAT;
  const size_t main_end = eoi + 2;

  // The dependent image lies right behind EOI.
  uint32_t dependent = 0;
  result = DependentImageSize(scan, record, &dependent);
  if (result != XIF_OK) return result;
  // The dependent size comes from the record, not from this file, so it is checked against the
  // bytes present before the copy relies on it.
  if (!image.Contains(main_end, dependent)) return XIF_ERR_FORMAT;

  PaddedImage rebuilt;
  result = rebuilt.Open(uint64_t{image.size()} + clip.size());
  if (result != XIF_OK) return result;
  rebuilt.writer().View(image.FirstUpTo(main_end + dependent));
  rebuilt.writer().View(clip);
  return rebuilt.Finish(out, out_size);
}

}  // namespace molva
