// loss_maker_note.cpp - the maker note in the loss report (see
// loss_walk.h): a maker note longer than the record's room is cut; the
// cameras' own maker note is rebuilt by the maker-note builder, which
// writes back only the tags it knows, or where it cannot be rebuilt is
// moved with its offsets, losing only what it locates outside itself;
// another maker's note, written as it stands, is broken when it moves and
// its values are found at offsets counted from the TIFF header, or where
// they lie is not known.
#include <algorithm>
#include <string>
#include <vector>

#include "core/exif_tags.h"
#include "core/ifd_walk.h"
#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "write/loss_walk.h"

namespace molva::loss {
namespace {

constexpr size_t kNoteCountAt = 8;         // behind the signature and two zero bytes
constexpr size_t kCameraInfoCountAt = 20;  // behind the header text
constexpr uint16_t kMaxNoteEntries = 512;  // more than any maker note holds

// One entry of a big-endian IFD-like block (the cameras' maker note and
// its camera-information block).
struct NoteEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  size_t at = 0;  // of the entry, in the block
};

template <class Visit>
void ForEachNoteEntry(const ByteView& block, size_t count_at, Visit&& visit) {
  uint16_t count = 0;
  if (!block.U16Big(count_at, &count)) return;
  ForEachIfdEntry(block, ByteOrder::kBig, count_at + 2, count, [&](const IfdEntry& entry) {
    const NoteEntry e{entry.tag, entry.type, entry.count, entry.value, entry.field - 8};
    visit(e);
  });
}

// The data of an entry of the cameras' format: in the value field when the
// count is 4 or less, else at the TIFF-header offset of the value field.
ByteView NoteData(const TiffData& d, const ByteView& block, const NoteEntry& e) {
  ByteView data;
  if (e.count <= 4) {
    data = block.SubOrEmpty(e.at + 8, std::min<uint32_t>(e.count, 4));
  } else {
    data = d.tiff.FromOrEmpty(e.value).FirstUpTo(e.count);
  }
  return data;
}

class OwnNoteCheck {
 public:
  OwnNoteCheck(const TiffData& d, uint64_t note_at, Sink& sink) : d_(d), note_at_(note_at), sink_(sink) {}

  // Each entry against what the maker-note builder writes back of its tag
  // (the rules of the tag tables of maker_note.h); a tag without a row is
  // not written back.
  void Note(const ByteView& note) {
    ForEachNoteEntry(note, kNoteCountAt, [&](const NoteEntry& e) {
      const uint64_t at = note_at_ + e.at;
      switch (e.tag) {
#define MOLVA_NOTE_CHECK(Tag, Name, Bit, Rule, Type)                                \
  case Tag:                                                                         \
    Check##Rule(LossPlace::kMakerNote, note, e, at, sizeof(MakerNoteRecord::Name)); \
    break;
        MOLVA_MAKER_NOTE_TAGS(MOLVA_NOTE_CHECK)
#undef MOLVA_NOTE_CHECK
        default:
          Drop(LossPlace::kMakerNote, e, at, "the maker-note builder does not write this tag back");
          break;
      }
    });
  }

 private:
  void CameraInfo(const ByteView& block, uint64_t entry_at) {
    const size_t block_offset = block.OffsetIn(d_.tiff);
    const uint64_t block_at = block_offset != kNotFound ? d_.base + block_offset : entry_at;
    ForEachNoteEntry(block, kCameraInfoCountAt, [&](const NoteEntry& e) {
      const uint64_t at = block_at + e.at;
      switch (e.tag) {
#define MOLVA_CAMERA_INFO_CHECK(Tag, Name, Bit, Rule, Type)                            \
  case Tag:                                                                            \
    Check##Rule(LossPlace::kCameraInfo, block, e, at, sizeof(CameraInfoRecord::Name)); \
    break;
        MOLVA_CAMERA_INFO_TAGS(MOLVA_CAMERA_INFO_CHECK)
#undef MOLVA_CAMERA_INFO_CHECK
        default:
          Drop(LossPlace::kCameraInfo, e, at, "the camera-information builder does not write this tag back");
          break;
      }
    });
  }

