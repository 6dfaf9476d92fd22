// foreign_files.cpp - files of other cameras and programs for tests (see
// foreign_files.h).
#include "support/foreign_files.h"

#include <string>
#include <utility>

#include "support/jpeg_builder.h"
#include "support/parse_support.h"

namespace molva::test {
namespace {

// Bytes go into the string one for one, zero bytes included, because both iterators come from the
// data and no terminator is looked for.
std::string AsString(const Bytes& bytes) { return std::string(bytes.data().begin(), bytes.data().end()); }

}  // namespace

CameraJpeg WithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note) {
  // Laid out once with a note of the same size to learn where it lies.
  jpeg.maker_note = AsString(note(0));
  uint32_t offset = 0;
  {
    // This first build is parsed only to read the note's offset. The second build leaves the note
    // at that offset because both notes have the same size.
    ScannedJpeg parse(jpeg.Build());
    offset = parse.tiff().ExifIfd.MakerNoteOffset;
  }
  jpeg.maker_note = AsString(note(offset));
  return jpeg;
}

std::vector<uint8_t> JpegWithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note) {
  return WithMakerNote(std::move(jpeg), note).Build();
}

// Works in two passes like WithMakerNote: a note made for offset 0 holds the place, the parsed
// offset is read back, and the final note is made for it.
std::vector<uint8_t> TiffWithMakerNote(CameraTiff tiff, const std::function<Bytes(uint32_t)>& note) {
  tiff.maker_note = AsString(note(0));
  uint32_t offset = 0;
  {
    ReadTiff parse(tiff.Build());
    offset = parse.record().ExifIfd.MakerNoteOffset;
  }
  tiff.maker_note = AsString(note(offset));
  return tiff.Build();
}

// With the ACME header the IFD starts at byte 6 and the text at 6 + 2 + 24 + 4 = 36. For a note at
// offset 500, tag 2 then holds 536 counted from the TIFF header, or 36 from the note's start. With
// its own TIFF header the IFD starts at 18 and the text at 48, stored as 48 - 10 = 38.
Bytes ForeignMakerNote(uint32_t note_offset, ByteOrder order, NoteOffsets offsets) {
  const bool little = order == kLittle;
  Bytes note;
  size_t base = 0;  // what the value offset counts from, within the note
  if (offsets == NoteOffsets::kOwnTiffHeader) {
    note.Str("Acme").Zeros(6);
    base = note.size();
    note.Str(little ? "II" : "MM").U16(little, 42).U32(little, 8);
  } else {
    note.Str("ACME").Zeros(2);
  }
  const size_t ifd = note.size();
  note.U16(little, 2);
  // A SHORT fills only the first two bytes of the four-byte value field, so two zero bytes follow
  // it.
  note.U16(little, 1).U16(little, 3).U32(little, 1).U16(little, 7).U16(little, 0);  // tag 1: SHORT 7
  const size_t value_at = ifd + 2 + 2 * 12 + 4;
  uint32_t value = 0;
  switch (offsets) {
    case NoteOffsets::kFromTiffHeader:
      value = note_offset + static_cast<uint32_t>(value_at);
      break;
    case NoteOffsets::kFromNoteStart:
      value = static_cast<uint32_t>(value_at);
      break;
    case NoteOffsets::kOwnTiffHeader:
      value = static_cast<uint32_t>(value_at - base);
      break;
    case NoteOffsets::kNowhere:
      // The note is 48 bytes long here, so 0x10000 points far behind its end whichever start is
      // assumed.
      value = note_offset + 0x10000;
      break;
  }
  note.U16(little, 2).U16(little, 2).U32(little, 12).U32(little, value);  // tag 2: ASCII, 12 bytes
  // The zero next-IFD offset is the 4 counted in value_at; without it the text would lie four
  // bytes too early.
  note.U32(little, 0);
  note.Cstr("other maker");
  return note;
}

Bytes VersionedMakerNote(uint32_t note_offset, ByteOrder order, NoteOffsets offsets) {
  const bool little = order == kLittle;
  const Bytes text = Bytes().Cstr("older maker");  // 12 bytes
  const Bytes rational = Bytes().U32(little, 1).U32(little, 3);
  const Bytes undefined = Bytes().Str("\x01\x02\x03\x04\x05\x06\x07\x08");
  constexpr uint32_t kIfdAt = 8;
  constexpr uint32_t kEntries = 11;
  // 8 + 2 + 132 + 4 = 146, so the text lies at 146, the rational at 158 and the undefined bytes at
  // 166.
  const uint32_t values_at = kIfdAt + 2 + 12 * kEntries + 4;
  const uint32_t base = offsets == NoteOffsets::kFromTiffHeader ? note_offset : 0;
  Bytes note;
  note.Str("ACME").Zeros(2).U16(little, 1).U16(little, kEntries);
  uint32_t value_at = values_at;
  // Writes an entry that points at the next free value position and moves that position on. The
  // values must therefore be appended in the order of these calls.
  auto out_of_line = [&](uint16_t tag, uint16_t type, uint32_t count, const Bytes& value) {
    note.U16(little, tag).U16(little, type).U32(little, count).U32(little, base + value_at);
    value_at += static_cast<uint32_t>(value.size());
  };
  for (uint16_t tag = 1; tag <= kEntries; ++tag) {
    switch (tag) {
      case 2:
        out_of_line(tag, 2, 12, text);
        break;
      case 5:
        out_of_line(tag, 5, 1, rational);
        break;
      case 9:
        out_of_line(tag, 7, 8, undefined);
        break;
      default:  // a SHORT in the entry
        note.U16(little, tag).U16(little, 3).U32(little, 1).U16(little, tag * 10).U16(little, 0);
        break;
    }
  }
  return note.U32(little, 0).Append(text).Append(rational).Append(undefined);
}

Bytes Segment(uint16_t marker, const Bytes& payload) {
  // The length counts its own two bytes but not the marker: a payload of 10 bytes gives 12. A
  // payload may have at most 65533 bytes, or the length no longer fits 16 bits.
  return Bytes().U16BE(marker).U16BE(static_cast<uint16_t>(payload.size() + 2)).Append(payload);
}

std::vector<uint8_t> JpegWithSegments(const std::vector<uint8_t>& exif_tiff,
                                      const std::vector<Bytes>& segments, const Bytes& behind_eoi) {
  JpegBuilder j;
  j.Soi();
  if (!exif_tiff.empty()) j.App1(exif_tiff);
  for (const Bytes& s : segments) j.Raw(s);
  j.StandardDqt().Sof0(16, 16).StandardDht().Sos().GrayScan(16, 16).Eoi().Raw(behind_eoi);
  return j.Build();
}

}  // namespace molva::test
