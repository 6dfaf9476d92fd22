// maker_note.cpp - reading and rebuilding the cameras' maker note and its
// camera-information block. The reader resolves every offset against the
// maker-note bytes it is given and refuses data said to lie outside them;
// the builders lay out entries and values first and write them in one
// pass into zero-filled scratch areas.
#include "maker/maker_note.h"

#include <algorithm>
#include <cstring>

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
constexpr size_t kEntrySize = 12;
constexpr size_t kNextIfdSize = 4;
constexpr size_t kMaxEntries = 20;  // more than either list can hold

enum Type : uint16_t {
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kUndefined = 7,
  kSLong = 9,
};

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
  size_t p = first;
  for (uint32_t i = 0; i < count && ifd.Contains(p, kEntrySize); ++i, p += kEntrySize) {
    Entry e;
    ifd.U16Big(p, &e.tag);
    ifd.U16Big(p + 2, &e.type);
    ifd.U32Big(p + 4, &e.count);
    ifd.U32Big(p + 8, &e.value);
    ifd.Sub(p + 8, 4, &e.field);
    e.at = p;
    ResultCode result = visit(e);
    if (result != XIF_OK) return result;
  }
  return XIF_OK;
}

// A byte field: the first min(count, room) bytes of the entry's data.
bool KeepBytes(const NoteData& data, const Entry& e, uint8_t* room, size_t room_size) {
  ByteView bytes;
  if (!data.Locate(e, std::min<size_t>(e.count, room_size), &bytes)) return false;
  return bytes.Copy(0, bytes.size(), room);
}

void KeepPair(const Entry& e, uint16_t (&pair)[2]) {
  e.field.U16Big(0, &pair[0]);
  e.field.U16Big(2, &pair[1]);
}

bool KeepRational(const NoteData& data, uint32_t offset, Rational* value) {
  ByteView bytes;
  return data.At(offset, 8, &bytes) && bytes.U32Big(0, &value->Numerator) &&
         bytes.U32Big(4, &value->Denominator);
}

bool KeepTag12(const NoteData& data, const Entry& e, uint32_t (&values)[2]) {
  if (e.count < 2) {
    values[0] = e.value;
    values[1] = 0;
    return true;
  }
  ByteView bytes;
  return data.At(e.value, 8, &bytes) && bytes.U32Big(0, &values[0]) && bytes.U32Big(4, &values[1]);
}

ResultCode ReadCameraInfo(const ByteView& block, const NoteData& data, uint32_t& flags,
                          CameraInfoRecord& info) {
  if (block.size() < kCameraInfoCountAt + 2) return XIF_ERR_NO_ITEM;
  if (!block.Equals(0, kCameraInfoKesto, sizeof kCameraInfoKesto - 1) &&
      !block.Equals(0, kCameraInfoMarker, sizeof kCameraInfoMarker - 1)) {
    return XIF_ERR_NO_ITEM;
  }
  block.Copy(0, sizeof info.Header, info.Header);
  block.U16Big(kCameraInfoCountAt, &info.EntryCount);
  flags |= ci::kHeader | ci::kEntryCount;

  return ForEachEntry(block, kCameraInfoCountAt + 2, info.EntryCount, [&](const Entry& e) -> ResultCode {
    bool ok = true;
    switch (e.tag) {
      case 1:
        KeepPair(e, info.Tag1);
        break;
      case 2:
        info.Tag2 = e.value;
        break;
      case 3:
        return XIF_OK;  // passed over without a bit
      case 4:
        ok = KeepBytes(data, e, info.Tag4, sizeof info.Tag4);
        break;
      case 5:
        ok = KeepBytes(data, e, info.Tag5, sizeof info.Tag5);
        break;
      case 6:
        KeepPair(e, info.Tag6);
        break;
      case 7:
        info.Tag7 = e.value;
        break;
      case 8:
        info.Tag8 = e.value;
        break;
      case 9:
        KeepPair(e, info.Tag9);
        break;
      case 10:
        ok = KeepRational(data, e.value, &info.Tag10);
        break;
      case 11:
        ok = KeepRational(data, e.value, &info.Tag11);
        break;
      case 12:
        ok = KeepTag12(data, e, info.Tag12);
        break;
      case 13:
        KeepPair(e, info.Tag13);
        break;
      case 14:
        info.Tag14 = e.value;
        break;
      case 15:
        KeepPair(e, info.Tag15);
        break;
      case 16:
        ok = KeepBytes(data, e, info.Tag16, sizeof info.Tag16);
        break;
      case 17:
        KeepPair(e, info.Tag17);
        break;
      default:
        flags |= ci::kOtherTag;
        return XIF_OK;
    }
    if (!ok) return XIF_ERR_NO_ITEM;
    flags |= ci::ForTag(e.tag);
    return XIF_OK;
  });
}

