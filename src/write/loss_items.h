// loss_items.h - what an edit intends (IntendedEdit: how it writes the
// file, what it adds) and what a loss report holds (LossItem, LossReport):
// the types shared by the report (loss_report.h) and its walks
// (loss_walk.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct IntendedEdit {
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
};

enum class LossKind : uint8_t {
  kDropped,  // not in the rewritten file
  kCut,      // written shorter: fewer bytes or values than the file holds
  kBroken,   // written, but what it locates is no longer where it says
};

// Where a lost item lives.
enum class LossPlace : uint8_t {
  kIfd0,
  kExif,
  kGps,
  kInterop,
  kIfd1,
  kIfdChain,    // IFDs behind IFD1, and behind the Exif, GPS and interoperability IFDs
  kMakerNote,   // the maker note, or an entry of it
  kCameraInfo,  // an entry of the maker note's camera-information block
  kMpf,         // the multi-picture index: its tags, entries, attribute IFD, offsets
  kKMeta,       // KMETA and KINFO segments and their entries
  kFreeArea,    // the free area that IFD0 names, and its items
  kSegment,     // a marker segment of the JPEG head or of the KEST payload
  kTrailer,     // bytes behind the image, or behind the last atom of a movie
  kTiffData,    // data of a TIFF file that the head pointed at
  kNewValue,    // the edit's own new value
};

struct LossItem {
  LossKind kind;
  LossPlace place;
  uint16_t tag;        // tag number, or marker of a segment; 0 when none
  std::string name;    // tag or item name; empty when not known
  uint32_t offset;     // of the item in the file image
  uint32_t size;       // what the file holds: bytes, or values when `values`
  uint32_t kept;       // kCut: what is written, in the same unit
  bool values;         // size and kept count values, not bytes
  std::string detail;  // why, or what is affected
};

struct LossReport {
  std::vector<LossItem> items;
  // The maker note is longer than the record's room and would be written
  // cut (its inner offsets then point at nothing): a caller that accepts
  // the losses should drop the maker note rather than write it cut.
  bool maker_note_cut = false;

  bool empty() const { return items.empty(); }
};

}  // namespace molva
