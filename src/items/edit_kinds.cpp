// edit_kinds.cpp - the plans of the tool's edits (see edit_kinds.h).
#include "items/edit_kinds.h"

#include "items/clip_image.h"
#include "items/date_time.h"
#include "items/kmeta_access.h"
#include "items/memo.h"
#include "items/related.h"
#include "items/rotation.h"
#include "write/jpeg_transform.h"

namespace molva {

// Maps an edit kind to the plan built by the editor that carries it out. Each case passes the
// container on, and the editor's own plan function decides what it can do with it. Nothing is
// parsed or changed here.
EditPlan PlanEdit(EditKind kind, Container container) {
  switch (kind) {
    case EditKind::kRewrite:
      // The rewrite that every Exif edit makes, without a change.
      return ExifItemPlan(container);
    case EditKind::kDate:
      return DatePlan(container);
    case EditKind::kDeleteDate:
      return DeleteDatePlan(container);
    case EditKind::kMemo:
      return MemoPlan(container);
    case EditKind::kRotate:
      return RotationPlan(container);
    case EditKind::kRelated:
      return RelatedPlan(container);
    case EditKind::kClip:
      return ClipPlan(container);
    case EditKind::kKMeta:
      return KMetaRootPlan(container, KMetaForm::kPlain);
    case EditKind::kKMetaLong:
      return KMetaRootPlan(container, KMetaForm::kEx);
    case EditKind::kSegmentOrder:
      return SegmentOrderPlan(container);
    case EditKind::kModify:
      return Format3Plan(container);
  }
  // Reached only with a value outside the enumerators, since each named kind returns above.
  return EditPlan();
}

}  // namespace molva
