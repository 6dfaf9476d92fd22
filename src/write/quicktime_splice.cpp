// quicktime_splice.cpp - a QuickTime image with a new payload in the maker's
// KEST atom (see splice.h).
//
// The walk enters the same containers as the movie walk that read the KEST
// atom, so that the atom rewritten is the atom that was read. Every atom it
// does not enter is copied whole; once KEST is rewritten, the rest of each
// enclosing atom is copied as it stands and the enclosing sizes are moved by
// the change of the KEST size.
#include <cstring>

#include "core/blocks.h"
#include "core/bytes.h"
#include "write/output_block.h"
#include "write/splice.h"

namespace molva {
namespace {

constexpr uint32_t kAtomHeader = 8;
constexpr int kMaxAtomDepth = 16;

struct KestEdit {
  ByteView image;
  ByteView payload;  // the new segments
  ByteView clip;
  uint32_t scan_position = 0;
  ByteWriter* w = nullptr;
  bool in_user_data = false;  // a "udta" atom was entered
  bool done = false;          // KEST rewritten
  int64_t delta = 0;          // new KEST size - old KEST size
  bool fault = false;         // a copy outside the image was asked for (a fault of the walk)
};

bool TypeIs(const ByteView& image, size_t at, const char* type) { return image.Equals(at + 4, type, 4); }

bool IsMovieContainer(const ByteView& image, size_t at) {
  for (const char* type : {"trak", "edts", "mdia", "minf", "dinf", "stbl", "udta"}) {
    if (TypeIs(image, at, type)) return true;
  }
  return false;
}

void Copy(KestEdit& e, size_t offset, size_t size) {
  ByteView part;
  if (!e.image.Sub(offset, size, &part)) {
    e.fault = true;
    return;
  }
  e.w->View(part);
}

// Moves the size field written at header_out by the KEST size change.
ResultCode PatchSize(KestEdit& e, size_t header_out, uint32_t old_size) {
  const int64_t size = int64_t{old_size} + e.delta;
  if (size < kAtomHeader || size > int64_t{UINT32_MAX}) return XIF_ERR_FORMAT;
  const size_t here = e.w->position();
  e.w->Seek(header_out);
  e.w->U32(static_cast<uint32_t>(size));
  e.w->Seek(here);
  return XIF_OK;
}

ResultCode WriteKest(KestEdit& e, size_t at, uint32_t size) {
  ByteView old_payload;
  e.image.Sub(at + kAtomHeader, size - kAtomHeader, &old_payload);
  ByteView tail = e.clip;
  if (e.clip.empty()) {
    if (e.scan_position > old_payload.size()) return XIF_ERR_FORMAT;
    tail = old_payload.From(e.scan_position);
  }
  const uint64_t new_size = uint64_t{kAtomHeader} + e.payload.size() + tail.size();
  if (new_size > UINT32_MAX) return XIF_ERR_FORMAT;
  e.w->U32(static_cast<uint32_t>(new_size));
  e.w->Bytes("KEST", 4);
  e.w->View(e.payload);
  e.w->View(tail);
  e.delta = static_cast<int64_t>(new_size) - size;
  e.done = true;
  return XIF_OK;
}

// Copies the atoms of [begin, end) inside the movie atom.
ResultCode CopyMovieLevel(KestEdit& e, size_t begin, size_t end, int depth) {
  size_t at = begin;
  while (at < end) {
    if (end - at < kAtomHeader) {  // bytes the container counts but that form no atom
      Copy(e, at, end - at);
      return XIF_OK;
    }
    uint32_t size = 0;
    e.image.U32Big(at, &size);
    if (size < kAtomHeader || size > end - at) return XIF_ERR_FORMAT;
    if (TypeIs(e.image, at, "KEST") && e.in_user_data) {
      ResultCode result = WriteKest(e, at, size);
      if (result != XIF_OK) return result;
      Copy(e, at + size, end - (at + size));
      return XIF_OK;
    }
    if (IsMovieContainer(e.image, at)) {
      if (depth >= kMaxAtomDepth) return XIF_ERR_FORMAT;
      if (TypeIs(e.image, at, "udta")) e.in_user_data = true;
      const size_t header_out = e.w->position();
      Copy(e, at, kAtomHeader);
      ResultCode result = CopyMovieLevel(e, at + kAtomHeader, at + size, depth + 1);
      if (result != XIF_OK) return result;
      if (e.done) {
        result = PatchSize(e, header_out, size);
        if (result != XIF_OK) return result;
        Copy(e, at + size, end - (at + size));
        return XIF_OK;
      }
    } else {
      Copy(e, at, size);
    }
    at += size;
  }
  return XIF_OK;
}

// The size of the top-level atom at `at`: 0 stands for "to the end of the
// file", 1 for a 64-bit size behind the type. False when it is no atom.
bool TopLevelAtomSize(const ByteView& image, size_t at, uint64_t* size) {
  const size_t left = image.size() - at;
  uint32_t size32 = 0;
  if (left < kAtomHeader || !image.U32Big(at, &size32)) return false;
  if (size32 == 0) {
    *size = left;
    return true;
  }
  if (size32 == 1) {
    uint32_t high = 0, low = 0;
    if (!image.U32Big(at + 8, &high) || !image.U32Big(at + 12, &low)) return false;
    *size = (uint64_t{high} << 32) | low;
    return *size >= 16 && *size <= left;
  }
  *size = size32;
  return size32 >= kAtomHeader && size32 <= left;
}

}  // namespace

ResultCode ReplaceQuickTimeExif(MemBlock image_block, uint32_t image_size, MemBlock payload_block,
                                uint32_t payload_size, const ByteView& clip, uint32_t scan_position,
                                MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  LockedBlock image_lock, payload_lock;
  KestEdit e;
  ResultCode result = LockInput(image_block, image_size, &image_lock, &e.image);
  if (result != XIF_OK) return result;
  result = LockInput(payload_block, payload_size, &payload_lock, &e.payload);
  if (result != XIF_OK) return result;
  e.clip = clip;
  e.scan_position = scan_position;

  PaddedImage rebuilt;
  result = rebuilt.Open(uint64_t{e.image.size()} + e.payload.size() + clip.size());
  if (result != XIF_OK) return result;
  e.w = &rebuilt.writer();

  size_t at = 0;
  while (at < e.image.size()) {
    uint64_t size = 0;
    const bool atom = TopLevelAtomSize(e.image, at, &size);
    if (e.done) {
      // Behind the movie atom: whole atoms are kept, trailing bytes that
      // form none (old padding) are dropped. Moving media data would break
      // the tracks' chunk offsets into it.
      if (!atom) break;
      if (TypeIs(e.image, at, "mdat") && e.delta != 0) return XIF_ERR_FORMAT;
      Copy(e, at, size);
    } else if (!atom) {
      return XIF_ERR_FORMAT;
    } else if (TypeIs(e.image, at, "moov")) {
      // A moov atom stated "to the end of the file" or with a 64-bit size
      // is not rewritten here; such files are refused.
      uint32_t size32 = 0;
      e.image.U32Big(at, &size32);
      if (size32 != size) return XIF_ERR_FORMAT;
      const size_t header_out = e.w->position();
      Copy(e, at, kAtomHeader);
      result = CopyMovieLevel(e, at + kAtomHeader, at + size, 1);
      if (result != XIF_OK) return result;
      if (e.done) {
        result = PatchSize(e, header_out, size32);
        if (result != XIF_OK) return result;
      }
    } else {
      Copy(e, at, size);
    }
    at += size;
  }
  if (!e.done || e.fault) return XIF_ERR_FORMAT;
  return rebuilt.Finish(out, out_size);
}

}  // namespace molva