ResultCode ReadNoteEntry(const Entry& e, const NoteData& data, MakerNoteFlags& flags,
                         MakerNoteRecord& record) {
  bool ok = true;
  uint32_t bit = 0;
  switch (e.tag) {
    case 1:
      e.field.Copy(0, sizeof record.Tag1, record.Tag1);
      bit = mn::kTag1;
      break;
    case 2:
      ok = KeepBytes(data, e, record.Tag2, sizeof record.Tag2);
      bit = mn::kTag2;
      break;
    case 3:
      record.Tag3 = e.value;
      bit = mn::kTag3;
      break;
    case 4:
      e.field.U16Big(0, &record.Tag4);
      bit = mn::kTag4;
      break;
    case 5:
      ok = KeepBytes(data, e, record.SerialNumber, sizeof record.SerialNumber);
      bit = mn::kSerialNumber;
      break;
    case 6:
      ok = KeepBytes(data, e, record.Tag6, sizeof record.Tag6);
      bit = mn::kTag6;
      break;
    case 0x1001:
      ok = KeepBytes(data, e, record.Tag1001, sizeof record.Tag1001);
      bit = mn::kTag1001;
      break;
    case 0x1002:
      record.Tag1002 = e.value;
      bit = mn::kTag1002;
      break;
    case 0x1003:
      record.Tag1003 = e.value;
      bit = mn::kTag1003;
      break;
    case 0x1004:
      record.ClipImageOffset = e.value;
      bit = mn::kClipImageOffset;
      break;
    case 0x1005:
      record.ClipImageLength = e.value;
      bit = mn::kClipImageLength;
      break;
    case 0x2001: {
      ByteView block;
      if (!data.Locate(e, e.count, &block)) return XIF_ERR_NO_ITEM;
      ResultCode result = ReadCameraInfo(block, data, flags.CameraInfo, record.CameraInfo);
      if (result != XIF_OK) return result;
      bit = mn::kCameraInfo;
      break;
    }
    default:
      bit = mn::kOtherTag;
      break;
  }
  if (!ok) return XIF_ERR_NO_ITEM;
  flags.MakerNote |= bit;
  return XIF_OK;
}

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
  void SetValue(size_t index, uint32_t count, const ByteView& value) {
    entries_[index].count = count;
    entries_[index].value = value;
  }

  // Where entry `index`'s value goes when the count word is at count_at.
  size_t ValuePosition(size_t count_at, size_t index) const {
    size_t position = count_at + 2 + kEntrySize * count_ + kNextIfdSize;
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
  };

  static size_t Padded(size_t size) { return size + (size & 1u); }

  OutEntry& Add(uint16_t tag, uint16_t type, uint32_t count) {
    OutEntry& e = entries_[count_++];
    e = OutEntry{tag, type, count, {0, 0, 0, 0}, false, ByteView()};
    return e;
  }

  OutEntry entries_[kMaxEntries];
  size_t count_ = 0;
};

