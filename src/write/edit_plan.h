// edit_plan.h - the plan of an edit: how it writes a file of one container
// (the rebuild), what it carries over, what it adds and how much room its
// new value needs. Each editor makes its plan (the Plan functions beside
// it: items/*.h, jpeg_transform.h) and executes it; the loss report
// (loss_report.h) judges a file against the same plan, so that it reports
// what the edit does.
#pragma once

#include <cstdint>

#include "core/container.h"
#include "core/records.h"

namespace molva {

// How an edit writes a file of one container.
enum class Rebuild : uint8_t {
  kNone,           // the edit does not write such a file: it fails or changes nothing
  kJpegHead,       // a new Exif APP1 (and new MPF / KMETA segments) spliced into the head
  kTiffHead,       // a new TIFF head, IFD0's strips gathered behind it
  kRiffInPlace,    // item data of a WAVE or AVI file rewritten where it stands
  kQuickTimeKest,  // a new payload of the maker's KEST atom
  kJpegTrim,       // the thumbnail removed and the image cut behind its end-of-image marker
  kReorder,        // the head segments reordered: every byte stays
};

// A RIFF item that an in-place edit writes, and the bytes its new value
// needs ("LIST" type, item id; for AVI the "IDIT" chunk of "hdrl").
struct RiffTarget {
  char list[5];
  char id[5];
  uint32_t needed;
};

// What an edit's rebuild of the head does with the free area that IFD0
// names.
enum class FreeAreaFate : uint8_t {
  kCarried,       // its bytes go into the room the new head reserves (the Exif edits)
  kZeroed,        // the room is left zero (the KMETA edit of a JPEG file)
  kKMetaRebuilt,  // TIFF: written again from the KMETA run, with its "mnrt" and "ucmt" items
};

struct EditPlan {
  Rebuild rebuild = Rebuild::kNone;
  uint32_t new_segments = 0;  // new_segment bits (write/splice.h): MPF and KMETA rebuilt
  bool clip_image = false;    // a clip image goes behind the image (what followed it goes)
  bool clip_tags = false;     // the maker note is rebuilt with the clip-image tags
  FreeAreaFate free_area = FreeAreaFate::kCarried;
  // The edit sets the offset of the dependent image in the MP entries anew
  // for the new layout (every rebuild of a JPEG head does), so one
  // dependent image right behind the main image stays found.
  bool mpf_offsets_refreshed = false;
  // Presence bits the edit sets (tags it adds when the file has none),
  // which move what the new head holds behind them.
  uint32_t ifd0_tags[9] = {};
  uint32_t exif_tags[2] = {};
  // The items an in-place RIFF edit writes.
  RiffTarget riff[2] = {};
  uint32_t riff_count = 0;
  // The new text of a memo edit (its bytes and MolvaMemoCode) or of a
  // related-file edit (the name's bytes), when known; new_text_known false
  // leaves them unchecked.
  bool new_text_known = false;
  uint32_t new_text_bytes = 0;
  uint16_t new_text_code = 0;

  // Adds an item of an in-place RIFF edit (at most two).
  void AddRiffTarget(const char* list, const char* id, uint32_t needed);
};

// The plan of an edit of one Exif item: a new head for JPEG (kJpegHead,
// the MP offsets set anew) and TIFF files (kTiffHead), kNone for every
// other container; the caller adds its presence bits.
EditPlan ExifItemPlan(Container container);

// Sets the presence bits the plan adds in the parse's tag words.
void SetPlannedBits(const EditPlan& plan, TiffScanState& scan);

}  // namespace molva
