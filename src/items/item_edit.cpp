// item_edit.cpp - the Exif edits of JPEG and TIFF images (see item_edit.h).
#include "items/item_edit.h"

#include <vector>

#include "core/ifd_reader.h"
#include "core/tag_bits.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {
namespace {

constexpr uint16_t kApp1 = 0xFFE1;

// The bytes of IFD0's free area in the old TIFF data, as the serialiser
// reserves room for them (FreeByteCounts marked and above 1); empty when
// there is none or it does not lie inside the data.
ByteView OldFreeArea(const ByteView& tiff_data, const TiffScanState& scan, const TiffRecord& record) {
  ByteView area;
  const IfdRecord& ifd0 = record.Ifd0;
  if (!HasBit(scan.Ifd0Tags, ifd_tag::kFreeByteCounts) || ifd0.FreeByteCounts <= 1) return area;
  tiff_data.Sub(ifd0.FreeOffsets, ifd0.FreeByteCounts, &area);
  return area;
}

// The TIFF data of the old Exif APP1: the one APP1 segment that the splice
// replaces, behind its "Exif" identifier. Empty when there is not exactly
// one.
ByteView OldExifTiffData(const ByteView& image) {
  std::vector<HeadSegment> segments;
  ByteView tiff;
  if (ListHeadSegments(image, 0, &segments) != XIF_OK) return tiff;
  int found = 0;
  for (const HeadSegment& s : segments) {
    if (s.marker != kApp1 || s.action != HeadAction::kReplaced) continue;
    ByteView payload;
    if (s.size < 4 || !image.Sub(s.offset + 4, s.size - 4, &payload)) return ByteView();
    tiff = payload.From(ExifPrefixSize(payload));
    ++found;
  }
  return found == 1 ? tiff : ByteView();
}

// Serialises the record and copies the old free area's bytes into the
// place reserved for them (they are as many: the record keeps
// FreeByteCounts).
ResultCode BuildHead(uint32_t mode, const ByteView& old_free_area, TiffScanState& scan, TiffRecord& record,
                     OwnedBlock* head, uint32_t* head_size) {
  MemBlock block = 0;
  ExifLayout layout;
  ResultCode r = BuildExifBlock(&block, head_size, mode, scan, record, record.ThumbnailBlock,
                                record.ThumbnailSize, &layout);
  head->Reset(block);
  if (r != XIF_OK || old_free_area.empty()) return r;
  if (layout.FreeAreaSize != old_free_area.size()) return XIF_OK;
  LockedBlock locked(head->get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  const uint64_t at = uint64_t{layout.TiffHeaderStart} + layout.FreeAreaOffset;
  if (!locked.Bytes().PutView(static_cast<size_t>(at), old_free_area)) return XIF_ERR_FORMAT;
  return XIF_OK;
}

}  // namespace

ResultCode ParseJpegForEdit(const ByteView& image, JpegParse& parse) {
  uint16_t format_type = 0;
  uint32_t warnings = 0;
  ResultCode r = IdentifyJpeg(image, &format_type, &warnings, parse.Scan, parse.Record);
  if (r == XIF_ERR_NO_EXIF) return XIF_ERR_FORMAT;
  if (r == XIF_WARN_JPEG) return XIF_OK;
  return r;
}

ResultCode ParseTiffForEdit(const ByteView& image, TiffSnapshot& parse) {
  uint16_t format_type = 4;
  uint32_t warnings = 0;
  uint16_t kind = 0;
  ResultCode r = IdentifyTiff(image, &format_type, &warnings, &kind, parse.Scan, parse.Record);
  if (r == XIF_WARN_JPEG || r == XIF_WARN_TIFF) return XIF_ERR_FORMAT;
  return r;
}

ResultCode RebuildJpeg(const ByteView& image, MemBlock handle, uint32_t size, JpegParse& parse,
                       EditResult& out) {
  const ByteView free_area = OldFreeArea(OldExifTiffData(image), parse.Scan.Tiff, parse.Record.Tiff);
  OwnedBlock app1;
  uint32_t app1_size = 0;
  ResultCode r = BuildHead(kExifApp1Mode, free_area, parse.Scan.Tiff, parse.Record.Tiff, &app1, &app1_size);
  if (r != XIF_OK) return r;
  MemBlock rebuilt = 0;
  r = ReplaceJpegHead(handle, size, app1.get(), app1_size, 0, &rebuilt, &out.size);
  out.image.Reset(rebuilt);
  return r;
}

ResultCode RebuildTiff(const ByteView& image, TiffSnapshot& parse, EditResult& out) {
  MemBlock strips_block = 0;
  uint32_t strips_size = 0;
  ResultCode r = GatherTiffStrips(image, parse.Record, &strips_block, &strips_size);
  OwnedBlock strips(strips_block);
  if (r != XIF_OK) return r;
  const ByteView free_area = OldFreeArea(image, parse.Scan, parse.Record);
  OwnedBlock head;
  uint32_t head_size = 0;
  r = BuildHead(kExifTiffHeadMode, free_area, parse.Scan, parse.Record, &head, &head_size);
  if (r != XIF_OK) return r;
  MemBlock rebuilt = 0;
  r = ReplaceTiffHead(strips.get(), strips_size, head.get(), head_size, &rebuilt, &out.size);
  out.image.Reset(rebuilt);
  return r;
}

}  // namespace molva
