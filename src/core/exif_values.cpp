// exif_values.cpp - the stored tags of an image's IFDs (see exif_values.h),
// read with the segment walk and the IFD walk through the bounded reader.
#include "core/exif_values.h"

#include <algorithm>

#include "core/container.h"
#include "core/ifd_walk.h"
#include "core/jpeg_segments.h"

namespace molva {
namespace {

constexpr uint16_t kExifPointer = 34665;
constexpr uint16_t kGpsPointer = 34853;
constexpr uint16_t kInteropPointer = 40965;

// The TIFF data among JPEG marker segments from `from` on: the payload of
// the first APP1 segment before the scan that starts with "Exif\0\0",
// behind those six bytes. False when there is none before the scan, the
// end of the bytes or a segment whose length is broken.
bool ExifPayload(const ByteView& segments, size_t from, ByteView* tiff) {
  JpegSegmentWalk walk(segments, from, JpegWalkRules{4, false});
  for (;;) {
    JpegSegment s;
    const JpegSegmentWalk::Step step = walk.Next(&s);
    if (step == JpegSegmentWalk::Step::kSoi) continue;
    if (step != JpegSegmentWalk::Step::kSegment || s.marker == jpeg_marker::kSos) return false;
    if (s.marker == jpeg_marker::kApp1 && s.payload.Equals(0, "Exif\0\0", 6)) {
      *tiff = s.payload.FromOrEmpty(6);
      return true;
    }
  }
}

// One entry with its value bytes: in the value field when they fit in four
// bytes, else at the offset the field holds; at most `room` of them, which
// is lowered by what is kept.
ExifValue ValueOf(const ByteView& tiff, ByteOrder order, ExifIfd ifd, const IfdEntry& e, size_t* room) {
  ExifValue v;
  v.ifd = ifd;
  v.tag = e.tag;
  v.type = e.type;
  v.count = e.count;
  v.order = order;
  const uint64_t total = uint64_t{e.count} * v.unit();
  const size_t at = total <= 4 ? e.field : e.value;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>({total, kExifValueRoom, *room}));
  const ByteView bytes = tiff.FromOrEmpty(at).FirstUpTo(wanted);
  v.bytes.resize(bytes.size());
  bytes.CopyIfInside(0, bytes.size(), v.bytes.data());
  *room -= bytes.size();
  v.complete = bytes.size() == total;
  return v;
}

}  // namespace

const char* ExifIfdName(ExifIfd ifd) {
  switch (ifd) {
    case ExifIfd::kIfd0:
      return "IFD0";
    case ExifIfd::kExif:
      return "Exif IFD";
    case ExifIfd::kGps:
      return "GPS IFD";
    case ExifIfd::kInterop:
      return "Interoperability IFD";
    case ExifIfd::kIfd1:
      return "IFD1";
  }
  return "IFD";
}

IfdKind NumberingOf(ExifIfd ifd) {
  switch (ifd) {
    case ExifIfd::kGps:
      return IfdKind::kGps;
    case ExifIfd::kInterop:
      return IfdKind::kInterop;
    default:
      return IfdKind::kImage;
  }
}

size_t ExifValue::unit() const {
  switch (type) {
    case tiff_type::kShort:
    case tiff_type::kSShort:
      return 2;
    case tiff_type::kLong:
    case tiff_type::kSLong:
    case 11:  // FLOAT
      return 4;
    case tiff_type::kRational:
    case tiff_type::kSRational:
    case 12:  // DOUBLE
      return 8;
    default:
      return 1;
  }
}

