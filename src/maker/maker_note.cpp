// maker_note.cpp - reading and rebuilding the cameras' maker note and its
// camera-information block. The reader resolves every offset against the
// maker-note bytes it is given and refuses data said to lie outside them;
// the builders lay out entries and values first and write them in one
// pass into zero-filled scratch areas.
#include "maker/maker_note.h"

#include <algorithm>
#include <cstring>

#include "core/exif_tags.h"
#include "core/ifd_walk.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

namespace mn = maker_note_bit;
namespace ci = camera_info_bit;

constexpr char kSignatureKesto[] = "Kesto";
constexpr char kSignatureKnote[] = "Knote";
constexpr size_t kSignatureCompared = 5;
constexpr char kCameraInfoKesto[] = "[Kesto Camera Info]";    // compared over its 19 bytes
constexpr char kCameraInfoMarker[] = "[Marker Camera Info]";  // compared over its 20 bytes

constexpr size_t kNoteCountAt = 8;         // behind the signature and two zero bytes
constexpr size_t kCameraInfoCountAt = 20;  // behind the header text
constexpr size_t kNextIfdSize = 4;
constexpr size_t kMaxEntries = 20;  // more than either list can hold

constexpr uint16_t kShort = static_cast<uint16_t>(TiffType::Short);

// One entry as read.
struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // the value field as a big-endian number
  ByteView field;      // the 4 bytes of the value field
  size_t at = 0;       // of the entry, in its block
};

// The maker-note bytes with the offset of their first byte from the TIFF
// header, for resolving the offsets that entries give.
class NoteData {
 public:
  NoteData(const ByteView& note, uint32_t note_offset) : note_(note), note_offset_(note_offset) {}

  // The count bytes at a TIFF-header offset; false unless they lie wholly
  // inside the note.
  bool At(uint32_t offset, size_t count, ByteView* out) const {
    return offset >= note_offset_ && note_.Sub(offset - note_offset_, count, out);
  }
  // The first count bytes of an entry's data: in its value field when the
  // entry's count is 4 or less, else at the offset the field gives.
  bool Locate(const Entry& e, size_t count, ByteView* out) const {
    return e.count <= 4 ? e.field.Sub(0, count, out) : At(e.value, count, out);
  }

 private:
  ByteView note_;
  uint32_t note_offset_;
};

// Visits the count entries that start at `first` in ifd, stopping at the
// first entry that does not lie wholly inside; the first failure of visit
// is the result.
template <class Visit>
ResultCode ForEachEntry(const ByteView& ifd, size_t first, uint16_t count, Visit&& visit) {
  return ForEachIfdEntry(ifd, ByteOrder::kBig, first, count, [&](const IfdEntry& entry) -> ResultCode {
    Entry e;
    e.tag = entry.tag;
    e.type = entry.type;
    e.count = entry.count;
    e.value = entry.value;
    e.field = ifd.SubOrEmpty(entry.field, 4);
    e.at = entry.field - 8;
    return visit(static_cast<const Entry&>(e));
  });
}

// A byte field: the first min(count, room) bytes of the entry's data.
bool KeepBytes(const NoteData& data, const Entry& e, uint8_t* room, size_t room_size) {
  ByteView bytes;
  if (!data.Locate(e, std::min<size_t>(e.count, room_size), &bytes)) return false;
  return bytes.Copy(0, bytes.size(), room);
}

bool KeepPair(const Entry& e, uint16_t (&pair)[2]) {
  return e.field.U16Big(0, &pair[0]) && e.field.U16Big(2, &pair[1]);
}

bool KeepRational(const NoteData& data, uint32_t offset, Rational* value) {
  ByteView bytes;
  return data.At(offset, 8, &bytes) && bytes.U32Big(0, &value->Numerator) &&
         bytes.U32Big(4, &value->Denominator);
}

bool KeepTwoLongs(const NoteData& data, const Entry& e, uint32_t (&values)[2]) {
  if (e.count < 2) {
    values[0] = e.value;
    values[1] = 0;
    return true;
  }
  ByteView bytes;
  return data.At(e.value, 8, &bytes) && bytes.U32Big(0, &values[0]) && bytes.U32Big(4, &values[1]);
}

