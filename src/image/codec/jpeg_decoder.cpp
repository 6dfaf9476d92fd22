// jpeg_decoder.cpp - the JPEG stream decoder over libjpeg-turbo: a source
// manager over the caller's read callback, DCT scaling, YCbCr rows out.
#include <cstring>
#include <new>

#include "image/codec/codec.h"
#include "image/codec/jpeg_errors.h"

namespace molva::image::codec {

namespace {
// Decodes a JPEG stream, pulled through the caller's read callback, into rows of three-byte YCbCr
// or BGR pixels, reduced in size on request. JpegDecodeOpen reads the header, a setup call fixes
// scale and colours and starts decompression, and JpegDecodeRow then delivers one row per call
// from the top. One DCT scale serves both axes; where the caller wants them to differ, ReadLine
// and AddLine gather samples in sums and JpegDecodeRow averages them. The libjpeg callbacks find
// their decoder through client_data.
constexpr uint32_t kSourceBuffer = 16384;
// Has static storage because libjpeg goes on reading these bytes after FillInputBuffer has
// returned.
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};
}  // namespace

// The state of one stream. libjpeg keeps pointers into it, such as client_data and src, so it must
// not be moved or copied after opening.
struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_source_mgr source;
  JpegReadFn read = nullptr;
  void* state = nullptr;
  // Set after jpeg_create_decompress, so that the destructor does not destroy a libjpeg struct
  // that was not set up.
  bool created = false;
  bool started = false;
  uint32_t grey = 0;          // 1 for a one-component stream
  bool libjpeg_bgr = false;   // rows in libjpeg's own BGR conversion
  uint32_t across = 1;        // pixels averaged across after DCT scaling
  uint32_t down = 1;          // rows averaged down after DCT scaling
  uint32_t scaled_width = 0;  // libjpeg's output width
  uint32_t scaled_rows = 0;
  uint32_t rows_read = 0;  // libjpeg rows taken
  JpegOutput output{};
  uint8_t* line = nullptr;   // one libjpeg row
  uint16_t* sums = nullptr;  // per output sample, while averaging rows
  JOCTET buffer[kSourceBuffer];

  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
    delete[] line;
    delete[] sums;
  }
};

namespace {

JpegDecoder* Owner(j_decompress_ptr cinfo) { return static_cast<JpegDecoder*>(cinfo->client_data); }

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  JpegDecoder* d = Owner(cinfo);
  uint32_t n = d->read(d->state, d->buffer, kSourceBuffer);
  // A count larger than the buffer is treated like 0, as the end of the data, so libjpeg is not
  // told of bytes that buffer cannot hold.
  if (n == 0 || n > kSourceBuffer) {
    // The end of the data: an EOI marker ends the stream, as libjpeg's own
    // sources do; a stream cut short decodes with its missing part grey.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    d->source.next_input_byte = kFakeEoi;
    d->source.bytes_in_buffer = sizeof kFakeEoi;
    return TRUE;
  }
  d->source.next_input_byte = d->buffer;
  d->source.bytes_in_buffer = n;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  // A skip may span several buffers: with 5000 bytes left, skipping 20000 uses those up, refills,
  // and has 15000 to go. Past the end of the data each refill supplies the two EOI bytes, so the
  // loop still finishes.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    src->fill_input_buffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

uint32_t CeilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// One libjpeg row into d->line.
bool ReadLine(JpegDecoder* d) {
  if (d->rows_read >= d->scaled_rows) return false;
  JSAMPROW row = d->line;
  JDIMENSION got = 0;
  if (!JpegGuarded(&d->errors, [&] { got = jpeg_read_scanlines(&d->cinfo, &row, 1); }) || got != 1) {
    return false;
  }
  ++d->rows_read;
  return true;
}

// Adds the samples of the row in d->line to the sums of the output pixels
// that cover them.
void AddLine(JpegDecoder* d) {
  const uint32_t width = d->output.width;
  const uint32_t comps = d->grey ? 1 : 3;
  for (uint32_t x = 0; x < width; ++x) {
    uint32_t first = x * d->across;
    // The last output pixel may cover fewer columns: with 10 columns and across = 4, pixel 2
    // covers only 8 and 9.
    uint32_t last = first + d->across < d->scaled_width ? first + d->across : d->scaled_width;
    for (uint32_t c = 0; c < comps; ++c) {
      uint32_t sum = d->sums[x * 3 + c];
      for (uint32_t s = first; s < last; ++s) sum += d->line[s * comps + c];
      d->sums[x * 3 + c] = static_cast<uint16_t>(sum);  // at most 8 x 8 x 255
    }
  }
}

}  // namespace

uint32_t JpegDecodeOpen(JpegReadFn read, void* state, JpegInfo* info, JpegDecoder** decoder) {
  *decoder = nullptr;
  if (read == nullptr || info == nullptr) return kFailed;
  auto* d = new (std::nothrow) JpegDecoder;
  if (d == nullptr) return kFailed;
  d->read = read;
  d->state = state;
  // The error handler must be in place before the first libjpeg call, since creating the
  // decompressor can already raise an error.
  d->cinfo.err = InstallJpegErrors(&d->errors);
  d->cinfo.client_data = d;
  bool ok = JpegGuarded(&d->errors, [&] {
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    d->source.init_source = InitSource;
    d->source.fill_input_buffer = FillInputBuffer;
    d->source.skip_input_data = SkipInputData;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInputBuffer for its first byte.
    d->source.bytes_in_buffer = 0;
    d->source.next_input_byte = nullptr;
    d->cinfo.src = &d->source;
    jpeg_read_header(&d->cinfo, TRUE);
  });
  if (!ok) {
    delete d;
    return kFailed;
  }
  *info = JpegInfo{16, d->cinfo.image_width, d->cinfo.image_height,
                   static_cast<uint32_t>(d->cinfo.num_components)};
  *decoder = d;
  return kOk;
}

