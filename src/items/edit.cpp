// edit.cpp - rebuilding edited JPEG and TIFF images, and the file forms of
// edits and queries (see edit.h).
#include "items/edit.h"

#include <algorithm>

#include "core/loader.h"
#include "core/tag_bits.h"
#include "maker/kmeta_layout.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {

ResultCode RebuildJpeg(MemBlock image, uint32_t image_size, ScanState& scan, ImageRecord& record,
                       OwnedBlock* out, uint32_t* out_size) {
  out->Reset();
  *out_size = 0;
  TiffRecord& tiff = record.Tiff;
  MemBlock app1 = 0;
  uint32_t app1_size = 0;
  ResultCode result = BuildExifBlock(&app1, &app1_size, kExifApp1Mode, scan.Tiff, tiff, tiff.ThumbnailBlock,
                                     tiff.ThumbnailSize);
  OwnedBlock app1_owned(app1);
  if (result != XIF_OK) return result;
  MemBlock rebuilt = 0;
  result = ReplaceJpegHead(image, image_size, app1, app1_size, 0, &rebuilt, out_size);
  out->Reset(rebuilt);
  return result;
}

namespace {

using namespace kmeta_layout;

// The position behind an item whose data starts at data_start.
size_t NextItem(size_t data_start, uint32_t size, size_t end) {
  if (data_start > end || size > end - data_start) return end;
  return data_start + size + (size & 1u);
}

// Rewrites the 32-bit size of the item at `at` from the old byte order into
// the new head's (big-endian); false when it does not lie inside.
bool ConvertItemSize(MutableByteView area, size_t at, ByteOrder from, uint32_t* size) {
  return area.view().U32(at + 4, from, size) && area.PutU32(at + 4, ByteOrder::kBig, *size);
}

// The free-area items whose sizes are in the TIFF file's byte order (the
// "mnrt" and "ucmt" items, and the chunks of a KINFO segment) rewritten
// for a big-endian head, walked as the free-area reader walks them. The
// APP5 segments themselves (big-endian lengths, KMETA's own byte order)
// stay as they are.
void ConvertFreeAreaItems(MutableByteView area, ByteOrder from) {
  const ByteView view = area.view();
  const size_t end = view.size();
  size_t p = 0;
  while (p < end) {
    uint32_t size = 0;
    if (view.Equals(p, kMakerNoteItem, 4) || view.Equals(p, kUserCommentItem, 4)) {
      if (!ConvertItemSize(area, p, from, &size)) return;
      p = NextItem(p + kItemHeader, size, end);
      continue;
    }
    uint16_t length = 0;
    if (!view.Equals(p, kApp5Marker, 2) || !view.U16Big(p + 2, &length)) return;
    MutableByteView segment;
    if (!area.Sub(p, std::min<size_t>(size_t{2} + length, end - p), &segment)) return;
    if (segment.view().Equals(4, kKInfoId, sizeof kKInfoId)) {
      MutableByteView body;
      segment.Sub(kIdentifierEnd, segment.size() - std::min(segment.size(), kIdentifierEnd), &body);
      for (size_t q = 0; q < body.size();) {
        const bool known =
            body.view().Equals(q, kMakerNoteItem, 4) || body.view().Equals(q, kUserCommentItem, 4);
        if (!known || !ConvertItemSize(body, q, from, &size)) break;
        q = NextItem(q + kItemHeader, size, body.size());
      }
    }
    p += size_t{2} + length;
  }
}

// Copies the old free area into the area the new head reserves, its items
// rewritten for the head's byte order.
ResultCode CarryFreeArea(const ByteView& image, uint32_t old_offset, uint32_t old_size, ByteOrder old_order,
                         MemBlock head, const ExifLayout& layout) {
  ByteView old_area;
  if (old_size == 0 || layout.FreeAreaSize != old_size || !image.Sub(old_offset, old_size, &old_area)) {
    return XIF_OK;
  }
  LockedBlock locked(head);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  MutableByteView area;
  if (!locked.Bytes().Sub(layout.TiffHeaderStart + layout.FreeAreaOffset, old_size, &area))
    return XIF_ERR_FORMAT;
  area.PutView(0, old_area);
  if (old_order != ByteOrder::kBig) ConvertFreeAreaItems(area, old_order);
  return XIF_OK;
}

}  // namespace

ResultCode RebuildTiff(const ByteView& image, TiffScanState& scan, TiffRecord& record, OwnedBlock* out,
                       uint32_t* out_size) {
  out->Reset();
  *out_size = 0;
  MemBlock strips = 0;
  uint32_t strips_size = 0;
  ResultCode result = GatherTiffStrips(image, record, &strips, &strips_size);
  OwnedBlock strips_owned(strips);
  if (result != XIF_OK) return result;

  const bool has_free_area = HasBit(scan.Ifd0Tags, ifd_tag::kFreeByteCounts);
  const uint32_t old_free_offset = record.Ifd0.FreeOffsets;
  const uint32_t old_free_size = has_free_area ? record.Ifd0.FreeByteCounts : 0;
  const ByteOrder old_order =
      (scan.TiffHeaderBits & header_bit::kLittleEndian) != 0 ? ByteOrder::kLittle : ByteOrder::kBig;
  MemBlock head = 0;
  uint32_t head_size = 0;
  ExifLayout layout{};
  result = BuildExifBlock(&head, &head_size, kExifTiffHeadMode, scan, record, record.ThumbnailBlock,
                          record.ThumbnailSize, &layout);
  OwnedBlock head_owned(head);
  if (result != XIF_OK) return result;
  result = CarryFreeArea(image, old_free_offset, old_free_size, old_order, head, layout);
  if (result != XIF_OK) return result;

  MemBlock rebuilt = 0;
  result = ReplaceTiffHead(strips, strips_size, head, head_size, &rebuilt, out_size);
  out->Reset(rebuilt);
  return result;
}

ResultCode EditFile(const char* file_name, const std::function<ResultCode(MemBlock*, uint32_t*)>& edit) {
  MemBlock block = 0;
  uint32_t size = 0;
  ResultCode result = LoadWholeFile(file_name, &block, &size);
  OwnedBlock owned(block);
  if (result != XIF_OK) return result;
  // On success the memory form has freed the loaded block and handed over
  // the edited one: the owner follows the handle.
  MemBlock current = block;
  result = edit(&current, &size);
  if (current != block) {
    owned.Release();
    owned.Reset(current);
  }
  if (result != XIF_OK) return result;
  return ReplaceFileFromBlock(owned.get(), file_name, size);
}

ResultCode QueryFile(const char* file_name, QueryLoad load,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query) {
  MemBlock block = 0;
  uint32_t size = 0;
  uint32_t file_size = 0;
  ResultCode result = load == QueryLoad::kWhole ? LoadFile(file_name, &block, &size)
                                                : LoadSelective(file_name, &block, &size, &file_size);
  OwnedBlock owned(block);
  if (result != XIF_OK) return result;
  return query(owned.get(), size);
}

}  // namespace molva