bool KeepCameraInfo(const NoteData& data, const Entry& e, uint32_t& flags, CameraInfoRecord& record);

// What each rule of the two tag tables (maker_note.h) reads from an entry
// `e` into the field `record.Name`; false when the data does not lie
// inside the note.
#define MOLVA_KEEP_FieldRaw(Name) e.field.Copy(0, sizeof record.Name, record.Name)
#define MOLVA_KEEP_Bytes(Name) KeepBytes(data, e, record.Name, sizeof record.Name)
#define MOLVA_KEEP_Long(Name) (record.Name = e.value, true)
#define MOLVA_KEEP_FirstShort(Name) e.field.U16Big(0, &record.Name)
#define MOLVA_KEEP_Pair(Name) KeepPair(e, record.Name)
#define MOLVA_KEEP_PairAsLong(Name) KeepPair(e, record.Name)
#define MOLVA_KEEP_Rational(Name) KeepRational(data, e.value, &record.Name)
#define MOLVA_KEEP_TwoLongs(Name) KeepTwoLongs(data, e, record.Name)
#define MOLVA_KEEP_CameraInfo(Name) KeepCameraInfo(data, e, flags.CameraInfo, record.Name)

#define MOLVA_KEEP_CASE(Tag, Name, Bit, Rule, Type) \
  case Tag:                                         \
    ok = MOLVA_KEEP_##Rule(Name);                   \
    bit = 1u << Bit;                                \
    break;

ResultCode ReadCameraInfo(const ByteView& block, const NoteData& data, uint32_t& flags,
                          CameraInfoRecord& record) {
  if (block.size() < kCameraInfoCountAt + 2) return XIF_ERR_NO_ITEM;
  if (!block.Equals(0, kCameraInfoKesto, sizeof kCameraInfoKesto - 1) &&
      !block.Equals(0, kCameraInfoMarker, sizeof kCameraInfoMarker - 1)) {
    return XIF_ERR_NO_ITEM;
  }
  block.CopyIfInside(0, sizeof record.Header, record.Header);
  record.EntryCount = block.U16OrZero(kCameraInfoCountAt, ByteOrder::kBig);
  flags |= ci::kHeader | ci::kEntryCount;

  return ForEachEntry(block, kCameraInfoCountAt + 2, record.EntryCount, [&](const Entry& e) -> ResultCode {
    bool ok = true;
    uint32_t bit = 0;
    switch (e.tag) {
      MOLVA_CAMERA_INFO_TAGS(MOLVA_KEEP_CASE)
      case 3:
        return XIF_OK;  // passed over without a bit
      default:
        flags |= ci::kOtherTag;
        return XIF_OK;
    }
    if (!ok) return XIF_ERR_NO_ITEM;
    flags |= bit;
    return XIF_OK;
  });
}

bool KeepCameraInfo(const NoteData& data, const Entry& e, uint32_t& flags, CameraInfoRecord& record) {
  ByteView block;
  return data.Locate(e, e.count, &block) && ReadCameraInfo(block, data, flags, record) == XIF_OK;
}

ResultCode ReadNoteEntry(const Entry& e, const NoteData& data, MakerNoteFlags& flags,
                         MakerNoteRecord& record) {
  bool ok = true;
  uint32_t bit = 0;
  switch (e.tag) {
    MOLVA_MAKER_NOTE_TAGS(MOLVA_KEEP_CASE)
    default:
      bit = mn::kOtherTag;
      break;
  }
  if (!ok) return XIF_ERR_NO_ITEM;
  flags.MakerNote |= bit;
  return XIF_OK;
}

#undef MOLVA_KEEP_CASE
#undef MOLVA_KEEP_FieldRaw
#undef MOLVA_KEEP_Bytes
#undef MOLVA_KEEP_Long
#undef MOLVA_KEEP_FirstShort
#undef MOLVA_KEEP_Pair
#undef MOLVA_KEEP_PairAsLong
#undef MOLVA_KEEP_Rational
#undef MOLVA_KEEP_TwoLongs
#undef MOLVA_KEEP_CameraInfo

