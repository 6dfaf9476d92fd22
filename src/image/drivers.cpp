// drivers.cpp - the codec drivers (see drivers.h).
#include "image/drivers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/blocks.h"
#include "image/conversion.h"
#include "image/dib.h"
#include "image/progress.h"
#include "platform/platform.h"

namespace molva::image {

namespace {

// The top bit of the byte is not part of the mode and is masked off, so 0x81 reads as mode 1. The
// write options below use their whole byte.
uint8_t ReadProgressMode(const ReadOptions* options) {
  return options == nullptr ? kProgressNone : static_cast<uint8_t>(options->ProgressMode & 0x7F);
}
uint8_t WriteProgressMode(const WriteOptions* options) {
  return options == nullptr ? kProgressNone : options->ProgressMode;
}

// Sizes are computed as scale x size / 8, so 8 keeps the full size. Refusing 0 and values above 8
// keeps the output from vanishing by scale alone or growing beyond the image.
bool ValidScale(uint8_t eighths) { return eighths >= 1 && eighths <= 8; }

// A colour converter, closed when it goes out of scope.
class Converter {
 public:
  // A failed open is turned into a null handle, which makes ok() the one test callers need before
  // the first Row().
  Converter(const codec::ColorDesc* target, const codec::ColorDesc& source) {
    if (codec::ColorConvOpen(target, &source, 0, &handle_) != codec::kOk) handle_ = nullptr;
  }
  ~Converter() { codec::ColorConvClose(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return handle_ != nullptr; }
  bool Row(uint8_t* destination, const uint8_t* source, uint32_t width) {
    return codec::ColorConvRow(handle_, destination, source, width) == codec::kOk;
  }

 private:
  codec::ColorConverter* handle_ = nullptr;
};

// The encoder's temporary file: created new and exclusively, kept open,
// closed and deleted when the object goes.
class TempFile {
 public:
  TempFile() = default;
  // file_ and name_ are set together in Create(), so a valid handle also means there is a name to
  // delete. The file is closed first, because deleting a file that is still open can fail.
  ~TempFile() {
    if (file_ != platform::kInvalidFile) {
      platform::FileClose(file_);
      platform::FileDelete(name_.c_str());
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // The first of "~Jpg0000.TMP" ... "~Jpg9999.TMP" in the folder for
  // temporary files that can be created new; false when none can.
  bool Create() {
    std::string folder;
    if (!platform::TempPath(&folder)) return false;
    // Any failure to create counts as a taken name and moves on to the next number, so a folder
    // that cannot be written to is tried 10000 times before the result is false.
    for (int n = 0; n <= 9999; ++n) {
      char leaf[24];
      std::snprintf(leaf, sizeof leaf, "~Jpg%04d.TMP", n);
      // No separator is added here, so the folder from TempPath has to end with one.
      std::string name = folder + leaf;
      platform::FileHandle file = platform::FileCreateNew(name.c_str());
      if (file != platform::kInvalidFile) {
        file_ = file;
        name_ = name;
        return true;
      }
    }
    return false;
  }
  platform::FileHandle file() const { return file_; }
  const std::string& name() const { return name_; }

 private:
  platform::FileHandle file_ = platform::kInvalidFile;
  std::string name_;
};

// The result of a failed or short write.
ResultCode WriteFailure() {
  // Reads the last platform error, so it must run before any other platform call can replace it.
  // In the return statement that uses it, it is evaluated before the destructors close files. A
  // short write without the disk-full error counts as a plain write error.
  return platform::LastError() == platform::kErrorDiskFull ? XIF_ERR_DISK_FULL : XIF_ERR_WRITE;
}

// The encoder, closed (and forgotten by the feed) when it goes out of scope.
class Encoder {
 public:
  explicit Encoder(ConversionState& state) : state_(state) {}
  // Besides closing the encoder this clears the row cursor, whose pointers lead into the locked
  // raster. The scope object is declared after the raster's lock and the slot, so it goes first,
  // while both the rows and the state are still held.
  ~Encoder() {
    codec::JpegEncodeClose(state_.encoder);
    state_.encoder = nullptr;
    state_.row_cursor = state_.rows_end = nullptr;
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

 private:
  ConversionState& state_;
};

// The read callback of the JPEG decoder over a block's bytes.
struct BlockSource {
  // remaining + offset stays equal to the stream's size, which the driver checks against the block
  // before the first read.
  uint32_t remaining;
  uint32_t offset;
  const uint8_t* bytes;
};

// Hands out what is left when less than wanted remains, and 0 at the end. With 10 bytes and
// requests of 4 the results are 4, 4, 2 and then 0.
uint32_t ReadBlock(void* state, uint8_t* destination, uint32_t wanted) {
  auto* s = static_cast<BlockSource*>(state);
  uint32_t n = wanted < s->remaining ? wanted : s->remaining;
  if (n > 0) std::memcpy(destination, s->bytes + s->offset, n);
  s->offset += n;
  s->remaining -= n;
  return n;
}

// The JPEG decoder, closed when it goes out of scope.
class Decoder {
 public:
  Decoder() = default;
  ~Decoder() { codec::JpegDecodeClose(handle_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  // For one open call per object: a second open through this pointer would overwrite the first
  // handle, and only the last one is closed.
  codec::JpegDecoder** receive() { return &handle_; }
  codec::JpegDecoder* get() const { return handle_; }

 private:
  codec::JpegDecoder* handle_ = nullptr;
};

// The read callback of the MMR decoder: pieces of at most the work
// buffer's size, copied into it.
struct StripSource {
  const uint8_t* data;
  uint32_t length;
  uint32_t offset;
  uint8_t* work;
  uint32_t work_size;
};

// Each call fills the same work buffer again, so a piece is valid only until the next call. With
// length 10 and a work size of 4 the pieces are 4, 4 and 2 bytes; after that the result is null
// with a count of 0. The work size must not be 0, or the data would seem to end at once.
const uint8_t* ReadStrips(void* state, uint32_t* count) {
  auto* s = static_cast<StripSource*>(state);
  uint32_t n = s->length - s->offset < s->work_size ? s->length - s->offset : s->work_size;
  *count = n;
  if (n == 0) return nullptr;
  std::memcpy(s->work, s->data + s->offset, n);
  s->offset += n;
  return s->work;
}

class MmrDecoder {
 public:
  MmrDecoder() = default;
  ~MmrDecoder() { Close(); }
  MmrDecoder(const MmrDecoder&) = delete;
  MmrDecoder& operator=(const MmrDecoder&) = delete;
  codec::MmrDecoder** receive() { return &handle_; }
  codec::MmrDecoder* get() const { return handle_; }
  // Clearing the handle makes a second call do nothing, so the driver can close early and the
  // destructor can still run on every path.
  void Close() {
    if (handle_ != nullptr) codec::MmrDecodeClose(handle_, status);
    handle_ = nullptr;
  }
  // Public because the open and chunk calls write it and the driver's loop tests it; Close()
  // passes the last value on to the codec.
  uint32_t status = 0;

 private:
  codec::MmrDecoder* handle_ = nullptr;
};

}  // namespace

// Converts row by row from blue, green, red to Y, Cb, Cr while turning the image upright. The slot
// is taken first and so released last, after the converter, the locks and the progress have gone.
ResultCode DibToEncodeRaster(MemBlock dib, MemBlock* raster, const WriteOptions* options,
                             const ProgressRecord* progress) {
  if (raster == nullptr) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_CODEC;
  LockedPixels source(dib);
  if (!source.ok()) return XIF_ERR_MEMORY;
  DibHeader header;
  if (!ReadDibHeader(source.view(), &header) || header.bit_count != 24) return XIF_ERR_FORMAT;
  // A negative height would mean rows stored top-down. It is refused, because the loop below reads
  // the rows from the bottom up.
  if (header.width <= 0 || header.height <= 0) return XIF_ERR_FORMAT;
  const auto width = static_cast<uint32_t>(header.width);
  const auto height = static_cast<uint32_t>(header.height);
  const uint32_t stride = DibStride(width, 24);
  const uint32_t dib_size = stride == 0 ? 0 : RasterSize(kDibHeaderSize, stride, height);
  // This one check covers every row pointer of the loop: header plus all padded rows must lie
  // inside the locked block.
  if (dib_size == 0 || dib_size > source.size()) return XIF_ERR_FORMAT;
  // The factor 24 is 8 rows x 3 bytes. For 10 x 10 pixels, (10 + 7) / 8 = 2 groups give 2 x 10 x
  // 24 = 480 bytes, room for 16 rows of 30; the loop fills the first 300.
  const uint64_t raster_size = uint64_t{(height + 7) / 8} * width * 24;
  if (raster_size > 0xFFFFFFFFu) return XIF_ERR_MEMORY;
  OwnedBlock out;
  if (!out.Allocate(static_cast<uint32_t>(raster_size))) return XIF_ERR_MEMORY;
  LockedPixels rows(out.get());
  if (!rows.ok()) return XIF_ERR_MEMORY;
  const codec::ColorDesc ycc = codec::YccColorDesc();
  Converter converter(&ycc, codec::BgrColorDesc());
  if (!converter.ok()) return XIF_ERR_CODEC;
  Progress report(WriteProgressMode(options), progress, DialogTemplate::kWriteTifUs,
                  DialogTemplate::kWriteTifJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  const size_t row_bytes = size_t{width} * 3;
  for (uint32_t r = 1; r <= height; ++r) {
    // r counts from 1, so r = 1 takes the last stored row, which is the top line of the picture,
    // and r = height takes the row right after the header.
    const uint8_t* from = source.data() + kDibHeaderSize + size_t{height - r} * stride;
    if (!converter.Row(rows.data() + size_t{r - 1} * row_bytes, from, width)) return XIF_ERR_CODEC;
    if (!report.Step(r, height)) return XIF_ERR_CANCELLED;
  }
  report.Close();
  // Unlocked by hand because ownership passes to the caller next; the destructor would unlock only
  // after the block had been handed over.
  rows.Unlock();
  *raster = out.Release();
  return XIF_OK;
}

// Pulls the stream out of the encoder in chunks, while the encoder's callback takes raster rows
// from the cursor in the shared conversion state. The total size is unknown until the end, which
// is why a file collects the chunks before one block of the exact size is allocated.
ResultCode EncodeRasterToJpeg(MemBlock raster, MemBlock* jpeg, uint32_t* jpeg_size,
                              codec::EncodeParams params, const WriteOptions* options,
                              const ProgressRecord* progress, uint32_t width, uint32_t height) {
  if (jpeg == nullptr || jpeg_size == nullptr) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_ENCODER;
  ConversionState& state = slot.state();
  // 1. The bytes per row, the params, the raster and the row cursor.
  state.bytes_per_row = width * 3;
  // Only the caller's quality survives; every other field of the params is rebuilt.
  params = codec::MakeEncodeParams(params.quality, 0);
  LockedPixels rows(raster);
  if (!rows.ok()) return XIF_ERR_MEMORY;
  const uint64_t needed = uint64_t{width} * 3 * height;
  // Tests the real rows only, not the extra ones up to a multiple of 8. For 10 x 10 pixels the
  // block must hold at least 300 bytes.
  if (width == 0 || height == 0 || needed > rows.size()) return XIF_ERR_PARAM;
  // From here the state points into the locked raster, so rows must stay locked until the encoder
  // is closed.
  StartEncoderFeed(state, rows.data(), width * 3, height);
  // 2. Progress.
  Progress report(WriteProgressMode(options), progress, DialogTemplate::kWriteUs, DialogTemplate::kWriteJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  // 3. The encoder.
  Encoder encoder_scope(state);
  const codec::EncodeImageDesc image = codec::MakeEncodeImageDesc(width, height);
  // The open call receives the address of bytes_per_row, which therefore had to be set in step 1.
  // The handle goes straight into the state, where encoder_scope finds it on every exit.
  if (codec::JpegEncodeOpen(&params, &image, EncoderRowCallback, &state.bytes_per_row, &state.encoder) !=
      codec::kOk) {
    return XIF_ERR_ENCODER;
  }
  // 4. The temporary file.
  TempFile temp;
  if (!temp.Create()) return XIF_ERR_WRITE;
  // 5. Chunks into the file.
  state.rows_handed_out = 0;
  for (;;) {
    uint32_t count = 0;
    uint32_t status = codec::JpegEncodeChunk(state.encoder, state.chunk, kChunkBufferSize, &count);
    if (status != codec::kChunkMore && status != codec::kChunkDone) return XIF_ERR_ENCODER;
    uint32_t written = 0;
    // The chunk is written before its status is tested for the end, since the call that reports
    // the end can still deliver bytes. Leaving the loop first would cut off the tail of the
    // stream.
    if (!platform::FileWrite(temp.file(), state.chunk, count, &written) || written != count)
      return WriteFailure();
    if (!report.Step(state.rows_handed_out, height)) return XIF_ERR_CANCELLED;
    if (status == codec::kChunkDone) break;
  }
  // 7. The encoder and progress closed, the raster unlocked; the file read
  // back into one block of its size.
  codec::JpegEncodeClose(state.encoder);
  // Cleared so that encoder_scope does not close the same handle a second time.
  state.encoder = nullptr;
  report.Close();
  rows.Unlock();
  uint64_t file_size = 0;
  // The block's size and *jpeg_size are 32-bit values, so a longer file cannot be returned.
  if (!platform::FileSize(temp.file(), &file_size) || file_size > 0xFFFFFFFFu) return XIF_ERR_READ;
  const uint32_t size = static_cast<uint32_t>(file_size);
  OwnedBlock out;
  if (!out.Allocate(size)) return XIF_ERR_MEMORY;
  LockedBlock bytes(out.get());
  if (!bytes.ok()) return XIF_ERR_MEMORY;
  uint32_t position = 0, done = 0;
  // Writing left the file position at the end; without the seek back to 0 the read would find no
  // data.
  if (!platform::FileSeek(temp.file(), 0, platform::SeekFrom::kBegin, &position) ||
      !bytes.ReadFrom(temp.file(), 0, size, &done)) {
    return XIF_ERR_READ;
  }
  if (done != size) return XIF_ERR_DISK_FULL;
  bytes.Unlock();
  // 8. The file closed and deleted (by temp); the block is the output.
  *jpeg = out.Release();
  *jpeg_size = size;
  return XIF_OK;
}

// The decoder pulls its input through ReadBlock and delivers rows top-down, which are stored in
// that order behind a fresh header. Source and stream are declared before the decoder, so they
// outlive it on every return.
ResultCode JpegToYccRaster(MemBlock jpeg, uint32_t size, MemBlock* raster, const ReadOptions* options,
                           const ProgressRecord* progress) {
  if (raster == nullptr || options == nullptr) return XIF_ERR_PARAM;
  if (!ValidScale(options->HorizontalScale) || !ValidScale(options->VerticalScale)) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_DECODER;
  LockedPixels stream(jpeg);
  if (!stream.ok()) return XIF_ERR_MEMORY;
  if (size > stream.size()) return XIF_ERR_PARAM;
  // 1. The decoder over the block's bytes.
  BlockSource source{size, 0, stream.data()};
  Decoder decoder;
  codec::JpegInfo info{};
  if (codec::JpegDecodeOpen(ReadBlock, &source, &info, decoder.receive()) != codec::kOk)
    return XIF_ERR_DECODER;
  // 2. Scales and output.
  const codec::DecodeParams params =
      codec::MakeDecodeParams(options->HorizontalScale, options->VerticalScale);
  codec::JpegOutput output{};
  if (codec::JpegDecodeSetup(decoder.get(), &params, 0) != codec::kOk ||
      codec::JpegDecodeGetOutput(decoder.get(), &output) != codec::kOk) {
    return XIF_ERR_DECODER;
  }
  // 3. Rows as the scale gives them (at least one), the stride.
  uint32_t rows = static_cast<uint32_t>(uint64_t{options->VerticalScale} * info.height / 8);
  // A small picture can scale to nothing: 4 rows at scale 1 give 4 / 8 = 0, and one row is kept.
  // 100 rows at scale 1 give 12.
  if (rows == 0) rows = 1;
  // The loop asks for exactly this many rows, so it must not exceed what the decoder says it can
  // deliver.
  if (rows > output.rows) return XIF_ERR_DECODER;
  // Rounds up to a multiple of 4: 15 bytes become 16, and 16 stay 16. The stride is thus at least
  // as long as the row the decoder writes.
  const uint32_t stride = (output.row_bytes + 3) / 4 * 4;
  // 4. The raster and its header.
  const uint32_t raster_size = RasterSize(kDibHeaderSize, stride, rows);
  if (raster_size == 0) return XIF_ERR_MEMORY;
  OwnedBlock out;
  if (!out.Allocate(raster_size)) return XIF_ERR_MEMORY;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  DibHeader header;
  header.width = static_cast<int32_t>(output.width);
  header.height = static_cast<int32_t>(rows);
  header.size_image = rows * stride;
  // The result needs no test: raster_size includes the 40 header bytes. Planes, bit count and
  // compression keep the defaults of DibHeader.
  WriteDibHeader(pixels.bytes(), header);
  // 5. The rows.
  Progress report(ReadProgressMode(options), progress, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  for (uint32_t i = 0; i < rows; ++i) {
    if (codec::JpegDecodeRow(decoder.get(), pixels.data() + kDibHeaderSize + size_t{i} * stride) !=
        codec::kOk) {
      return XIF_ERR_DECODER;
    }
    if (!report.Step(i, rows)) return XIF_ERR_CANCELLED;
  }
  // 6. Decoder and progress closed.
  report.Close();
  pixels.Unlock();
  *raster = out.Release();
  return XIF_OK;
}

// Null options select the quiet form. The progress object still exists then, but is neither opened
// nor stepped, so that form cannot be cancelled.
ResultCode YccRasterToDib(MemBlock raster, MemBlock* dib, const ReadOptions* options,
                          const ProgressRecord* progress) {
  if (dib == nullptr) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_CODEC;
  // 1. The converter.
  Converter converter(nullptr, codec::YccColorDesc());
  if (!converter.ok()) return XIF_ERR_CODEC;
  // 2. The raster, its size, the DIB.
  LockedPixels source(raster);
  if (!source.ok()) return XIF_ERR_MEMORY;
  DibHeader in;
  if (!ReadDibHeader(source.view(), &in) || in.width <= 0) return XIF_ERR_FORMAT;
  const auto width = static_cast<uint32_t>(in.width);
  const uint32_t height = static_cast<uint32_t>(in.height) & 0xFFFF;
  const uint32_t stride = DibStride(width, 24);
  const uint32_t size = stride == 0 ? 0 : RasterSize(kDibHeaderSize, stride, height);
  // Raster and DIB share the same stride, height and header size, so this size bounds the reads
  // here and is also the size allocated for the output.
  if (size == 0 || size > source.size()) return XIF_ERR_FORMAT;
  OwnedBlock out;
  if (!out.Allocate(size)) return XIF_ERR_MEMORY;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  // 3. Progress (progress form only) and the wait cursor.
  const bool progress_form = options != nullptr;
  Progress report(ReadProgressMode(options), progress, DialogTemplate::kReadTifUs,
                  DialogTemplate::kReadTifJp);
  if (progress_form && !report.Open()) return XIF_ERR_CANCELLED;
  WaitCursor wait;
  // 4. The rows, bottom-up.
  for (uint32_t r = 1; r <= height; ++r) {
    const uint8_t* from = source.data() + kDibHeaderSize + size_t{r - 1} * stride;
    // The target row mirrors the source row: with 4 rows, r = 1 goes to row 3 and r = 4 to row 0.
    if (!converter.Row(pixels.data() + kDibHeaderSize + size_t{height - r} * stride, from, width)) {
      return XIF_ERR_CODEC;
    }
    if (progress_form && !report.Step(r, height)) return XIF_ERR_CANCELLED;
  }
  // 6. The header.
  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  header.size_image = height * stride;
  // Only the progress form carries the resolution over; otherwise both fields keep the default 0.
  if (progress_form) {
    header.x_pels_per_meter = in.x_pels_per_meter;
    header.y_pels_per_meter = in.y_pels_per_meter;
  }
  WriteDibHeader(pixels.bytes(), header);
  pixels.Unlock();
  *dib = out.Release();
  return XIF_OK;
}

// Turns the rows upside down and swaps red and blue. Unlike the other rasters, the input rows have
// no padding, so input and output offsets are computed separately.
ResultCode RgbRasterToDib(MemBlock raw, uint16_t planar, MemBlock* dib, uint32_t* dib_size,
                          const ReadOptions* options, const ProgressRecord* progress) {
  if (dib == nullptr || dib_size == nullptr) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_CODEC;
  // 1. Size from the header; the DIB with the header copied.
  LockedPixels source(raw);
  if (!source.ok()) return XIF_ERR_MEMORY;
  DibHeader in;
  if (!ReadDibHeader(source.view(), &in) || in.width <= 0 || in.height <= 0) return XIF_ERR_FORMAT;
  const auto width = static_cast<uint32_t>(in.width);
  const auto height = static_cast<uint32_t>(in.height);
  const uint64_t pixels_in = uint64_t{width} * height * 3;
  // The input extent uses width x 3 without rounding: 5 x 2 pixels need 40 + 30 bytes here, while
  // the DIB takes 40 + 2 x 16 = 72.
  if (kDibHeaderSize + pixels_in > source.size()) return XIF_ERR_FORMAT;
  const uint32_t stride = DibStride(width, 24);
  const uint32_t size = stride == 0 ? 0 : RasterSize(kDibHeaderSize, stride, height);
  if (size == 0) return XIF_ERR_MEMORY;
  OwnedBlock out;
  if (!out.Allocate(size)) return XIF_ERR_MEMORY;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  // All 40 bytes are taken over as they are, including the resolution, so the caller must supply a
  // header that already describes the finished DIB.
  std::memcpy(pixels.data(), source.data(), kDibHeaderSize);
  // 2. Progress and the wait cursor.
  Progress report(ReadProgressMode(options), progress, DialogTemplate::kReadTifUs,
                  DialogTemplate::kReadTifJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  WaitCursor wait;
  // 3. The first input row becomes the last DIB row; red, green, blue
  // become blue, green, red.
  const uint8_t* in_pixels = source.data() + kDibHeaderSize;
  const size_t plane = size_t{width} * height;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* to = pixels.data() + kDibHeaderSize + size_t{height - 1 - y} * stride;
    if (planar == 2) {
      // Green and blue lie one and two planes behind red. For 4 x 2 pixels a plane has 8 bytes, so
      // pixel x = 1, y = 1 has red at 5, green at 13 and blue at 21.
      const uint8_t* red = in_pixels + size_t{y} * width;
      for (uint32_t x = 0; x < width; ++x) {
        to[3 * x] = red[2 * plane + x];
        to[3 * x + 1] = red[plane + x];
        to[3 * x + 2] = red[x];
      }
    } else {
      const uint8_t* from = in_pixels + size_t{y} * width * 3;
      for (uint32_t x = 0; x < width; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
      if (!report.Step(y + 1, height)) return XIF_ERR_CANCELLED;
    }
  }
  // 4. The cursor restored, progress closed.
  pixels.Unlock();
  *dib = out.Release();
  *dib_size = size;
  return XIF_OK;
}

// Works in passes over whole images: decode to tightly packed rows, invert and pad them, then flip
// them. The decoder reads through ReadStrips, so the strip data and the work buffer must stay
// locked until it is closed.
ResultCode MmrToBilevelRaster(MemBlock strips, uint32_t length, MemBlock* raster, uint32_t* raster_size,
                              const ReadOptions* options, const ProgressRecord* progress,
                              const IfdRecord& ifd0) {
  if (raster == nullptr || raster_size == nullptr || options == nullptr) return XIF_ERR_PARAM;
  if (!ValidScale(options->HorizontalScale) || !ValidScale(options->VerticalScale)) return XIF_ERR_PARAM;
  ConversionSlot slot;
  if (!slot.ok()) return XIF_ERR_MMR;
  LockedPixels data(strips);
  if (!data.ok()) return XIF_ERR_MEMORY;
  if (length > data.size()) return XIF_ERR_PARAM;
  // 1. The work buffer, of the first strip's size.
  const uint32_t work_size = ifd0.StripByteCounts[0] == 0 ? 1 : ifd0.StripByteCounts[0];
  OwnedBlock work_block;
  if (!work_block.Allocate(work_size)) return XIF_ERR_MEMORY;
  LockedPixels work(work_block.get());
  if (!work.ok()) return XIF_ERR_MEMORY;
  // 2. The decoder.
  StripSource source{data.data(), length, 0, work.data(), work_size};
  const codec::MmrParams params = codec::MakeMmrParams(ifd0.ImageWidth, ifd0.ImageLength,
                                                       options->HorizontalScale, options->VerticalScale);
  MmrDecoder decoder;
  if (codec::MmrDecodeOpen(decoder.receive(), &params, ReadStrips, &source, &decoder.status) != codec::kOk) {
    return XIF_ERR_MMR;
  }
  // 3. The output size and the raster.
  const auto w = static_cast<uint32_t>(uint64_t{options->HorizontalScale} * ifd0.ImageWidth / 8);
  const auto h = static_cast<uint32_t>(uint64_t{options->VerticalScale} * ifd0.ImageLength / 8);
  // A row takes whole bytes: 1728 pixels at scale 2 give w = 432 and b = 54, which step 6 pads to
  // 56.
  const uint32_t b = (w + 7) / 8;
  if (w == 0 || h == 0) return XIF_ERR_FORMAT;
  const uint32_t size = RasterSize(0, b, h);
  if (size == 0) return XIF_ERR_MEMORY;
  OwnedBlock out;
  if (!out.Allocate(size)) return XIF_ERR_MEMORY;
  LockedPixels pixels(out.get());
  if (!pixels.ok()) return XIF_ERR_MEMORY;
  // 4. The chunks: at most 1001 calls finish a stream.
  uint32_t produced = 0;
  // The limit ends a stream that keeps asking for more without making progress. It is tested only
  // while the status still says more, so a stream that ends on its 1001st call passes. Each call
  // gets just the space left behind the bytes already produced.
  for (uint32_t calls = 0; decoder.status == codec::kMmrMore; ++calls) {
    uint32_t n = 0;
    if (calls == 1001 || codec::MmrDecodeChunk(decoder.get(), pixels.data() + produced, size - produced, &n,
                                               &decoder.status) != codec::kOk) {
      return XIF_ERR_MMR;
    }
    produced += n;
  }
  decoder.Close();
  // The decoded bytes must fill the raster exactly; a stream that ends early is an error and no
  // partial picture is returned.
  if (produced != size) return XIF_ERR_MMR;
  // 5. Progress, only now.
  Progress report(ReadProgressMode(options), progress, DialogTemplate::kReadMmrUs,
                  DialogTemplate::kReadMmrJp);
  if (!report.Open()) return XIF_ERR_CANCELLED;
  // 6. Every bit inverted (a set bit is white in the DIB), rows padded to
  // 4 bytes with zero bytes.
  const uint32_t padded = (b + 3) / 4 * 4;
  uint32_t out_size = produced;
  // Padding needs longer rows and hence a second block; when b is already a multiple of 4 the
  // inversion is done in place.
  if (padded != b) {
    const uint32_t padded_size = RasterSize(0, padded, h);
    OwnedBlock wide;
    if (padded_size == 0 || !wide.Allocate(padded_size)) return XIF_ERR_MEMORY;
    LockedPixels to(wide.get());
    if (!to.ok()) return XIF_ERR_MEMORY;
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* from = pixels.data() + size_t{y} * b;
      uint8_t* row = to.data() + size_t{y} * padded;
      // Whole bytes are inverted, so unused bits in the last byte of a row flip too. Only the
      // first b bytes of each row are written here.
      for (uint32_t i = 0; i < b; ++i) row[i] = static_cast<uint8_t>(~from[i]);
    }
    to.Unlock();
    // The old block must be unlocked before the assignment below replaces it in out.
    pixels.Unlock();
    out = static_cast<OwnedBlock&&>(wide);
    out_size = padded_size;
  } else {
    for (uint32_t i = 0; i < produced; ++i) pixels.data()[i] = static_cast<uint8_t>(~pixels.data()[i]);
    pixels.Unlock();
  }
  // 7. The rows flipped, bottom-up, pair by pair.
  LockedPixels flip(out.get());
  if (!flip.ok()) return XIF_ERR_MEMORY;
  // An odd middle row stays where it is: with h = 5, rows 0 and 4 and rows 1 and 3 are swapped. A
  // single row gives half = 0 and no swap.
  const uint32_t half = h / 2;
  OwnedBlock spare_block;
  // One padded row is enough, since it holds the top row only while the bottom row is copied over
  // it.
  if (!spare_block.Allocate(padded)) return XIF_ERR_MEMORY;
  LockedPixels spare(spare_block.get());
  if (!spare.ok()) return XIF_ERR_MEMORY;
  for (uint32_t i = 0; i < half; ++i) {
    uint8_t* top = flip.data() + size_t{i} * padded;
    uint8_t* bottom = flip.data() + size_t{h - 1 - i} * padded;
    std::memcpy(spare.data(), top, padded);
    std::memcpy(top, bottom, padded);
    std::memcpy(bottom, spare.data(), padded);
    if (!report.Step(i, half)) return XIF_ERR_CANCELLED;
  }
  // 8. Progress closed, the work buffers released; the raster and its size.
  report.Close();
  flip.Unlock();
  *raster = out.Release();
  *raster_size = out_size;
  return XIF_OK;
}

}  // namespace molva::image
