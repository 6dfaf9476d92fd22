// loss_exif.cpp - the side walk of the TIFF data of an Exif head for the
// loss report: every IFD the data holds, entry by entry, against what the
// parse kept and what the serialiser writes back (see loss_walk.h).
//
// The walk reads the IFDs with the reader's own entry walker (WalkIfd) and
// asks the parse's presence bits whether a tag is written; what the
// serialiser writes of a kept tag (how many values, how many text bytes)
// is the rule table of IfdCheck::Capacity. Chains of IFDs are followed with a
// visited set and a bound, so no offset found in the data can loop.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/blocks.h"
#include "core/ifd_reader.h"
#include "core/tag_bits.h"
#include "core/tag_fields.h"
#include "maker/free_area_walk.h"
#include "maker/kmeta_layout.h"
#include "write/exif_writer.h"
#include "write/loss_walk.h"

namespace molva::loss {

namespace {

constexpr uint32_t kMaxChainIfds = 32;  // IFDs followed behind IFD1
constexpr uint16_t kMaxForeignIfdEntries = 1000;

// The entries of one IFD as the reader's walker sees them.
struct IfdEntries {
  std::vector<IfdEntry> entries;
  uint32_t next = 0;  // the raw next-IFD offset (0 when it lies outside)
};

IfdEntries ReadEntries(const TiffData& d, uint32_t offset) {
  IfdEntries out;
  out.next = WalkIfd(d.tiff, d.order, offset, [&](const IfdEntry& e) { out.entries.push_back(e); });
  return out;
}

// Where an entry's values lie: in the value field when they fit in its 4
// bytes, else at the offset it holds; the bytes as far as they lie inside.
struct EntryData {
  uint64_t bytes = 0;
  size_t position = 0;
  bool in_field = false;
  bool inside = false;
  ByteView view;
};

EntryData Locate(const TiffData& d, const IfdEntry& e) {
  EntryData out;
  out.bytes = ValueBytes(e.type, e.count);
  out.in_field = out.bytes <= 4;
  out.position = out.in_field ? e.field : e.value;
  out.inside = Inside(d.tiff, out.position, out.bytes);
  out.view = PartUpTo(d.tiff, out.position, out.bytes);
  return out;
}

LossPlace PlaceOf(IfdKind kind, bool ifd1) {
  switch (kind) {
    case IfdKind::kExif:
      return LossPlace::kExif;
    case IfdKind::kGps:
      return LossPlace::kGps;
    case IfdKind::kInterop:
      return LossPlace::kInterop;
    default:
      return ifd1 ? LossPlace::kIfd1 : LossPlace::kIfd0;
  }
}

// Tags whose data the walk checks by structure rather than as a value:
// offsets and pointers, strips, the free area, the maker note.
bool IsStructural(IfdKind kind, uint16_t tag) {
  const FieldInfo* f = FindField(kind, tag);
  if (f == nullptr) return false;
  switch (f->read) {
    case ReadRule::FieldLong:
    case ReadRule::Strips:
    case ReadRule::StripOffsets:
    case ReadRule::FreeOffsets:
    case ReadRule::FreeByteCounts:
    case ReadRule::MakerNote:
      return true;
    default:
      return false;
  }
}

class IfdCheck {
 public:
  IfdCheck(const TiffData& d, Sink& sink) : d_(d), sink_(sink) {}

  // Checks every entry of an IFD against the presence bits of the parse.
  // A tag met more than once is checked once, in the place of its first
  // entry, with its last entry (whose value the record keeps).
  void Entries(const IfdEntries& ifd, IfdKind kind, bool ifd1, const uint32_t* tags) {
    const LossPlace place = PlaceOf(kind, ifd1);
    struct Seen {
      uint32_t times = 0;
      size_t last = 0;
    };
    std::map<uint16_t, Seen> seen;
    for (size_t i = 0; i < ifd.entries.size(); ++i) {
      Seen& s = seen[ifd.entries[i].tag];
      ++s.times;
      s.last = i;
    }
    for (const IfdEntry& e : ifd.entries) {
      auto it = seen.find(e.tag);
      if (it == seen.end()) continue;  // checked at its first entry
      if (!IsStructural(kind, e.tag))
        Entry(ifd.entries[it->second.last], it->second.times, kind, place, tags);
      seen.erase(it);
    }
  }

