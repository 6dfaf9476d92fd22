// movie.h - the walk of a QuickTime skeleton image (the loader's image in
// which every top-level atom other than "moov" is only its 8-byte header):
// the top-level "ftyp", "mdat" and "moov" atoms, the atoms inside "moov",
// and the maker's user-data atom "KEST", whose content (a run of JPEG
// marker segments: the Exif APP1 and the KMETA APP5 segments, and a clip
// image behind them) the segment scanner reads into an ImageRecord.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/maker_readers.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

struct MovieFlags {
  uint32_t FtypSeen;
  uint32_t MdatSeen;
  uint32_t MovieDone;  // 1 after "moov" was walked, or once "KEST" was scanned
  uint32_t MvhdSeen;
  uint32_t FirstTrak;    // the first "trak" met
  uint32_t SecondTrak;   // a second "trak" met
  uint32_t InUserData;   // 1 after a "udta" was met; cleared by a "KEST" before any "udta"
                         // and by a failed scan of "KEST"
  uint32_t KestScanned;  // 1 once the content of a "KEST" inside "udta" was scanned
  ScanState Scan;        // the scan of the "KEST" content
};

static_assert(sizeof(MovieFlags) == 32 + sizeof(ScanState), "MovieFlags layout");

// Zero-fills the movie flags and clears the scan state and the record for
// the scan of "KEST" (ClearForJpegParse: the caller's options in them are
// kept). Call it before the first walk.
void ClearForMovieWalk(MovieFlags& flags, ImageRecord& record);

// Walks a skeleton image; the KEST content goes to ScanKestContent with the
// readers given. A walk after MovieDone was set does nothing.
// XIF_ERR_FORMAT when bytes 4 to 7 are not "ftyp", a top-level atom is
// neither "ftyp", "mdat" nor "moov", an atom inside "moov" is of a type the
// walk does not know, or an atom that is passed over by its size (or
// "moov" itself) states a size below 8. The scanner's failure on the
// "KEST" content is returned as it is. The walk ends behind "moov"; a
// "moov" reaching beyond the image is walked up to the image end, and the
// "KEST" content is scanned from behind its header to the end of "moov"
// (or of the image). On success the record may own a thumbnail block
// (ReleaseRecord), also after a failure of the scan.
ResultCode WalkMovie(const ByteView& image, const MakerReaders& readers, MovieFlags& flags,
                     ImageRecord& record);

}  // namespace molva
