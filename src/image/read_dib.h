// read_dib.h - reading a camera file into a packed DIB: an Exif JPEG, an
// uncompressed Exif TIFF (YCbCr 4:2:2 or RGB), a bilevel TIFF compressed
// with MMR, the first frame of a motion-JPEG AVI, and the JPEG or TIFF
// image of a combined file (read behind its 1024-byte header, with the
// image length the header states). Besides the DIB the caller gets the
// user comment, the orientation, the "Ld" digit of the maker note and a
// snapshot of the parsed records (snapshot.h) in its ImageDesc.
//
// Sizes. The picture is read at full size or reduced by the options'
// scales in eighths (1, 2 or 8, across and down independently):
//   JPEG, AVI  the decoder's own scaling; rows = scale x height / 8, at
//              least 1.
//   TIFF       every step-th pixel of every step-th row, step = 8 / scale
//              (tiff_pixels.h): 4:2:2 data across in whole groups of 32
//              pixels (a width of 1000 at step 8 gives 124 pixels), RGB
//              data in whole steps (a width of 1001 at step 8 gives 125);
//              MMR data through the decoder's scaling, floor(scale x size /
//              8).
// The DIB's header always describes the rows actually produced: its width
// and height are the pixels and rows decoded, not ImageWidth / step
// rounded to a multiple of 4. So the quarter-size 4:2:2 picture of width
// 1000 is 248 pixels wide (31 groups of 8), not 250, and the eighth-size
// MMR picture of width 1001 is 125 pixels wide, not 124; no row is cut or
// padded. A scale that leaves no pixel of a TIFF picture gives 37.
//
// Results. 21: bad options (a scale other than 1, 2, 8, a progress mode
// above 3, a progress mode without a progress record), a stated size
// beyond the block, null pointers; 16: memory (also an MMR picture wider
// than 2^20 pixels, whose rows no page comes near); 37: content the
// reader does not take (also a TIFF or AVI file of a format type it does
// not read, whose type is then reported as 2, and an MMR picture with more
// rows than its strips have bits); the identification's failures (a JPEG
// without Exif data is decoded all the same); the drivers' 17, 48, 50 and
// 96; for format type 3 the correction's 16 and 21.
//
// On failure the ImageDesc holds no DIB. A snapshot made before the
// failure stays in it for the caller to free, and it is the only block the
// call leaves allocated.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/bytes.h"
#include "molva.h"

namespace molva::image {

// The format type reported to the caller for a JPEG file of the detected
// type: 1 for 3; 4, 5 and 7 as they are; 10 for 256; 3 for any other.
uint16_t ReportedJpegFormatType(uint16_t format_type);

// The options check of the readers: 21 unless each scale is 1, 2 or 8 and
// the progress mode (the low 7 bits of byte 2) is 0 to 3, a nonzero one
// with a progress record.
ResultCode CheckReadOptions(const ReadOptions* options, const ProgressRecord* progress);

// The memory form: the first size bytes of the block. *desc and
// *format_type are cleared first.
ResultCode ReadPictureMem(MemBlock block, uint32_t size, ImageDesc* desc, uint16_t* format_type,
                          const ReadOptions* options, const ProgressRecord* progress);
// The file form: the file loaded whole (the loader's failures are
// returned), then the memory form.
ResultCode ReadPictureFile(const char* file_name, ImageDesc* desc, uint16_t* format_type,
                           const ReadOptions* options, const ProgressRecord* progress);

// Shared with the thumbnail readers.

// The image of a combined file (the part behind its 1024-byte header, of
// the length the header states), replacing *image; other images are left
// as they are. 37 when the header is broken, the part does not lie inside
// the file, or it is neither a JPEG nor a TIFF image.
ResultCode ImageOfCombinedFile(ByteView* image);

// A new block holding the parts one after another; 16.
ResultCode JoinIntoBlock(std::initializer_list<ByteView> parts, MemBlock* block);

// Writes biXPelsPerMeter and biYPelsPerMeter of a DIB; 16 when it cannot
// be locked.
ResultCode SetPelsPerMeter(MemBlock dib, int32_t x_pels_per_meter, int32_t y_pels_per_meter);

}  // namespace molva::image