void PutRational(uint8_t (&bytes)[8], uint32_t first, uint32_t second) {
  MutableByteView view(bytes, sizeof bytes);
  view.PutU32(0, ByteOrder::kBig, first);
  view.PutU32(4, ByteOrder::kBig, second);
}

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
  note.Copy(0, sizeof record.Signature, record.Signature);
  note.U16Big(kNoteCountAt, &record.EntryCount);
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
  auto has = [flags](uint32_t tag) { return (flags & ci::ForTag(tag)) != 0; };
  uint8_t tag10[8];
  uint8_t tag11[8];
  uint8_t tag12[8];
  PutRational(tag10, info.Tag10.Numerator, info.Tag10.Denominator);
  PutRational(tag11, info.Tag11.Numerator, info.Tag11.Denominator);
  PutRational(tag12, info.Tag12[0], info.Tag12[1]);

  EntryList list;
  if (has(1)) list.Shorts(1, info.Tag1[0], info.Tag1[1]);
  if (has(2)) list.Long(2, kLong, info.Tag2);
  if (has(4)) list.Value(4, kAscii, sizeof info.Tag4, ByteView(info.Tag4, sizeof info.Tag4));
  if (has(5)) list.Value(5, kAscii, sizeof info.Tag5, ByteView(info.Tag5, sizeof info.Tag5));
  if (has(6)) list.Shorts(6, info.Tag6[0], info.Tag6[1]);
  if (has(7)) list.Long(7, kSLong, info.Tag7);
  if (has(8)) list.Long(8, kLong, info.Tag8);
  if (has(9)) list.Long(9, kLong, (uint32_t{info.Tag9[0]} << 16) | info.Tag9[1]);
  if (has(10)) list.Value(10, kRational, 1, ByteView(tag10, sizeof tag10));
  if (has(11)) list.Value(11, kRational, 1, ByteView(tag11, sizeof tag11));
  if (has(12)) list.Value(12, kLong, 2, ByteView(tag12, sizeof tag12));
  if (has(13)) list.Shorts(13, info.Tag13[0], info.Tag13[1]);
  if (has(14)) list.Long(14, kLong, info.Tag14);
  if (has(15)) list.Shorts(15, info.Tag15[0], info.Tag15[1]);
  if (has(16)) list.Value(16, kUndefined, sizeof info.Tag16, ByteView(info.Tag16, sizeof info.Tag16));
  if (has(17)) list.Shorts(17, info.Tag17[0], info.Tag17[1]);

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
  uint16_t count = 0;
  note.U16Big(kNoteCountAt, &count);
  ForEachEntry(note, kNoteCountAt + 2, count, [&](const Entry& e) {
    if (!HoldsOffset(e, false)) return XIF_OK;
    ByteView block;
    if (!field(e, 0) || e.tag != 0x2001 || !note.Sub(e.value - note_offset, e.count, &block)) return XIF_OK;
    if (!block.Equals(0, kCameraInfoKesto, sizeof kCameraInfoKesto - 1) &&
        !block.Equals(0, kCameraInfoMarker, sizeof kCameraInfoMarker - 1)) {
      return XIF_OK;
    }
    uint16_t block_count = 0;
    block.U16Big(kCameraInfoCountAt, &block_count);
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
    uint16_t count = 0;
    old_note.U16Big(kNoteCountAt, &count);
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
  const uint32_t bits = flags.MakerNote;

  // The clip-image variant: a non-zero caller value replaces the note's
  // own, or adds the tag.
  bool has_clip_offset = (bits & mn::kClipImageOffset) != 0;
  bool has_clip_length = (bits & mn::kClipImageLength) != 0;
  if (exif_tags != nullptr && HasBit(exif_tags, exif_tag::kClipImageTags)) {
    if (exif.ClipImageOffset != 0) {
      record.ClipImageOffset = exif.ClipImageOffset;
      has_clip_offset = true;
    }
    if (exif.ClipImageLength != 0) {
      record.ClipImageLength = exif.ClipImageLength;
      has_clip_length = true;
    }
  }

  EntryList list;
  if ((bits & mn::kTag1) != 0) list.Field(1, kAscii, 4, record.Tag1);
  if ((bits & mn::kTag2) != 0)
    list.Value(2, kAscii, sizeof record.Tag2, ByteView(record.Tag2, sizeof record.Tag2));
  if ((bits & mn::kTag3) != 0) list.Long(3, kLong, record.Tag3);
  if ((bits & mn::kTag4) != 0) list.Shorts(4, record.Tag4, 0);
  if ((bits & mn::kSerialNumber) != 0) {
    list.Value(5, kUndefined, sizeof record.SerialNumber,
               ByteView(record.SerialNumber, sizeof record.SerialNumber));
  }
  if ((bits & mn::kTag6) != 0)
    list.Value(6, kUndefined, sizeof record.Tag6, ByteView(record.Tag6, sizeof record.Tag6));
  if ((bits & mn::kTag1001) != 0) {
    list.Value(0x1001, kUndefined, sizeof record.Tag1001, ByteView(record.Tag1001, sizeof record.Tag1001));
  }
  if ((bits & mn::kTag1002) != 0) list.Long(0x1002, kLong, record.Tag1002);
  if ((bits & mn::kTag1003) != 0) list.Long(0x1003, kLong, record.Tag1003);
  if (has_clip_offset) list.Long(0x1004, kLong, record.ClipImageOffset);
  if (has_clip_length) list.Long(0x1005, kLong, record.ClipImageLength);

  // The camera-information block comes last, so its position is known
  // before it is built for that position.
  uint8_t camera_info[kMakerNoteScratch] = {};
  if ((bits & mn::kCameraInfo) != 0) {
    const size_t index = list.Value(0x2001, kUndefined, 0, ByteView());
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
