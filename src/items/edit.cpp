// edit.cpp - rebuilding edited JPEG and TIFF images, and the file forms of
// edits and queries (see edit.h).
#include "items/edit.h"

#include "core/loader.h"
#include "core/tag_bits.h"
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

// Copies the old free area into the area the new head reserves.
ResultCode CarryFreeArea(const ByteView& image, uint32_t old_offset, uint32_t old_size, MemBlock head,
                         const ExifLayout& layout) {
  ByteView old_area;
  if (old_size == 0 || layout.FreeAreaSize != old_size || !image.Sub(old_offset, old_size, &old_area)) {
    return XIF_OK;
  }
  LockedBlock locked(head);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  // The head is a TIFF head: its offsets count from its first byte.
  return locked.Bytes().PutView(layout.TiffHeaderStart + layout.FreeAreaOffset, old_area) ? XIF_OK
                                                                                          : XIF_ERR_FORMAT;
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
  MemBlock head = 0;
  uint32_t head_size = 0;
  ExifLayout layout{};
  result = BuildExifBlock(&head, &head_size, kExifTiffHeadMode, scan, record, record.ThumbnailBlock,
                          record.ThumbnailSize, &layout);
  OwnedBlock head_owned(head);
  if (result != XIF_OK) return result;
  result = CarryFreeArea(image, old_free_offset, old_free_size, head, layout);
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
