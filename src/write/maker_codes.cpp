// maker_codes.cpp - stamping the format type's codes into the MakerNote
// text (see maker_codes.h).
#include "write/maker_codes.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/tag_bits.h"

namespace molva {
namespace {

// The MakerNote field as a zero-terminated text that ends at the latest at
// the end of the field.
class MakerText {
 public:
  explicit MakerText(uint8_t (&field)[kMakerNoteRoom]) : field_(field) {}

  std::string_view Text() const {
    const char* p = reinterpret_cast<const char*>(field_);
    return std::string_view(p, strnlen(p, kMakerNoteRoom));
  }
  // Writes the bytes at the offset when all of them fit the field.
  bool Put(size_t offset, std::string_view bytes) {
    if (offset > kMakerNoteRoom || bytes.size() > kMakerNoteRoom - offset) return false;
    std::memcpy(field_ + offset, bytes.data(), bytes.size());
    return true;
  }

 private:
  uint8_t (&field_)[kMakerNoteRoom];
};

enum class Outcome { kStamped, kStop };

// One token: its letters and digits.
Outcome StampToken(MakerText& text, std::string_view letters, std::string_view digits, bool had_maker_note) {
  const std::string_view now = text.Text();
  const size_t found = now.find(letters);
  if (found != std::string_view::npos) {
    // Only the digits behind the letters change (as far as the field goes).
    const size_t at = found + letters.size();
    const size_t room = kMakerNoteRoom - at;
    text.Put(at, digits.substr(0, digits.size() < room ? digits.size() : room));
    return Outcome::kStamped;
  }
  std::string token(letters);
  token += digits;
  token += ':';
  token += '\0';
  const size_t colon = now.find(':');
  if (colon != std::string_view::npos) {
    if (text.Put(colon + 1, token)) text.Put(colon, ";");
    return Outcome::kStamped;
  }
  if (letters == "Ld" && had_maker_note) return Outcome::kStop;
  text.Put(0, token);
  return Outcome::kStamped;
}

}  // namespace

void StampMakerCodes(uint16_t format_type, uint8_t ld_digit, TiffScanState& scan, TiffRecord& record) {
  const bool early = format_type == XIF_FORMAT_3 || format_type == XIF_FORMAT_4;
  const char* ld = early ? "2" : ld_digit == 0 ? "0" : ld_digit == 1 ? "1" : "2";
  const char* ll = early ? "2" : "1";
  const char* md = format_type == XIF_FORMAT_4 ? "4920" : format_type == XIF_FORMAT_5 ? "6720" : "8820";
  const bool had_maker_note = HasBit(scan.ExifTags, exif_tag::kMakerNote);

  MakerText text(record.ExifIfd.MakerNote);
  if (StampToken(text, "Ld", ld, had_maker_note) == Outcome::kStamped) {
    StampToken(text, "Ll", ll, had_maker_note);
    if (format_type != XIF_FORMAT_3) StampToken(text, "Md", md, had_maker_note);
  }
  if (!had_maker_note) {
    SetBit(scan.ExifTags, exif_tag::kMakerNote);
    record.ExifIfd.MakerNoteLength = kStampedMakerNoteLength;
  }
}

}  // namespace molva