// The entries of one IFD-like block to be written, in order: a value that
// fits is kept in its entry's value field, any other is placed behind the
// next-IFD offset at the next even position.
class EntryList {
 public:
  size_t size() const { return count_; }

  void Field(uint16_t tag, uint16_t type, uint32_t count, const uint8_t (&field)[4]) {
    OutEntry& e = Add(tag, type, count);
    std::memcpy(e.field, field, sizeof field);
  }
  void Long(uint16_t tag, uint16_t type, uint32_t value) {
    uint8_t field[4];
    MutableByteView(field, sizeof field).PutU32(0, ByteOrder::kBig, value);
    Field(tag, type, 1, field);
  }
  void Shorts(uint16_t tag, uint16_t first, uint16_t second) {
    uint8_t field[4];
    MutableByteView view(field, sizeof field);
    view.PutU16(0, ByteOrder::kBig, first);
    view.PutU16(2, ByteOrder::kBig, second);
    Field(tag, kShort, 2, field);
  }
  // Returns the entry's index (for SetValue).
  size_t Value(uint16_t tag, uint16_t type, uint32_t count, const ByteView& value) {
    OutEntry& e = Add(tag, type, count);
    e.out_of_line = true;
    e.value = value;
    return count_ - 1;
  }
  // Two 32-bit values written at an offset (a RATIONAL, or two LONGs).
  void TwoValues(uint16_t tag, uint16_t type, uint32_t count, uint32_t first, uint32_t second) {
    OutEntry& e = Add(tag, type, count);
    MutableByteView own(e.own, sizeof e.own);
    own.PutU32(0, ByteOrder::kBig, first);
    own.PutU32(4, ByteOrder::kBig, second);
    e.out_of_line = true;
    e.value = own.view();
  }
  void SetValue(size_t index, uint32_t count, const ByteView& value) {
    entries_[index].count = count;
    entries_[index].value = value;
  }

  // Where entry `index`'s value goes when the count word is at count_at.
  size_t ValuePosition(size_t count_at, size_t index) const {
    size_t position = count_at + 2 + kIfdEntrySize * count_ + kNextIfdSize;
    for (size_t i = 0; i < index; ++i) {
      if (entries_[i].out_of_line) position += Padded(entries_[i].value.size());
    }
    return position;
  }

  // Writes the count word at count_at, the entries, a zero next-IFD offset
  // and the values into out, whose first byte lies base_offset bytes behind
  // the TIFF header; *end receives the position behind the last value.
  // False when out is too small or an offset would not fit 32 bits.
  bool Write(MutableByteView out, size_t count_at, uint32_t base_offset, size_t* end) const {
    ByteWriter w(out);
    w.Seek(count_at);
    w.U16(static_cast<uint16_t>(count_));
    size_t value_at = ValuePosition(count_at, 0);
    for (size_t i = 0; i < count_; ++i) {
      const OutEntry& e = entries_[i];
      w.U16(e.tag);
      w.U16(e.type);
      w.U32(e.count);
      if (!e.out_of_line) {
        w.Bytes(e.field, sizeof e.field);
        continue;
      }
      if (value_at > 0xFFFFFFFFu - base_offset) return false;
      w.U32(static_cast<uint32_t>(base_offset + value_at));
      const size_t size = e.value.size();
      if (!out.PutView(value_at, e.value) || !out.Fill(value_at + size, Padded(size) - size, 0)) return false;
      value_at += Padded(size);
    }
    w.U32(0);
    *end = value_at;
    return w.ok();
  }

 private:
  struct OutEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t field[4];
    bool out_of_line;
    ByteView value;
    uint8_t own[8];  // the bytes of TwoValues
  };

  static size_t Padded(size_t size) { return size + (size & 1u); }

  OutEntry& Add(uint16_t tag, uint16_t type, uint32_t count) {
    OutEntry& e = entries_[count_++];
    e = OutEntry{tag, type, count, {0, 0, 0, 0}, false, ByteView(), {}};
    return e;
  }

  OutEntry entries_[kMaxEntries];
  size_t count_ = 0;
};

