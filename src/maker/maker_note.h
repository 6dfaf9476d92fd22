// maker_note.h - the cameras' own maker note: an IFD-like structure behind
// a 6-byte signature holding the serial number, a camera-information block
// (with the lens distortion values) and the position of an appended clip
// image. The reader turns maker-note bytes into a MakerNoteRecord; the
// builder writes the record back when the Exif data is serialised.
//
// Layout (big-endian): signature (6, "Kesto" or "Knote" and one more byte),
// two zero bytes, entry count N, N entries of 12 bytes (tag, type, count,
// value or offset), a zero next-IFD offset, then the values that do not fit
// an entry. An entry's data lies in its value field when its count is 4 or
// less, otherwise at the offset the field gives; offsets count from the
// TIFF header of the file, so a reader of the maker-note bytes alone needs
// the maker note's own offset from that header. Data said to lie outside
// the maker-note bytes is never read: the reader refuses the note (34).
//
// The camera-information block (tag 0x2001) has the same shape behind a
// 20-byte header text and a 16-bit count. Two of its tags have a layout of
// this library's choosing, the same for reading and writing: tag 9 is kept
// as two 16-bit values and written as one LONG whose high half is the first
// value (so its value field holds the two values in order); tag 12 is kept
// as two 32-bit values and written as two LONGs at an offset (read from
// the offset when the count is 2 or more; a count of 1 reads the value
// field as the first value and 0 as the second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// The tags of the maker note and of its camera-information block that the
// reader keeps and the builder writes back, in the order the builder writes
// them. Each list calls X(Tag, Name, Bit, Rule, Type): the record field
// Name keeps the tag, Bit is its bit in the flags word (1 << Bit), Rule
// how it is read and written, Type the TIFF type written:
//   FieldRaw    the 4 bytes of the value field as they stand; written as count 4
//   Bytes       up to the field's size of data bytes (in the value field for a
//               count of 4 or less, else at its offset); written whole
//   Long        the value field as a 32-bit number; written as count 1
//   FirstShort  the first 16-bit value of the value field; written as count 2
//               with 0 as the second value
//   Pair        the two 16-bit values of the value field; written as count 2
//   PairAsLong  read as Pair, written as one LONG whose high half is the
//               first value (so its value field holds the two values in order)
//   Rational    at the offset of the value field; written as count 1
//   TwoLongs    two 32-bit values: the value field and 0 for a count below
//               2, else the two at its offset; written as count 2 at an offset
//   CameraInfo  the camera-information block (below), written last, as
//               UNDEFINED with the size of the block built for its place
// Names are those the library gives a tag whose meaning it knows; TagN
// keeps tag N, whose meaning the library does not need.
#define MOLVA_MAKER_NOTE_TAGS(X)               \
  X(0x0001, Tag1, 2, FieldRaw, Ascii)          \
  X(0x0002, Tag2, 3, Bytes, Ascii)             \
  X(0x0003, DistortionValueA, 4, Long, Long)   \
  X(0x0004, Tag4, 5, FirstShort, Short)        \
  X(0x0005, SerialNumber, 6, Bytes, Undefined) \
  X(0x0006, Tag6, 7, Bytes, Undefined)         \
  X(0x1001, Tag1001, 8, Bytes, Undefined)      \
  X(0x1002, Tag1002, 9, Long, Long)            \
  X(0x1003, Tag1003, 10, Long, Long)           \
  X(0x1004, ClipImageOffset, 13, Long, Long)   \
  X(0x1005, ClipImageLength, 14, Long, Long)   \
  X(0x2001, CameraInfo, 15, CameraInfo, Undefined)

// The camera-information block; its tag 3 is passed over without a bit
// and not written back.
#define MOLVA_CAMERA_INFO_TAGS(X)                \
  X(1, Tag1, 2, Pair, Short)                     \
  X(2, Tag2, 3, Long, Long)                      \
  X(4, Tag4, 4, Bytes, Ascii)                    \
  X(5, Tag5, 5, Bytes, Ascii)                    \
  X(6, Tag6, 6, Pair, Short)                     \
  X(7, Tag7, 7, Long, SLong)                     \
  X(8, Tag8, 8, Long, Long)                      \
  X(9, Tag9, 9, PairAsLong, Long)                \
  X(10, DistortionRatio, 10, Rational, Rational) \
  X(11, Tag11, 11, Rational, Rational)           \
  X(12, Tag12, 12, TwoLongs, Long)               \
  X(13, Tag13, 13, Pair, Short)                  \
  X(14, Tag14, 14, Long, Long)                   \
  X(15, Tag15, 15, Pair, Short)                  \
  X(16, Tag16, 16, Bytes, Undefined)             \
  X(17, DistortionValueB, 17, Pair, Short)

