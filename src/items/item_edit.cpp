// item_edit.cpp - the Exif edits of JPEG and TIFF images (see item_edit.h).
#include "items/item_edit.h"

#include <algorithm>
#include <vector>

#include "core/ifd_reader.h"
#include "core/tag_bits.h"
#include "maker/free_area_walk.h"
#include "maker/kmeta_layout.h"
#include "maker/maker_note.h"
#include "write/dependent_image.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {
namespace {

// The TIFF header of a rebuilt JPEG image: behind SOI, the APP1 marker and
// length, and "Exif" with two zero bytes.
constexpr uint64_t kApp1TiffHeaderStart = 12;

// The bytes of IFD0's free area in the old TIFF data, as the serialiser
// reserves room for them (FreeByteCounts marked and above 1); empty when
// there is none or it does not lie inside the data.
ByteView FreeAreaOf(const ByteView& tiff_data, const TiffScanState& scan, const TiffRecord& record) {
  ByteView area;
  const IfdRecord& ifd0 = record.Ifd0;
  if (!HasBit(scan.Ifd0Tags, ifd_tag::kFreeByteCounts) || ifd0.FreeByteCounts <= 1) return area;
  area = tiff_data.SubOrEmpty(ifd0.FreeOffsets, ifd0.FreeByteCounts);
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
    if (s.marker != jpeg_marker::kApp1 || s.action != HeadAction::kReplaced) continue;
    ByteView payload;
    if (s.size < 4 || !image.Sub(s.offset + 4, s.size - 4, &payload)) return ByteView();
    tiff = payload.FromOrEmpty(ExifPrefixSize(payload));
    ++found;
  }
  return found == 1 ? tiff : ByteView();
}

// The byte order of the TIFF data that was read (the serialiser turns the
// record big-endian).
ByteOrder ReadByteOrder(const TiffScanState& scan) {
  return (scan.TiffHeaderBits & header_bit::kLittleEndian) != 0 ? ByteOrder::kLittle : ByteOrder::kBig;
}

// The free-area items whose sizes are written in the TIFF byte order (the
// "mnrt" and "ucmt" items, and the chunks of a KINFO segment), rewritten for
// a big-endian head, walked as the free-area reader walks them (each size
// is read before it is rewritten). The APP5 segments themselves (big-endian
// lengths, KMETA's own byte order) stay as they are.
void ConvertFreeAreaItems(MutableByteView area, ByteOrder from) {
  using namespace kmeta_layout;
  WalkFreeAreaItems(area.view(), 0, from, [&](const FreeItemView& item) {
    if (item.IsItem()) {
      area.PutU32(item.offset + 4, ByteOrder::kBig, item.size);
    } else if (item.bytes.Equals(4, kKInfoId, sizeof kKInfoId) && item.bytes.size() >= kIdentifierEnd) {
      const size_t body_at = item.offset + kIdentifierEnd;
      WalkKInfoChunks(item.bytes.FromOrEmpty(kIdentifierEnd), from, [&](const FreeItemView& chunk) {
        area.PutU32(body_at + chunk.offset + 4, ByteOrder::kBig, chunk.size);
        return true;
      });
    }
    return true;
  });
}

// The offset of the first scan-data byte from the start of the image.
bool ScanDataStart(const ByteView& image, uint64_t* start) {
  std::vector<HeadSegment> segments;
  if (ListHeadSegments(image, 0, &segments) != XIF_OK || segments.empty()) return false;
  *start = uint64_t{segments.back().offset} + segments.back().size;
  return true;
}

}  // namespace

