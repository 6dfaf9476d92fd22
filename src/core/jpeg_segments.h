// jpeg_segments.h - the JPEG marker codes and the one walk over the marker
// segments of a JPEG stream, through the bounded reader. The scanner, the
// truncation check, the head splice, the segment reordering, the format
// type 3 conversion and the loss report all step through a head with it;
// each decides what a step means for it (a second SOI, a bad length, the
// end of the bytes).
//
// A step reads the 16-bit marker at the position (any value there is taken
// as the marker: a leading 0xFF is not checked). SOI stands alone; every
// other marker is followed by a big-endian length field that counts
// itself and the payload, not the marker. The position only moves forward,
// by at least the two marker bytes per step, so every walk ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

namespace jpeg_marker {
inline constexpr uint16_t kSof0 = 0xFFC0;
inline constexpr uint16_t kDht = 0xFFC4;
inline constexpr uint16_t kSoi = 0xFFD8;
inline constexpr uint16_t kEoi = 0xFFD9;
inline constexpr uint16_t kSos = 0xFFDA;
inline constexpr uint16_t kDqt = 0xFFDB;
inline constexpr uint16_t kDri = 0xFFDD;
inline constexpr uint16_t kApp0 = 0xFFE0;
inline constexpr uint16_t kApp1 = 0xFFE1;
inline constexpr uint16_t kApp2 = 0xFFE2;
inline constexpr uint16_t kApp5 = 0xFFE5;
inline constexpr uint16_t kApp15 = 0xFFEF;
inline constexpr uint16_t kCom = 0xFFFE;

inline bool IsApp(uint16_t marker) { return marker >= kApp0 && marker <= kApp15; }
}  // namespace jpeg_marker

// "SOF0", "DHT", "APP13", ...; "marker FFF0" for a code without a name.
std::string MarkerName(uint16_t marker);

// One marker segment.
struct JpegSegment {
  uint16_t marker = 0;
  size_t offset = 0;    // of the marker
  uint16_t length = 0;  // the length field: counts itself and the payload, not the marker
  ByteView whole;       // from the marker to the segment end
  ByteView payload;     // behind the length field, to the segment end

  size_t size() const { return size_t{length} + 2; }
  size_t end() const { return offset + size(); }
};

// The walk's rules where the users of a head differ.
struct JpegWalkRules {
  // A marker is read only with at least this many bytes left from it: 5
  // for the scanner (a marker, a length field and a byte), 4 for the walks
  // that need only the marker and the length field.
  size_t min_left = 5;
  // After a length field below 2 (it cannot count itself) the position is
  // behind the bytes it counts (2 + length from the marker) rather than
  // behind the marker: the truncation check's rule, which walks on over
  // such a segment.
  bool step_short_lengths = false;
};

class JpegSegmentWalk {
 public:
  enum class Step {
    kSegment,    // *segment is a whole segment inside the image; the position is behind it
    kSoi,        // a standalone SOI at segment->offset; the position is behind it
    kEnd,        // fewer than min_left bytes are left: the position stays
    kBadLength,  // the length field is below 2 or the segment runs past the image end:
                 // segment->marker, offset and length are set, the position is behind the
                 // marker (see JpegWalkRules::step_short_lengths)
  };

  explicit JpegSegmentWalk(const ByteView& image, size_t position = 0, JpegWalkRules rules = {})
      : image_(image), position_(position), rules_(rules) {}

  size_t position() const { return position_; }
  const ByteView& image() const { return image_; }

  // One step from the position.
  Step Next(JpegSegment* segment);

  // The 16-bit value at the position (0 when there is none).
  uint16_t Peek() const;

  // The bytes from the position to the end of the first FF D9 behind it;
  // 0 when there is none.
  uint32_t EoiDistance() const;

 private:
  ByteView image_;
  size_t position_;
  JpegWalkRules rules_;
};

// The head of a JPEG image as the editors take it: SOI at offset 0, then
// whole segments up to and including SOS, with no second SOI. Calls
// visit(segment) for each segment from offset `from` on (2: behind SOI),
// SOS last; a visit that returns a ResultCode other than XIF_OK ends the
// walk with it. XIF_ERR_FORMAT when the image does not start with SOI,
// holds another SOI, a segment whose length is below 2 or runs past the
// image end, or ends before SOS; XIF_OK after SOS.
template <class Visit>
ResultCode WalkJpegHead(const ByteView& image, Visit&& visit, size_t from = 2) {
  if (!image.Equals(0, "\xFF\xD8", 2)) return XIF_ERR_FORMAT;
  JpegSegmentWalk walk(image, from, JpegWalkRules{4, false});
  for (;;) {
    JpegSegment s;
    if (walk.Next(&s) != JpegSegmentWalk::Step::kSegment) return XIF_ERR_FORMAT;
    const JpegSegment& segment = s;
    if constexpr (std::is_same_v<decltype(visit(segment)), ResultCode>) {
      const ResultCode result = visit(segment);
      if (result != XIF_OK) return result;
    } else {
      visit(segment);
    }
    if (s.marker == jpeg_marker::kSos) return XIF_OK;
  }
}

}  // namespace molva
