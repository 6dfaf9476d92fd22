// Tests of the maker-note codes that tell which format type wrote a file:
// digits replaced where the tokens stand, tokens added behind the ":" or at
// the start, the length of a new note, and the notes left alone.
#include "write/maker_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/records.h"
#include "core/tag_bits.h"

namespace molva {
namespace {

struct Stamped {
  std::string text;  // up to the first zero byte
  uint16_t length;
  bool bit;
};

// Stamps a record whose maker note is `text` (none when null) with the
// given MakerNoteLength.
Stamped Stamp(uint16_t format_type, uint8_t ld_digit, const char* text, uint16_t length = 40) {
  auto records = std::make_unique<JpegSnapshot>();
  TiffScanState& scan = records->Scan.Tiff;
  TiffRecord& record = records->Record.Tiff;
  if (text != nullptr) {
    std::memcpy(record.ExifIfd.MakerNote, text, std::strlen(text));
    record.ExifIfd.MakerNoteLength = length;
    SetBit(scan.ExifTags, exif_tag::kMakerNote);
  }
  StampMakerCodes(format_type, ld_digit, scan, record);
  const char* note = reinterpret_cast<const char*>(record.ExifIfd.MakerNote);
  return {std::string(note, strnlen(note, kMakerNoteRoom)), record.ExifIfd.MakerNoteLength,
          HasBit(scan.ExifTags, exif_tag::kMakerNote)};
}

TEST(MakerCodes, TokensPerFormatType) {
  struct Row {
    const char* what;
    uint16_t format_type;
    uint8_t ld_digit;
    const char* before;  // null: no maker note
    const char* after;
  };
  const Row rows[] = {
      {"digits replaced, Md added behind the colon", 7, 0, "Ll0;Ld1:", "Ll1;Ld0;Md8820:"},
      {"no note: every token written", 256, 2, nullptr, "Ld2;Ll1;Md8820:"},
      {"format 3 leaves Md alone", 3, 0, "Ll1;Ld1;Md8820:", "Ll2;Ld2;Md8820:"},
      {"format 3 adds no Md", 3, 1, "Ll2;Ld2:", "Ll2;Ld2:"},
      {"format 4", 4, 1, "Ll1;Ld0;Md6720:", "Ll2;Ld2;Md4920:"},
      {"format 5", 5, 1, "Ll2;Ld2;Md4920:", "Ll1;Ld1;Md6720:"},
      {"format 8 is stamped as the others", 8, 7, "Ld0:", "Ld2;Ll1;Md8820:"},
      {"a note without colon or Ld is left as it is", 7, 0, "maker data", "maker data"},
      {"a note with Ld but no colon: Ll at its start, then Md behind", 7, 1, "xLd0", "Ll1;Md8820:"},
  };
  for (const Row& row : rows) {
    const Stamped s = Stamp(row.format_type, row.ld_digit, row.before);
    EXPECT_EQ(s.text, row.after) << row.what;
    EXPECT_TRUE(s.bit) << row.what;
    EXPECT_EQ(s.length, row.before == nullptr ? kStampedMakerNoteLength : 40) << row.what;
  }
}

// Tokens that would run past the field are not written, and the colon
// they would follow stays.
TEST(MakerCodes, FullNoteStaysInsideItsField) {
  std::string full(kMakerNoteRoom - 2, 'x');
  full += ":";
  const Stamped s = Stamp(7, 1, full.c_str(), kMakerNoteRoom);
  EXPECT_EQ(s.text.size(), kMakerNoteRoom - 1);
  EXPECT_EQ(s.text.back(), ':');
}

}  // namespace
}  // namespace molva
