// edit_kinds.h - the edits the command-line tool makes and the plan of
// each (edit_plan.h), taken from the editor that makes it, for the loss
// report of that edit.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "write/edit_plan.h"

namespace molva {

// The edits of the command-line tool.
enum class EditKind : uint8_t {
  kRewrite,       // the file written again without a change (molva rewrite)
  kDate,          // the recording date
  kDeleteDate,    // the date chunk that the date edit added to an AVI file removed
  kMemo,          // the user comment
  kRotate,        // the orientation
  kRelated,       // the related sound or image file
  kClip,          // a clip image stored behind the image
  kKMeta,         // the KMETA root, plain form
  kKMetaLong,     // the KMETA root, extended form (long text, MPF and clip reference)
  kSegmentOrder,  // the head segments put in the standard order
  kModify,        // a format type 4 JPEG turned into format type 3
};

// The plan the editor of that kind executes on a file of that container
// (Rebuild::kNone for a container it does not write). The new text of a
// memo or related-file edit is left for the caller to fill.
EditPlan PlanEdit(EditKind kind, Container container);

}  // namespace molva