  void Entry(const IfdEntry& e, uint32_t times, IfdKind kind, LossPlace place, const uint32_t* tags) {
    const char* name = TagName(kind, e.tag);
    const FieldInfo* f = FindField(kind, e.tag);
    const uint64_t at = d_.base + e.field - 8;  // the entry itself
    const std::string shape = EntryShape(e.type, e.count);
    const uint64_t bytes = ValueBytes(e.type, e.count);
    if (f == nullptr) {
      sink_.Add(LossKind::kDropped, place, e.tag, name, at, bytes,
                shape + ": the library does not keep this tag");
      return;
    }
    if (!f->written()) {
      sink_.Add(LossKind::kDropped, place, e.tag, name, at, bytes, shape + ": read, but never written");
      return;
    }
    if (!HasBit(tags, f->bit)) {
      sink_.Add(
          LossKind::kDropped, place, e.tag, name, at, bytes,
          shape + ": met " + std::to_string(times) + " times, so it reads as absent and is not written");
      return;
    }
    if (times > 1) {
      sink_.Add(LossKind::kDropped, place, e.tag, name, at, 0,
                "met " + std::to_string(times) + " times: only the last is written");
    }
    Capacity(e, *f, place, name, at);
  }

 private:
  void NotKept(LossPlace place, uint16_t tag, const char* name, uint64_t at, uint64_t bytes,
               const std::string& why) {
    sink_.Add(LossKind::kDropped, place, tag, name, at, bytes, why);
  }
  void CutValues(LossPlace place, uint16_t tag, const char* name, uint64_t at, uint32_t count,
                 uint32_t kept) {
    sink_.Add(LossKind::kCut, place, tag, name, at, count, kept, true,
              std::to_string(count) + " values, " + std::to_string(kept) + " written");
  }
  void CutBytes(LossPlace place, uint16_t tag, const char* name, uint64_t at, uint64_t bytes, uint32_t kept) {
    sink_.Add(LossKind::kCut, place, tag, name, at, bytes, kept, false,
              Count(bytes, "byte", "bytes") + " of text, the first " + std::to_string(kept) + " written");
  }

  // What the serialiser writes of a kept tag, against what the file holds.
  void Capacity(const IfdEntry& e, const FieldInfo& f, LossPlace place, const char* name, uint64_t at) {
    const EntryData data = Locate(d_, e);
    const std::string shape = EntryShape(e.type, e.count);
    const std::string outside = shape + ": its value lies outside the data and is written as zeros";
    switch (f.read) {
      case ReadRule::FirstShort:
      case ReadRule::ShortOrLong:
      case ReadRule::FirstByte:
      case ReadRule::FieldLong:
        // One value, from the value field.
        if (!data.in_field) {
          NotKept(place, e.tag, name, at, data.bytes, shape + ": only a value in the entry itself is read");
        } else if (e.count > 1) {
          CutValues(place, e.tag, name, at, e.count, 1);
        }
        return;
      case ReadRule::BitsPerSample:
        if (e.count == 2) {
          NotKept(place, e.tag, name, at, data.bytes, shape + ": one or three values are read");
        } else if (e.count > f.count) {
          CutValues(place, e.tag, name, at, e.count, f.count);
        } else if (e.count == 3 && !data.inside) {
          NotKept(place, e.tag, name, at, data.bytes, outside);
        }
        return;
      case ReadRule::FieldShorts:
        if (!data.in_field) {
          NotKept(place, e.tag, name, at, data.bytes, shape + ": only values in the entry itself are read");
        } else if (e.count > f.count) {
          CutValues(place, e.tag, name, at, e.count, f.count);
        }
        return;
      case ReadRule::Rationals:
      case ReadRule::SRationals:
        // Always read at the offset, with the field's number of values.
        if (!d_.tiff.Contains(e.value, size_t{8} * f.count)) {
          NotKept(place, e.tag, name, at, data.bytes, outside);
        } else if (e.count > f.count) {
          CutValues(place, e.tag, name, at, e.count, f.count);
        }
        return;
      case ReadRule::IsoValues:
        if (e.count > kMaxIsoValues) {
          CutValues(place, e.tag, name, at, e.count, kMaxIsoValues);
        } else if (!data.inside && e.count > 2) {
          NotKept(place, e.tag, name, at, data.bytes, outside);
        }
        return;
      case ReadRule::UserComment:
        if (!data.inside) {
          NotKept(place, e.tag, name, at, data.bytes, outside);
        } else if (MeaningfulBytes(data.view) > 8 + kTextRoom) {
          sink_.Add(LossKind::kCut, place, e.tag, name, at, MeaningfulBytes(data.view), 8 + kTextRoom, false,
                    "an 8-byte code and " + std::to_string(MeaningfulBytes(data.view) - 8) +
                        " bytes of text, the first " + std::to_string(kTextRoom) + " written");
        }
        return;
      case ReadRule::FieldBytes:
      case ReadRule::Text:
      case ReadRule::CountedText:
      case ReadRule::DateAt:
      case ReadRule::RelatedSoundFile:
        Text(e, f, data, place, name, at);
        return;
      case ReadRule::Strips:
      case ReadRule::StripOffsets:
      case ReadRule::FreeOffsets:
      case ReadRule::FreeByteCounts:
      case ReadRule::MakerNote:
        return;  // checked by structure
    }
  }

