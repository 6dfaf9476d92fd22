// movie_walk.cpp - the QuickTime skeleton walker (see movie.h).
#include <cstring>

#include "core/scanner.h"
#include "media/atoms.h"
#include "media/movie.h"

namespace molva {
namespace {

// Atoms passed over by their size.
constexpr const char* kPassed[] = {"tkhd", "elst", "mdhd", "hdlr", "vmhd", "dref", "stsd", "stts", "stss",
                                   "stsc", "stsz", "stco", "smhd", "free", "skip", "wide", "pnot", "tref"};

bool IsPassed(const Atom& atom) {
  for (const char* type : kPassed) {
    if (atom.Is(type)) return true;
  }
  return false;
}

// Walks the content of the movie atom, [start, end), as one flat loop: the
// containers of IsKestContainer are entered by stepping over their header
// alone, so that their children follow in the same loop.
ResultCode WalkMovieAtom(const ByteView& image, uint64_t start, uint64_t end, const MakerReaders& readers,
                         MovieFlags& flags, ImageRecord& record) {
  uint64_t position = start;
  Atom atom;
  // When no further atom header can be read, the loop ends with XIF_OK, so a movie without "KEST"
  // is no error.
  while (flags.MovieDone == 0 && ReadAtomHeader(image, position, end, &atom)) {
    bool pass_over = false;
    if (atom.Is("mvhd")) {
      flags.MvhdSeen = 1;
      pass_over = true;
    } else if (atom.Is("trak")) {
      if (flags.FirstTrak != 0) {
        flags.SecondTrak = 1;
      } else {
        flags.FirstTrak = 1;
      }
    } else if (atom.Is("udta")) {
      // The flat loop does not notice where a container ends, so the flag also holds for atoms
      // behind this "udta".
      flags.InUserData = 1;
    } else if (IsKestContainer(atom)) {
      // entered: its children follow
    } else if (IsPassed(atom)) {
      pass_over = true;
    } else if (atom.Is("KEST") && flags.InUserData != 0) {
      ByteView content;
      // The content runs to the end of the movie atom; the stated size of "KEST" is not consulted.
      content = image.SubOrEmpty(static_cast<size_t>(position + kAtomHeader),
                                 static_cast<size_t>(end - position - kAtomHeader));
      ResultCode r = ScanKestContent(content, readers, flags.Scan, record);
      if (r != XIF_OK) {
        flags.InUserData = 0;
        return r;
      }
      flags.KestScanned = 1;
      // This ends the loop here and the one in WalkMovie as well.
      flags.MovieDone = 1;
    } else if (atom.Is("KEST")) {
      flags.InUserData = 0;
      pass_over = true;
    } else {
      return XIF_ERR_FORMAT;
    }
    if (pass_over) {
      // A stated size of 0 would leave the position where it is and repeat the same atom forever.
      if (atom.stated < kAtomHeader) return XIF_ERR_FORMAT;
      position += atom.stated;
    } else {
      // Only the header is stepped over: a "trak" at 100 stating 500 bytes continues at 108, with
      // its first child.
      position += kAtomHeader;
    }
  }
  return XIF_OK;
}

}  // namespace

void ClearForMovieWalk(MovieFlags& flags, ImageRecord& record) {
  // The scan state is cleared in a copy, because the memset below would wipe the caller's options
  // that ClearForJpegParse keeps.
  ScanState scan = flags.Scan;
  ClearForJpegParse(scan, record);
  std::memset(&flags, 0, sizeof flags);
  flags.Scan = scan;
}

ResultCode WalkMovie(const ByteView& image, const MakerReaders& readers, MovieFlags& flags,
                     ImageRecord& record) {
  if (!image.Equals(4, "ftyp", 4)) return XIF_ERR_FORMAT;
  if (flags.MovieDone != 0) return XIF_OK;
  uint64_t position = 0;
  Atom atom;
  while (flags.MovieDone == 0 && ReadAtomHeader(image, position, image.size(), &atom)) {
    if (atom.Is("ftyp")) {
      flags.FtypSeen = 1;
      // The stated size describes the atom in the file, not in the skeleton: a "ftyp" at 0 stating
      // 20 bytes is followed by the next atom at 8.
      position += kAtomHeader;
    } else if (atom.Is("mdat")) {
      flags.MdatSeen = 1;
      position += kAtomHeader;
    } else if (atom.Is("moov")) {
      if (atom.stated < kAtomHeader) return XIF_ERR_FORMAT;
      const uint64_t stated_end = position + atom.stated;
      // With "moov" at 16 stating 1000 bytes in a 600-byte image, the content walked is [24, 600).
      const uint64_t end = stated_end < image.size() ? stated_end : image.size();
      ResultCode r = WalkMovieAtom(image, position + kAtomHeader, end, readers, flags, record);
      if (r != XIF_OK) return r;
      // Set even when no "KEST" was met, so atoms behind "moov" are not looked at.
      flags.MovieDone = 1;
      position = stated_end;
    } else {
      return XIF_ERR_FORMAT;
    }
  }
  return XIF_OK;
}

}  // namespace molva
