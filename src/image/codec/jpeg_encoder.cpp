// jpeg_encoder.cpp - the JPEG encoder over libjpeg-turbo: YCbCr 4:2:2 rows
// pulled through the caller's row callback, the stream handed out in
// pieces.
//
// libjpeg writes into a fixed staging buffer; each full buffer (and the
// rest after every group of rows) moves into a pending queue, from which
// JpegEncodeChunk hands out the caller's pieces. Rows are fed one group of
// 8 (one row of 8 x 8 blocks) at a time, only when the queue holds less
// than the caller asked for, so the queue stays near the size of one such
// group.
//
// YCbCr rows go in as libjpeg's raw (downsampled) data: one pass here
// splits each row into its three planes and averages the chroma of pixel
// pairs, with exactly the edge padding and rounding of libjpeg's own
// preprocessing (the last pixel repeated out to whole blocks, the last row
// repeated down to the group of 8, the pairs' rounding alternating 0, 1,
// 0, 1 along the row), so the stream is the one libjpeg makes from the
// interleaved rows, without its slower generic copy into planes.
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/codec/codec.h"
#include "image/codec/jpeg_errors.h"
#include "image/codec/pixel_loop.h"

namespace molva::image::codec {

namespace {
constexpr uint32_t kStage = 16384;
constexpr uint32_t kRowsPerFeed = 8;
}  // namespace

struct JpegEncoder {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  jpeg_destination_mgr destination;
  JpegRowFn row = nullptr;
  const uint32_t* bytes_per_row = nullptr;
  bool created = false;
  bool finished = false;
  bool failed = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* rows = nullptr;  // kRowsPerFeed rows of width x 3 bytes
  bool raw = false;         // YCbCr rows fed as libjpeg's raw data
  // The planes of one group of rows (raw data): luminance and the two
  // chroma planes, each kRowsPerFeed rows of its padded width; then two
  // rows of the chroma at full width, on the way.
  uint8_t* planes = nullptr;
  uint32_t luma_columns = 0;
  uint32_t chroma_columns = 0;
  // The pending queue: bytes [read, size) of pending are still to go out.
  uint8_t* pending = nullptr;
  size_t pending_size = 0;
  size_t pending_capacity = 0;
  size_t pending_read = 0;
  JOCTET stage[kStage];

