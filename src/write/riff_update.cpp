// riff_update.cpp - the in-place RIFF updates (see riff_update.h).
#include "write/riff_update.h"

#include <cstring>
#include <vector>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/riff_chunks.h"

namespace molva {
namespace {

constexpr uint64_t kRiffHeaderSize = 12;
constexpr uint32_t kListHeaderSize = 12;  // "LIST", size, type
constexpr uint32_t kCodeBytes = kRiffCommentCodeBytes;
// Visitor answers (ResultCode, as the walks take them).
constexpr ResultCode kGoOn = XIF_OK;
constexpr ResultCode kFormat = XIF_ERR_FORMAT;

// One planned copy of record bytes into the image.
struct Patch {
  // Counted from the start of the image, not from the list or item that holds the data.
  uint64_t offset;
  // Points into the caller's record and is not owned, so the record must stay unchanged until
  // Apply has run.
  const uint8_t* bytes;
  uint32_t count;
};

// The copies an update is to make, checked before any is made.
class Plan {
 public:
  // Plans count bytes of source into the item's data from byte `at` on
  // (the data starts at data_offset in the image); false when they do not
  // all lie inside the item's container (its data is cut there).
  bool Add(const RiffChunk& item, uint64_t data_offset, uint32_t at, const uint8_t* source, uint32_t count) {
    // Two comparisons instead of at + count, which could wrap in 32 bits. With 20 data bytes
    // present and at = 8, a count of 12 passes and 13 fails.
    if (item.Data.size() < at || item.Data.size() - at < count) return false;
    if (count != 0) patches_.push_back(Patch{data_offset + at, source, count});
    return true;
  }
  // Run only after the whole walk has succeeded; an update refused halfway leaves the image as it
  // was.
  void Apply(MutableByteView image) const {
    for (const Patch& p : patches_) image.PutBytes(static_cast<size_t>(p.offset), p.bytes, p.count);
  }

