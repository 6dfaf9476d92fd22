// readers.h - the maker's readers for the JPEG scan and the IFD reader
// (core/maker_readers.h): the KMETA APP5 reader (kmeta.h), the free-area
// walk (kmeta.h) and the maker note's clip-image tags (maker_note.h).
#pragma once

#include "core/maker_readers.h"

namespace molva {

extern const MakerReaders kMakerReaders;

}  // namespace molva
