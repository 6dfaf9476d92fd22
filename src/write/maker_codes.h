// maker_codes.h - the codes in the maker-note text that tell which format
// type a file written by the library follows. Every file the library
// creates or converts gets them before its Exif data is serialised.
//
// The cameras' text maker notes carry tokens of two letters and digits:
// "Ld" and one digit, "Ll" and one digit, "Md" and four digits; the last
// token ends with ":", earlier ones with ";" ("Ll2;Ld2;Md8820:"). The
// digits a format type gets:
//   Ld  2 for format types 3 and 4; otherwise the caller's digit (0 gives
//       "0", 1 gives "1", anything else "2");
//   Ll  2 for format types 3 and 4, else 1;
//   Md  4920 for 4, 6720 for 5, 8820 for every other type; format type 3
//       keeps its Md token as it is (or has none).
#pragma once

#include <cstdint>

#include "core/records.h"
#include "molva.h"

namespace molva {

// The MakerNoteLength of a maker note that the stamp creates.
inline constexpr uint16_t kStampedMakerNoteLength = 592;

// Stamps the tokens into the MakerNote text of the record's Exif IFD, which
// is read as a zero-terminated string within its 1280 bytes. For Ld, Ll and Md
// in this order:
//  1. when the text holds the two letters, only the digits behind them are
//     replaced;
//  2. else, when it holds a ":", that ":" becomes ";" and the token with
//     its ":" and a zero byte is written right behind it (so whatever
//     followed the ":" is cut);
//  3. else the token is put in front of the text, which moves behind it
//     (the token ends with ";" then, being no longer the last one, and with
//     ":" in an empty text). For Ld this happens only when the record has no
//     MakerNote; a MakerNote that has neither a ":" nor "Ld" (a maker note
//     of another kind, such as the cameras' binary one) is left as it is,
//     and so are the other tokens.
// A record without a MakerNote gets one: its presence bit and
// MakerNoteLength 592. An existing MakerNote keeps
// its MakerNoteLength, so stamped bytes beyond it are not written.
//
// Nothing is ever written past the 1280 bytes of the field: when a token
// (with the zero byte that ends it in steps 2 and 3) does not fit, the
// result is 21 and the record is left exactly as it was. Else 0.
ResultCode StampMakerCodes(uint16_t format_type, uint8_t ld_digit, TiffScanState& scan, TiffRecord& record);

}  // namespace molva
