// maker_codes_test.cpp - the format-type tokens in the maker-note text.
#include "image/maker_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/tag_bits.h"
#include "support/test_support.h"

namespace molva::image {
namespace {

struct Exif {
  uint32_t tags[2] = {};
  std::unique_ptr<ExifIfdRecord> record = std::make_unique<ExifIfdRecord>();
};

// A record with a MakerNote text (or none, for nullptr) of the length given.
Exif WithText(const char* text, uint16_t length) {
  Exif e;
  *e.record = ExifIfdRecord{};
  if (text != nullptr) {
    std::memcpy(e.record->MakerNote, text, std::strlen(text));
    e.record->MakerNoteLength = length;
    SetBit(e.tags, exif_tag::kMakerNote);
  }
  return e;
}

std::string TextOf(const Exif& e) { return test::FieldText(e.record->MakerNote); }

TEST(MakerNoteCodes, TokensByFormatType) {
  struct Case {
    const char* before;  // nullptr: no MakerNote
    uint16_t length_before;
    uint16_t type;
    uint8_t ld_digit;
    const char* after;
    uint16_t length_after;
  };
  const Case cases[] = {
      // Digits replaced, the Md token appended behind the last ":"; the
      // length of an existing note is kept.
      {"Ll0;Ld1:", 8, 7, 0, "Ll1;Ld0;Md8820:", 8},
      // No MakerNote: Ld at the start, then the others behind it, 592.
      {nullptr, 0, 256, 2, "Ld2;Ll1;Md8820:", 592},
      {nullptr, 0, 7, 1, "Ld1;Ll1;Md8820:", 592},
      // The templates' texts: only digits change.
      {"Ll2;Ld2;Md4920:", 112, 4, 0, "Ll2;Ld2;Md4920:", 112},  // type 4: Ld and Ll are 2
      {"Ll2;Ld2;Md6720:", 112, 5, 1, "Ll1;Ld1;Md6720:", 112},
      {"Ll2;Ld2;Md8820:", 112, 7, 9, "Ll1;Ld2;Md8820:", 112},  // any other digit: 2
      {"Ll2;Ld2;Md4920:", 112, 8, 0, "Ll1;Ld0;Md8820:", 112},  // type 8 (written as 7): 8820
      // Type 3 has no Md token and keeps one it has.
      {"Ll1;Ld0:", 64, 3, 0, "Ll2;Ld2:", 64},
      {"Ll1;Ld0;Md6720:", 64, 3, 0, "Ll2;Ld2;Md6720:", 64},
      // What followed the ":" that a token is written behind is cut.
      {"Ld1:extra", 9, 7, 1, "Ld1;Ll1;Md8820:", 9},
      // A note with "Ld" but no ":": the others go in front of it, each
      // ending with ";" as the tokens before the last one do.
      {"xLd1", 4, 7, 0, "Md8820;Ll1;xLd0", 4},
      // A note with neither ":" nor "Ld" (another kind of maker note) is
      // left as it is.
      {"Kesto", 5, 7, 0, "Kesto", 5},
      {"", 0, 7, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.before ? c.before : "(none)") << ", type " << c.type);
    Exif e = WithText(c.before, c.length_before);
    ASSERT_EQ(StampMakerNoteCodes(c.type, c.ld_digit, e.tags, *e.record), XIF_OK);
    EXPECT_EQ(TextOf(e), c.after);
    EXPECT_EQ(e.record->MakerNoteLength, c.length_after);
    EXPECT_TRUE(HasBit(e.tags, exif_tag::kMakerNote));
  }
}

// The field holds 1280 bytes; a token that would pass its end stops the
// edit with 21 and leaves the record exactly as it was.
TEST(MakerNoteCodes, NothingIsWrittenPastTheField) {
  struct Case {
    const char* what;
    std::string text;
    ResultCode expected;
  };
  const std::string fill(1280, 'x');
  const Case cases[] = {
      // The whole field is text with a ":" at its end: "Ld1:" cannot follow.
      {"text filling the field", fill.substr(0, 1279) + ":", XIF_ERR_PARAM},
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
    Exif e;
    std::memcpy(e.record->MakerNote, c.text.data(), c.text.size());
    e.record->MakerNoteLength = 1280;
    SetBit(e.tags, exif_tag::kMakerNote);
    const ExifIfdRecord before = *e.record;
    const uint32_t tags_before = e.tags[0];
    EXPECT_EQ(StampMakerNoteCodes(7, 0, e.tags, *e.record), c.expected);
    if (c.expected == XIF_OK) {
      EXPECT_EQ(TextOf(e).substr(1264), "Ld0;Ll1;Md8820:");
    } else {
      EXPECT_EQ(std::memcmp(&before, e.record.get(), sizeof before), 0);
      EXPECT_EQ(e.tags[0], tags_before);
    }
  }
}

}  // namespace
}  // namespace molva::image
