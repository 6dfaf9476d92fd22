// drop_maker_note.h - an image written again without its maker note, for
// a caller that accepted the losses of an edit (write/loss_report.h) and
// would rather have no maker note than one cut to the record's room, whose
// inner offsets would point at nothing.
#pragma once

#include <cstdint>

#include "molva.h"

namespace molva {

// Writes the image again without its maker note, the way the edits write
// it (JPEG: a new APP1 spliced into the head, the free area carried; TIFF:
// a new head before the strips; QuickTime: a new KEST payload of the new
// APP1 and the KMETA segments carried over). On success *block and *size
// name the new image and the old block is freed; on failure both are
// unchanged. 37 for another container or an image the rebuild refuses;
// the parse's failures; 21, 16.
ResultCode DropMakerNote(MemBlock* block, uint32_t* size);

}  // namespace molva
