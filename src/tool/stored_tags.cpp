// stored_tags.cpp - the tags a file stores, for the tool (tools/molva/
// library.h): core/exif_values over a JPEG or TIFF image, a combined file's
// picture or a movie's maker atom, copied out with their names.
#include "tool/stored_tags.h"

#include "core/blocks.h"
#include "core/combined_header.h"
#include "core/container.h"
#include "core/exif_values.h"
#include "core/loader.h"
#include "core/tag_fields.h"
#include "exports/guard.h"
#include "media/atoms.h"

namespace molva::tool {
namespace {

// The picture part of a combined file, or the image itself; empty for a
// combined file whose header or picture part is broken.
ByteView PictureOf(const ByteView& image) {
  if (DetectContainer(image) != molva::Container::kCombined) return image;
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

// The stored entries of a JPEG or TIFF image, a combined file's picture, or
// a QuickTime movie's maker atom (which holds JPEG marker segments).
ResultCode ReadImageValues(const ByteView& image, std::vector<ExifValue>* values) {
  const ByteView picture = PictureOf(image);
  if (DetectContainer(picture) != molva::Container::kQuickTime) return ReadExifValues(picture, values);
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
    case molva::Container::kTiff:
      *mode = LoadMode::kWhole;
      return true;
    case molva::Container::kQuickTime:
      *mode = LoadMode::kFile;
      return true;
    default:
      return false;
  }
}

IfdKind KindOf(TagNumbering numbering) {
  switch (numbering) {
    case TagNumbering::kGps:
      return IfdKind::kGps;
    case TagNumbering::kInterop:
      return IfdKind::kInterop;
    default:
      return IfdKind::kImage;
  }
}

StoredTag Copied(const ExifValue& v) {
  StoredTag t;
  t.ifd = static_cast<StoredIfd>(v.ifd);
  t.ifd_name = ExifIfdName(v.ifd);
  t.tag = v.tag;
  const char* name = molva::TagName(molva::NumberingOf(v.ifd), v.tag);
  if (name != nullptr) t.name = name;
  t.type = v.type;
  t.count = v.count;
  if (v.type == tiff_type::kAscii) t.text = v.Text();
  for (size_t i = 0; i < v.held(); ++i) {
    int64_t n = 0, d = 0;
    if (v.Integer(i, &n)) t.integers.push_back(n);
    if (v.Rational(i, &n, &d)) t.rationals.emplace_back(n, d);
  }
  if (v.type == tiff_type::kUndefined) t.integers.clear();  // bytes, not numbers
  t.bytes.assign(v.bytes.begin(), v.bytes.end());
  t.stored_bytes = uint64_t{v.count} * v.unit();
  t.complete = v.complete;
  return t;
}

ResultCode CopiedOut(const ByteView& image, std::vector<StoredTag>* tags) {
  std::vector<ExifValue> values;
  const ResultCode result = ReadImageValues(image, &values);
  for (const ExifValue& v : values) tags->push_back(Copied(v));
  return result;
}

}  // namespace

static_assert(static_cast<int>(StoredIfd::kIfd1) == static_cast<int>(ExifIfd::kIfd1));

ResultCode StoredTagsOf(const std::string& file, MemBlock block, uint32_t size, bool whole,
                        std::vector<StoredTag>* tags) {
  return Guard([&]() -> ResultCode {
    tags->clear();
    LockedBlock locked(block);
    if (!locked.ok()) return XIF_ERR_MEMORY;
    const ByteView image = locked.View(size);
    LoadMode mode = LoadMode::kWhole;
    if (whole || !WholeLoadOf(image, &mode)) return CopiedOut(image, tags);
    LoadedFile loaded;
    const ResultCode result = molva::Load(file.c_str(), mode, &loaded);
    if (result != XIF_OK) return result;
    LockedBlock reloaded(loaded.block.get());
    if (!reloaded.ok()) return XIF_ERR_MEMORY;
    return CopiedOut(reloaded.View(loaded.size), tags);
  });
}

ResultCode ReadStoredTags(const std::string& file, Reading reading, std::vector<StoredTag>* tags) {
  tags->clear();
  LoadedFile loaded;
  const LoadMode mode = reading == Reading::kHeadOnly ? LoadMode::kHead : LoadMode::kFile;
  const ResultCode result = Guard([&] { return molva::Load(file.c_str(), mode, &loaded); });
  if (result != XIF_OK) return result;
  return StoredTagsOf(file, loaded.block.get(), loaded.size, reading == Reading::kAsExport, tags);
}

bool FindTagByName(const std::string& name, TagNumbering* numbering, uint16_t* tag) {
  IfdKind kind = IfdKind::kImage;
  if (!TagByName(name.c_str(), &kind, tag)) return false;
  *numbering = kind == IfdKind::kGps       ? TagNumbering::kGps
               : kind == IfdKind::kInterop ? TagNumbering::kInterop
                                           : TagNumbering::kImage;
  return true;
}

std::string NameOfTag(TagNumbering numbering, uint16_t tag) {
  const char* name = molva::TagName(KindOf(numbering), tag);
  return name != nullptr ? name : "";
}

}  // namespace molva::tool