  void Text(const IfdEntry& e, const FieldInfo& f, const EntryData& data, LossPlace place, const char* name,
            uint64_t at) {
    const std::string shape = EntryShape(e.type, e.count);
    if (f.read == ReadRule::RelatedSoundFile) {
      if (e.count != 13) {
        NotKept(place, e.tag, name, at, data.bytes,
                shape + ": only 13-byte names are kept; 13 zero bytes are written");
      } else if (!data.inside) {
        NotKept(place, e.tag, name, at, data.bytes,
                shape + ": its value lies outside the data and is written as zeros");
      }
      return;
    }
    const uint32_t room = WrittenTextBytes(f);
    if (f.read == ReadRule::FieldBytes) {
      // The bytes of the value field as they stand.
      if (!data.in_field) {
        NotKept(place, e.tag, name, at, data.bytes, shape + ": only bytes in the entry itself are read");
      } else if (MeaningfulBytes(data.view) > room) {
        CutBytes(place, e.tag, name, at, MeaningfulBytes(data.view), room);
      }
      return;
    }
    if (f.read == ReadRule::DateAt && data.in_field) {
      // Read at the offset whatever the count says.
      NotKept(place, e.tag, name, at, data.bytes, shape + ": only a value at an offset is read");
      return;
    }
    if (!data.inside) {
      NotKept(place, e.tag, name, at, data.bytes,
              shape + ": its value lies outside the data and is written as zeros");
      return;
    }
    const size_t meaningful = e.type == 2 ? MeaningfulText(data.view) : MeaningfulBytes(data.view);
    if (meaningful > room) CutBytes(place, e.tag, name, at, meaningful, room);
  }

