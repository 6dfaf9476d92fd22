// Tests of the maker-note codes that tell which format type wrote a file:
// digits replaced where the tokens stand, tokens added behind the ":" or in
// front of the text, the length of a new note, the notes left alone, and
// nothing written past the 1280 bytes of the field.
#include "write/maker_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/records.h"
#include "core/tag_bits.h"
#include "support/test_support.h"

namespace molva {
namespace {

struct Records {
  std::unique_ptr<TiffSnapshot> parts = std::make_unique<TiffSnapshot>();
  TiffScanState& scan() { return parts->Scan; }
  TiffRecord& record() { return parts->Record; }
  ExifIfdRecord& exif() { return parts->Record.ExifIfd; }
};

// Records whose maker note is `text` (none when null) of the given
// MakerNoteLength.
Records WithText(const char* text, uint16_t length) {
  Records r;
  if (text != nullptr) {
    std::memcpy(r.exif().MakerNote, text, std::strlen(text));
    r.exif().MakerNoteLength = length;
    SetBit(r.scan().ExifTags, exif_tag::kMakerNote);
  }
  return r;
}

TEST(MakerCodes, TokensPerFormatType) {
  struct Row {
    const char* what;
    uint16_t format_type;
    uint8_t ld_digit;
    const char* before;  // null: no maker note
    uint16_t length_before;
    const char* after;
    uint16_t length_after;
  };
  const Row rows[] = {
      // An existing note keeps its length (the stamped bytes beyond it are
      // not written).
      {"digits replaced, Md added behind the colon", 7, 0, "Ll0;Ld1:", 8, "Ll1;Ld0;Md8820:", 8},
      {"no note: every token written, 592 bytes", 256, 2, nullptr, 0, "Ld2;Ll1;Md8820:", 592},
      {"no note, Ld digit 1", 7, 1, nullptr, 0, "Ld1;Ll1;Md8820:", 592},
      {"format 3 leaves Md alone", 3, 0, "Ll1;Ld1;Md8820:", 64, "Ll2;Ld2;Md8820:", 64},
      {"format 3 adds no Md", 3, 1, "Ll2;Ld2:", 64, "Ll2;Ld2:", 64},
      {"format 4: Ld and Ll are 2", 4, 1, "Ll1;Ld0;Md6720:", 112, "Ll2;Ld2;Md4920:", 112},
      {"format 5", 5, 1, "Ll2;Ld2;Md4920:", 112, "Ll1;Ld1;Md6720:", 112},
      {"any other digit is 2", 7, 9, "Ll2;Ld2;Md8820:", 112, "Ll1;Ld2;Md8820:", 112},
      {"format 8 is stamped as the others", 8, 7, "Ld0:", 4, "Ld2;Ll1;Md8820:", 4},
      {"what follows the colon a token goes behind is cut", 7, 1, "Ld1:extra", 9, "Ld1;Ll1;Md8820:", 9},
      // A note with "Ld" but no ":": the others go in front of it, each
      // ending with ";" as the tokens before the last one do.
      {"Ld but no colon", 7, 0, "xLd1", 4, "Md8820;Ll1;xLd0", 4},
      // A note with neither ":" nor "Ld" (another kind of maker note) is
      // left as it is.
      {"another kind of note is left as it is", 7, 0, "maker data", 10, "maker data", 10},
      {"an empty note is left as it is", 7, 0, "", 0, "", 0},
  };
  for (const Row& row : rows) {
    Records r = WithText(row.before, row.length_before);
    ASSERT_EQ(StampMakerCodes(row.format_type, row.ld_digit, r.scan(), r.record()), XIF_OK) << row.what;
    EXPECT_EQ(test::FieldText(r.exif().MakerNote), row.after) << row.what;
    EXPECT_EQ(r.exif().MakerNoteLength, row.length_after) << row.what;
    EXPECT_TRUE(HasBit(r.scan().ExifTags, exif_tag::kMakerNote)) << row.what;
  }
}

// The field holds 1280 bytes; a token that would pass its end stops the
// stamp with 21 and leaves the records exactly as they were.
TEST(MakerCodes, NothingIsWrittenPastTheField) {
  struct Case {
    const char* what;
    std::string text;
    ResultCode expected;
  };
  const std::string fill(kMakerNoteRoom, 'x');
  const Case cases[] = {
      // The whole field is text with a ":" at its end: "Ld1:" cannot follow.
      {"text filling the field", fill.substr(0, 1279) + ":", XIF_ERR_PARAM},
      {"text filling the field but one byte", fill.substr(0, 1278) + ":", XIF_ERR_PARAM},
      // Md's four digits would run past the end.
      {"Md at the very end", "Ld1;Ll1;" + fill.substr(0, 1270) + "Md", XIF_ERR_PARAM},
      // "Md8820:" and its zero byte need 8 bytes behind the ":".
      {"7 bytes left", fill.substr(0, 1272) + "Ld1;Ll1:", XIF_ERR_PARAM},
      {"8 bytes left", fill.substr(0, 1264) + "Ld1;Ll1:", XIF_OK},
      // In front of a text that fills the field.
      {"no room in front", "Ld1" + fill.substr(0, 1277), XIF_ERR_PARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.text.size(), kMakerNoteRoom);
    Records r;
    std::memcpy(r.exif().MakerNote, c.text.data(), c.text.size());
    r.exif().MakerNoteLength = kMakerNoteRoom;
    SetBit(r.scan().ExifTags, exif_tag::kMakerNote);
    const TiffSnapshot before = *r.parts;
    EXPECT_EQ(StampMakerCodes(7, 0, r.scan(), r.record()), c.expected);
    if (c.expected == XIF_OK) {
      EXPECT_EQ(test::FieldText(r.exif().MakerNote).substr(1264), "Ld0;Ll1;Md8820:");
    } else {
      EXPECT_EQ(std::memcmp(&before, r.parts.get(), sizeof before), 0);
    }
  }
}

}  // namespace
}  // namespace molva
