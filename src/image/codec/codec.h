// codec.h - the codec layer: JPEG decoding and encoding, colour conversion,
// MMR decoding, the raster correction and the DIB tools, behind the plain
// operations and argument records the drivers use.
//
// This layer is the only code of the project that includes jpeglib.h or
// tiffio.h: JPEG goes through libjpeg-turbo, MMR (CCITT T.6) through
// libtiff's Group 4 codec. Every operation returns 0 for success and a
// nonzero status of its own otherwise (the k... values below); the drivers
// turn these into result codes. No operation throws, exits or jumps past a
// caller's frame: a libjpeg error ends in the operation that called libjpeg,
// which then answers its failure status.
//
// Byte-identical output on every build: the accurate integer DCT
// (JDCT_ISLOW), integer colour conversion and integer resampling, so the
// native and the Windows builds (with or without SIMD) give the same rows
// and the same streams.
//
// Objects made by an ...Open operation are released by its ...Close
// operation, which accepts a null handle; an Open that fails leaves nothing
// to close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "molva.h"
#include "platform/platform.h"

namespace molva::image::codec {

// ---------------------------------------------------------------------------
// Statuses of the operations.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kFailed = 1;  // bad data, a bad argument or a library error
// JpegEncodeChunk: the stream is not complete yet / complete.
inline constexpr uint32_t kChunkMore = 0;
inline constexpr uint32_t kChunkDone = 1;
inline constexpr uint32_t kChunkFailed = 2;
// MmrDecodeChunk's status: more rows to come / all rows produced.
inline constexpr uint32_t kMmrMore = 1;
inline constexpr uint32_t kMmrDone = 0;
// RasterCorrect: out of memory.
inline constexpr uint32_t kCorrectNoMemory = 0x2001;
// DibScale, DibToFullColor, DibCreate, DibPaste: a block could not be
// allocated or locked. Any other nonzero status is a bad argument.
inline constexpr uint32_t kDibNoMemory = 32;

// ---------------------------------------------------------------------------
// Argument records. Little-endian as they lie in memory, no pointers, one
// layout in every build.
// ---------------------------------------------------------------------------

// A colour space: kind 3 is YCbCr with the pairs (0, 255), (128, 255),
// (128, 255) (chroma centred on 128); kind 6 is the blue, green, red bytes
// of a 24-bit DIB with (0, 255) three times.
struct ColorDesc {
  uint16_t size;  // 20
  uint16_t kind;
  uint16_t reference[6];  // (black, white) per component
  uint8_t unset[4];
};
static_assert(sizeof(ColorDesc) == 20);
inline constexpr uint16_t kColorYcc = 3;
inline constexpr uint16_t kColorBgr = 6;
ColorDesc YccColorDesc();
ColorDesc BgrColorDesc();

// Scales in eighths (1 to 8); 0 stands for 8 (full size).
struct DecodeParams {
  uint16_t size;  // 12
  uint16_t constant5;
  uint16_t constant256;
  uint16_t horizontal_scale;
  uint16_t vertical_scale;
  uint16_t zero;
};
static_assert(sizeof(DecodeParams) == 12);
DecodeParams MakeDecodeParams(uint8_t horizontal_eighths, uint8_t vertical_eighths);

struct EncodeParams {
  uint16_t zero0;
  uint16_t components;  // 3
  uint16_t luma_h;      // 2: luminance sampled 2 x 1 (YCbCr 4:2:2)
  uint16_t luma_v;      // 1
  uint32_t zero1;
  uint32_t zero2;
  uint16_t quality;  // 50 ... 8067, a larger value gives a larger file
  uint16_t quality_again;
  uint32_t mode;  // 0 for JpegEncodeOpen, 1 for DibToFile
  uint32_t zero3;
};
static_assert(sizeof(EncodeParams) == 28);
inline constexpr uint16_t kQualityMin = 50;
inline constexpr uint16_t kQualityMax = 8067;
EncodeParams MakeEncodeParams(uint16_t quality, uint32_t mode);

struct EncodeImageDesc {
  uint32_t width;
  uint32_t height;
  uint16_t constant8;
  uint16_t constant5;
  uint16_t constant1;
  uint16_t zero;
};
static_assert(sizeof(EncodeImageDesc) == 16);
EncodeImageDesc MakeEncodeImageDesc(uint32_t width, uint32_t height);

// Scales as numerator over denominator (the callers pass eighths: 1, 2 or 8
// over 8).
struct MmrParams {
  uint32_t width;
  uint32_t height;
  uint32_t constant130;
  uint32_t constant3;
  uint32_t zero;
  uint16_t horizontal_num;
  uint16_t horizontal_den;
  uint16_t vertical_num;
  uint16_t vertical_den;
  uint8_t reserved[32];
};
static_assert(sizeof(MmrParams) == 60);
MmrParams MakeMmrParams(uint32_t width, uint32_t height, uint8_t horizontal_eighths,
                        uint8_t vertical_eighths);

// The raster a correction works on: a 640 x 480 picture at the decoding
// scale (width = horizontal eighths x 80, height = vertical eighths x 60).
struct CorrectDesc {
  uint32_t width;
  uint32_t height;
  uint16_t constant5;
  uint16_t constant4;
};
static_assert(sizeof(CorrectDesc) == 12);
CorrectDesc MakeCorrectDesc(uint8_t horizontal_eighths, uint8_t vertical_eighths);

#pragma pack(push, 1)
struct FileWriteParams {
  uint32_t progress;  // 1 when the caller asked for progress display
  uint32_t zero0;
  uint8_t constant32;
  uint16_t zero1;
  uint32_t zero2;
};
#pragma pack(pop)
static_assert(sizeof(FileWriteParams) == 15);
FileWriteParams MakeFileWriteParams(bool progress);

// ---------------------------------------------------------------------------
// JPEG stream decoder (libjpeg-turbo). YCbCr rows out, 3 bytes a pixel,
// top row first. The scale is reached with libjpeg's DCT scaling (the
// larger of the two scales); when the two scales differ, the other
// direction is then averaged down by the whole factor between them, so a
// scale of (1, 2) decodes at 2/8 and averages pairs of pixels across.
// Grey-scale streams give Y rows with Cb = Cr = 128; streams in other
// colour spaces (CMYK, YCCK) are refused.
// ---------------------------------------------------------------------------
// The read callback copies up to wanted bytes of the stream into
// destination and returns how many it copied; 0 at the end of the data.
using JpegReadFn = uint32_t (*)(void* state, uint8_t* destination, uint32_t wanted);

struct JpegInfo {
  uint32_t size;  // 16
  uint32_t width;
  uint32_t height;  // the image height
  uint32_t components;
};
static_assert(sizeof(JpegInfo) == 16);

struct JpegOutput {
  uint32_t components;  // 3
  uint32_t width;       // output width
  uint32_t rows;        // output rows
  uint32_t row_bytes;   // width x 3, unpadded
};
static_assert(sizeof(JpegOutput) == 16);

struct JpegDecoder;
// Reads the stream's header. On failure *decoder is null and nothing is
// left open.
uint32_t JpegDecodeOpen(JpegReadFn read, void* state, JpegInfo* info, JpegDecoder** decoder);
// Sets the output scale and starts decompression (reserved must be 0).
uint32_t JpegDecodeSetup(JpegDecoder* decoder, const DecodeParams* params, uint32_t reserved);
uint32_t JpegDecodeGetOutput(JpegDecoder* decoder, JpegOutput* output);
// Writes the next output row (row_bytes bytes); kFailed after the last row
// or on a decoding error.
uint32_t JpegDecodeRow(JpegDecoder* decoder, uint8_t* destination);
uint32_t JpegDecodeClose(JpegDecoder* decoder);

// ---------------------------------------------------------------------------
// Colour converter: YCbCr (kind 3) to and from the blue, green, red bytes of
// a 24-bit DIB (kind 6), full range (the JFIF equations) in 16-bit fixed
// point. A row to YCbCr and back differs from the original by at most 1 in
// each channel.
// ---------------------------------------------------------------------------
struct ColorConverter;
// target null means the DIB's blue, green, red bytes. Supported: YCbCr to
// BGR (target null or kind 6, source kind 3) and BGR to YCbCr (target
// kind 3, source kind 6).
uint32_t ColorConvOpen(const ColorDesc* target, const ColorDesc* source, uint32_t reserved,
                       ColorConverter** converter);
uint32_t ColorConvRow(ColorConverter* converter, uint8_t* destination, const uint8_t* source, uint32_t width);
uint32_t ColorConvClose(ColorConverter* converter);
// The row loops themselves, for the benchmarks and the tests.
void YccToBgrRow(uint8_t* bgr, const uint8_t* ycc, uint32_t width);
void BgrToYccRow(uint8_t* ycc, const uint8_t* bgr, uint32_t width);

// ---------------------------------------------------------------------------
// JPEG encoder (libjpeg-turbo): baseline, YCbCr 4:2:2, the standard Huffman
// tables, quantisation tables scaled from the standard ones by the quality
// (see QuantTablesForQuality). Rows are pulled through the row callback as
// the stream is handed out; the stream carries no JFIF segment when mode is
// 0 (the caller puts its Exif segment behind SOI) and a JFIF APP0 segment
// when mode is 1.
// ---------------------------------------------------------------------------
// Copies *bytes_per_row bytes of the next source row (Y, Cb, Cr per pixel)
// into destination and returns 1; any other value fails the encoding.
using JpegRowFn = uint32_t (*)(const uint32_t* bytes_per_row, uint8_t* destination, uint32_t unused1,
                               uint32_t unused2);

struct JpegEncoder;
// *bytes_per_row must stay valid until the encoder is closed; it must be
// width x 3.
uint32_t JpegEncodeOpen(const EncodeParams* params, const EncodeImageDesc* image, JpegRowFn row,
                        const uint32_t* bytes_per_row, JpegEncoder** encoder);
// Hands out the next piece of the stream, at most capacity bytes, in
// *count. kChunkMore: more to come; kChunkDone: these are the stream's last
// bytes (its EOI marker); kChunkFailed: the encoding failed.
uint32_t JpegEncodeChunk(JpegEncoder* encoder, uint8_t* buffer, uint32_t capacity, uint32_t* count);
uint32_t JpegEncodeClose(JpegEncoder* encoder);

// The quantisation tables for a quality (50 ... 8067; values outside are
// brought to the nearer end), in natural (row by row) order: the standard
// luminance and chrominance tables times the scale QuantScaleForQuality,
// rounded and kept within 1 ... 255.
void QuantTablesForQuality(uint16_t quality, uint16_t luma[64], uint16_t chroma[64]);
// The scale in 24-bit fixed point: 4 at quality 50, halving nine times at
// evenly spaced qualities (linear in between) to 1/128 at 8067; and as a
// number.
uint64_t QuantScaleQ24ForQuality(uint16_t quality);
double QuantScaleForQuality(uint16_t quality);

// For the benchmarks: the same decoder and encoder with libjpeg-turbo
// converting between YCbCr and the blue, green, red bytes of a DIB itself
// (its SIMD colour conversion): the decoder's rows, and the rows the
// encoder's callback gives, are then BGR. Timed against the YCbCr paths,
// they show what libjpeg-turbo's conversion costs next to YccToBgrRow and
// BgrToYccRow. Grey-scale streams are refused.
uint32_t JpegDecodeSetupLibjpegBgr(JpegDecoder* decoder, const DecodeParams* params);
uint32_t JpegEncodeOpenLibjpegBgr(const EncodeParams* params, const EncodeImageDesc* image, JpegRowFn row,
                                  const uint32_t* bytes_per_row, JpegEncoder** encoder);

// ---------------------------------------------------------------------------
// MMR (CCITT T.6) decoder over libtiff's Group 4 codec. Output: packed 1-bit
// rows of ceil(output width / 8) bytes, top row first, set bit = black; the
// output size is the image size times the two fractions of MmrParams
// (rounded down). A reduced pixel is black when at least a quarter of the
// pixels it covers are black, so thin strokes survive at 1/8.
// ---------------------------------------------------------------------------
// Returns the next piece of compressed data and sets *count, or returns
// null with *count 0 at the end.
using MmrReadFn = const uint8_t* (*)(void* state, uint32_t* count);

struct MmrDecoder;
// *status becomes kMmrMore.
uint32_t MmrDecodeOpen(MmrDecoder** decoder, const MmrParams* params, MmrReadFn read, void* state,
                       uint32_t* status);
// Writes as many whole rows as fit in room bytes; *produced is their size.
// *status becomes kMmrDone with the last row.
uint32_t MmrDecodeChunk(MmrDecoder* decoder, uint8_t* destination, uint32_t room, uint32_t* produced,
                        uint32_t* status);
uint32_t MmrDecodeClose(MmrDecoder* decoder, uint32_t status);

// ---------------------------------------------------------------------------
// RasterCorrect: the lens shading correction of the early 640 x 480
// cameras, applied in place to YCbCr rows (3 bytes a pixel, rows padded to
// 4 bytes). Their lens darkens the picture toward the corners by about
// a quarter; the correction multiplies luminance by
//     gain(r) = 1 + 0.34 r^2,   r = distance from the centre / half diagonal,
// with the distance measured in full-size (640 x 480) pixels whatever the
// decoding scale, so the same place of the picture gets the same gain at
// every scale. Chroma is left as it is; luminance is rounded and capped at
// 255.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kShadingGainQ16 = 22282;  // 0.34 in 16-bit fixed point
// pixels: the rows (width x 3 bytes each, padded to 4) of the raster that
// desc describes, pixel_bytes of them at most; the destination pair must
// name the same raster (the correction works in place). The region (x, y,
// width, height) is corrected; mode must be 1. A region outside the raster,
// a raster larger than pixel_bytes or two different rasters give kFailed.
uint32_t RasterCorrect(uint8_t* pixels, const CorrectDesc* desc, uint8_t* same_pixels,
                       const CorrectDesc* same_desc, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       uint32_t mode, size_t pixel_bytes);

// ---------------------------------------------------------------------------
// DIB tools on packed DIBs in memory blocks (40-byte header or a larger
// one, colour table, rows bottom-up; a negative height means top-down).
// New DIBs are bottom-up with a 40-byte header and belong to the caller.
// ---------------------------------------------------------------------------
// A 24-bit copy scaled by the two fractions (new width = width x x_num /
// x_den, rounded down, at least 1 pixel). Reducing averages the source area
// each new pixel covers (exact box filter, fractional edges weighted);
// enlarging interpolates linearly between pixel centres. Integer
// arithmetic. The source must have 24 bits.
uint32_t DibScale(uint32_t reserved, MemBlock source, MemBlock* out, uint32_t x_num, uint32_t x_den,
                  uint32_t y_num, uint32_t y_den, uint32_t reserved2, uint32_t reserved3);
// A 24-bit copy of a DIB of 1, 4, 8, 16 or 32 bits (uncompressed, or
// BI_BITFIELDS for 16 and 32 bits); *out stays 0 when the source already
// has 24 bits.
uint32_t DibToFullColor(uint32_t reserved, MemBlock source, MemBlock* out, uint32_t reserved2,
                        uint32_t reserved3);
// A 24-bit DIB filled with the colour 0x00BBGGRR (0xFFFFFFFF: white).
uint32_t DibCreate(uint32_t reserved, MemBlock* out, uint32_t width, uint32_t height, uint32_t reserved2,
                   uint32_t reserved3, uint32_t bits, uint32_t fill, uint32_t reserved4);
// Copies the source rectangle (source_x, source_y, width, height) into the
// destination at (x, y), in place; coordinates count from the top left
// corner of the pictures, and the rectangle is clipped to both. Both DIBs
// have 24 bits.
uint32_t DibPaste(uint32_t reserved, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                  uint32_t source_x, uint32_t source_y, MemBlock destination, MemBlock source,
                  uint32_t reserved2);

// ---------------------------------------------------------------------------
// DibToFile: a complete JPEG file (SOI, JFIF APP0, tables, scan, EOI) from a
// DIB of any bit count, at the quality of params. The file is created new
// and exclusively (an existing file or a link at the path is refused) and
// is deleted again when the encoding or a write fails. constant7 and
// constant8 are 7 and 8; write_params is not used (no progress display).
// ---------------------------------------------------------------------------
uint32_t DibToFile(const char* path, MemBlock source, uint32_t constant7, uint32_t constant8,
                   const FileWriteParams* write_params, const EncodeParams* params);

}  // namespace molva::image::codec