ResultCode BuildExifHead(uint32_t mode, const CarriedFreeArea& free_area, TiffScanState& scan,
                         TiffRecord& record, OwnedBlock* head, uint32_t* head_size) {
  ExifLayout layout;
  ResultCode r = BuildExifBlock(head->Receive(), head_size, mode, scan, record, record.ThumbnailBlock,
                                record.ThumbnailSize, &layout);
  const ByteView& old_area = free_area.bytes;
  if (r != XIF_OK || old_area.empty()) return r;
  if (layout.FreeAreaSize != old_area.size()) return XIF_OK;
  LockedBlock locked(head->get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  const uint64_t at = uint64_t{layout.TiffHeaderStart} + layout.FreeAreaOffset;
  MutableByteView area;
  if (!locked.Bytes().Sub(static_cast<size_t>(at), old_area.size(), &area)) return XIF_ERR_FORMAT;
  area.PutView(0, old_area);
  if (free_area.order != ByteOrder::kBig) ConvertFreeAreaItems(area, free_area.order);
  return XIF_OK;
}

CarriedFreeArea JpegFreeArea(const ByteView& image, const TiffScanState& scan, const TiffRecord& record) {
  return CarriedFreeArea{FreeAreaOf(OldExifTiffData(image), scan, record), ReadByteOrder(scan)};
}

CarriedFreeArea TiffFreeArea(const ByteView& image, const TiffScanState& scan, const TiffRecord& record) {
  return CarriedFreeArea{FreeAreaOf(image, scan, record), ReadByteOrder(scan)};
}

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
  TiffScanState& scan = parse.Scan.Tiff;
  TiffRecord& record = parse.Record.Tiff;
  const ByteView old_tiff = OldExifTiffData(image);
  const CarriedFreeArea free_area = JpegFreeArea(image, scan, record);
  uint32_t clip_offset = 0, clip_length = 0;
  const bool clip = !old_tiff.empty() && MakerNoteClipImage(record.ExifIfd, &clip_offset, &clip_length);
  OwnedBlock app1;
  uint32_t app1_size = 0;
  ResultCode r = BuildExifHead(kExifApp1Mode, free_area, scan, record, &app1, &app1_size);
  if (r != XIF_OK) return r;

  // A clip image behind the scan data moves with it when the new head has
  // another size: its offset in the maker note is set anew (the note keeps
  // its byte count, so the head keeps its size when built again).
  uint64_t old_scan = 0;
  uint32_t kept = 0;
  if (clip && ScanDataStart(image, &old_scan) && KeptHeadSize(image, 0, &kept) == XIF_OK) {
    const uint64_t old_scan_from_tiff = old_scan - old_tiff.OffsetIn(image);
    const uint64_t new_scan_from_tiff = uint64_t{app1_size} + kept + 2 - kApp1TiffHeaderStart;
    const uint64_t moved = uint64_t{clip_offset} - old_scan_from_tiff + new_scan_from_tiff;
    if (clip_offset >= old_scan_from_tiff && moved != clip_offset && moved <= UINT32_MAX) {
      record.ExifIfd.ClipImageOffset = static_cast<uint32_t>(moved);
      record.ExifIfd.ClipImageLength = clip_length;
      SetBit(scan.ExifTags, exif_tag::kClipImageTags);
      const uint32_t first_size = app1_size;
      r = BuildExifHead(kExifApp1Mode, free_area, scan, record, &app1, &app1_size);
      if (r != XIF_OK) return r;
      if (app1_size != first_size) return XIF_ERR_FORMAT;  // the clip offset would not hold
    }
  }
  // The carried MPF segment locates the dependent image from its own place:
  // when the segments between it and the scan change size, its offset is
  // set anew so that the image behind the main one is still found.
  DependentImageRef dependent;
  const bool has_dependent = FindDependentImage(image, &dependent);
  r = ReplaceJpegHead(handle, size, app1.get(), app1_size, 0, out.image.Receive(), &out.size);
  if (r == XIF_OK && has_dependent) RefreshDependentImageOffset(dependent, out.image.get(), out.size);
  return r;
}

ResultCode RebuildTiff(const ByteView& image, TiffSnapshot& parse, EditResult& out) {
  OwnedBlock strips;
  uint32_t strips_size = 0;
  ResultCode r = GatherTiffStrips(image, parse.Record, strips.Receive(), &strips_size);
  if (r != XIF_OK) return r;
  const CarriedFreeArea free_area = TiffFreeArea(image, parse.Scan, parse.Record);
  OwnedBlock head;
  uint32_t head_size = 0;
  r = BuildExifHead(kExifTiffHeadMode, free_area, parse.Scan, parse.Record, &head, &head_size);
  if (r != XIF_OK) return r;
  return ReplaceTiffHead(strips.get(), strips_size, head.get(), head_size, out.image.Receive(), &out.size);
}

}  // namespace molva
