// loss_report.h - what an edit would drop, cut or break in a file.
//
// Every Exif edit rebuilds the file's Exif head from the parse records, and
// whatever the records do not hold disappears from the rewritten file: tags
// the reader does not keep, IFDs other than the five it reads, MP Attribute
// IFDs, strips beyond 384 (a TIFF file with more IFD0 strips is refused by
// the TIFF rebuild: nothing is written), ISO values beyond 256, texts
// beyond their room, the maker note beyond its 1280 bytes, the Artist tag
// (read, never written), maker-note tags the maker-note builder does not
// write back, segments the splice drops, in a TIFF file everything outside
// the head and the strips. Some things are written but broken: a maker
// note whose inner offsets count from the TIFF header and that the rewrite
// moves, a free area written as zeros, images found by offsets that the
// rewrite shifts.
//
// The report lists exactly that for one file image and the plan of one
// edit (edit_plan.h: the plan the editor itself executes), from the parse
// the edit makes and a side walk of the original bytes through the bounded
// reader; it changes nothing. The library keeps
// its contract (the exports write what the records hold); callers that
// must not lose a user's data silently (the command-line tool) ask first.
// A file of the camera line, whose records hold everything, gives an empty
// report.
#pragma once

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/container.h"
#include "molva.h"
#include "write/edit_plan.h"
#include "write/loss_items.h"

namespace molva {

// Whether any edit writes files of the container (not so files that are
// no picture, sound or movie of the kinds the library knows).
bool EditsWrite(Container container);

// Fills *report for the edit of the image (a whole file image). Results: 0
// with the report (empty when nothing is lost); the parse's failure (the
// edit would fail the same way, so nothing would be written); 37 when a
// JPEG head that the splice walks is broken, or the image is of no kind
// that an edit writes (not JPEG, TIFF, WAVE, AVI, QuickTime or a combined
// file); 16 when a block cannot be made. The report holds what was found before a failure.
ResultCode ReportLoss(const ByteView& image, const EditPlan& edit, LossReport* report);

// "dropped", "cut", "broken".
const char* LossKindName(LossKind kind);
// "IFD0", "Exif IFD", "maker note", ...
const char* LossPlaceName(LossPlace place);
// One line: "dropped: Exif IFD tag 0xA420 ImageUniqueID (ASCII, 33 bytes): ...".
std::string DescribeLoss(const LossItem& item);

}  // namespace molva