  ~JpegEncoder() {
    if (created) jpeg_destroy_compress(&cinfo);
    delete[] rows;
    delete[] planes;
    std::free(pending);
  }
};

namespace {

JpegEncoder* Owner(j_compress_ptr cinfo) { return static_cast<JpegEncoder*>(cinfo->client_data); }

// Appends bytes to the pending queue; false when it cannot grow.
bool Append(JpegEncoder* e, const uint8_t* bytes, size_t count) {
  if (count == 0) return true;
  if (e->pending_read > 0 && e->pending_read == e->pending_size) {
    e->pending_read = e->pending_size = 0;
  }
  if (e->pending_capacity - e->pending_size < count) {
    // Drop what went out before growing.
    if (e->pending_read > 0) {
      std::memmove(e->pending, e->pending + e->pending_read, e->pending_size - e->pending_read);
      e->pending_size -= e->pending_read;
      e->pending_read = 0;
    }
    if (e->pending_capacity - e->pending_size < count) {
      size_t capacity = e->pending_capacity == 0 ? 4 * kStage : e->pending_capacity;
      while (capacity - e->pending_size < count) capacity *= 2;
      auto* grown = static_cast<uint8_t*>(std::realloc(e->pending, capacity));
      if (grown == nullptr) return false;
      e->pending = grown;
      e->pending_capacity = capacity;
    }
  }
  std::memcpy(e->pending + e->pending_size, bytes, count);
  e->pending_size += count;
  return true;
}

void InitDestination(j_compress_ptr cinfo) {
  JpegEncoder* e = Owner(cinfo);
  e->destination.next_output_byte = e->stage;
  e->destination.free_in_buffer = kStage;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  JpegEncoder* e = Owner(cinfo);
  if (!Append(e, e->stage, kStage)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  e->destination.next_output_byte = e->stage;
  e->destination.free_in_buffer = kStage;
  return TRUE;
}

void TermDestination(j_compress_ptr) {}

// Moves what libjpeg wrote into the stage so far into the queue.
bool FlushStage(JpegEncoder* e) {
  size_t used = kStage - e->destination.free_in_buffer;
  if (!Append(e, e->stage, used)) return false;
  e->destination.next_output_byte = e->stage;
  e->destination.free_in_buffer = kStage;
  return true;
}

// One YCbCr row of width pixels into a luminance row of luma_columns and
// chroma rows of chroma_columns samples (the pixel pairs averaged), padded
// with the row's last pixel; wide_cb and wide_cr hold 2 x chroma_columns
// samples on the way. luma_columns >= width; 2 x chroma_columns >= width;
// chroma_columns is even (whole blocks). Split first, then averaged from
// the planes: both loops vectorise.
MOLVA_PIXEL_LOOP void SplitRow(const uint8_t* __restrict ycc, size_t width, uint8_t* __restrict luma,
                               size_t luma_columns, uint8_t* __restrict cb, uint8_t* __restrict cr,
                               size_t chroma_columns, uint8_t* __restrict wide_cb,
                               uint8_t* __restrict wide_cr) {
  for (size_t x = 0; x < width; ++x) {
    luma[x] = ycc[3 * x];
    wide_cb[x] = ycc[3 * x + 1];
    wide_cr[x] = ycc[3 * x + 2];
  }
  const uint8_t* last = ycc + 3 * (width - 1);
  for (size_t x = width; x < luma_columns; ++x) luma[x] = last[0];
  for (size_t x = width; x < 2 * chroma_columns; ++x) {
    wide_cb[x] = last[1];
    wide_cr[x] = last[2];
  }
  // The rounding alternates: 0 for the even samples, 1 for the odd ones.
  for (size_t i = 0; i < chroma_columns / 2; ++i) {
    cb[2 * i] = static_cast<uint8_t>((wide_cb[4 * i] + wide_cb[4 * i + 1]) >> 1);
    cb[2 * i + 1] = static_cast<uint8_t>((wide_cb[4 * i + 2] + wide_cb[4 * i + 3] + 1) >> 1);
    cr[2 * i] = static_cast<uint8_t>((wide_cr[4 * i] + wide_cr[4 * i + 1]) >> 1);
    cr[2 * i + 1] = static_cast<uint8_t>((wide_cr[4 * i + 2] + wide_cr[4 * i + 3] + 1) >> 1);
  }
}

// Pulls the next group of rows through the callback and encodes it; after
// the last row the stream is finished.
bool Feed(JpegEncoder* e) {
  const uint32_t next = e->cinfo.next_scanline;
  uint32_t count = e->height - next < kRowsPerFeed ? e->height - next : kRowsPerFeed;
  const size_t row_bytes = static_cast<size_t>(e->width) * 3;
  JSAMPROW rows[kRowsPerFeed];
  for (uint32_t i = 0; i < count; ++i) {
    rows[i] = e->rows + i * row_bytes;
    if (e->row(e->bytes_per_row, rows[i], 0, 0) != 1) return false;
  }
  bool last = next + count >= e->height;
  JDIMENSION written = 0;
  JSAMPROW luma[kRowsPerFeed], cb[kRowsPerFeed], cr[kRowsPerFeed];
  if (e->raw) {
    // The rows below the picture repeat its last row.
    const size_t plane = static_cast<size_t>(e->luma_columns + 2 * e->chroma_columns);
    uint8_t* wide = e->planes + plane * kRowsPerFeed;
    for (uint32_t i = 0; i < kRowsPerFeed; ++i) {
      luma[i] = e->planes + i * plane;
      cb[i] = luma[i] + e->luma_columns;
      cr[i] = cb[i] + e->chroma_columns;
      SplitRow(rows[i < count ? i : count - 1], e->width, luma[i], e->luma_columns, cb[i], cr[i],
               e->chroma_columns, wide, wide + 2 * e->chroma_columns);
    }
  }
  JSAMPARRAY image[3] = {luma, cb, cr};
  bool ok = JpegGuarded(&e->errors, [&] {
    if (e->raw) {
      written = jpeg_write_raw_data(&e->cinfo, image, kRowsPerFeed) == kRowsPerFeed ? count : 0;
    } else {
      written = jpeg_write_scanlines(&e->cinfo, rows, count);
    }
    if (last) jpeg_finish_compress(&e->cinfo);
  });
  if (!ok || written != count || !FlushStage(e)) return false;
  e->finished = last;
  return true;
}

}  // namespace

namespace {

uint32_t Open(const EncodeParams* params, const EncodeImageDesc* image, JpegRowFn row,
              const uint32_t* bytes_per_row, bool libjpeg_bgr, JpegEncoder** encoder) {
  if (encoder == nullptr) return kFailed;
  *encoder = nullptr;
  if (params == nullptr || image == nullptr || row == nullptr || bytes_per_row == nullptr) return kFailed;
  if (image->width == 0 || image->height == 0 || image->width > JPEG_MAX_DIMENSION ||
      image->height > JPEG_MAX_DIMENSION || *bytes_per_row != image->width * 3) {
    return kFailed;
  }
  auto* e = new (std::nothrow) JpegEncoder;
  if (e == nullptr) return kFailed;
  e->row = row;
  e->bytes_per_row = bytes_per_row;
  e->width = image->width;
  e->height = image->height;
  e->rows = new (std::nothrow) uint8_t[static_cast<size_t>(image->width) * 3 * kRowsPerFeed];
  if (e->rows == nullptr) {
    delete e;
    return kFailed;
  }
  uint16_t luma[64], chroma[64];
  QuantTablesForQuality(params->quality, luma, chroma);
  unsigned int luma_table[64], chroma_table[64];
  for (int i = 0; i < 64; ++i) {
    luma_table[i] = luma[i];
    chroma_table[i] = chroma[i];
  }
  const bool jfif = params->mode == 1;
  e->cinfo.err = InstallJpegErrors(&e->errors);
  e->cinfo.client_data = e;
  bool ok = JpegGuarded(&e->errors, [&] {
    jpeg_create_compress(&e->cinfo);
    e->created = true;
    e->destination.init_destination = InitDestination;
    e->destination.empty_output_buffer = EmptyOutputBuffer;
    e->destination.term_destination = TermDestination;
    e->cinfo.dest = &e->destination;
    e->cinfo.image_width = e->width;
    e->cinfo.image_height = e->height;
    e->cinfo.input_components = 3;
    e->cinfo.in_color_space = libjpeg_bgr ? JCS_EXT_BGR : JCS_YCbCr;
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_colorspace(&e->cinfo, JCS_YCbCr);
    e->cinfo.dct_method = JDCT_ISLOW;
    e->cinfo.optimize_coding = FALSE;  // the standard Huffman tables
    e->cinfo.write_JFIF_header = jfif ? TRUE : FALSE;
    e->cinfo.write_Adobe_marker = FALSE;
    e->cinfo.comp_info[0].h_samp_factor = 2;
    e->cinfo.comp_info[0].v_samp_factor = 1;
    for (int c = 1; c < 3; ++c) {
      e->cinfo.comp_info[c].h_samp_factor = 1;
      e->cinfo.comp_info[c].v_samp_factor = 1;
    }
    // Tables given at scale 100 % are taken as they are (within 1 ... 255).
    jpeg_add_quant_table(&e->cinfo, 0, luma_table, 100, TRUE);
    jpeg_add_quant_table(&e->cinfo, 1, chroma_table, 100, TRUE);
    e->cinfo.raw_data_in = libjpeg_bgr ? FALSE : TRUE;
    jpeg_start_compress(&e->cinfo, TRUE);
  });
  if (ok && !libjpeg_bgr) {
    // The planes of one group of rows, in whole blocks.
    e->raw = true;
    e->luma_columns = e->cinfo.comp_info[0].width_in_blocks * DCTSIZE;
    e->chroma_columns = e->cinfo.comp_info[1].width_in_blocks * DCTSIZE;
    e->planes = new (std::nothrow)
        uint8_t[static_cast<size_t>(e->luma_columns + 2 * e->chroma_columns) * kRowsPerFeed +
                4 * static_cast<size_t>(e->chroma_columns)];
    ok = e->planes != nullptr &&
         e->cinfo.comp_info[2].width_in_blocks == e->cinfo.comp_info[1].width_in_blocks;
  }
  if (!ok || !FlushStage(e)) {
    delete e;
    return kFailed;
  }
  *encoder = e;
  return kOk;
}

}  // namespace

uint32_t JpegEncodeOpen(const EncodeParams* params, const EncodeImageDesc* image, JpegRowFn row,
                        const uint32_t* bytes_per_row, JpegEncoder** encoder) {
  return Open(params, image, row, bytes_per_row, false, encoder);
}

uint32_t JpegEncodeOpenLibjpegBgr(const EncodeParams* params, const EncodeImageDesc* image, JpegRowFn row,
                                  const uint32_t* bytes_per_row, JpegEncoder** encoder) {
  return Open(params, image, row, bytes_per_row, true, encoder);
}

uint32_t JpegEncodeChunk(JpegEncoder* e, uint8_t* buffer, uint32_t capacity, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (e == nullptr || buffer == nullptr || count == nullptr || capacity == 0 || e->failed)
    return kChunkFailed;
  while (!e->finished && e->pending_size - e->pending_read < capacity) {
    if (!Feed(e)) {
      e->failed = true;
      return kChunkFailed;
    }
  }
  size_t available = e->pending_size - e->pending_read;
  size_t n = available < capacity ? available : capacity;
  if (n > 0) std::memcpy(buffer, e->pending + e->pending_read, n);
  e->pending_read += n;
  *count = static_cast<uint32_t>(n);
  return e->finished && e->pending_read == e->pending_size ? kChunkDone : kChunkMore;
}

uint32_t JpegEncodeClose(JpegEncoder* e) {
  delete e;  // jpeg_destroy_compress aborts a compression in progress
  return kOk;
}

}  // namespace molva::image::codec
