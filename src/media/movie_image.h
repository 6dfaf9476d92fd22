// movie_image.h - a QuickTime image as the movie walk reads it, whichever
// form the caller's block holds: the loader's skeleton image (every top-
// level atom other than "moov" reduced to its 8-byte header) or the whole
// movie (as the editing file forms load it and the editing memory forms
// hand it back).
#pragma once

#include <cstdint>

#include "core/blocks.h"
#include "core/bytes.h"
#include "molva.h"

namespace molva {

class MovieImage {
 public:
  // Looks at the image: when its top-level atoms follow one another by
  // their sizes up to its end (or up to 0x1A padding bytes) and include a
  // "moov" atom, it is a whole movie and its skeleton is built in a new
  // block; otherwise the image is taken as a skeleton already. 16 when the
  // skeleton's block cannot be made or locked. The image must stay locked
  // while the object is used.
  ResultCode Open(const ByteView& image);

  // The skeleton to walk.
  const ByteView& skeleton() const { return skeleton_; }
  // Whether the image was a whole movie (only a whole movie can be
  // rewritten).
  bool whole() const { return whole_; }

 private:
  OwnedBlock block_;
  LockedBlock locked_;
  ByteView skeleton_;
  bool whole_ = false;
};

}  // namespace molva
