// atoms.cpp - QuickTime atom headers and the walk to KEST (see atoms.h).
#include "media/atoms.h"

#include <initializer_list>

namespace molva {
namespace {

// The walk through the atoms inside "moov". in_user_data stays set once a
// "udta" atom was entered, as the movie walk that reads KEST keeps it.
struct KestSearch {
  const ByteView& image;
  KestPlace* place;
  bool in_user_data = false;
};

// What a level answers when it holds no KEST atom.
constexpr ResultCode kNotFoundHere = 0xFFFFFFFFu;

// The atoms of [begin, end) at `depth` (the children of moov are at depth
// 1; a container found there is enclosing[depth]): XIF_OK with the place
// filled when KEST is found, kNotFoundHere, or XIF_ERR_FORMAT.
ResultCode SearchLevel(KestSearch& search, size_t begin, size_t end, int depth) {
  size_t at = begin;
  // Bytes the container counts but that form no atom end the level.
  while (end - at >= kAtomHeader) {
    Atom atom;
    ReadAtomHeader(search.image, at, end, &atom);
    if (atom.stated < kAtomHeader || atom.stated > end - at) return XIF_ERR_FORMAT;
    if (atom.Is("KEST") && search.in_user_data) {
      search.place->kest = at;
      search.place->kest_size = atom.stated;
      search.place->enclosing_count = depth;  // moov and the containers below it
      return XIF_OK;
    }
    if (IsKestContainer(atom)) {
      if (depth >= kMaxAtomDepth) return XIF_ERR_FORMAT;
      if (atom.Is("udta")) search.in_user_data = true;
      const ResultCode result = SearchLevel(search, at + kAtomHeader, at + atom.stated, depth + 1);
      if (result != kNotFoundHere) {
        if (result == XIF_OK) {
          KestPlace& p = *search.place;
          p.enclosing[depth] = at;
          p.enclosing_size[depth] = atom.stated;
        }
        return result;
      }
    }
    at += atom.stated;
  }
  return kNotFoundHere;
}

}  // namespace

bool ReadAtomHeader(const ByteView& image, uint64_t at, uint64_t end, Atom* atom) {
  if (end < kAtomHeader || at > end - kAtomHeader) return false;
  if (!image.Sub(static_cast<size_t>(at), kAtomHeader, &atom->header)) return false;
  atom->offset = static_cast<size_t>(at);
  atom->stated = atom->header.U32OrZero(0, ByteOrder::kBig);
  atom->size = atom->stated;
  return true;
}

bool ReadTopLevelAtom(const ByteView& image, size_t at, Atom* atom) {
  if (!ReadAtomHeader(image, at, image.size(), atom)) return false;
  const size_t left = image.size() - at;
  if (atom->stated == 0) {
    atom->size = left;
    return true;
  }
  if (atom->stated == 1) {
    uint32_t high = 0, low = 0;
    if (!image.U32Big(at + 8, &high) || !image.U32Big(at + 12, &low)) return false;
    atom->size = (uint64_t{high} << 32) | low;
    return atom->size >= 16 && atom->size <= left;
  }
  return atom->stated >= kAtomHeader && atom->stated <= left;
}

bool IsKestContainer(const Atom& atom) {
  for (const char* type : {"trak", "edts", "mdia", "minf", "dinf", "stbl", "udta"}) {
    if (atom.Is(type)) return true;
  }
  return false;
}

ResultCode FindKestAtom(const ByteView& image, KestPlace* place) {
  *place = KestPlace();
  KestSearch search{image, place};
  size_t at = 0;
  while (at < image.size()) {
    Atom atom;
    if (!ReadTopLevelAtom(image, at, &atom)) return XIF_ERR_FORMAT;
    if (atom.Is("moov")) {
      // A moov atom stated "to the end of the file" or with a 64-bit size is
      // not rewritten.
      if (atom.stated != atom.size) return XIF_ERR_FORMAT;
      const ResultCode result = SearchLevel(search, at + kAtomHeader, at + atom.stated, 1);
      if (result == XIF_OK) {
        place->enclosing[0] = at;
        place->enclosing_size[0] = atom.stated;
        place->moov_end = at + atom.stated;
        return XIF_OK;
      }
      if (result != kNotFoundHere) return result;
    }
    at += static_cast<size_t>(atom.size);
  }
  return XIF_ERR_FORMAT;
}

}  // namespace molva
