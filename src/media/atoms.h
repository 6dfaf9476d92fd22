// atoms.h - the atoms of a QuickTime image through the bounded reader: the
// 8-byte atom header, and the one walk to the maker's KEST atom that the
// KEST rebuild rewrites and the loss report judges (so that both mean the
// same atom), with the nesting limit of that walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "molva.h"

namespace molva {

inline constexpr uint32_t kAtomHeader = 8;  // a big-endian size counting the header, then the type
// The containers below "moov" that the walk to KEST enters, at most.
inline constexpr int kMaxAtomDepth = 16;

// The header of the atom at `at` in the image.
struct Atom {
  size_t offset = 0;
  uint32_t stated = 0;  // the size field as it stands
  uint64_t size = 0;    // the size in bytes (for a top-level atom with its 0 and 1 forms resolved)
  ByteView header;      // the 8 header bytes

  bool Is(const char* type) const { return header.Equals(4, type, 4); }
};

// The header at `at`, when its 8 bytes lie before `end` (which lies inside
// the image); the size is the stated one, unchecked.
bool ReadAtomHeader(const ByteView& image, uint64_t at, uint64_t end, Atom* atom);

// A top-level atom: its size 0 stands for "to the end of the file", 1 for
// a 64-bit size behind the type (at least 16). False when it is no atom:
// the header is cut, or the size is below the header's or runs past the
// image end.
bool ReadTopLevelAtom(const ByteView& image, size_t at, Atom* atom);

// The atoms of "moov" that the walk to KEST enters: "trak", "edts", "mdia",
// "minf", "dinf", "stbl" and "udta".
bool IsKestContainer(const Atom& atom);

// Where the KEST atom of a movie lies, with the atoms that hold it.
struct KestPlace {
  size_t kest = 0;  // offset of the KEST atom
  uint32_t kest_size = 0;
  // The headers of the atoms around KEST, "moov" first (their sizes change
  // with the KEST size).
  size_t enclosing[kMaxAtomDepth + 1] = {};
  uint32_t enclosing_size[kMaxAtomDepth + 1] = {};
  int enclosing_count = 0;
  size_t moov_end = 0;  // behind the "moov" atom that holds KEST
};

// The KEST atom that the rebuild rewrites: the first one met, in file
// order, after a "udta" atom was entered, entering the top-level "moov"
// atoms and the containers of IsKestContainer. XIF_ERR_FORMAT when a
// top-level atom before it is no atom (ReadTopLevelAtom), a "moov" atom
// states its size in the 0 or 1 form, an atom inside one has a size below
// 8 or beyond its container, the containers nest deeper than
// kMaxAtomDepth, or there is no such KEST atom.
ResultCode FindKestAtom(const ByteView& image, KestPlace* place);

}  // namespace molva
