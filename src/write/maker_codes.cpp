// maker_codes.cpp - stamping the format type's codes into the MakerNote
// text (see maker_codes.h).
#include "write/maker_codes.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/tag_bits.h"

namespace molva {
namespace {

// The text being stamped: a copy of the field and the length of its
// zero-terminated string.
class MakerText {
 public:
  explicit MakerText(const uint8_t (&field)[kMakerNoteRoom]) {
    std::memcpy(bytes_, field, sizeof bytes_);
    const void* end = std::memchr(bytes_, 0, sizeof bytes_);
    length_ =
        end == nullptr ? sizeof bytes_ : static_cast<uint32_t>(static_cast<const uint8_t*>(end) - bytes_);
  }
  void Clear() {
    std::memset(bytes_, 0, sizeof bytes_);
    length_ = 0;
  }
  void CopyTo(uint8_t (&field)[kMakerNoteRoom]) const { std::memcpy(field, bytes_, sizeof bytes_); }

  // The position of a text in the string, or npos.
  size_t Find(std::string_view what) const { return View().find(what); }

  // Writes the digits at the position; false when they would pass the end
  // of the field. Digits written over the string's end lengthen it (and a
  // zero byte follows them when there is room).
  bool PutDigits(size_t at, std::string_view digits) {
    if (at > sizeof bytes_ || digits.size() > sizeof bytes_ - at) return false;
    std::memcpy(bytes_ + at, digits.data(), digits.size());
    if (at + digits.size() > length_) {
      length_ = static_cast<uint32_t>(at + digits.size());
      if (length_ < sizeof bytes_) bytes_[length_] = 0;
    }
    return true;
  }
  // The ":" at the position becomes ";" and the token and a zero byte
  // follow it; false when they do not fit the field.
  bool AppendBehind(size_t colon, std::string_view token) {
    const size_t at = colon + 1;
    if (token.size() + 1 > sizeof bytes_ - at) return false;
    bytes_[colon] = ';';
    std::memcpy(bytes_ + at, token.data(), token.size());
    bytes_[at + token.size()] = 0;
    length_ = static_cast<uint32_t>(at + token.size());
    return true;
  }
  // The token in front of the string, its ":" a ";" when text follows it;
  // false when the two and a zero byte do not fit the field.
  bool PutInFront(std::string_view token) {
    if (token.size() + length_ + 1 > sizeof bytes_) return false;
    std::memmove(bytes_ + token.size(), bytes_, length_);
    std::memcpy(bytes_, token.data(), token.size());
    if (length_ > 0) bytes_[token.size() - 1] = ';';
    length_ += static_cast<uint32_t>(token.size());
    bytes_[length_] = 0;
    return true;
  }

 private:
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_), length_}; }

  uint8_t bytes_[kMakerNoteRoom];
  uint32_t length_ = 0;
};

enum class Stamp { kDone, kLeftAsItIs, kNoRoom };

// One token: its two letters, its digits and, for steps 2 and 3, its whole
// text with the ":" ("Ld2:").
Stamp StampToken(MakerText& text, std::string_view letters, std::string_view digits, bool had_maker_note) {
  std::string token(letters);
  token.append(digits).push_back(':');
  const size_t found = text.Find(letters);
  if (found != std::string_view::npos) {
    return text.PutDigits(found + letters.size(), digits) ? Stamp::kDone : Stamp::kNoRoom;
  }
  const size_t colon = text.Find(":");
  if (colon != std::string_view::npos) return text.AppendBehind(colon, token) ? Stamp::kDone : Stamp::kNoRoom;
  if (letters == "Ld" && had_maker_note) return Stamp::kLeftAsItIs;
  return text.PutInFront(token) ? Stamp::kDone : Stamp::kNoRoom;
}

}  // namespace

ResultCode StampMakerCodes(uint16_t format_type, uint8_t ld_digit, TiffScanState& scan, TiffRecord& record) {
  uint32_t* exif_tags = scan.ExifTags;
  ExifIfdRecord& exif = record.ExifIfd;
  const bool early = format_type == XIF_FORMAT_3 || format_type == XIF_FORMAT_4;
  const char* ld = early ? "2" : ld_digit == 0 ? "0" : ld_digit == 1 ? "1" : "2";
  const char* ll = early ? "2" : "1";
  const char* md = format_type == XIF_FORMAT_4 ? "4920" : format_type == XIF_FORMAT_5 ? "6720" : "8820";
  const bool had = HasBit(exif_tags, exif_tag::kMakerNote);

  MakerText text(exif.MakerNote);
  // Without a MakerNote the field's bytes are no text of the record.
  if (!had) text.Clear();
  struct Token {
    const char* letters;
    const char* digits;
  };
  const Token tokens[] = {{"Ld", ld}, {"Ll", ll}, {"Md", md}};
  for (const Token& t : tokens) {
    if (format_type == XIF_FORMAT_3 && std::string_view(t.letters) == "Md") continue;
    const Stamp stamp = StampToken(text, t.letters, t.digits, had);
    if (stamp == Stamp::kNoRoom) return XIF_ERR_PARAM;
    if (stamp == Stamp::kLeftAsItIs) return XIF_OK;
  }
  text.CopyTo(exif.MakerNote);
  if (!had) {
    SetBit(exif_tags, exif_tag::kMakerNote);
    exif.MakerNoteLength = kStampedMakerNoteLength;
  }
  return XIF_OK;
}

}  // namespace molva
