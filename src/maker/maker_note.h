// maker_note.h - the cameras' own maker note: an IFD-like structure behind
// a 6-byte signature holding the serial number, a camera-information block
// (with the lens distortion values) and the position of an appended clip
// image. The reader turns maker-note bytes into a MakerNoteRecord; the
// builder writes the record back when the Exif data is serialised.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// The camera-information block (data of maker-note tag 0x2001).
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
  Rational Tag10;
  Rational Tag11;
  uint32_t Tag12[2];
  uint16_t Tag13[2];
  uint32_t Tag14;
  uint16_t Tag15[2];
  uint8_t Tag16[64];
  uint16_t Tag17[2];
};

struct MakerNoteRecord {
  uint8_t Signature[6];
  uint16_t EntryCount;
  uint8_t Tag1[4];
  uint8_t Tag2[8];
  uint32_t Tag3;
  uint16_t Tag4;
  uint8_t SerialNumber[16];  // tag 5
  uint8_t Tag6[16];
  uint8_t Tag1001[6];
  uint32_t Tag1002;
  uint32_t Tag1003;
  uint8_t Reserved[12];
  uint32_t ClipImageOffset;  // tag 0x1004
  uint32_t ClipImageLength;  // tag 0x1005
  CameraInfoRecord CameraInfo;  // tag 0x2001
};

// Bits of MakerNoteFlags (1 << n).
namespace maker_note_bit {
inline constexpr uint32_t kSignature = 1u << 0;
inline constexpr uint32_t kEntryCount = 1u << 1;
inline constexpr uint32_t kTag1 = 1u << 2;
inline constexpr uint32_t kTag2 = 1u << 3;
inline constexpr uint32_t kTag3 = 1u << 4;
inline constexpr uint32_t kTag4 = 1u << 5;
inline constexpr uint32_t kSerialNumber = 1u << 6;
inline constexpr uint32_t kTag6 = 1u << 7;
inline constexpr uint32_t kTag1001 = 1u << 8;
inline constexpr uint32_t kTag1002 = 1u << 9;
inline constexpr uint32_t kTag1003 = 1u << 10;
inline constexpr uint32_t kClipImageOffset = 1u << 13;
inline constexpr uint32_t kClipImageLength = 1u << 14;
inline constexpr uint32_t kCameraInfo = 1u << 15;
inline constexpr uint32_t kOtherTag = 1u << 16;
}  // namespace maker_note_bit

struct MakerNoteFlags {
  uint32_t MakerNote;   // maker_note_bit
  uint32_t CameraInfo;  // bit n for camera-information field n (see the reader)
};

// Reads maker-note bytes whose first byte lies note_offset bytes behind the
// TIFF header (values stored out of line are found relative to it, and only
// inside the note). Clears flags and record first. XIF_ERR_NO_ITEM when the
// signature is not the cameras'.
ResultCode ReadMakerNote(const ByteView& note, uint32_t note_offset, MakerNoteFlags& flags,
                         MakerNoteRecord& record);

// Rebuilds the maker note held in exif.MakerNote (MakerNoteLength bytes,
// read at MakerNoteOffset) for its new offset from the TIFF header, keeping
// MakerNoteLength. With the ClipImageTags bit set in exif_tags, the clip
// tags take exif.ClipImageOffset and exif.ClipImageLength. On failure the
// maker note is left as it was.
ResultCode BuildMakerNote(ExifIfdRecord& exif, uint32_t new_offset, const uint32_t* exif_tags);

}  // namespace molva
