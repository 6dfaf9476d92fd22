// rotation.cpp - reading and setting IFD0's Orientation (see rotation.h).
#include "items/rotation.h"

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/item_edit.h"
#include "items/item_records.h"

namespace molva {

namespace {

constexpr uint16_t kMaxOrientation = 8;

}  // namespace

ResultCode GetRotationMem(MemBlock block, uint32_t size, uint16_t* orientation) {
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  ByteView image = locked.View(size);
  if (DetectContainer(image) == Container::kCombined) {
    result = CombinedPicture(image, &image);
    if (result != XIF_OK) return result;
  }
  auto r = NewItemRecords();
  const uint32_t* ifd0_tags = nullptr;
  const IfdRecord* ifd0 = nullptr;
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      result = ParseJpeg(image, *r);
      ifd0_tags = r->jpeg.Scan.Tiff.Ifd0Tags;
      ifd0 = &r->jpeg.Record.Tiff.Ifd0;
      break;
    case Container::kTiff:
      result = ParseTiff(image, *r);
      ifd0_tags = r->tiff.Scan.Ifd0Tags;
      ifd0 = &r->tiff.Record.Ifd0;
      break;
    default:
      return XIF_ERR_FORMAT;
  }
  result = FoldParseResult(result);
  if (result != XIF_OK) return result;
  if (!HasBit(ifd0_tags, ifd_tag::kOrientation)) return XIF_ERR_NO_ITEM;
  *orientation = ifd0->Orientation;
  return XIF_OK;
}

ResultCode GetRotationFile(const char* file_name, uint16_t* orientation) {
  return QueryFile(file_name, LoadMode::kSelective,
                   [&](MemBlock block, uint32_t size) { return GetRotationMem(block, size, orientation); });
}

ResultCode PutRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation) {
  if (orientation == 0 || orientation > kMaxOrientation) return XIF_ERR_PARAM;
  auto change = [orientation](TiffScanState& scan, TiffRecord& record) {
    record.Ifd0.Orientation = orientation;
    SetBit(scan.Ifd0Tags, ifd_tag::kOrientation);
  };
  return EditImageMem(
      block, size,
      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) -> ResultCode {
        switch (DetectContainer(image)) {
          case Container::kJpeg:
            return EditJpegExif(image, handle, stated, change, out);
          case Container::kTiff:
            return EditTiffExif(image, change, out);  // format type 4 only
          default:
            return XIF_ERR_FORMAT;
        }
      });
}

ResultCode PutRotationFile(const char* file_name, uint16_t orientation) {
  return EditImageFile(
      file_name, [&](MemBlock* block, uint32_t* size) { return PutRotationMem(block, size, orientation); });
}

}  // namespace molva
