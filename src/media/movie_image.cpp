// movie_image.cpp - the skeleton of a whole QuickTime movie (see
// movie_image.h).
#include "media/movie_image.h"

namespace molva {
namespace {

constexpr uint32_t kAtomHeader = 8;
constexpr uint8_t kPadByte = 0x1A;

bool IsMoov(const ByteView& image, size_t at) { return image.Equals(at + 4, "moov", 4); }

// Whether the bytes from `at` on are all padding bytes.
bool OnlyPadding(const ByteView& image, size_t at) {
  for (size_t i = at; i < image.size(); ++i) {
    uint8_t b = 0;
    if (!image.U8(i, &b) || b != kPadByte) return false;
  }
  return true;
}

// The atoms of a whole movie, by the rule of the loader's skeleton: the
// walk stops at an atom whose size is below 8 (0 "to the end", 1 "64-bit
// size") or that reaches beyond the image. *skeleton_size receives the
// skeleton's size; false when the image is not a whole movie.
bool MeasureWholeMovie(const ByteView& image, uint64_t* skeleton_size) {
  *skeleton_size = 0;
  size_t at = 0;
  bool moov = false;
  uint32_t size = 0;
  while (image.U32Big(at, &size) && image.Contains(at, kAtomHeader) && size >= kAtomHeader &&
         image.Contains(at, size)) {
    if (IsMoov(image, at)) {
      moov = true;
      *skeleton_size += size;
    } else {
      *skeleton_size += kAtomHeader;
    }
    at += size;
  }
  return moov && OnlyPadding(image, at);
}

}  // namespace

ResultCode MovieImage::Open(const ByteView& image) {
  uint64_t size = 0;
  whole_ = MeasureWholeMovie(image, &size);
  if (!whole_) {
    skeleton_ = image;
    return XIF_OK;
  }
  if (size == 0 || size > image.size()) return XIF_ERR_FORMAT;  // cannot happen: the skeleton is a part
  if (!block_.Allocate(static_cast<uint32_t>(size))) return XIF_ERR_MEMORY;
  locked_ = LockedBlock(block_.get());
  if (!locked_.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked_.Bytes());
  size_t at = 0;
  uint32_t atom = 0;
  while (w.position() < size && image.U32Big(at, &atom)) {
    ByteView part = image.SubOrEmpty(at, IsMoov(image, at) ? atom : kAtomHeader);
    w.View(part);
    at += atom;
  }
  if (!w.ok() || w.position() != size) return XIF_ERR_FORMAT;
  skeleton_ = locked_.View(static_cast<uint32_t>(size));
  return XIF_OK;
}

}  // namespace molva