  const TiffData& d_;
  Sink& sink_;
};

// The count of an IFD at offset, when a whole IFD lies there; 0 otherwise.
uint16_t IfdEntryCountAt(const TiffData& d, uint32_t offset) {
  uint16_t count = 0;
  if (offset == 0 || !d.tiff.U16(offset, d.order, &count)) return 0;
  if (count == 0 || count > kMaxForeignIfdEntries || !d.tiff.Contains(size_t{offset} + 2, size_t{12} * count))
    return 0;
  return count;
}

uint64_t IfdBytes(uint16_t count) { return 2 + uint64_t{12} * count + 4; }

// IFDs behind IFD1 (or behind the Exif, GPS or interoperability IFD).
void CheckChain(const TiffData& d, uint32_t next, const std::string& behind, uint32_t first_number,
                Sink& sink) {
  std::set<uint32_t> visited;
  for (uint32_t n = 0; n < kMaxChainIfds && next != 0 && visited.insert(next).second; ++n) {
    const uint16_t count = IfdEntryCountAt(d, next);
    if (count == 0) return;
    const std::string name = first_number != 0 ? "IFD" + std::to_string(first_number + n) : "IFD";
    sink.Add(LossKind::kDropped, LossPlace::kIfdChain, 0, name.c_str(), d.base + next, IfdBytes(count),
             Count(count, "entry", "entries") + " behind " + behind + ": the library reads no such IFD");
    next = ReadEntries(d, next).next;
  }
}

// A whole IFD that the rewrite does not write.
void DropIfd(const TiffData& d, LossPlace place, const char* name, uint32_t offset, const IfdEntries& ifd,
             const std::string& why, Sink& sink) {
  sink.Add(LossKind::kDropped, place, 0, name, d.base + offset,
           IfdBytes(static_cast<uint16_t>(ifd.entries.size())),
           Count(ifd.entries.size(), "entry", "entries") + ": " + why);
}

// The items of a free area, as the free-area walk reads them.
enum class FreeItemKind { kMakerNote, kUserComment, kKMeta, kKInfo, kOtherSegment, kUnread };
struct FreeItem {
  FreeItemKind kind;
  size_t offset;   // in the TIFF data
  ByteView bytes;  // the whole item
};

std::vector<FreeItem> FreeAreaItems(const TiffData& d, uint32_t start, uint32_t length) {
  using namespace kmeta_layout;
  std::vector<FreeItem> items;
  if (start >= d.tiff.size()) return items;
  const ByteView area = d.tiff.FirstUpTo(start + std::min<size_t>(length, d.tiff.size() - start));
  // A bound on the items listed (free areas hold a few): the rest of an
  // area of many tiny items is taken as one.
  constexpr size_t kMaxItems = 4096;
  const size_t p = WalkFreeAreaItems(area, start, d.order, [&](const FreeItemView& item) {
    FreeItemKind kind = item.type == FreeItemType::kMakerNote             ? FreeItemKind::kMakerNote
                        : item.type == FreeItemType::kUserComment         ? FreeItemKind::kUserComment
                        : item.bytes.Equals(4, kKMetaId, sizeof kKMetaId) ? FreeItemKind::kKMeta
                        : item.bytes.Equals(4, kKInfoId, sizeof kKInfoId) ? FreeItemKind::kKInfo
                                                                          : FreeItemKind::kOtherSegment;
    items.push_back(FreeItem{kind, item.offset, item.bytes});
    return items.size() < kMaxItems;
  });
  if (p < area.size()) items.push_back(FreeItem{FreeItemKind::kUnread, p, area.FromOrEmpty(p)});
  return items;
}

const char* FreeItemName(FreeItemKind kind) {
  switch (kind) {
    case FreeItemKind::kMakerNote:
      return "maker-note copy (\"mnrt\")";
    case FreeItemKind::kUserComment:
      return "user comment (\"ucmt\")";
    case FreeItemKind::kKMeta:
      return "KMETA segment";
    case FreeItemKind::kKInfo:
      return "KINFO segment";
    case FreeItemKind::kOtherSegment:
      return "APP5 segment";
    case FreeItemKind::kUnread:
      return "bytes the free-area walk does not read";
  }
  return "";
}

// The 12-byte APP5 segment that leads the KMETA bytes the library writes
// into a TIFF free area: it carries nothing.
bool IsLeadingSegment(const ByteView& bytes) {
  static const uint8_t kLead[12] = {0xFF, 0xE5, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00};
  return bytes.size() == sizeof kLead && bytes.Equals(0, kLead, sizeof kLead);
}

// Where the new head puts the maker note's value and the free area, from
// the TIFF header: laid out from a copy of the records with the edit's
// presence bits set (the serialiser's own layout).
struct NewHead {
  bool known = false;
  bool has_note = false;
  uint32_t note_offset = 0;
  uint32_t free_area_offset = 0;
};

NewHead LayOutNewHead(const TiffData& d, const TiffScanState& scan, const TiffRecord& record,
                      const EditPlan& edit) {
  NewHead head;
  auto copy = std::make_unique<TiffSnapshot>();
  copy->Scan = scan;
  copy->Record = record;  // the thumbnail block stays the parse's: the serialiser only reads it
  for (int i = 0; i < 9; ++i) copy->Scan.Ifd0Tags[i] |= edit.ifd0_tags[i];
  for (int i = 0; i < 2; ++i) copy->Scan.ExifTags[i] |= edit.exif_tags[i];
  auto layout = std::make_unique<ExifLayout>();
  OwnedBlock built;
  uint32_t size = 0;
  // The layout is filled before the block is made, also when that fails.
  BuildExifBlock(built.Receive(), &size, d.whole_file ? kExifTiffHeadMode : kExifApp1Mode, copy->Scan,
                 copy->Record, record.ThumbnailBlock, record.ThumbnailSize, layout.get());
  if (!layout->Ifds[kLayoutIfd0].Written) return head;
  head.known = true;
  head.free_area_offset = layout->FreeAreaOffset;
  const ExifLayoutIfd& exif = layout->Ifds[kLayoutExif];
  for (uint32_t i = 0; exif.Written && i < exif.EntryCount && i < kMaxLayoutEntries; ++i) {
    if (exif.Entries[i].Tag != tag_number::kMakerNote) continue;
    head.has_note = true;
    head.note_offset = exif.Entries[i].ValueOffset != 0 ? exif.Entries[i].ValueOffset
                                                        : exif.Offset + 2 + kIfdEntrySize * i + 8;
  }
  return head;
}

// A maker note kept in the free area (an "mnrt" item, or the "mnrt" chunk
// of a KINFO segment) finds its values at offsets from the TIFF header, as
// the maker note of the Exif IFD does: moved with the area, it breaks.
void CheckFreeAreaNotes(const TiffData& d, const std::vector<FreeItem>& items, const std::string& why,
                        Sink& sink) {
  using namespace kmeta_layout;
  for (const FreeItem& item : items) {
    size_t at = item.offset;
    ByteView chunks = item.bytes;
    if (item.kind == FreeItemKind::kKInfo) {
      at += kIdentifierEnd;
      chunks = item.bytes.FromOrEmpty(kIdentifierEnd);
    } else if (item.kind != FreeItemKind::kMakerNote) {
      continue;
    }
    uint32_t size = 0;
    if (!chunks.Equals(0, kMakerNoteItem, 4) || !chunks.U32(4, d.order, &size)) continue;
    const ByteView note = chunks.FromOrEmpty(kItemHeader).FirstUpTo(size);
    const std::string lost = MakerNoteMoveLoss(d, note, static_cast<uint32_t>(at + kItemHeader));
    if (lost.empty()) continue;
    sink.Add(LossKind::kBroken, LossPlace::kFreeArea, 0, "maker note (\"mnrt\")", d.base + at + kItemHeader,
             size, Count(size, "byte", "bytes") + ": " + lost + ", and " + why);
  }
}

// Whether an "mnrt" or "ucmt" item's data lies wholly inside the area, as
// the KMETA writer needs to carry it.
bool WholeItem(const TiffData& d, const FreeItem& item) {
  uint32_t size = 0;
  return item.bytes.U32(4, d.order, &size) && item.bytes.Contains(kmeta_layout::kItemHeader, size);
}

void CheckFreeArea(const TiffData& d, const IfdRecord& ifd0, const uint32_t* tags, const TiffScanState& scan,
                   const NewHead& head, const EditPlan& edit, Sink& sink) {
  if (!HasBit(tags, ifd_tag::kFreeOffsets)) return;
  const uint32_t start = ifd0.FreeOffsets;
  const ByteView area = d.tiff.FromOrEmpty(start).FirstUpTo(ifd0.FreeByteCounts);
  if (!HoldsData(area)) return;
  const std::vector<FreeItem> items = FreeAreaItems(d, start, ifd0.FreeByteCounts);
  FreeAreaFate fate = edit.free_area;
  if (fate == FreeAreaFate::kKMetaRebuilt && !d.whole_file) fate = FreeAreaFate::kZeroed;

  if (fate != FreeAreaFate::kKMetaRebuilt) {
    // The Exif edits carry the area's bytes into the room the new head
    // reserves for it: FreeByteCounts above 1, the whole area inside the
    // data (and, in a JPEG file, one Exif APP1 segment to take it from).
    const bool carried = fate == FreeAreaFate::kCarried && HasBit(tags, ifd_tag::kFreeByteCounts) &&
                         ifd0.FreeByteCounts > 1 && d.tiff.Contains(start, ifd0.FreeByteCounts) &&
                         d.single_exif;
    if (carried) {
      if (!head.known || head.free_area_offset != start) {
        CheckFreeAreaNotes(d, items,
                           "the free area moves from offset " + std::to_string(start) +
                               (head.known ? " to " + std::to_string(head.free_area_offset) : ""),
                           sink);
      }
      return;
    }
    std::string held;
    for (const FreeItem& item : items) {
      if (item.kind == FreeItemKind::kUnread && !HoldsData(item.bytes)) continue;
      held += (held.empty() ? "" : ", ") + std::string(FreeItemName(item.kind));
    }
    sink.Add(LossKind::kDropped, LossPlace::kFreeArea, 0, "free area", d.base + start, area.size(),
             Count(area.size(), "byte", "bytes") + " that the new head does not carry" +
                 (held.empty() ? "" : "; it holds " + held));
    return;
  }

  // The free area of a TIFF file rebuilt by the KMETA edit: the KMETA and
  // KINFO segments written again from the KMETA run, then the "mnrt" and
  // "ucmt" items carried, all at new places. Other segments are passed
  // over; the first item of another kind, or one whose data runs beyond
  // the area, ends what is carried.
  bool first_kmeta = true;
  bool ended = false;
  std::vector<FreeItem> moved;
  for (const FreeItem& item : items) {
    const uint64_t at = d.base + item.offset;
    const bool whole = (item.kind != FreeItemKind::kMakerNote && item.kind != FreeItemKind::kUserComment) ||
                       WholeItem(d, item);
    if (!ended && (item.kind == FreeItemKind::kUnread || !whole)) ended = true;
    if (ended) {
      if (HoldsData(item.bytes)) {
        sink.Add(LossKind::kDropped, LossPlace::kFreeArea, 0, FreeItemName(item.kind), at, item.bytes.size(),
                 Count(item.bytes.size(), "byte", "bytes") + ": the rebuilt free area ends before them");
      }
      continue;
    }
    switch (item.kind) {
      case FreeItemKind::kKMeta:
        // The first segment is written again from the record; continuation
        // segments are carried or not as a whole (below).
        if (first_kmeta) CheckKMetaRebuild(item.bytes, at, sink);
        first_kmeta = false;
        break;
      case FreeItemKind::kKInfo:
        CheckKInfoRebuild(item.bytes.FromOrEmpty(kmeta_layout::kIdentifierEnd), d.order,
                          at + kmeta_layout::kIdentifierEnd, sink);
        moved.push_back(item);
        break;
      case FreeItemKind::kOtherSegment:
        if (IsLeadingSegment(item.bytes)) break;
        sink.Add(LossKind::kDropped, LossPlace::kFreeArea, 0, FreeItemName(item.kind), at, item.bytes.size(),
                 Count(item.bytes.size(), "byte", "bytes") + ": the rebuilt free area holds no such segment");
        break;
      case FreeItemKind::kMakerNote:
        moved.push_back(item);
        break;
      default:
        break;
    }
  }
  CheckFreeAreaNotes(d, moved, "the rebuilt free area puts it at another place", sink);
  const uint32_t options = scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord];
  CheckKMetaContinuations(options, ifd0.FreeArea.KMeta.Area, d.base + start, sink);
}

// The bytes of an IFD's strips from strip `from` on. The record holds the
// byte counts of the first 384 strips; those of the strips beyond are read
// from the IFD's StripByteCounts entry (the last one, whose values the
// record keeps) as the reader reads the first: SHORT or LONG values, in
// the value field when they fit. A strip without a count (beyond the
// entry's count, or outside the data) has no bytes.
uint64_t StripBytes(const TiffData& d, const IfdEntries& entries, const IfdRecord& ifd, uint32_t from) {
  uint64_t sum = 0;
  for (uint32_t i = from; i < std::min(ifd.StripCount, kMaxStrips); ++i) sum += ifd.StripByteCounts[i];
  if (ifd.StripCount <= kMaxStrips) return sum;
  const IfdEntry* counts = nullptr;
  for (const IfdEntry& e : entries.entries) {
    if (e.tag == tag_number::kStripByteCounts) counts = &e;
  }
  if (counts == nullptr) return sum;
  const uint64_t unit = counts->type == 3 ? 2 : 4;
  const uint64_t at = unit * counts->count <= 4 ? counts->field : counts->value;
  const uint32_t end = std::min(ifd.StripCount, counts->count);
  for (uint32_t i = std::max(from, kMaxStrips); i < end; ++i) {
    const uint64_t position = at + unit * i;
    if (!Inside(d.tiff, 0, position + unit)) break;  // the counts behind lie outside too
    uint32_t value = 0;
    if (unit == 2) {
      uint16_t short_value = d.tiff.U16OrZero(static_cast<size_t>(position), d.order);
      value = short_value;
    } else {
      value = d.tiff.U32OrZero(static_cast<size_t>(position), d.order);
    }
    sum += value;
  }
  return sum;
}

// The thumbnail that IFD1 names travels as one block: its first strip, or
// the JPEG interchange format stream.
void CheckThumbnail(const TiffData& d, const IfdEntries& entries, const IfdRecord& ifd1, uint32_t ifd1_offset,
                    Sink& sink) {
  if (ifd1.StripByteCounts[0] == 0) return;
  if (ifd1.StripCount > 1) {
    sink.Add(LossKind::kCut, LossPlace::kIfd1, tag_number::kStripOffsets,
             TagName(IfdKind::kImage, tag_number::kStripOffsets), d.base + ifd1_offset,
             StripBytes(d, entries, ifd1, 0), ifd1.StripByteCounts[0], false,
             std::to_string(ifd1.StripCount) + " strips: only the first is carried, as the thumbnail");
  }
  if (ifd1.JPEGInterchangeFormatLength != 0 && ifd1.JPEGInterchangeFormat != ifd1.StripOffsets[0]) {
    sink.Add(LossKind::kDropped, LossPlace::kIfd1, tag_number::kJPEGInterchangeFormat,
             TagName(IfdKind::kImage, tag_number::kJPEGInterchangeFormat),
             d.base + ifd1.JPEGInterchangeFormat, ifd1.JPEGInterchangeFormatLength,
             "the JPEG thumbnail is replaced by the first strip");
  }
}

}  // namespace

