// foreign_files.cpp - files of other cameras and programs for tests (see
// foreign_files.h).
#include "support/foreign_files.h"

#include <string>
#include <utility>

#include "support/jpeg_builder.h"
#include "support/parse_support.h"

namespace molva::test {
namespace {

// Builds camera JPEG and TIFF images around a maker note whose bytes may depend on where it lies,
// and JPEG streams from loose segments. The note's place is found by building the image with the
// note made for offset 0 and parsing it; the second build then takes the note made for the offset
// found. This holds only while the note keeps its size, as another size could change the layout.
std::string AsString(const Bytes& bytes) { return std::string(bytes.data().begin(), bytes.data().end()); }

}  // namespace

CameraJpeg WithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note) {
  // Laid out once with a note of the same size to learn where it lies.
  jpeg.maker_note = AsString(note(0));
  uint32_t offset = 0;
  {
    ScannedJpeg parse(jpeg.Build());
    offset = parse.tiff().ExifIfd.MakerNoteOffset;
  }
  jpeg.maker_note = AsString(note(offset));
  return jpeg;
}

std::vector<uint8_t> JpegWithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note) {
  return WithMakerNote(std::move(jpeg), note).Build();
}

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
  note.U16(little, 1).U16(little, 3).U32(little, 1).U16(little, 7).U16(little, 0);  // tag 1: SHORT 7
  // Before the text lie the entry count (2 bytes), two entries of 12 bytes and the next-IFD offset
  // (4 bytes). With the ACME header the IFD starts at 6, so the text lies at 36.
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
      // Here the IFD starts at 18 and the text at 48; less the 10-byte prefix, the entry holds 38.
      value = static_cast<uint32_t>(value_at - base);
      break;
  }
  note.U16(little, 2).U16(little, 2).U32(little, 12).U32(little, value);  // tag 2: ASCII, 12 bytes
  note.U32(little, 0);
  note.Cstr("other maker");
  return note;
}

Bytes Segment(uint16_t marker, const Bytes& payload) {
  // The length field counts its own two bytes but not the marker, so a payload can have at most
  // 65533 bytes.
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
