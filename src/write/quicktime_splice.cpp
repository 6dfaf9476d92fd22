// quicktime_splice.cpp - a QuickTime image with a new payload in the maker's
// KEST atom (see splice.h).
//
// The KEST atom is found by the one walk that also tells the loss report
// what is rewritten (FindKestAtom): the bytes before it are copied as they
// stand, with the sizes of the atoms that hold it moved by the change of
// its size, then the new atom, the rest of the movie atom, and the whole
// top-level atoms behind it.
#include "core/blocks.h"
#include "core/bytes.h"
#include "media/atoms.h"
#include "write/output_block.h"
#include "write/splice.h"

namespace molva {
namespace {

// The new KEST atom: the payload block, then the clip bytes when a clip is
// given, else the old payload's bytes behind its first scan_position bytes.
ResultCode WriteKest(ByteWriter& w, const ByteView& image, const KestPlace& place, const ByteView& payload,
                     const ByteView& clip, uint32_t scan_position, int64_t* delta) {
  ByteView old_payload = image.SubOrEmpty(place.kest + kAtomHeader, place.kest_size - kAtomHeader);
  ByteView tail = clip;
  if (clip.empty()) {
    if (scan_position > old_payload.size()) return XIF_ERR_FORMAT;
    tail = old_payload.FromOrEmpty(scan_position);
  }
  const uint64_t new_size = uint64_t{kAtomHeader} + payload.size() + tail.size();
  if (new_size > UINT32_MAX) return XIF_ERR_FORMAT;
  w.U32(static_cast<uint32_t>(new_size));
  w.Bytes("KEST", 4);
  w.View(payload);
  w.View(tail);
  *delta = static_cast<int64_t>(new_size) - place.kest_size;
  return XIF_OK;
}

}  // namespace

ResultCode ReplaceQuickTimeExif(MemBlock image_block, uint32_t image_size, MemBlock payload_block,
                                uint32_t payload_size, const ByteView& clip, uint32_t scan_position,
                                MemBlock* out, uint32_t* out_size) {
  *out = 0;
  *out_size = 0;
  LockedBlock image_lock, payload_lock;
  ByteView image, payload;
  ResultCode result = LockInput(image_block, image_size, &image_lock, &image);
  if (result != XIF_OK) return result;
  result = LockInput(payload_block, payload_size, &payload_lock, &payload);
  if (result != XIF_OK) return result;
  KestPlace place;
  result = FindKestAtom(image, &place);
  if (result != XIF_OK) return result;

  PaddedImage rebuilt;
  result = rebuilt.Open(uint64_t{image.size()} + payload.size() + clip.size());
  if (result != XIF_OK) return result;
  ByteWriter& w = rebuilt.writer();
  w.View(image.FirstUpTo(place.kest));
  int64_t delta = 0;
  result = WriteKest(w, image, place, payload, clip, scan_position, &delta);
  if (result != XIF_OK) return result;
  w.View(image.FromOrEmpty(place.kest + place.kest_size)
             .FirstUpTo(place.moov_end - (place.kest + place.kest_size)));
  // The atoms that hold KEST grow or shrink with it.
  const size_t end = w.position();
  for (int i = 0; i < place.enclosing_count; ++i) {
    const int64_t size = int64_t{place.enclosing_size[i]} + delta;
    if (size < kAtomHeader || size > int64_t{UINT32_MAX}) return XIF_ERR_FORMAT;
    w.Seek(place.enclosing[i]);
    w.U32(static_cast<uint32_t>(size));
  }
  w.Seek(end);
  // Behind the movie atom: whole atoms are kept, trailing bytes that form
  // none (old padding) are dropped. Moving media data would break the
  // tracks' chunk offsets into it.
  for (size_t at = place.moov_end; at < image.size();) {
    Atom atom;
    if (!ReadTopLevelAtom(image, at, &atom)) break;
    if (atom.Is("mdat") && delta != 0) return XIF_ERR_FORMAT;
    w.View(image.FromOrEmpty(at).FirstUpTo(static_cast<size_t>(atom.size)));
    at += static_cast<size_t>(atom.size);
  }
  return rebuilt.Finish(out, out_size);
}

}  // namespace molva