void CheckTiffData(const TiffData& d, const TiffScanState& scan, const TiffRecord& record,
                   const EditPlan& edit, Sink& sink) {
  IfdCheck check(d, sink);
  const IfdRecord& ifd0 = record.Ifd0;

  const IfdEntries ifd0_entries = ReadEntries(d, record.Ifd0Offset);
  check.Entries(ifd0_entries, IfdKind::kImage, false, scan.Ifd0Tags);
  if (HasBit(scan.Ifd0Tags, ifd_tag::kJPEGInterchangeFormat) && ifd0.JPEGInterchangeFormatLength != 0) {
    sink.Add(LossKind::kBroken, LossPlace::kIfd0, tag_number::kJPEGInterchangeFormat,
             TagName(IfdKind::kImage, tag_number::kJPEGInterchangeFormat),
             d.base + ifd0.JPEGInterchangeFormat, ifd0.JPEGInterchangeFormatLength,
             "the stream it locates is not carried; the offset is written as it stands and points elsewhere");
  }
  if (!d.whole_file && HasBit(scan.Ifd0Tags, ifd_tag::kStripOffsets) && ifd0.StripCount != 0) {
    // The serialiser places IFD0's strips behind the head, where a TIFF file
    // has them; in an APP1 segment nothing is there.
    sink.Add(LossKind::kBroken, LossPlace::kIfd0, tag_number::kStripOffsets,
             TagName(IfdKind::kImage, tag_number::kStripOffsets), d.base + record.Ifd0Offset,
             StripBytes(d, ifd0_entries, ifd0, 0),
             Count(ifd0.StripCount, "strip", "strips") +
                 ": their data is not carried, and the offsets written point behind the segment");
  }
  if (d.whole_file && ifd0.StripCount > kMaxStrips) {
    // The TIFF rebuild gathers IFD0's strips from the record, which holds
    // 384 of them, and refuses a file with more (result 37): the edit
    // writes nothing, and the report says so rather than nothing.
    const uint32_t beyond = ifd0.StripCount - kMaxStrips;
    const uint64_t bytes = StripBytes(d, ifd0_entries, ifd0, kMaxStrips);
    sink.Add(LossKind::kDropped, LossPlace::kIfd0, tag_number::kStripOffsets,
             TagName(IfdKind::kImage, tag_number::kStripOffsets), d.base + record.Ifd0Offset, bytes,
             Count(ifd0.StripCount, "strip", "strips") + ": the library holds the first " +
                 std::to_string(kMaxStrips) + " and cannot carry the " + std::to_string(beyond) +
                 " beyond them (" + Count(bytes, "byte", "bytes") +
                 "), so the edit refuses the file and writes nothing");
  }
  const NewHead head = LayOutNewHead(d, scan, record, edit);
  CheckFreeArea(d, ifd0, scan.Ifd0Tags, scan, head, edit, sink);

  // The Exif IFD, the maker note and the interoperability IFD.
  const bool exif_written = HasBit(scan.Ifd0Tags, ifd_tag::kExifIfdPointer);
  bool clip_fits = false;
  if (ifd0.ExifIfdPointer != 0) {
    const IfdEntries exif = ReadEntries(d, ifd0.ExifIfdPointer);
    if (!exif_written) {
      DropIfd(d, LossPlace::kExif, "Exif IFD", ifd0.ExifIfdPointer, exif,
              "its pointer is met twice, so it reads as absent and the IFD is not written", sink);
    } else {
      check.Entries(exif, IfdKind::kExif, false, scan.ExifTags);
      CheckChain(d, exif.next, "the Exif IFD", 0, sink);
      const IfdEntry* note = nullptr;
      for (const IfdEntry& e : exif.entries) {
        if (e.tag == tag_number::kMakerNote) note = &e;
      }
      if (note != nullptr && HasBit(scan.ExifTags, exif_tag::kMakerNote)) {
        clip_fits = CheckMakerNote(d, scan, record.ExifIfd, note->count, head.note_offset,
                                   head.known && head.has_note, edit, sink);
      }
    }
    const uint32_t interop_at = record.ExifIfd.InteroperabilityIfdPointer;
    if (interop_at != 0) {
      const IfdEntries interop = ReadEntries(d, interop_at);
      if (!exif_written || !HasBit(scan.ExifTags, exif_tag::kInteroperabilityIfdPointer)) {
        if (exif_written) {
          DropIfd(d, LossPlace::kInterop, "Interoperability IFD", interop_at, interop,
                  "its pointer is met twice, so it reads as absent and the IFD is not written", sink);
        }
      } else {
        check.Entries(interop, IfdKind::kInterop, false, &scan.InteropTags);
        CheckChain(d, interop.next, "the interoperability IFD", 0, sink);
      }
    }
  }

  if (ifd0.GPSInfoIfdPointer != 0) {
    const IfdEntries gps = ReadEntries(d, ifd0.GPSInfoIfdPointer);
    if (!HasBit(scan.Ifd0Tags, ifd_tag::kGPSInfoIfdPointer)) {
      DropIfd(d, LossPlace::kGps, "GPS IFD", ifd0.GPSInfoIfdPointer, gps,
              "its pointer is met twice, so it reads as absent and the IFD is not written", sink);
    } else {
      check.Entries(gps, IfdKind::kGps, false, &scan.GpsTags);
      CheckChain(d, gps.next, "the GPS IFD", 0, sink);
    }
  }

  // IFD1 travels with its thumbnail; the IFDs behind it never do.
  if (ifd0.NextIfdOffset != 0) {
    const IfdEntries ifd1 = ReadEntries(d, ifd0.NextIfdOffset);
    if (record.ThumbnailBlock == 0) {
      DropIfd(d, LossPlace::kIfd1, "IFD1", ifd0.NextIfdOffset, ifd1,
              "it locates no thumbnail inside the data, and IFD1 is written only with one", sink);
    } else {
      check.Entries(ifd1, IfdKind::kImage, true, scan.Ifd1Tags);
      CheckThumbnail(d, ifd1, record.Ifd1, ifd0.NextIfdOffset, sink);
      if (HasBit(scan.Ifd1Tags, ifd_tag::kFreeOffsets) &&
          HoldsData(d.tiff.FromOrEmpty(record.Ifd1.FreeOffsets).FirstUpTo(record.Ifd1.FreeByteCounts))) {
        sink.Add(LossKind::kDropped, LossPlace::kIfd1, tag_number::kFreeOffsets,
                 TagName(IfdKind::kImage, tag_number::kFreeOffsets), d.base + record.Ifd1.FreeOffsets,
                 record.Ifd1.FreeByteCounts, "IFD1's free area is not carried");
      }
    }
    CheckChain(d, ifd1.next, "IFD1", 2, sink);
  }
  if (edit.clip_image && !clip_fits) {
    ClipImageLost(
        "the maker note, when there is one, is not the cameras' own or has no room for the "
        "clip-image tags",
        sink);
  }
}

}  // namespace molva::loss