// What each rule of the two tag tables writes for the field `record.Name`
// (see maker_note.h); the camera-information block is built last, apart.
#define MOLVA_PUT_TYPE(Type) static_cast<uint16_t>(TiffType::Type)
#define MOLVA_PUT_FieldRaw(Tag, Name, Type) list.Field(Tag, MOLVA_PUT_TYPE(Type), 4, record.Name)
#define MOLVA_PUT_Bytes(Tag, Name, Type) \
  list.Value(Tag, MOLVA_PUT_TYPE(Type), sizeof record.Name, ByteView(record.Name, sizeof record.Name))
#define MOLVA_PUT_Long(Tag, Name, Type) list.Long(Tag, MOLVA_PUT_TYPE(Type), record.Name)
#define MOLVA_PUT_FirstShort(Tag, Name, Type) list.Shorts(Tag, record.Name, 0)
#define MOLVA_PUT_Pair(Tag, Name, Type) list.Shorts(Tag, record.Name[0], record.Name[1])
#define MOLVA_PUT_PairAsLong(Tag, Name, Type) \
  list.Long(Tag, MOLVA_PUT_TYPE(Type), (uint32_t{record.Name[0]} << 16) | record.Name[1])
#define MOLVA_PUT_Rational(Tag, Name, Type) \
  list.TwoValues(Tag, MOLVA_PUT_TYPE(Type), 1, record.Name.Numerator, record.Name.Denominator)
#define MOLVA_PUT_TwoLongs(Tag, Name, Type) \
  list.TwoValues(Tag, MOLVA_PUT_TYPE(Type), 2, record.Name[0], record.Name[1])
#define MOLVA_PUT_CameraInfo(Tag, Name, Type)

#define MOLVA_PUT_ENTRY(Tag, Name, Bit, Rule, Type) \
  if ((bits & (1u << Bit)) != 0) {                  \
    MOLVA_PUT_##Rule(Tag, Name, Type);              \
  }

void CollectCameraInfo(EntryList& list, uint32_t bits, const CameraInfoRecord& record) {
  MOLVA_CAMERA_INFO_TAGS(MOLVA_PUT_ENTRY)
}

void CollectMakerNote(EntryList& list, uint32_t bits, const MakerNoteRecord& record) {
  MOLVA_MAKER_NOTE_TAGS(MOLVA_PUT_ENTRY)
}

#undef MOLVA_PUT_ENTRY
#undef MOLVA_PUT_TYPE
#undef MOLVA_PUT_FieldRaw
#undef MOLVA_PUT_Bytes
#undef MOLVA_PUT_Long
#undef MOLVA_PUT_FirstShort
#undef MOLVA_PUT_Pair
#undef MOLVA_PUT_PairAsLong
#undef MOLVA_PUT_Rational
#undef MOLVA_PUT_TwoLongs
#undef MOLVA_PUT_CameraInfo

}  // namespace

ResultCode ReadMakerNote(const ByteView& note, uint32_t note_offset, MakerNoteFlags& flags,
                         MakerNoteRecord& record) {
  std::memset(&flags, 0, sizeof flags);
  std::memset(&record, 0, sizeof record);
  if (!note.Equals(0, kSignatureKesto, kSignatureCompared) &&
      !note.Equals(0, kSignatureKnote, kSignatureCompared)) {
    return XIF_ERR_NO_ITEM;
  }
  if (note.size() < kNoteCountAt + 2) return XIF_ERR_NO_ITEM;
  note.CopyIfInside(0, sizeof record.Signature, record.Signature);
  record.EntryCount = note.U16OrZero(kNoteCountAt, ByteOrder::kBig);
  flags.MakerNote |= mn::kSignature | mn::kEntryCount;

  const NoteData data(note, note_offset);
  ResultCode result = ForEachEntry(note, kNoteCountAt + 2, record.EntryCount,
                                   [&](const Entry& e) { return ReadNoteEntry(e, data, flags, record); });
  if (result != XIF_OK) {
    std::memset(&flags, 0, sizeof flags);
    std::memset(&record, 0, sizeof record);
  }
  return result;
}

