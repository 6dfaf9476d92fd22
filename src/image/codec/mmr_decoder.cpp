// mmr_decoder.cpp - the MMR (CCITT T.6) decoder over libtiff's Group 4
// codec.
//
// The compressed pieces from the read callback are gathered into one
// strip behind a small in-memory TIFF header (one IFD: the size, 1 bit,
// Compression 4, WhiteIsZero, one strip), which libtiff opens through
// TIFFClientOpenExt with handlers of its own, so no message reaches the
// process's global libtiff handlers. Rows are decoded one at a time and
// reduced to the output size: an output pixel is black when at least a
// quarter of the source pixels it covers are black.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

#include "core/bytes.h"
#include "image/codec/codec.h"

namespace molva::image::codec {

namespace {

constexpr uint32_t kHeaderEntries = 9;
constexpr uint32_t kHeaderSize = 8 + 2 + kHeaderEntries * 12 + 4;
// The largest amount of compressed data gathered (a 1-bit page of
// 65535 x 65535 pixels is 512 MB uncompressed; T.6 data beyond that is not
// a picture of this kind).
constexpr size_t kMaxCompressed = size_t{256} << 20;

struct MemoryFile {
  std::vector<uint8_t> bytes;
  uint64_t position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size <= 0 || f->position >= f->bytes.size()) return 0;
  uint64_t n = f->bytes.size() - f->position;
  if (n > static_cast<uint64_t>(size)) n = static_cast<uint64_t>(size);
  std::memcpy(buffer, f->bytes.data() + f->position, static_cast<size_t>(n));
  f->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  uint64_t base = whence == SEEK_CUR ? f->position : (whence == SEEK_END ? f->bytes.size() : 0);
  f->position = base + offset;
  return f->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(handle);
  *base = f->bytes.data();
  *size = f->bytes.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The little-endian TIFF head in front of the strip.
void WriteHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t strip_bytes) {
  ByteWriter w(MutableByteView(out, kHeaderSize), ByteOrder::kLittle);
  w.Bytes("II", 2);
  w.U16(42);
  w.U32(8);
  w.U16(kHeaderEntries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    w.U16(tag);
    w.U16(type);
    w.U32(1);
    if (type == 3) {
      w.U16(static_cast<uint16_t>(value));
      w.U16(0);
    } else {
      w.U32(value);
    }
  };
  entry(256, 4, width);        // ImageWidth
  entry(257, 4, height);       // ImageLength
  entry(258, 3, 1);            // BitsPerSample
  entry(259, 3, 4);            // Compression: CCITT T.6
  entry(262, 3, 0);            // PhotometricInterpretation: WhiteIsZero
  entry(273, 4, kHeaderSize);  // StripOffsets
  entry(277, 3, 1);            // SamplesPerPixel
  entry(278, 4, height);       // RowsPerStrip
  entry(279, 4, strip_bytes);  // StripByteCounts
  w.U32(0);                    // no next IFD
}

}  // namespace

struct MmrDecoder {
  MemoryFile file;
  TIFF* tiff = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t across = 1;  // source pixels per output pixel
  uint32_t down = 1;    // source rows per output row
  uint32_t out_width = 0;
  uint32_t out_rows = 0;
  uint32_t out_row_bytes = 0;
  uint32_t rows_done = 0;
  uint32_t source_row = 0;
  std::vector<uint8_t> line;     // one decoded source row
  std::vector<uint16_t> counts;  // black pixels per output pixel

  ~MmrDecoder() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
};

