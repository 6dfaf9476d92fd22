// maker_codes.h - the codes in the MakerNote text that tell which format
// type wrote a file: tokens of two letters and digits, "Ld" and "Ll" with
// one digit and "Md" with four, the last one ending with ":" and the others
// with ";" ("Ll2;Ld2;Md8820:"). Every file the library creates or converts
// gets them before its Exif data is serialised.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace molva {

// The MakerNoteLength of a maker note that the stamp creates.
inline constexpr uint16_t kStampedMakerNoteLength = 592;

// Stamps the codes of the format type into the record's MakerNote text.
// The digits: "Ld" 2 for format types 3 and 4, else ld_digit (0, 1, or 2
// for any other value); "Ll" 2 for 3 and 4, else 1; "Md" 4920 for 4, 6720
// for 5, 8820 for the others, and left alone for 3. For "Ld", "Ll" and "Md"
// in this order: when the text holds the two letters, only the digits
// behind them change; else, when it holds a ":", that ":" becomes ";" and
// the token ("Ld0:" ... "Md8820:") and a zero byte are written behind it;
// else the token is written at the start of the text - for "Ld" only when
// the record has no maker note, and a maker note without ":" and without
// "Ld" stops the whole stamp there. A token that would not fit the
// MakerNote field is not written. A record without a maker note gets its
// presence bit and a MakerNoteLength of 592; one with a maker note keeps
// its length.
void StampMakerCodes(uint16_t format_type, uint8_t ld_digit, TiffScanState& scan, TiffRecord& record);

}  // namespace molva