std::string ExifValue::Text() const {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  std::string text(bytes.begin(), end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool ExifValue::Integer(size_t i, int64_t* value) const {
  if (i >= held()) return false;
  // i lies inside the held values: the reads cannot fail.
  const ByteView view(bytes.data(), bytes.size());
  const size_t at = i * unit();
  switch (type) {
    case tiff_type::kByte:
    case tiff_type::kUndefined:
      *value = view.U8OrZero(at);
      return true;
    case tiff_type::kSByte:
      *value = static_cast<int8_t>(view.U8OrZero(at));
      return true;
    case tiff_type::kShort:
      *value = view.U16OrZero(at, order);
      return true;
    case tiff_type::kSShort:
      *value = static_cast<int16_t>(view.U16OrZero(at, order));
      return true;
    case tiff_type::kLong:
      *value = view.U32OrZero(at, order);
      return true;
    case tiff_type::kSLong:
      *value = static_cast<int32_t>(view.U32OrZero(at, order));
      return true;
    default:
      return false;
  }
}

bool ExifValue::Rational(size_t i, int64_t* numerator, int64_t* denominator) const {
  if ((type != tiff_type::kRational && type != tiff_type::kSRational) || i >= held()) return false;
  const ByteView view(bytes.data(), bytes.size());
  const uint32_t n = view.U32OrZero(i * 8, order);
  const uint32_t d = view.U32OrZero(i * 8 + 4, order);
  const bool is_signed = type == tiff_type::kSRational;
  *numerator = is_signed ? int64_t{static_cast<int32_t>(n)} : int64_t{n};
  *denominator = is_signed ? int64_t{static_cast<int32_t>(d)} : int64_t{d};
  return true;
}

ResultCode ReadExifValues(const ByteView& image, std::vector<ExifValue>* values) {
  values->clear();
  const Container container = DetectContainer(image);
  if (container == Container::kTiff) return ReadTiffValues(image, values);
  if (container != Container::kJpeg) return XIF_ERR_FORMAT;
  ByteView tiff;
  if (!ExifPayload(image, 2, &tiff)) return XIF_OK;
  return ReadTiffValues(tiff, values);
}

ResultCode ReadSegmentExifValues(const ByteView& segments, std::vector<ExifValue>* values) {
  values->clear();
  ByteView tiff;
  if (!ExifPayload(segments, 0, &tiff)) return XIF_OK;
  return ReadTiffValues(tiff, values);
}

ResultCode ReadTiffValues(const ByteView& tiff, std::vector<ExifValue>* values) {
  values->clear();
  ByteOrder order = ByteOrder::kBig;
  uint16_t magic = 0;
  uint32_t ifd0 = 0;
  if (!TiffByteOrderOf(tiff, &order) || !tiff.U16(2, order, &magic) || magic != 42 ||
      !tiff.U32(4, order, &ifd0))
    return XIF_ERR_FORMAT;

  // Each IFD is read once, whatever the pointers say, so a pointer loop
  // cannot make the walk run on.
  uint32_t exif = 0, gps = 0, interop = 0;
  size_t room = kExifValuesRoom;
  auto walk = [&](ExifIfd ifd, uint32_t offset) -> uint32_t {
    if (offset == 0) return 0;
    return WalkIfd(tiff, order, offset, [&](const IfdEntry& e) {
      values->push_back(ValueOf(tiff, order, ifd, e, &room));
      if (ifd == ExifIfd::kIfd0 && e.tag == kExifPointer) exif = e.value;
      if (ifd == ExifIfd::kIfd0 && e.tag == kGpsPointer) gps = e.value;
      if (ifd == ExifIfd::kExif && e.tag == kInteropPointer) interop = e.value;
    });
  };
  const uint32_t ifd1 = walk(ExifIfd::kIfd0, ifd0);
  walk(ExifIfd::kExif, exif);
  walk(ExifIfd::kGps, gps);
  walk(ExifIfd::kInterop, interop);
  walk(ExifIfd::kIfd1, ifd1);
  return XIF_OK;
}

const ExifValue* FindExifValue(const std::vector<ExifValue>& values, ExifIfd ifd, uint16_t tag) {
  for (const ExifValue& v : values) {
    if (v.ifd == ifd && v.tag == tag) return &v;
  }
  return nullptr;
}

}  // namespace molva
