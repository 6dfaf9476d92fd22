// drivers.h - the codec drivers: they move pixels between packed DIBs, the
// rasters of the codec layer, and JPEG and MMR streams, row by row or chunk
// by chunk, report progress after each step and stop cleanly on a cancel.
//
// Layouts (all in memory blocks):
//   PackedDib     40-byte BITMAPINFOHEADER, colour table (none for 24 bits;
//                 black and white for 1 bit), rows bottom-up, each padded to
//                 4 bytes. The drivers' input DIBs have 24 bits and no
//                 colour table.
//   YccRaster     the same 40-byte header (biHeight = rows), then the rows
//                 top-down, 3 bytes a pixel Y, Cb, Cr, padded to 4 bytes.
//   EncodeRaster  rows top-down, Y, Cb, Cr, exactly width x 3 bytes each,
//                 with room for the height rounded up to a multiple of 8
//                 rows (the extra rows zero).
//
// Every driver returns a ResultCode and sets its outputs only on success;
// on every failure and cancel it releases what it made, closes what it
// opened, closes progress and returns: 16 memory, 17 cancelled, 37 a block
// that does not hold what its header says, 48 decoder, 49 encoder, 50
// colour converter, 96 MMR decoder; the encoder's file also 2, 4 and 5.
//
// Progress (progress.h): the read options give the mode in the low 7 bits
// of byte 2, the write options in byte 6; null options mean no progress.
//
// One conversion at a time per process (conversion.h): a driver called
// while another thread's conversion runs fails at once with its library
// failure code.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "image/codec/codec.h"
#include "molva.h"

namespace molva::image {

// A 24-bit DIB to a new EncodeRaster (zero rows up to the multiple of 8).
// Progress per row with the templates WRITE_TIF_DIALOG_US / _JP.
// 37: the DIB does not have 24 bits, or its rows do not fit the block.
ResultCode DibToEncodeRaster(MemBlock dib, MemBlock* raster, const WriteOptions* options,
                             const ProgressRecord* progress);

// Encodes an EncodeRaster of width x height at the quality of params (its
// other fields are set here) into a new block holding the JPEG stream
// (SOI ... EOI, no JFIF segment) and its size. The stream passes through
// the 1920-byte chunk buffer into a temporary file "~JpgNNNN.TMP" in the
// system's folder for temporary files (the first number 0000 ... 9999 whose
// name can be created new and exclusively; the file is kept open, never
// reopened by name) and is read back into one block of its exact size; the
// file is closed and deleted on every path. Progress per chunk with the
// templates WRITE_DIALOG_US / _JP. 4: no temporary file can be created, or
// a write failed; 5: the disk is full (or the read back came short); 2: the
// read back failed; 21: the raster is smaller than width x height rows.
ResultCode EncodeRasterToJpeg(MemBlock raster, MemBlock* jpeg, uint32_t* jpeg_size,
                              codec::EncodeParams params, const WriteOptions* options,
                              const ProgressRecord* progress, uint32_t width, uint32_t height);

// Decodes the first size bytes of a block holding a JPEG stream into a new
// YccRaster at the options' scales (eighths: 1, 2 or 8 across and down).
// Rows = vertical scale x image height / 8, at least 1. Progress per row
// with the templates READ_DIALOG_US / _JP. 21: a scale outside 1 ... 8 or a
// size beyond the block.
ResultCode JpegToYccRaster(MemBlock jpeg, uint32_t size, MemBlock* raster, const ReadOptions* options,
                           const ProgressRecord* progress);

// A YccRaster (kept) to a new 24-bit DIB, with the system's wait cursor.
// With options (the progress form): progress per row with the templates
// READ_TIF_DIALOG_US / _JP, and the raster's pixels per meter copied; with
// null options: no progress and pixels per meter 0.
ResultCode YccRasterToDib(MemBlock raster, MemBlock* dib, const ReadOptions* options,
                          const ProgressRecord* progress);

// TIFF RGB pixels behind a 40-byte header that holds the DIB header to use,
// to a new 24-bit DIB and its size. planar 2: three planes of width x
// height bytes (red, green, blue); any other value: rows of width x 3
// bytes, red, green, blue. Progress per row (chunky data only) with the
// templates READ_TIF_DIALOG_US / _JP.
ResultCode RgbRasterToDib(MemBlock raw, uint16_t planar, MemBlock* dib, uint32_t* dib_size,
                          const ReadOptions* options, const ProgressRecord* progress);

// MMR data gathered from the strips of a bilevel TIFF (length bytes) to
// the pixel part of a bottom-up 1-bit PackedDib (index 0 black, 1 white,
// rows padded to 4 bytes) and its size, at the options' scales. The image
// size and the first strip's byte count come from IFD0. Progress per
// swapped row pair with the templates READ_MMR_DIALOG_US / _JP. 37: the
// scaled image has no pixel.
ResultCode MmrToBilevelRaster(MemBlock strips, uint32_t length, MemBlock* raster, uint32_t* raster_size,
                              const ReadOptions* options, const ProgressRecord* progress,
                              const IfdRecord& ifd0);

}  // namespace molva::image