  // What the rules keep (maker_note.h); size: the bytes of the record field.
  // The bytes of the value field as they stand.
  void CheckFieldRaw(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    Field(place, e, at, 4);
  }
  void CheckPair(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    Field(place, e, at, 4);
  }
  void CheckPairAsLong(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    Field(place, e, at, 4);
  }
  void CheckLong(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    Number(place, e, at);
  }
  void CheckFirstShort(LossPlace, const ByteView& block, const NoteEntry& e, uint64_t at, size_t) {
    Tag4(block, e, at);
  }
  void CheckBytes(LossPlace place, const ByteView& block, const NoteEntry& e, uint64_t at, size_t size) {
    Bytes(place, block, e, at, static_cast<uint32_t>(size));
  }
  void CheckRational(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    if (e.count > 1) CutValues(place, e, at, 1);
  }
  void CheckTwoLongs(LossPlace place, const ByteView&, const NoteEntry& e, uint64_t at, size_t) {
    if (e.count > 2) CutValues(place, e, at, 2);
  }
  void CheckCameraInfo(LossPlace, const ByteView& block, const NoteEntry& e, uint64_t at, size_t) {
    CameraInfo(NoteData(d_, block, e), at);
  }

  std::string Shape(const NoteEntry& e) const { return EntryShape(e.type, e.count); }

  void Drop(LossPlace place, const NoteEntry& e, uint64_t at, const std::string& why) {
    sink_.Add(LossKind::kDropped, place, e.tag, nullptr, at, ValueBytes(e.type, e.count),
              Shape(e) + ": " + why);
  }
  void CutValues(LossPlace place, const NoteEntry& e, uint64_t at, uint32_t kept) {
    sink_.Add(LossKind::kCut, place, e.tag, nullptr, at, e.count, kept, true,
              Shape(e) + ": " + std::to_string(kept) + (kept == 1 ? " value" : " values") + " written");
  }
  // Bytes kept from the value field as they stand.
  void Field(LossPlace place, const NoteEntry& e, uint64_t at, uint32_t room) {
    if (ValueBytes(e.type, e.count) > room) Drop(place, e, at, "only bytes in the entry itself are read");
  }
  // One 32-bit value from the value field.
  void Number(LossPlace place, const NoteEntry& e, uint64_t at) {
    if (ValueBytes(e.type, e.count) > 4) {
      Drop(place, e, at, "only a value in the entry itself is read");
    } else if (e.count > 1) {
      CutValues(place, e, at, 1);
    }
  }
  // Kept as its first 16-bit value, written as two with 0 as the second.
  void Tag4(const ByteView& note, const NoteEntry& e, uint64_t at) {
    if (ValueBytes(e.type, e.count) > 4) {
      Drop(LossPlace::kMakerNote, e, at, "only values in the entry itself are read");
      return;
    }
    uint16_t second = note.U16OrZero(e.at + 10, ByteOrder::kBig);
    if (e.count >= 2 && second != 0) CutValues(LossPlace::kMakerNote, e, at, 1);
  }
  // A byte field of the record: min(count, room) bytes.
  void Bytes(LossPlace place, const ByteView& block, const NoteEntry& e, uint64_t at, uint32_t room) {
    const size_t meaningful = MeaningfulBytes(NoteData(d_, block, e));
    if (meaningful > room) {
      sink_.Add(LossKind::kCut, place, e.tag, nullptr, at, meaningful, room, false,
                Shape(e) + ": the first " + Count(room, "byte", "bytes") + " written");
    }
  }

