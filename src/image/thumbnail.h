// thumbnail.h - the thumbnail of a camera file as a 24-bit packed DIB,
// without decoding the main picture, and thumbnail bytes the caller holds
// converted the same way.
//
// Thumbnails come as a JPEG stream (kind 6, IFD1 Compression 6),
// uncompressed YCbCr 4:2:2 units (kind 1) or, in TIFF files whose IFD1 has
// Compression 1 and PhotometricInterpretation 2, uncompressed RGB samples
// (chunky, or planar with PlanarConfiguration 2). Files: Exif JPEG and
// TIFF (IFD1's thumbnail), AVI (the maker's "thum" item, a JPEG stream),
// and the JPEG or TIFF image of a combined file.
//
// An uncompressed thumbnail of width x height needs its rows in full:
// 4 x ceil(width / 2) bytes a row of 4:2:2 units (2 x width for the even
// widths of the cameras), 3 x width of RGB samples; fewer give 21.
//
// The ThumbDesc is cleared first; on success it holds the DIB and the
// orientation (IFD0's Orientation when present, else 1). Every block the
// call made is freed on every path, the DIB too when it fails.
#pragma once

#include <cstdint>

#include "molva.h"

namespace molva::image {

// Results: 21 (a stated size beyond the block, a short uncompressed
// thumbnail), 16, 37 (a file the reader does not take, a JPEG file without
// Exif data, an unknown thumbnail kind), 83 (no thumbnail), the
// identification's failures, and the drivers' 48 and 50.
ResultCode ReadThumbnailMem(MemBlock block, uint32_t size, ThumbDesc* desc);
// The file loaded whole (the loader's failures are returned), then the
// memory form.
ResultCode ReadThumbnailFile(const char* file_name, ThumbDesc* desc);

// Thumbnail bytes (the whole block) stored for a format type:
//   below 3, above 256, or another type than those below   85
//   3                                                       84
//   4, 7, 8   a JPEG stream when the bytes start as one, else 4:2:2 units
//             of 80 x 60 (format type 4) or 160 x 120 (7); format type 8:
//             160 x 120 chunky RGB samples
//   5, 256    a JPEG stream
// Orientation 1 on success. Other results as above.
ResultCode ChangeThumbnail(uint16_t format_type, MemBlock thumbnail, ThumbDesc* desc);

}  // namespace molva::image
