// loss_walk.h - the parts of the loss report (loss_report.h) that walk one
// structure each: the TIFF data of an Exif head (loss_exif.cpp), the maker
// note (loss_maker_note.cpp), the MPF index and the KMETA segments
// (loss_segments.cpp). Internal to the report.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/records.h"
#include "write/edit_plan.h"
#include "write/loss_items.h"

namespace molva::loss {

// Collects the items of one report.
class Sink {
 public:
  explicit Sink(LossReport* report) : report_(report) {}

  LossReport& report() { return *report_; }

  void Add(LossKind kind, LossPlace place, uint16_t tag, const char* name, uint64_t offset, uint64_t size,
           std::string detail) {
    Add(kind, place, tag, name, offset, size, 0, false, std::move(detail));
  }
  void Add(LossKind kind, LossPlace place, uint16_t tag, const char* name, uint64_t offset, uint64_t size,
           uint64_t kept, bool values, std::string detail);

 private:
  LossReport* report_;
};

// TIFF-structured data: the TIFF data of an Exif APP1 segment or a whole
// TIFF file, and where its header lies in the file image.
struct TiffData {
  ByteView tiff;  // from the TIFF header to the end of the data
  ByteOrder order;
  uint64_t base;            // offset of the TIFF header in the file image
  bool whole_file;          // a TIFF file (its head is rebuilt in TIFF mode)
  bool single_exif = true;  // the only Exif APP1 of its JPEG file (the edits carry its free area)
};

// Whether [offset, offset + count) lies inside the view, for counts that
// may not fit a size_t (32-bit builds).
inline bool Inside(const ByteView& view, size_t offset, uint64_t count) {
  return count <= SIZE_MAX && view.Contains(offset, static_cast<size_t>(count));
}
// The bytes [offset, offset + count) as far as they lie inside the view.
inline ByteView PartUpTo(const ByteView& view, size_t offset, uint64_t count) {
  return view.FromOrEmpty(offset).FirstUpTo(static_cast<size_t>(std::min<uint64_t>(count, SIZE_MAX)));
}

// The new clip image that no maker note will locate (none, another
// maker's, one without room for the tags): why.
void ClipImageLost(const std::string& why, Sink& sink);

// The bytes an entry's values take: count x the size of its type.
uint64_t ValueBytes(uint16_t type, uint32_t count);
// "ASCII", "SHORT", ... or "type N".
std::string TypeName(uint16_t type);
// "ASCII, 33 bytes" / "SHORT, 3 values".
std::string EntryShape(uint16_t type, uint32_t count);
// The number of bytes up to and including the last non-zero byte.
size_t MeaningfulBytes(const ByteView& bytes);
// The same for a text, whose trailing spaces are padding too.
size_t MeaningfulText(const ByteView& bytes);
// Whether the bytes hold anything but zero and 0x1A (the padding of the
// library's images).
bool HoldsData(const ByteView& bytes);
// "1 byte", "2 bytes": the number and the word for it.
std::string Count(uint64_t n, const char* one, const char* many);
// "0x013B".
std::string Hex16(uint16_t value);

// Walks the IFDs of the TIFF data against the parse that read them
// (scan and record: the parse of the same data) and adds what the rebuild
// of the head drops, cuts or breaks: tags, IFDs, the free area, the
// thumbnail's other strips, IFD0's strips (not carried from an APP1
// segment; beyond 384 in a TIFF file, which the rebuild then refuses), the
// maker note. For a clip-image edit, adds the new clip image when the
// maker note cannot take its tags.
void CheckTiffData(const TiffData& data, const TiffScanState& scan, const TiffRecord& record,
                   const EditPlan& edit, Sink& sink);

// The maker note of the parse (the Exif IFD's MakerNote entry read with
// count `count`), whose new offset from the TIFF header is new_offset
// (new_offset_known false when the layout of the new head could not be
// made). True when the edit rebuilds it with the clip-image tags, so that
// a clip image stored behind the image can be found again.
bool CheckMakerNote(const TiffData& data, const TiffScanState& scan, const ExifIfdRecord& exif,
                    uint32_t count, uint32_t new_offset, bool new_offset_known, const EditPlan& edit,
                    Sink& sink);

// Why a maker note (the cameras' own or another maker's) that lies
// note_offset bytes behind the TIFF header and is moved as it stands would
// no longer locate its values ("its values are found at offsets counted
// from the TIFF header", ...), or "" when it moves safely.
std::string MakerNoteMoveLoss(const TiffData& data, const ByteView& note, uint32_t note_offset);

// The MPF APP2 segment (from its marker, offset in the image) that the
// edit replaces by a rebuilt one: MP index tags, MP entries beyond the two
// kept, the MP Attribute IFD.
void CheckMpfRebuild(const ByteView& segment, uint64_t offset, Sink& sink);

// The MP entries of an MPF APP2 segment that locate images behind the main
// image (offset not 0); their count.
uint32_t DependentImages(const ByteView& segment);

// The first KMETA segment (from its marker, offset in the image) that the
// edit rebuilds: directory entries the writer does not write back, bytes
// behind the end entry.
void CheckKMetaRebuild(const ByteView& segment, uint64_t offset, Sink& sink);

// Continuation segments the rebuild does not carry over: all of them when
// no relation refers to relation data (KMetaOptions bit 24 clear).
void CheckKMetaContinuations(uint32_t kmeta_options, const KMetaArea& area, uint64_t offset, Sink& sink);

// A KINFO segment body (behind its identifier) that the TIFF free-area
// rebuild writes again from the record: "ucmt" chunks, second "mnrt"
// chunks and maker-note data beyond the kept 1280 bytes.
void CheckKInfoRebuild(const ByteView& body, ByteOrder order, uint64_t offset, Sink& sink);

}  // namespace molva::loss
