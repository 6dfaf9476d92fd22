// edit_plan.cpp - the plans of the edits (see edit_plan.h).
#include "write/edit_plan.h"

#include <cstring>
#include <iterator>

namespace molva {

void EditPlan::AddRiffTarget(const char* list_type, const char* item_id, uint32_t bytes) {
  if (riff_count >= std::size(riff)) return;
  RiffTarget& t = riff[riff_count++];
  std::memcpy(t.list, list_type, 5);
  std::memcpy(t.id, item_id, 5);
  t.needed = bytes;
}

EditPlan ExifItemPlan(Container container) {
  EditPlan plan;
  if (container == Container::kJpeg) {
    plan.rebuild = Rebuild::kJpegHead;
    // Every rebuild of a JPEG head sets the dependent image's offset anew.
    plan.mpf_offsets_refreshed = true;
  } else if (container == Container::kTiff) {
    plan.rebuild = Rebuild::kTiffHead;
  }
  return plan;
}

void SetPlannedBits(const EditPlan& plan, TiffScanState& scan) {
  for (size_t i = 0; i < std::size(plan.ifd0_tags); ++i) scan.Ifd0Tags[i] |= plan.ifd0_tags[i];
  for (size_t i = 0; i < std::size(plan.exif_tags); ++i) scan.ExifTags[i] |= plan.exif_tags[i];
}

}  // namespace molva
