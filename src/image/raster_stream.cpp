// raster_stream.cpp - EncodeRasterPieces and EncodeRasterToBlock (see
// raster_stream.h).
#include "image/raster_stream.h"

#include <vector>

#include "core/blocks.h"
#include "image/dib.h"

namespace molva::image {
namespace {

// The encoder, closed (and forgotten by the feed) when it goes.
class Encoder {
 public:
  explicit Encoder(ConversionState& state) : state_(state) {}
  ~Encoder() {
    // Close comes before the feed's pointers are cleared, and the raster they point into is still
    // locked at this time, because EncodeRasterPieces declares its lock before the Encoder.
    codec::JpegEncodeClose(state_.encoder);
    state_.encoder = nullptr;
    state_.row_cursor = state_.rows_end = nullptr;
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

 private:
  ConversionState& state_;
};

}  // namespace

ResultCode EncodeRasterPieces(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                              uint32_t height, const StreamPiece& piece) {
  LockedPixels rows(raster);
  if (!rows.ok()) return XIF_ERR_MEMORY;
  // The rows are packed without padding, three bytes a pixel: 640 x 480 needs 921600 bytes. The
  // encoder reads through the row callback, so the size has to be settled before it starts.
  if (width == 0 || height == 0 || uint64_t{width} * 3 * height > rows.size()) return XIF_ERR_PARAM;
  StartEncoderFeed(state, rows.data(), width * 3, height);
  // From here on every return closes the encoder, a failed open included.
  Encoder scope(state);
  const codec::EncodeParams params = codec::MakeEncodeParams(quality, 0);
  const codec::EncodeImageDesc image = codec::MakeEncodeImageDesc(width, height);
  if (codec::JpegEncodeOpen(&params, &image, EncoderRowCallback, &state.bytes_per_row, &state.encoder) !=
      codec::kOk) {
    return XIF_ERR_ENCODER;
  }
  for (;;) {
    uint32_t count = 0;
    const uint32_t status = codec::JpegEncodeChunk(state.encoder, state.chunk, kChunkBufferSize, &count);
    if (status != codec::kChunkMore && status != codec::kChunkDone) return XIF_ERR_ENCODER;
    // The same buffer is filled again on the next round, so piece must use or copy the bytes
    // before it returns. The last chunk is handed over too, before the end is tested.
    const ResultCode result = piece(state.chunk, count);
    if (result != XIF_OK) return result;
    if (status == codec::kChunkDone) return XIF_OK;
  }
}

ResultCode EncodeRasterToBlock(ConversionState& state, MemBlock raster, uint16_t quality, uint32_t width,
                               uint32_t height, MemBlock* jpeg, uint32_t* jpeg_size) {
  std::vector<uint8_t> stream;
  ResultCode result = EncodeRasterPieces(state, raster, quality, width, height,
                                         [&](const uint8_t* bytes, uint32_t count) -> ResultCode {
                                           // Keeps the total within the 32-bit size: with
                                           // 0xFFFFFFF0 bytes held, 15 more are taken and 16 are
                                           // refused.
                                           if (count > 0xFFFFFFFFu - stream.size()) return XIF_ERR_MEMORY;
                                           stream.insert(stream.end(), bytes, bytes + count);
                                           return XIF_OK;
                                         });
  if (result != XIF_OK) return result;
  OwnedBlock out;
  const auto size = static_cast<uint32_t>(stream.size());
  // The size is known only once the stream has ended, which is why it is gathered in the vector
  // first.
  if (!out.Allocate(size)) return XIF_ERR_MEMORY;
  LockedBlock bytes(out.get());
  if (!bytes.ok() || !bytes.Bytes().PutBytes(0, stream.data(), size)) return XIF_ERR_MEMORY;
  // Unlocked before the block passes to the caller. *jpeg and *jpeg_size are written only after
  // everything has succeeded.
  bytes.Unlock();
  *jpeg = out.Release();
  *jpeg_size = size;
  return XIF_OK;
}

}  // namespace molva::image
