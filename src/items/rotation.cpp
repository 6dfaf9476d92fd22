// rotation.cpp - reading and setting IFD0's Orientation (see rotation.h).
#include "items/rotation.h"

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/edit.h"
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
  uint16_t format_type = 0;
  const uint32_t* ifd0_tags = nullptr;
  const IfdRecord* ifd0 = nullptr;
  switch (DetectContainer(image)) {
    case Container::kJpeg:
      result = ParseJpeg(image, *r, &format_type);
      ifd0_tags = r->jpeg.Scan.Tiff.Ifd0Tags;
      ifd0 = &r->jpeg.Record.Tiff.Ifd0;
      break;
    case Container::kTiff:
      result = ParseTiff(image, *r, &format_type);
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
  return QueryFile(file_name, QueryLoad::kSelective,
                   [&](MemBlock block, uint32_t size) { return GetRotationMem(block, size, orientation); });
}

ResultCode PutRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation) {
  if (orientation == 0 || orientation > kMaxOrientation) return XIF_ERR_PARAM;
  LockedBlock locked;
  ResultCode result = LockImage(*block, *size, &locked);
  if (result != XIF_OK) return result;
  const ByteView image = locked.View(*size);
  auto r = NewItemRecords();
  uint16_t format_type = 0;
  OwnedBlock rebuilt;
  uint32_t rebuilt_size = 0;
  switch (DetectContainer(image)) {
    case Container::kJpeg: {
      result = FoldParseResult(ParseJpeg(image, *r, &format_type));
      if (result != XIF_OK) return result;
      r->jpeg.Record.Tiff.Ifd0.Orientation = orientation;
      SetBit(r->jpeg.Scan.Tiff.Ifd0Tags, ifd_tag::kOrientation);
      locked.Unlock();
      result = RebuildJpeg(*block, *size, r->jpeg.Scan, r->jpeg.Record, &rebuilt, &rebuilt_size);
      break;
    }
    case Container::kTiff: {
      result = FoldParseResult(ParseTiff(image, *r, &format_type));
      if (result != XIF_OK) return result;
      if (!IsFormat4Tiff(*r, format_type)) return XIF_ERR_FORMAT;
      r->tiff.Record.Ifd0.Orientation = orientation;
      SetBit(r->tiff.Scan.Ifd0Tags, ifd_tag::kOrientation);
      result = RebuildTiff(image, r->tiff.Scan, r->tiff.Record, &rebuilt, &rebuilt_size);
      locked.Unlock();
      break;
    }
    default:
      return XIF_ERR_FORMAT;
  }
  if (result != XIF_OK) return result;
  ReplaceCallerBlock(block, size, rebuilt, rebuilt_size);
  return XIF_OK;
}

ResultCode PutRotationFile(const char* file_name, uint16_t orientation) {
  return EditFile(file_name,
                  [&](MemBlock* block, uint32_t* size) { return PutRotationMem(block, size, orientation); });
}

}  // namespace molva