ResultCode BuildCameraInfo(MutableByteView out, uint32_t* size, uint32_t block_offset, uint32_t flags,
                           const CameraInfoRecord& info) {
  if (size == nullptr) return XIF_ERR_PARAM;
  *size = 0;
  EntryList list;
  CollectCameraInfo(list, flags, info);

  if (!out.Fill(0, sizeof info.Header, 0)) return XIF_ERR_PARAM;
  if ((flags & ci::kHeader) != 0) out.PutBytes(0, info.Header, sizeof info.Header);
  size_t end = 0;
  if (!list.Write(out, kCameraInfoCountAt, block_offset, &end)) return XIF_ERR_PARAM;
  *size = static_cast<uint32_t>(end);
  return XIF_OK;
}

ByteView MakerNoteBytes(const ExifIfdRecord& exif) {
  return ByteView(exif.MakerNote, std::min<uint32_t>(exif.MakerNoteLength, sizeof exif.MakerNote));
}

ResultCode ReadRecordMakerNote(const ExifIfdRecord& exif, MakerNoteFlags& flags, MakerNoteRecord& record) {
  return ReadMakerNote(MakerNoteBytes(exif), exif.MakerNoteOffset, flags, record);
}

bool MakerNoteClipImage(const ExifIfdRecord& exif, uint32_t* offset, uint32_t* length) {
  MakerNoteFlags flags;
  MakerNoteRecord note;
  constexpr uint32_t kBoth = mn::kClipImageOffset | mn::kClipImageLength;
  if (ReadRecordMakerNote(exif, flags, note) != XIF_OK || (flags.MakerNote & kBoth) != kBoth ||
      note.ClipImageLength == 0) {
    return false;
  }
  *offset = note.ClipImageOffset;
  *length = note.ClipImageLength;
  return true;
}

namespace {

bool IsOwnNote(const ByteView& note) {
  return note.size() >= kNoteCountAt + 2 && (note.Equals(0, kSignatureKesto, kSignatureCompared) ||
                                             note.Equals(0, kSignatureKnote, kSignatureCompared));
}

bool HoldsOffset(const Entry& e, bool camera_info) {
  if (e.count > 4) return true;
  return camera_info && (e.tag == 10 || e.tag == 11 || (e.tag == 12 && e.count >= 2));
}

}  // namespace

void ForEachNoteOffset(const ByteView& note, uint32_t note_offset,
                       const std::function<void(const NoteOffsetField&)>& visit) {
  if (!IsOwnNote(note)) return;
  auto field = [&](const Entry& e, size_t block_at) {
    NoteOffsetField f;
    f.field_at = block_at + e.at + 8;
    f.offset = e.value;
    f.inside = e.value >= note_offset && e.value - note_offset < note.size();
    visit(f);
    return f.inside;
  };
  uint16_t count = note.U16OrZero(kNoteCountAt, ByteOrder::kBig);
  ForEachEntry(note, kNoteCountAt + 2, count, [&](const Entry& e) {
    if (!HoldsOffset(e, false)) return XIF_OK;
    ByteView block;
    if (!field(e, 0) || e.tag != 0x2001 || !note.Sub(e.value - note_offset, e.count, &block)) return XIF_OK;
    if (!block.Equals(0, kCameraInfoKesto, sizeof kCameraInfoKesto - 1) &&
        !block.Equals(0, kCameraInfoMarker, sizeof kCameraInfoMarker - 1)) {
      return XIF_OK;
    }
    uint16_t block_count = block.U16OrZero(kCameraInfoCountAt, ByteOrder::kBig);
    const size_t block_at = e.value - note_offset;
    ForEachEntry(block, kCameraInfoCountAt + 2, block_count, [&](const Entry& inner) {
      if (HoldsOffset(inner, true)) field(inner, block_at);
      return XIF_OK;
    });
    return XIF_OK;
  });
}