// The camera-information block (data of maker-note tag 0x2001). A pair of
// 16-bit values is the first and the second 16-bit value of the entry's
// 4-byte value field.
struct CameraInfoRecord {
  uint8_t Header[20];
  uint16_t EntryCount;
  uint16_t Tag1[2];
  uint8_t Reserved[2];
  uint32_t Tag2;
  uint8_t Tag4[20];
  uint8_t Tag5[20];
  uint16_t Tag6[2];
  uint32_t Tag7;
  uint32_t Tag8;
  uint16_t Tag9[2];
  Rational DistortionRatio;  // tag 10: the lens distortion ratio
  Rational Tag11;
  uint32_t Tag12[2];
  uint16_t Tag13[2];
  uint32_t Tag14;
  uint16_t Tag15[2];
  uint8_t Tag16[64];
  uint16_t DistortionValueB[2];  // tag 17: the second lens distortion value, as two halves
};

struct MakerNoteRecord {
  uint8_t Signature[6];
  uint16_t EntryCount;
  uint8_t Tag1[4];
  uint8_t Tag2[8];
  uint32_t DistortionValueA;  // tag 3: the first lens distortion value
  uint16_t Tag4;
  uint8_t SerialNumber[16];  // tag 5
  uint8_t Tag6[16];
  uint8_t Tag1001[6];
  uint32_t Tag1002;
  uint32_t Tag1003;
  uint8_t Reserved[12];
  uint32_t ClipImageOffset;     // tag 0x1004
  uint32_t ClipImageLength;     // tag 0x1005
  CameraInfoRecord CameraInfo;  // tag 0x2001
};

// Bits of MakerNoteFlags::MakerNote (set, not flipped, when a tag is met).
namespace maker_note_bit {
inline constexpr uint32_t kSignature = 1u << 0;
inline constexpr uint32_t kEntryCount = 1u << 1;
#define MOLVA_MAKER_NOTE_BIT(Tag, Name, Bit, Rule, Type) inline constexpr uint32_t k##Name = 1u << Bit;
MOLVA_MAKER_NOTE_TAGS(MOLVA_MAKER_NOTE_BIT)
inline constexpr uint32_t kOtherTag = 1u << 16;
}  // namespace maker_note_bit

// Bits of MakerNoteFlags::CameraInfo: header 0, count 1, then tags 1 and 2
// on bits 2 and 3 and tag n (4 to 17) on bit n; any other tag but 3 sets
// bit 18.
namespace camera_info_bit {
inline constexpr uint32_t kHeader = 1u << 0;
inline constexpr uint32_t kEntryCount = 1u << 1;
MOLVA_CAMERA_INFO_TAGS(MOLVA_MAKER_NOTE_BIT)
#undef MOLVA_MAKER_NOTE_BIT
inline constexpr uint32_t ForTag(uint32_t tag) { return tag == 1 ? 1u << 2 : tag == 2 ? 1u << 3 : 1u << tag; }
inline constexpr uint32_t kOtherTag = 1u << 18;
}  // namespace camera_info_bit

struct MakerNoteFlags {
  uint32_t MakerNote;   // maker_note_bit
  uint32_t CameraInfo;  // camera_info_bit
};

// The room of the builders' scratch areas; a built maker note never
// exceeds it (nor the maker-note room of the Exif record).
inline constexpr uint32_t kMakerNoteScratch = 1280;

// Reads maker-note bytes whose first byte lies note_offset bytes behind the
// TIFF header. Clears flags and record first. XIF_ERR_NO_ITEM (34) when the
// signature or the camera-information header is not the cameras', when the
// note is shorter than its 10-byte head, or when a value it keeps is said
// to lie outside the note. Entries that do not lie wholly inside the note
// end the reading (result 0 with what was read).
ResultCode ReadMakerNote(const ByteView& note, uint32_t note_offset, MakerNoteFlags& flags,
                         MakerNoteRecord& record);

