// rotation.cpp - reading and setting IFD0's Orientation (see rotation.h).
#include "items/rotation.h"

#include "core/blocks.h"
#include "core/container.h"
#include "core/tag_bits.h"
#include "items/item_edit.h"
#include "items/item_records.h"

namespace molva {

namespace {

// Reads and changes the orientation over two paths. The read path locks the picture, parses it
// into item records and hands out the value once its tag bit is found. The write path lets the
// container kind choose an edit plan, then has the image rebuilt with the changed record. The file
// variants wrap the memory ones, so the checks stay in one place.
constexpr uint16_t kMaxOrientation = 8;

}  // namespace

ResultCode GetRotationMem(MemBlock block, uint32_t size, uint16_t* orientation) {
  LockedBlock locked;
  ByteView image;
  ResultCode result = LockPicture(block, size, &locked, &image);
  if (result != XIF_OK) return result;
  auto r = NewItemRecords();
  const TiffScanState* scan = nullptr;
  const TiffRecord* record = nullptr;
  result = FoldParseResult(ParsePicture(image, *r, &scan, &record));
  if (result != XIF_OK) return result;
  // The tag bit tells a present tag from a field that was never filled. Nothing is written to
  // *orientation before this test passes.
  if (!HasBit(scan->Ifd0Tags, ifd_tag::kOrientation)) return XIF_ERR_NO_ITEM;
  *orientation = record->Ifd0.Orientation;
  return XIF_OK;
}

ResultCode GetRotationFile(const char* file_name, uint16_t* orientation, FileReading reading) {
  return QueryFile(file_name, ReadingMode(reading, LoadMode::kSelective),
                   [&](MemBlock block, uint32_t size) { return GetRotationMem(block, size, orientation); });
}

EditPlan RotationPlan(Container container) {
  EditPlan plan = ExifItemPlan(container);
  SetBit(plan.ifd0_tags, ifd_tag::kOrientation);
  return plan;
}

ResultCode PutRotationMem(MemBlock* block, uint32_t* size, uint16_t orientation) {
  // Checked before the block is touched: 0 and 9 are refused here, 1 and 8 go on.
  if (orientation == 0 || orientation > kMaxOrientation) return XIF_ERR_PARAM;
  return EditImageMem(
      block, size,
      [&](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) -> ResultCode {
        const EditPlan plan = RotationPlan(DetectContainer(image));
        // A container without a rebuild plan stops here, before EditExifItem is asked for a new
        // image.
        if (plan.rebuild == Rebuild::kNone) return XIF_ERR_FORMAT;
        // A TIFF file is taken when it is of format type 4.
        return EditExifItem(
            plan, image, handle, stated,
            [orientation](TiffRecord& record) { record.Ifd0.Orientation = orientation; }, out);
      });
}

ResultCode PutRotationFile(const char* file_name, uint16_t orientation) {
  return EditImageFile(
      file_name, [&](MemBlock* block, uint32_t* size) { return PutRotationMem(block, size, orientation); });
}

}  // namespace molva