  const TiffData& d_;
  uint64_t note_at_;
  Sink& sink_;
};

// Whether a maker note of the cameras' format holds values at offsets.
bool OwnNoteHasOffsets(const ByteView& note) {
  bool any = false;
  ForEachNoteEntry(note, kNoteCountAt, [&](const NoteEntry& e) { any = any || e.count > 4; });
  return any;
}

// One way of reading another maker's note as an IFD: where the entry count
// stands, in which byte order, and where its out-of-line values land.
struct NoteReading {
  size_t start = 0;
  ByteOrder order = ByteOrder::kBig;
  uint32_t out_of_line = 0;  // entries whose values do not fit their 4 bytes
  uint32_t from_header = 0;  // of those, inside the note counted from the TIFF header
  uint32_t from_note = 0;    // inside the note counted from its first byte
};

// The IFD at `start` in that byte order, when it is one: a count of 1 to
// kMaxNoteEntries whose entries lie inside the note, each of a TIFF type.
bool ReadForeignIfd(const ByteView& note, uint32_t note_offset, NoteReading* r) {
  uint16_t count = 0;
  if (!note.U16(r->start, r->order, &count) || count == 0 || count > kMaxNoteEntries) return false;
  if (!note.Contains(r->start + 2, kIfdEntrySize * count)) return false;
  const ResultCode result =
      ForEachIfdEntry(note, r->order, r->start + 2, count, [&](const IfdEntry& e) -> ResultCode {
        if (e.type < 1 || e.type > 13) return XIF_ERR_FORMAT;
        const uint64_t bytes = ValueBytes(e.type, e.count);
        if (bytes <= 4) return XIF_OK;
        ++r->out_of_line;
        if (e.value >= note_offset && Inside(note, e.value - note_offset, bytes)) ++r->from_header;
        if (Inside(note, e.value, bytes)) ++r->from_note;
        return XIF_OK;
      });
  if (result != XIF_OK) return false;
  return true;
}

// Why a maker note of another maker would lose values when it moves, or ""
// when it moves safely. Maker notes are IFDs behind a header of a few
// bytes, in either byte order; one that holds its own TIFF header near its
// start counts from there and moves safely. Otherwise every layout the
// note may have is read, not only the first that looks like an IFD (a
// version word in front of the IFD reads as a count of its own):
//  - a reading whose out-of-line values all lie inside the note counted
//    from the TIFF header breaks (a value that lies inside both ways
//    counts as this, so that a doubtful note is reported rather than
//    broken in silence);
//  - a reading whose values all lie inside it counted from its first byte
//    moves safely;
//  - readings of both kinds leave unknown which is the note's: a loss;
//  - readings with out-of-line values that lie inside the note neither way
//    are misreadings when another reading accounts for its values, and
//    otherwise values that cannot be followed: a loss.
// A note that reads as no IFD at all, or only as IFDs without out-of-line
// values, locates nothing and moves safely.
std::string ForeignNoteMoveLoss(const TiffData& d, const ByteView& note, uint32_t note_offset) {
  for (size_t p = 0; p <= 16; p += 2) {
    if (note.Equals(p, "II*\0", 4) || note.Equals(p, "MM\0*", 4)) return "";
  }
  const ByteOrder other = d.order == ByteOrder::kBig ? ByteOrder::kLittle : ByteOrder::kBig;
  std::vector<NoteReading> from_header, from_note, unaccounted;
  for (size_t start : {0, 6, 8, 10, 12, 14, 16, 18}) {
    for (ByteOrder order : {d.order, other}) {
      NoteReading r;
      r.start = start;
      r.order = order;
      if (!ReadForeignIfd(note, note_offset, &r) || r.out_of_line == 0) continue;
      if (r.from_header == r.out_of_line) {
        from_header.push_back(r);
      } else if (r.from_note == r.out_of_line) {
        from_note.push_back(r);
      } else {
        unaccounted.push_back(r);
      }
    }
  }
  auto where = [](const NoteReading& r) {
    return "at byte " + std::to_string(r.start) + ", " + (r.order == ByteOrder::kBig ? "big" : "little") +
           "-endian";
  };
  if (!from_header.empty() && !from_note.empty()) {
    return "it reads as an IFD whose values count from the TIFF header (" + where(from_header.front()) +
           ") and as one whose values count from its own start (" + where(from_note.front()) +
           "), so where its values lie is not known";
  }
  if (!from_header.empty()) return "its values are found at offsets counted from the TIFF header";
  if (!from_note.empty() || unaccounted.empty()) return "";
  const NoteReading& r = unaccounted.front();
  const uint32_t lost = r.out_of_line - std::max(r.from_header, r.from_note);
  return Count(lost, "value", "values") + " of its IFD (" + where(r) + (lost == 1 ? ") lies" : ") lie") +
         " outside it counted from the TIFF header as from its own start, and cannot be followed";
}

std::string Signature(const ByteView& note) {
  std::string text;
  for (size_t i = 0; i < 8 && i < note.size(); ++i) {
    uint8_t c = note.U8OrZero(i);
    if (c < 0x20 || c > 0x7E) break;
    text += static_cast<char>(c);
  }
  return text;
}

}  // namespace

std::string MakerNoteMoveLoss(const TiffData& data, const ByteView& note, uint32_t note_offset) {
  if (note.Equals(0, "Kesto", 5) || note.Equals(0, "Knote", 5)) {
    return OwnNoteHasOffsets(note) ? "its values are found at offsets counted from the TIFF header" : "";
  }
  return ForeignNoteMoveLoss(data, note, note_offset);
}