bool MoveMakerNote(ExifIfdRecord& exif, uint32_t new_offset, const uint32_t* exif_tags) {
  // The fields are found in a copy, so that what is written never changes
  // what is read.
  uint8_t old_bytes[sizeof exif.MakerNote];
  const ByteView note = MakerNoteBytes(exif);
  if (!IsOwnNote(note) || !note.Copy(0, note.size(), old_bytes)) return false;
  const ByteView old_note(old_bytes, note.size());
  const uint32_t old_offset = exif.MakerNoteOffset;
  MutableByteView out(exif.MakerNote, note.size());
  ForEachNoteOffset(old_note, old_offset, [&](const NoteOffsetField& f) {
    const uint32_t within = f.offset - old_offset;
    if (f.inside && within <= 0xFFFFFFFFu - new_offset) {
      out.PutU32(f.field_at, ByteOrder::kBig, new_offset + within);
    }
  });

  if (exif_tags != nullptr && HasBit(exif_tags, exif_tag::kClipImageTags)) {
    uint16_t count = old_note.U16OrZero(kNoteCountAt, ByteOrder::kBig);
    ForEachEntry(old_note, kNoteCountAt + 2, count, [&](const Entry& e) {
      const uint32_t value = e.tag == 0x1004   ? exif.ClipImageOffset
                             : e.tag == 0x1005 ? exif.ClipImageLength
                                               : 0;
      if (value != 0 && e.count <= 4) out.PutU32(e.at + 8, ByteOrder::kBig, value);
      return XIF_OK;
    });
  }
  exif.MakerNoteOffset = new_offset;
  return true;
}

ResultCode BuildMakerNote(ExifIfdRecord& exif, uint32_t new_offset, const uint32_t* exif_tags) {
  MakerNoteFlags flags;
  MakerNoteRecord record;
  ResultCode result = ReadRecordMakerNote(exif, flags, record);
  if (result != XIF_OK) return result;
  // The clip-image variant: a non-zero caller value replaces the note's
  // own, or adds the tag.
  uint32_t bits = flags.MakerNote;
  if (exif_tags != nullptr && HasBit(exif_tags, exif_tag::kClipImageTags)) {
    if (exif.ClipImageOffset != 0) {
      record.ClipImageOffset = exif.ClipImageOffset;
      bits |= mn::kClipImageOffset;
    }
    if (exif.ClipImageLength != 0) {
      record.ClipImageLength = exif.ClipImageLength;
      bits |= mn::kClipImageLength;
    }
  }

  EntryList list;
  CollectMakerNote(list, bits, record);

  // The camera-information block comes last, so its position is known
  // before it is built for that position.
  uint8_t camera_info[kMakerNoteScratch] = {};
  if ((bits & mn::kCameraInfo) != 0) {
    const size_t index = list.Value(0x2001, static_cast<uint16_t>(TiffType::Undefined), 0, ByteView());
    const size_t position = list.ValuePosition(kNoteCountAt, index);
    if (position > 0xFFFFFFFFu - new_offset) return XIF_ERR_PARAM;
    uint32_t size = 0;
    result =
        BuildCameraInfo(MutableByteView(camera_info, sizeof camera_info), &size,
                        new_offset + static_cast<uint32_t>(position), flags.CameraInfo, record.CameraInfo);
    if (result != XIF_OK) return result;
    list.SetValue(index, size, ByteView(camera_info, size));
  }

  uint8_t built[kMakerNoteScratch] = {};
  MutableByteView out(built, sizeof built);
  out.PutBytes(0, record.Signature, sizeof record.Signature);
  size_t end = 0;
  // A note that does not fit the scratch area is longer than any recorded
  // maker note.
  if (!list.Write(out, kNoteCountAt, new_offset, &end) || end > exif.MakerNoteLength) return XIF_ERR_NO_ITEM;

  MutableByteView(exif.MakerNote, sizeof exif.MakerNote).PutView(0, ByteView(built, end));
  exif.MakerNoteOffset = new_offset;
  return XIF_OK;
}

}  // namespace molva
