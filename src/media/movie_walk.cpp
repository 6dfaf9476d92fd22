// movie_walk.cpp - the QuickTime skeleton walker (see movie.h).
#include <cstring>

#include "core/scanner.h"
#include "media/movie.h"

namespace molva {
namespace {

struct Atom {
  uint32_t Size;    // as stated, counting the 8-byte header
  ByteView Header;  // the 8 header bytes
  bool Is(const char* type) const { return Header.Equals(4, type, 4); }
  bool IsAnyOf(const char* const* types, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
      if (Is(types[i])) return true;
    }
    return false;
  }
};

// Reads the atom header at position; false when it does not lie wholly
// before end (which lies inside the image).
bool ReadAtom(const ByteView& image, uint64_t position, uint64_t end, Atom* atom) {
  if (end < 8 || position > end - 8) return false;
  return image.Sub(static_cast<size_t>(position), 8, &atom->Header) && atom->Header.U32Big(0, &atom->Size);
}

// Containers whose children follow in the same flat loop.
constexpr const char* kEntered[] = {"edts", "mdia", "minf", "dinf", "stbl"};
// Atoms passed over by their size.
constexpr const char* kPassed[] = {"tkhd", "elst", "mdhd", "hdlr", "vmhd", "dref", "stsd", "stts", "stss",
                                   "stsc", "stsz", "stco", "smhd", "free", "skip", "wide", "pnot", "tref"};

// Walks the content of the movie atom, [start, end), as one flat loop.
ResultCode WalkMovieAtom(const ByteView& image, uint64_t start, uint64_t end, MovieFlags& flags,
                         ImageRecord& record) {
  uint64_t position = start;
  Atom atom;
  while (flags.MovieDone == 0 && ReadAtom(image, position, end, &atom)) {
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
    } else if (atom.IsAnyOf(kEntered, sizeof kEntered / sizeof kEntered[0])) {
    } else if (atom.IsAnyOf(kPassed, sizeof kPassed / sizeof kPassed[0])) {
      pass_over = true;
    } else if (atom.Is("udta")) {
      flags.InUserData = 1;
    } else if (atom.Is("KEST") && flags.InUserData != 0) {
      ByteView content;
      image.Sub(static_cast<size_t>(position + 8), static_cast<size_t>(end - position - 8), &content);
      ResultCode r = ScanKestContent(content, flags.Scan, record);
      if (r != XIF_OK) {
        flags.InUserData = 0;
        return r;
      }
      flags.KestScanned = 1;
      flags.MovieDone = 1;
    } else if (atom.Is("KEST")) {
      flags.InUserData = 0;
      pass_over = true;
    } else {
      return XIF_ERR_FORMAT;
    }
    if (pass_over) {
      if (atom.Size < 8) return XIF_ERR_FORMAT;
      position += atom.Size;
    } else {
      position += 8;
    }
  }
  return XIF_OK;
}

}  // namespace

void ClearForMovieWalk(MovieFlags& flags, ImageRecord& record) {
  ScanState scan = flags.Scan;
  ClearForJpegParse(scan, record);
  std::memset(&flags, 0, sizeof flags);
  flags.Scan = scan;
}

ResultCode WalkMovie(const ByteView& image, MovieFlags& flags, ImageRecord& record) {
  if (!image.Equals(4, "ftyp", 4)) return XIF_ERR_FORMAT;
  if (flags.MovieDone != 0) return XIF_OK;
  uint64_t position = 0;
  Atom atom;
  while (flags.MovieDone == 0 && ReadAtom(image, position, image.size(), &atom)) {
    if (atom.Is("ftyp")) {
      flags.FtypSeen = 1;
      position += 8;
    } else if (atom.Is("mdat")) {
      flags.MdatSeen = 1;
      position += 8;
    } else if (atom.Is("moov")) {
      if (atom.Size < 8) return XIF_ERR_FORMAT;
      const uint64_t stated_end = position + atom.Size;
      const uint64_t end = stated_end < image.size() ? stated_end : image.size();
      ResultCode r = WalkMovieAtom(image, position + 8, end, flags, record);
      if (r != XIF_OK) return r;
      flags.MovieDone = 1;
      position = stated_end;
    } else {
      return XIF_ERR_FORMAT;
    }
  }
  return XIF_OK;
}

}  // namespace molva