namespace {

bool Open(MmrDecoder* d, const MmrParams* params, MmrReadFn read, void* state) {
  if (params->width == 0 || params->height == 0 || params->horizontal_den == 0 || params->vertical_den == 0 ||
      params->horizontal_num == 0 || params->vertical_num == 0 ||
      params->horizontal_num > params->horizontal_den || params->vertical_num > params->vertical_den ||
      params->horizontal_den % params->horizontal_num != 0 ||
      params->vertical_den % params->vertical_num != 0) {
    return false;
  }
  d->width = params->width;
  d->height = params->height;
  d->across = params->horizontal_den / params->horizontal_num;
  d->down = params->vertical_den / params->vertical_num;
  d->out_width = static_cast<uint32_t>(static_cast<uint64_t>(d->width) * params->horizontal_num /
                                       params->horizontal_den);
  d->out_rows =
      static_cast<uint32_t>(static_cast<uint64_t>(d->height) * params->vertical_num / params->vertical_den);
  if (d->out_width == 0) d->out_rows = 0;  // nothing to show
  d->out_row_bytes = (d->out_width + 7) / 8;

  d->file.bytes.resize(kHeaderSize);
  for (;;) {
    uint32_t count = 0;
    const uint8_t* piece = read(state, &count);
    if (piece == nullptr || count == 0) break;
    if (d->file.bytes.size() - kHeaderSize + count > kMaxCompressed) return false;
    d->file.bytes.insert(d->file.bytes.end(), piece, piece + count);
  }
  WriteHeader(d->file.bytes.data(), d->width, d->height,
              static_cast<uint32_t>(d->file.bytes.size() - kHeaderSize));

  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
  d->tiff = TIFFClientOpenExt("mmr", "r", &d->file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                              MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (d->tiff == nullptr) return false;
  tmsize_t line_size = TIFFScanlineSize(d->tiff);
  if (line_size <= 0 || static_cast<uint64_t>(line_size) < (d->width + 7) / 8) return false;
  d->line.resize(static_cast<size_t>(line_size));
  d->counts.resize(d->out_width);
  return true;
}

inline bool Black(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Decodes the source rows of the next output row into destination.
bool DecodeRow(MmrDecoder* d, uint8_t* destination) {
  std::memset(destination, 0, d->out_row_bytes);
  if (d->across == 1 && d->down == 1) {
    if (TIFFReadScanline(d->tiff, d->line.data(), d->source_row++, 0) < 0) return false;
    std::memcpy(destination, d->line.data(), d->out_row_bytes);
    if (d->out_width % 8 != 0)
      destination[d->out_row_bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (d->out_width % 8));
    return true;
  }
  std::fill(d->counts.begin(), d->counts.end(), 0);
  for (uint32_t r = 0; r < d->down; ++r) {
    if (TIFFReadScanline(d->tiff, d->line.data(), d->source_row++, 0) < 0) return false;
    const uint8_t* row = d->line.data();
    for (uint32_t x = 0; x < d->out_width; ++x) {
      uint32_t first = x * d->across;
      uint32_t black = 0;
      for (uint32_t s = first; s < first + d->across; ++s) black += Black(row, s);
      d->counts[x] = static_cast<uint16_t>(d->counts[x] + black);
    }
  }
  const uint32_t covered = d->across * d->down;
  for (uint32_t x = 0; x < d->out_width; ++x) {
    if (d->counts[x] * 4 >= covered) destination[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return true;
}

}  // namespace

uint32_t MmrDecodeOpen(MmrDecoder** decoder, const MmrParams* params, MmrReadFn read, void* state,
                       uint32_t* status) {
  if (decoder == nullptr) return kFailed;
  *decoder = nullptr;
  if (params == nullptr || read == nullptr || status == nullptr) return kFailed;
  auto* d = new (std::nothrow) MmrDecoder;
  if (d == nullptr) return kFailed;
  bool ok = false;
  try {
    ok = Open(d, params, read, state);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    delete d;
    return kFailed;
  }
  *status = d->out_rows == 0 ? kMmrDone : kMmrMore;
  *decoder = d;
  return kOk;
}

uint32_t MmrDecodeChunk(MmrDecoder* d, uint8_t* destination, uint32_t room, uint32_t* produced,
                        uint32_t* status) {
  if (produced != nullptr) *produced = 0;
  if (d == nullptr || destination == nullptr || produced == nullptr || status == nullptr) return kFailed;
  if (d->rows_done >= d->out_rows) {
    *status = kMmrDone;
    return kOk;
  }
  if (room < d->out_row_bytes) return kFailed;
  uint32_t n = 0;
  while (d->rows_done < d->out_rows && room - n >= d->out_row_bytes) {
    if (!DecodeRow(d, destination + n)) return kFailed;
    n += d->out_row_bytes;
    ++d->rows_done;
  }
  *produced = n;
  *status = d->rows_done < d->out_rows ? kMmrMore : kMmrDone;
  return kOk;
}

uint32_t MmrDecodeClose(MmrDecoder* d, uint32_t) {
  delete d;
  return kOk;
}

}  // namespace molva::image::codec
