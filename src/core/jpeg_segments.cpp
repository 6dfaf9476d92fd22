// jpeg_segments.cpp - the marker names and the segment walk (see
// jpeg_segments.h).
#include "core/jpeg_segments.h"

#include <cstdio>

namespace molva {

// The codes in numbered ranges are formatted first and the single names follow from the switch.
// 0xFFC4, 0xFFC8 and 0xFFCC lie inside the SOF range but are held out of it: two have names of
// their own, and 0xFFC8 comes out as "marker FFC8".
std::string MarkerName(uint16_t marker) {
  char text[16];
  if (jpeg_marker::IsApp(marker)) {
    std::snprintf(text, sizeof text, "APP%u", marker - jpeg_marker::kApp0);
  } else if (marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 &&
             marker != 0xFFCC) {
    std::snprintf(text, sizeof text, "SOF%u", marker - 0xFFC0u);
  } else if (marker >= 0xFFD0 && marker <= 0xFFD7) {
    std::snprintf(text, sizeof text, "RST%u", marker - 0xFFD0u);
  } else {
    switch (marker) {
      case 0xFFC4:
        return "DHT";
      case 0xFFCC:
        return "DAC";
      case 0xFFD8:
        return "SOI";
      case 0xFFD9:
        return "EOI";
      case 0xFFDA:
        return "SOS";
      case 0xFFDB:
        return "DQT";
      case 0xFFDC:
        return "DNL";
      case 0xFFDD:
        return "DRI";
      case 0xFFDE:
        return "DHP";
      case 0xFFDF:
        return "EXP";
      case 0xFFFE:
        return "COM";
      default:
        std::snprintf(text, sizeof text, "marker %04X", marker);
        break;
    }
  }
  return text;
}

JpegSegmentWalk::Step JpegSegmentWalk::Next(JpegSegment* s) {
  // The marker and the length field lie inside whenever min_left bytes do.
  const size_t need = rules_.min_left < 4 ? 4 : rules_.min_left;
  // The size is tested first because the unsigned subtraction would wrap for a shorter image. With
  // 20 bytes and a need of 5, position 15 is the last one read. At the end *s is left as the
  // caller passed it.
  if (image_.size() < need || position_ > image_.size() - need) return Step::kEnd;
  *s = JpegSegment();
  s->offset = position_;
  s->marker = image_.U16OrZero(position_, ByteOrder::kBig);
  if (s->marker == jpeg_marker::kSoi) {
    position_ += 2;
    return Step::kSoi;
  }
  s->length = image_.U16OrZero(position_ + 2, ByteOrder::kBig);
  // The test for a length below 2 must come first, as length - 2u would wrap. A length of 16 at
  // position 2 gives 14 payload bytes from offset 6, and the next step starts at 20.
  if (s->length < 2 || !image_.Sub(position_ + 4, s->length - 2u, &s->payload)) {
    position_ += 2;
    // With this rule a length of 1 at position 20 moves the walk to 23, without it to 22.
    if (rules_.step_short_lengths && s->length < 2) position_ += s->length;
    return Step::kBadLength;
  }
  s->whole = image_.SubOrEmpty(position_, s->size());
  position_ += s->size();
  return Step::kSegment;
}

uint16_t JpegSegmentWalk::Peek() const {
  uint16_t value = image_.U16OrZero(position_, ByteOrder::kBig);
  return value;
}

uint32_t JpegSegmentWalk::EoiDistance() const {
  // The distance includes both EOI bytes, so a found marker gives at least 2 and 0 stays free for
  // "none": from position 100, a pair at 150 gives 52.
  const size_t at = image_.FindPair(position_, 0xFF, 0xD9);
  return at == kNotFound ? 0 : static_cast<uint32_t>(at + 2 - position_);
}

}  // namespace molva
