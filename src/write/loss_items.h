// loss_items.h - what a loss report holds (LossItem, LossReport): the
// types shared by the report (loss_report.h) and its walks (loss_walk.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molva {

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
