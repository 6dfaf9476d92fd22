// stored_tags.cpp - the stored tags of a file, loaded and shown (see
// stored_tags.h).
#include "stored_tags.h"

#include <cinttypes>
#include <cstdio>

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/tag_fields.h"
#include "exports/guard.h"
#include "media/atoms.h"

namespace molva::cli {
namespace {

bool IsInteger(uint16_t type) {
  switch (type) {
    case tiff_type::kByte:
    case tiff_type::kShort:
    case tiff_type::kLong:
    case tiff_type::kSByte:
    case tiff_type::kSShort:
    case tiff_type::kSLong:
      return true;
    default:
      return false;
  }
}

bool IsRational(uint16_t type) { return type == tiff_type::kRational || type == tiff_type::kSRational; }

std::string RationalText(int64_t n, int64_t d) {
  char text[80];
  if (d == 0) {
    std::snprintf(text, sizeof text, "%" PRId64 "/0", n);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 "/%" PRId64 " (%g)", n, d, double(n) / double(d));
  }
  return text;
}

// The values as text, without the mark of a cut value.
std::string ValuesText(const ExifValue& v, bool quoted) {
  if (v.type == tiff_type::kAscii) {
    const std::string text = v.Text();
    return quoted ? "\"" + EscapeBytes(text.data(), text.size()) + "\"" : text;
  }
  std::string text;
  for (size_t i = 0; i < v.held(); ++i) {
    int64_t n = 0, d = 0;
    if (IsInteger(v.type) && v.Integer(i, &n)) {
      text += (i == 0 ? "" : " ") + std::to_string(n);
    } else if (IsRational(v.type) && v.Rational(i, &n, &d)) {
      text += (i == 0 ? "" : " ") + RationalText(n, d);
    }
  }
  if (IsInteger(v.type) || IsRational(v.type)) return text;
  return HexBytes(v.bytes.data(), v.bytes.size());
}

// The picture part of a combined file, or the image itself; empty for a
// combined file whose header or picture part is broken.
ByteView PictureOf(const ByteView& image) {
  if (DetectContainer(image) != Container::kCombined) return image;
  CombinedHeader header{};
  ByteView picture;
  if (ParseCombinedHeader(image, &header) != XIF_OK || !CombinedImage(image, header, &picture)) return {};
  return picture;
}

// The "moov" atom of a movie as the library loads it, a skeleton image:
// the 8-byte header of each top-level atom, and a "moov" atom whole.
bool MovieAtomOf(const ByteView& skeleton, ByteView* moov) {
  uint64_t at = 0;
  Atom atom;
  while (ReadAtomHeader(skeleton, at, skeleton.size(), &atom)) {
    if (atom.Is("moov")) return skeleton.Sub(atom.offset, atom.stated, moov);
    at += kAtomHeader;
  }
  return false;
}

// The stored tags of a JPEG or TIFF image, a combined file's picture, or
// a QuickTime movie's maker atom (which holds JPEG marker segments).
ResultCode ReadImageTags(const ByteView& image, std::vector<ExifValue>* values) {
  const ByteView picture = PictureOf(image);
  if (DetectContainer(picture) != Container::kQuickTime) return ReadExifValues(picture, values);
  ByteView moov, content;
  KestPlace place;
  if (!MovieAtomOf(picture, &moov) || FindKestAtom(moov, &place) != XIF_OK || place.kest_size < kAtomHeader ||
      !moov.Sub(place.kest + kAtomHeader, place.kest_size - kAtomHeader, &content))
    return XIF_ERR_FORMAT;
  return ReadSegmentExifValues(content, values);
}

// The load that holds every byte the stored tags of such an image lie in,
// where a head-only load may not: a TIFF file whole (the head holds what
// the IFD reader keeps), a movie as its skeleton (the form the movie walk
// reads).
bool WholeLoadOf(const ByteView& image, LoadMode* mode) {
  switch (DetectContainer(PictureOf(image))) {
    case Container::kTiff:
      *mode = LoadMode::kWhole;
      return true;
    case Container::kQuickTime:
      *mode = LoadMode::kFile;
      return true;
    default:
      return false;
  }
}

}  // namespace

ResultCode StoredTags(const std::string& file, MemBlock block, uint32_t size, bool whole,
                      std::vector<ExifValue>* values) {
  values->clear();
  LockedBlock locked(block);
  if (!locked.ok()) return XIF_ERR_MEMORY;
  const ByteView image = locked.View(size);
  LoadMode mode = LoadMode::kWhole;
  if (whole || !WholeLoadOf(image, &mode)) return Guard([&] { return ReadImageTags(image, values); });
  LoadedFile loaded;
  const ResultCode result = Guard([&] { return Load(file.c_str(), mode, &loaded); });
  if (result != XIF_OK) return result;
  LockedBlock reloaded(loaded.block.get());
  if (!reloaded.ok()) return XIF_ERR_MEMORY;
  return Guard([&] { return ReadImageTags(reloaded.View(loaded.size), values); });
}

std::string StoredTagName(const ExifValue& value) {
  const char* name = TagName(NumberingOf(value.ifd), value.tag);
  if (name != nullptr) return name;
  std::string text = "0x";
  AppendHex(text, value.tag, 4);
  return text;
}

std::string StoredText(const ExifValue& value) {
  std::string text = ValuesText(value, true);
  if (!value.complete) {
    text += " [" + std::to_string(value.bytes.size()) + " of " +
            std::to_string(uint64_t{value.count} * value.unit()) + " bytes read]";
  }
  return text;
}

std::string StoredCell(const ExifValue& value) { return ValuesText(value, false); }

Json StoredJson(const ExifValue& value) {
  if (value.type == tiff_type::kAscii) return value.Text();
  if (!IsInteger(value.type) && !IsRational(value.type))
    return HexBytes(value.bytes.data(), value.bytes.size());
  Json values = Json::array();
  for (size_t i = 0; i < value.held(); ++i) {
    int64_t n = 0, d = 0;
    if (IsInteger(value.type) && value.Integer(i, &n)) values.push_back(n);
    if (IsRational(value.type) && value.Rational(i, &n, &d)) values.push_back(Json::array({n, d}));
  }
  if (values.size() == 1 && value.count == 1) return values[0];
  return values;
}

}  // namespace molva::cli
