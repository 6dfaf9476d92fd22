// foreign_files.h - fixture builders for files that other cameras and
// programs write, for the tests of what an edit would lose: maker notes
// of other makers laid out for the offset at which they lie, and JPEG
// streams with head segments and trailing data of any kind.
//
//   // A camera JPEG whose maker note is another maker's, with its values
//   // at offsets counted from the TIFF header:
//   std::vector<uint8_t> jpeg = JpegWithMakerNote(CameraJpeg(), [](uint32_t at) {
//     return ForeignMakerNote(at, kBig, NoteOffsets::kFromTiffHeader);
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/camera_files.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace molva::test {

// A camera JPEG (built from the settings given) whose maker note is the
// bytes note(offset) gives for a note whose first byte lies `offset` bytes
// behind the TIFF header; the size of the note must not depend on the
// offset.
std::vector<uint8_t> JpegWithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note);
// The camera JPEG settings with that maker note (for its Tiff() as well).
CameraJpeg WithMakerNote(CameraJpeg jpeg, const std::function<Bytes(uint32_t)>& note);
// The same for a camera TIFF.
std::vector<uint8_t> TiffWithMakerNote(CameraTiff tiff, const std::function<Bytes(uint32_t)>& note);

// Where the values of a maker note of another maker are counted from.
enum class NoteOffsets {
  kFromTiffHeader,  // as in the TIFF data that holds it (the note breaks when moved)
  kFromNoteStart,   // from the note's first byte (it moves safely)
  kOwnTiffHeader,   // from a TIFF header of its own behind a 10-byte prefix (it moves safely)
  kNowhere,         // inside the note neither way (they cannot be followed when it moves)
};

// A maker note of another maker that lies note_offset bytes behind
// the TIFF header: the header "ACME" and two zero bytes (or, for
// kOwnTiffHeader, "Acme", six bytes and its own "MM" TIFF header), then an
// IFD in the byte order given with a SHORT entry (tag 1) and an ASCII
// entry (tag 2) whose 12 bytes lie behind the IFD, at an offset counted as
// `offsets` says.
Bytes ForeignMakerNote(uint32_t note_offset, ByteOrder order, NoteOffsets offsets);

// An older layout of another maker's note: "ACME" and two zero bytes, a
// version word 1 at bytes 6 and 7, then at byte 8 an IFD of 11 entries
// (tags 1 to 11) in the byte order given, three of whose values (an ASCII
// text, a RATIONAL, 8 UNDEFINED bytes) lie behind it at offsets counted
// from the TIFF header or from the note's first byte. In little-endian
// order the version word and the first entry also read as an IFD of one
// entry at byte 6.
Bytes VersionedMakerNote(uint32_t note_offset, ByteOrder order, NoteOffsets offsets);

// A JPEG stream: SOI, the Exif APP1 of the TIFF data (none when empty), the
// segments given (each a whole segment from its marker), the standard
// tables, a 16 x 16 frame, the scan and EOI, then the bytes behind EOI.
std::vector<uint8_t> JpegWithSegments(const std::vector<uint8_t>& exif_tiff,
                                      const std::vector<Bytes>& segments, const Bytes& behind_eoi = Bytes());
// A whole marker segment: the marker, a length field, the payload.
Bytes Segment(uint16_t marker, const Bytes& payload);

}  // namespace molva::test