namespace {

uint32_t Setup(JpegDecoder* d, const DecodeParams* params, bool libjpeg_bgr) {
  if (d == nullptr || params == nullptr || d->started) return kFailed;
  // Scales count in eighths, and 0 means full size, the same as 8.
  uint32_t h = params->horizontal_scale == 0 ? 8 : params->horizontal_scale;
  uint32_t v = params->vertical_scale == 0 ? 8 : params->vertical_scale;
  if (h > 8 || v > 8) return kFailed;
  // libjpeg decodes at the larger of the two scales and averaging does the rest: h = 4 and v = 8
  // decode at 8/8 with across = 2 and down = 1. The larger must be a multiple of the smaller, so 3
  // with 8 is refused.
  uint32_t scale = h > v ? h : v;
  if (scale % h != 0 || scale % v != 0) return kFailed;
  d->across = scale / h;
  d->down = scale / v;
  d->grey = d->cinfo.jpeg_color_space == JCS_GRAYSCALE ? 1 : 0;
  if (libjpeg_bgr && d->grey) return kFailed;
  d->libjpeg_bgr = libjpeg_bgr;
  bool ok = JpegGuarded(&d->errors, [&] {
    // These fields must be set before jpeg_start_decompress, which works out the output size and
    // conversion from them.
    d->cinfo.scale_num = scale;
    d->cinfo.scale_denom = 8;
    d->cinfo.dct_method = JDCT_ISLOW;
    d->cinfo.out_color_space = libjpeg_bgr ? JCS_EXT_BGR : (d->grey ? JCS_GRAYSCALE : JCS_YCbCr);
    d->cinfo.buffered_image = FALSE;
    jpeg_start_decompress(&d->cinfo);
  });
  if (!ok) return kFailed;
  // From here on a second setup is refused, even if a later step in this one fails.
  d->started = true;
  if (static_cast<uint32_t>(d->cinfo.output_components) != (d->grey ? 1u : 3u)) return kFailed;
  d->scaled_width = d->cinfo.output_width;
  d->scaled_rows = d->cinfo.output_height;
  uint32_t width = CeilDiv(d->scaled_width, d->across);
  // Sizes round up so that a partial last pixel or row is kept: 101 columns with across = 2 give
  // 51.
  d->output = JpegOutput{3, width, CeilDiv(d->scaled_rows, d->down), width * 3};
  d->line = new (std::nothrow) uint8_t[static_cast<size_t>(d->scaled_width) * 3];
  d->sums = new (std::nothrow) uint16_t[static_cast<size_t>(width) * 3];
  return d->line != nullptr && d->sums != nullptr ? kOk : kFailed;
}

}  // namespace

uint32_t JpegDecodeSetup(JpegDecoder* d, const DecodeParams* params, uint32_t reserved) {
  return reserved == 0 ? Setup(d, params, false) : kFailed;
}

uint32_t JpegDecodeSetupLibjpegBgr(JpegDecoder* d, const DecodeParams* params) {
  return Setup(d, params, true);
}

uint32_t JpegDecodeGetOutput(JpegDecoder* d, JpegOutput* output) {
  if (d == nullptr || output == nullptr || !d->started) return kFailed;
  *output = d->output;
  return kOk;
}

uint32_t JpegDecodeRow(JpegDecoder* d, uint8_t* destination) {
  if (d == nullptr || destination == nullptr || !d->started || d->line == nullptr) return kFailed;
  const uint32_t width = d->output.width;
  // destination must hold output.width x 3 bytes; here libjpeg writes into it directly, without
  // line or sums.
  if (!d->grey && d->across == 1 && d->down == 1) {
    // The common case: libjpeg's row is the output row.
    if (d->rows_read >= d->scaled_rows) return kFailed;
    JSAMPROW row = destination;
    JDIMENSION got = 0;
    if (!JpegGuarded(&d->errors, [&] { got = jpeg_read_scanlines(&d->cinfo, &row, 1); }) || got != 1) {
      return kFailed;
    }
    ++d->rows_read;
    return kOk;
  }
  std::memset(d->sums, 0, static_cast<size_t>(width) * 3 * sizeof(uint16_t));
  uint32_t rows = 0;
  // Fewer than down rows may remain at the bottom of the picture; rows counts those actually
  // added, so the average stays right.
  while (rows < d->down && ReadLine(d)) {
    AddLine(d);
    ++rows;
  }
  if (rows == 0) return kFailed;
  for (uint32_t x = 0; x < width; ++x) {
    uint32_t first = x * d->across;
    uint32_t covered = (first + d->across < d->scaled_width ? d->across : d->scaled_width - first) * rows;
    for (uint32_t c = 0; c < 3; ++c) {
      // Grey streams have no chroma, so both chroma samples are given a sum that averages to the
      // neutral 128.
      uint32_t sum = d->grey && c != 0 ? 128u * covered : d->sums[x * 3 + (d->grey ? 0 : c)];
      // Rounds to nearest in whole numbers: a sum of 7 over 2 samples gives (14 + 2) / 4 = 4.
      destination[x * 3 + c] = static_cast<uint8_t>((sum * 2 + covered) / (2 * covered));
    }
  }
  return kOk;
}

uint32_t JpegDecodeClose(JpegDecoder* d) {
  delete d;  // jpeg_destroy_decompress aborts a decompression in progress
  return kOk;
}

}  // namespace molva::image::codec