 private:
  std::vector<Patch> patches_;
};

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The field of a text item and its width, by identifier and presence bit.
struct TextItem {
  const char* id;
  uint32_t bit;
  const uint8_t* field;
  // The full size of the record field, not the length of the text in it.
  uint32_t width;
};

// Plans the writes of one item list's body (which starts at body_offset in
// the image): every item whose row is selected receives its field.
bool PlanItems(const ByteView& body, uint64_t body_offset, const TextItem* rows, size_t count, uint32_t bits,
               const RiffComment* comment, uint32_t comment_bit, Plan& plan) {
  bool inside = true;
  ForEachRiffChunk(body, 0, [&](const RiffChunk& item) -> ResultCode {
    const uint64_t data_offset = body_offset + item.Start + 8;
    if (comment != nullptr && (bits & comment_bit) != 0 && item.Is("eucm")) {
      if (item.Size >= kCodeBytes) {
        const auto* code = reinterpret_cast<const uint8_t*>(comment->Code);
        inside = plan.Add(item, data_offset, 0, code, kCodeBytes) &&
                 plan.Add(item, data_offset, kCodeBytes, comment->Text,
                          Min(item.Size - kCodeBytes, kRiffCommentTextRoom));
      } else {
        inside = plan.Add(item, data_offset, 0, comment->Text, item.Size);
      }
      return inside ? kGoOn : kStopWalk;
    }
    for (size_t i = 0; i < count; ++i) {
      if ((bits & rows[i].bit) == 0 || !item.Is(rows[i].id)) continue;
      inside = plan.Add(item, data_offset, 0, rows[i].field, Min(item.Size, rows[i].width));
      break;
    }
    return inside ? kGoOn : kStopWalk;
  });
  return inside;
}

// The image's first size bytes, locked for writing.
ResultCode LockForUpdate(MemBlock block, uint32_t size, LockedBlock* locked, MutableByteView* image) {
  ResultCode result = LockImage(block, size, locked);
  if (result != XIF_OK) return result;
  MutableByteView whole = locked->Bytes();
  *image = whole.SubOrEmpty(0, size);
  return XIF_OK;
}

}  // namespace

// Works in two passes: the walk over the LIST chunks plans the copies for the items selected by
// the two bit masks, then Apply makes them. Items are only overwritten, never added, so a selected
// item the image lacks is passed over without an error.
ResultCode UpdateRiffChunks(MemBlock block, uint32_t size, uint32_t info_items, uint32_t exif_items,
                            const WaveRecord& record) {
  LockedBlock locked;
  MutableByteView bytes;
  ResultCode result = LockForUpdate(block, size, &locked, &bytes);
  if (result != XIF_OK) return result;
  const ByteView image = bytes.view();
  if (!image.Equals(0, "RIFF", 4) || !image.Equals(8, "WAVE", 4)) return XIF_ERR_FORMAT;

  const RiffInfoItems& info = record.Info;
  const TextItem info_rows[] = {
      {"INAM", info_item::kINAM, info.INAM, sizeof info.INAM},
      {"IGNR", info_item::kIGNR, info.IGNR, sizeof info.IGNR},
      {"ICRD", info_item::kICRD, info.ICRD, sizeof info.ICRD},
      {"ICMT", info_item::kICMT, info.ICMT, sizeof info.ICMT},
      {"IART", info_item::kIART, info.IART, sizeof info.IART},
      {"ICOP", info_item::kICOP, info.ICOP, sizeof info.ICOP},
      {"ISFT", info_item::kISFT, info.ISFT, sizeof info.ISFT},
  };
  const WaveExifItems& exif = record.Exif;
  const TextItem exif_rows[] = {
      {"ever", exif_item::kever, exif.ever, sizeof exif.ever},
      {"etim", exif_item::ketim, exif.etim, sizeof exif.etim},
      {"ecor", exif_item::kecor, exif.ecor, sizeof exif.ecor},
      {"emdl", exif_item::kemdl, exif.emdl, sizeof exif.emdl},
      {"emnt", exif_item::kemnt, exif.emnt, sizeof exif.emnt},
      {"erel", exif_item::kerel, exif.erel, sizeof exif.erel},
  };

  Plan plan;
  result = ForEachRiffChunk(image, kRiffHeaderSize, [&](const RiffChunk& chunk) -> ResultCode {
    // Lists behind the sound data are not visited and keep their contents.
    if (chunk.Is("data")) return kStopWalk;
    if (!chunk.Is("LIST")) return XIF_OK;
    uint8_t type[4];
    ByteView body;
    const ResultCode head = ReadListHeadOrStop(chunk, type, &body);
    // An answer other than XIF_OK goes straight to the walk, so the body is used only when the
    // list head was read.
    if (head != XIF_OK) return head;
    const uint64_t body_offset = chunk.Start + kListHeaderSize;
    bool inside;
    if (IdEquals(type, "INFO")) {
      inside = PlanItems(body, body_offset, info_rows, sizeof info_rows / sizeof info_rows[0], info_items,
                         nullptr, 0, plan);
    } else if (IdEquals(type, "exif")) {
      inside = PlanItems(body, body_offset, exif_rows, sizeof exif_rows / sizeof exif_rows[0], exif_items,
                         &exif.eucm, exif_item::keucm, plan);
    } else {
      // A list of another type ahead of the data chunk refuses the whole update, even when earlier
      // lists have already been planned.
      return XIF_ERR_FORMAT;
    }
    return inside ? kGoOn : kFormat;
  });
  if (result != XIF_OK) return result;
  plan.Apply(bytes);
  return XIF_OK;
}

// Plans and applies like UpdateRiffChunks, but for the "IDIT" items of the "hdrl" list alone; an
// image without one is left unchanged and still gives XIF_OK.
ResultCode UpdateAviDateChunk(MemBlock block, uint32_t size, const AviRecord& record) {
  LockedBlock locked;
  MutableByteView bytes;
  ResultCode result = LockForUpdate(block, size, &locked, &bytes);
  if (result != XIF_OK) return result;
  const ByteView image = bytes.view();
  if (!image.Equals(0, "RIFF", 4) || !image.Equals(8, "AVI ", 4)) return XIF_ERR_FORMAT;

  constexpr uint32_t kDateRoom = sizeof record.RecordingDate;
  Plan plan;
  result = ForEachRiffChunk(image, kRiffHeaderSize, [&](const RiffChunk& chunk) -> ResultCode {
    if (chunk.Is("idx1")) return kStopWalk;
    if (!chunk.Is("LIST")) return XIF_OK;
    uint8_t type[4];
    ByteView body;
    const ResultCode head = ReadListHeadOrStop(chunk, type, &body);
    if (head != XIF_OK) return head;
    // These lists are legitimate in an AVI file but are not searched for the date; any type
    // besides them and "hdrl" ahead of the index is refused.
    if (IdEquals(type, "INFO") || IdEquals(type, "movi")) return XIF_OK;
    if (!IdEquals(type, "hdrl")) return XIF_ERR_FORMAT;
    const uint64_t body_offset = chunk.Start + kListHeaderSize;
    bool inside = true;
    ForEachRiffChunk(body, 0, [&](const RiffChunk& item) -> ResultCode {
      if (!item.Is("IDIT")) return XIF_OK;
      // Each "IDIT" item in the list receives the date, cut to the item's size when that is
      // smaller than the field.
      inside =
          plan.Add(item, body_offset + item.Start + 8, 0, record.RecordingDate, Min(item.Size, kDateRoom));
      return inside ? kGoOn : kStopWalk;
    });
    return inside ? kGoOn : kFormat;
  });
  if (result != XIF_OK) return result;
  plan.Apply(bytes);
  return XIF_OK;
}

}  // namespace molva
