// dib_to_file.cpp - DibToFile: a complete JPEG file from a DIB of any bit
// count.
//
// The rows reach the encoder's row callback through the bytes-per-row
// pointer it is given: that value is the first member of this call's own
// state, so DibToFile keeps nothing process-wide and may run inside a
// conversion that holds the drivers' state.
#include <cstddef>

#include "core/blocks.h"
#include "image/codec/codec.h"
#include "image/codec/dib_source.h"

namespace molva::image::codec {
namespace {

struct RowSource {
  uint32_t bytes_per_row;  // first: the encoder is given its address
  const SourceDib* dib;
  uint32_t next_row;
};
static_assert(offsetof(RowSource, bytes_per_row) == 0);

uint32_t NextRow(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t, uint32_t) {
  const auto* source = reinterpret_cast<const RowSource*>(bytes_per_row);
  auto* self = const_cast<RowSource*>(source);
  if (self->next_row >= self->dib->rows) return 0;
  BgrToYccRow(destination, Row(*self->dib, self->next_row++), self->dib->width);
  return 1;
}

uint32_t EncodeToFile(platform::FileHandle file, const SourceDib& dib, const EncodeParams* params) {
  if (dib.width > 0xFFFF || dib.rows > 0xFFFF) return kFailed;
  RowSource source{dib.width * 3, &dib, 0};
  EncodeImageDesc image = MakeEncodeImageDesc(dib.width, dib.rows);
  EncodeParams jfif = *params;
  jfif.mode = 1;
  JpegEncoder* encoder = nullptr;
  if (JpegEncodeOpen(&jfif, &image, NextRow, &source.bytes_per_row, &encoder) != kOk) return kFailed;
  uint8_t chunk[1920];
  uint32_t status = kChunkMore;
  while (status == kChunkMore) {
    uint32_t count = 0;
    status = JpegEncodeChunk(encoder, chunk, sizeof chunk, &count);
    uint32_t written = 0;
    if (status == kChunkFailed || !platform::FileWrite(file, chunk, count, &written) || written != count) {
      status = kChunkFailed;
    }
  }
  JpegEncodeClose(encoder);
  return status == kChunkDone ? kOk : kFailed;
}

}  // namespace

uint32_t DibToFile(const char* path, MemBlock source, uint32_t, uint32_t, const FileWriteParams*,
                   const EncodeParams* params) {
  if (path == nullptr || *path == '\0' || params == nullptr) return kFailed;
  OwnedBlock full;
  if (DibToFullColor(0, source, full.Receive(), 0, 0) != kOk) return kFailed;
  LockedPixels block(full ? full.get() : source);
  if (!block.ok()) return kFailed;
  SourceDib dib;
  if (!ParseDib(block, &dib) || dib.header.bit_count != 24) return kFailed;
  platform::FileHandle file = platform::FileCreateNew(path);
  if (file == platform::kInvalidFile) return kFailed;
  uint32_t status = EncodeToFile(file, dib, params);
  platform::FileClose(file);
  if (status != kOk) platform::FileDelete(path);
  return status;
}

}  // namespace molva::image::codec