// The maker-note bytes of an Exif IFD record: its first MakerNoteLength
// bytes, never more than the record's room.
ByteView MakerNoteBytes(const ExifIfdRecord& exif);

// ReadMakerNote over the record's maker note (MakerNoteBytes, read at
// MakerNoteOffset).
ResultCode ReadRecordMakerNote(const ExifIfdRecord& exif, MakerNoteFlags& flags, MakerNoteRecord& record);

// Where the record's maker note says a clip image lies: true with the
// offset (from the TIFF header) and the length of tags 0x1004 and 0x1005
// when the note reads and holds both, the length not 0; false (outputs
// untouched) otherwise.
bool MakerNoteClipImage(const ExifIfdRecord& exif, uint32_t* offset, uint32_t* length);

// Writes a camera-information block for the fields whose bits are set
// (tags in the order 1, 2, 4 to 17) into out, whose first byte lies
// block_offset bytes behind the TIFF header; *size receives the block's
// size (header, count, entries, next-IFD offset and values). 21 when out is
// too small (nothing is then said about its bytes).
ResultCode BuildCameraInfo(MutableByteView out, uint32_t* size, uint32_t block_offset, uint32_t flags,
                           const CameraInfoRecord& info);

// Rebuilds the maker note held in exif.MakerNote (MakerNoteLength bytes,
// read at MakerNoteOffset) for its new offset from the TIFF header,
// keeping MakerNoteLength: tags in the order 1, 2, 3, 4, 5, 6, 0x1001 to
// 0x1005, 0x2001, unknown tags dropped; tag 4 is written as SHORT count 2
// with 0 as its second value. With the ClipImageTags bit set in exif_tags
// (the two ExifTags words; may be null), tags 0x1004 and 0x1005 take
// exif.ClipImageOffset and exif.ClipImageLength where those are not 0,
// added when the note had no such tag. On success the rebuilt note is
// copied over the start of exif.MakerNote (the old bytes behind it stay)
// and MakerNoteOffset becomes new_offset, so that a second rebuild reads
// the note correctly. A failure leaves exif untouched: the reader's result,
// or 34 when the rebuilt note would be longer than MakerNoteLength.
ResultCode BuildMakerNote(ExifIfdRecord& exif, uint32_t new_offset, const uint32_t* exif_tags);

// A value field of the cameras' maker note, or of its camera-information
// block, that holds an offset (from the TIFF header) rather than a value:
// by the note's rule an entry whose count is above 4, and in the
// camera-information block also tags 10 and 11 (RATIONAL) and tag 12 with
// a count of 2 or more, which the reader always finds at an offset.
struct NoteOffsetField {
  size_t field_at = 0;  // of the 4-byte value field, from the note's first byte
  uint32_t offset = 0;  // the field's value
  bool inside = false;  // it points into the note's own bytes
};

// Calls visit for every offset field of the maker note whose first byte
// lies note_offset bytes behind the TIFF header, and of its
// camera-information block when tag 0x2001 points into the note at a block
// with the cameras' header. Entries that do not lie wholly inside the note
// end the walk, as they end the reader. Nothing is visited for another
// maker's note.
void ForEachNoteOffset(const ByteView& note, uint32_t note_offset,
                       const std::function<void(const NoteOffsetField&)>& visit);

// Moves the record's maker note as it stands (when it cannot be rebuilt)
// to new_offset from the TIFF header: every offset field that points into
// the note is moved by the same distance, so that every value the note
// holds is found again at its new place; fields that point outside it are
// left as they are. With the ClipImageTags bit set in exif_tags, entries
// 0x1004 and 0x1005 the note already has (the note has no room to add
// them) take exif.ClipImageOffset and exif.ClipImageLength where those are
// not 0. MakerNoteOffset becomes new_offset. False, with exif untouched,
// for a maker note that is not the cameras' or is shorter than its head.
bool MoveMakerNote(ExifIfdRecord& exif, uint32_t new_offset, const uint32_t* exif_tags);

}  // namespace molva
