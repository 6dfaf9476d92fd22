// maker_note.cpp - placeholder until the maker-note reader and builder
// land: no maker note is recognised, and the recorded bytes are written
// back as they are.
#include "maker/maker_note.h"

#include <cstring>

namespace molva {

ResultCode ReadMakerNote(const ByteView&, uint32_t, MakerNoteFlags& flags, MakerNoteRecord& record) {
  std::memset(&flags, 0, sizeof flags);
  std::memset(&record, 0, sizeof record);
  return XIF_ERR_NO_ITEM;
}

ResultCode BuildMakerNote(ExifIfdRecord&, uint32_t, const uint32_t*) { return XIF_OK; }

}  // namespace molva