bool CheckMakerNote(const TiffData& d, const TiffScanState& scan, const ExifIfdRecord& exif, uint32_t count,
                    uint32_t new_offset, bool new_offset_known, const EditPlan& edit, Sink& sink) {
  const uint32_t old_offset = exif.MakerNoteOffset;
  const uint64_t at = d.base + old_offset;
  if (count > kMakerNoteRoom) {
    sink.Add(LossKind::kCut, LossPlace::kMakerNote, tag_number::kMakerNote, "MakerNote", at, count,
             kMakerNoteRoom, false,
             Count(count, "byte", "bytes") + ", of which the record holds " + std::to_string(kMakerNoteRoom) +
                 ": a cut maker note's inner offsets point at nothing");
    sink.report().maker_note_cut = true;
    return false;
  }
  ByteView note;
  if (!d.tiff.Sub(old_offset, count, &note) || exif.MakerNoteLength != count) {
    sink.Add(LossKind::kDropped, LossPlace::kMakerNote, tag_number::kMakerNote, "MakerNote", at, count,
             Count(count, "byte", "bytes") + " that lie outside the data: written empty");
    return false;
  }
  const bool moved = !new_offset_known || new_offset != old_offset;
  const std::string moves = new_offset_known ? "moves from offset " + std::to_string(old_offset) + " to " +
                                                   std::to_string(new_offset) + " of the TIFF data"
                                             : "moves";
  const std::string size = Count(count, "byte", "bytes");

  const bool own = note.Equals(0, "Kesto", 5) || note.Equals(0, "Knote", 5);
  if (!own) {
    const std::string why = moved ? ForeignNoteMoveLoss(d, note, old_offset) : "";
    if (!why.empty()) {
      const std::string signature = Signature(note);
      sink.Add(LossKind::kBroken, LossPlace::kMakerNote, tag_number::kMakerNote, "MakerNote", at, count,
               size + (signature.empty() ? "" : " (\"" + signature + "\")") + " of another maker: " + why +
                   ", and the rewrite " + moves);
    }
    return false;
  }

  // The cameras' own maker note: rebuilt for its new place by the builder,
  // or written as it stands when the builder refuses it.
  MakerNoteFlags flags;
  MakerNoteRecord parsed;
  ResultCode result = ReadMakerNote(MakerNoteBytes(exif), old_offset, flags, parsed);
  std::string refused = "a value it names lies outside it";
  if (result == XIF_OK) {
    ExifIfdRecord rebuilt = exif;
    uint32_t tags[2] = {scan.ExifTags[0] | edit.exif_tags[0], scan.ExifTags[1] | edit.exif_tags[1]};
    if (edit.clip_tags) {
      SetBit(tags, exif_tag::kClipImageTags);
      rebuilt.ClipImageOffset = 1;  // any value but 0 makes the builder write the tag
      rebuilt.ClipImageLength = edit.clip_image ? 1 : 0;
    }
    result = BuildMakerNote(rebuilt, new_offset_known ? new_offset : old_offset, tags);
    refused = "rebuilt it would not fit its " + size;
  }
  if (result != XIF_OK) {
    // Written as it stands, with the offsets that point into it moved
    // along (MoveMakerNote): what it locates outside itself is lost.
    uint32_t outside = 0;
    ForEachNoteOffset(note, old_offset, [&](const NoteOffsetField& f) { outside += f.inside ? 0 : 1; });
    if (moved && outside != 0) {
      sink.Add(LossKind::kBroken, LossPlace::kMakerNote, tag_number::kMakerNote, "MakerNote", at, count,
               size + ": it cannot be rebuilt for its new place (" + refused +
                   "), so it is written as it stands with its offsets moved along, and " +
                   Count(outside, "value", "values") +
                   " it locates outside itself would no longer be found: the rewrite " + moves);
    }
    // The clip-image tags are set only where the note has them.
    bool clip_offset = false, clip_length = false;
    ForEachNoteEntry(note, kNoteCountAt, [&](const NoteEntry& e) {
      clip_offset = clip_offset || (e.tag == 0x1004 && e.count <= 4);
      clip_length = clip_length || (e.tag == 0x1005 && e.count <= 4);
    });
    return edit.clip_tags && clip_offset && clip_length;
  }
  OwnNoteCheck(d, at, sink).Note(note);
  return edit.clip_tags;
}

}  // namespace molva::loss
