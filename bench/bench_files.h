// bench_files.h - camera-like files for the micro-benchmarks and for the
// corpus of the comparison with other readers: a full Exif head (IFD0,
// Exif IFD with a maker note, interoperability IFD, GPS IFD, IFD1 with a
// thumbnail), optional XMP, MPF and KMETA segments, and an entropy-coded
// part of any size; TIFF files with RGB strips. Built with the test-side
// builders, in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bytes.h"

namespace molva::bench {

// What varies between generated pictures.
struct PictureSpec {
  ByteOrder order = ByteOrder::kBig;
  uint32_t seed = 1;          // varies texts, numbers and the entropy-coded bytes
  size_t scan_bytes = 60000;  // entropy-coded bytes of the main image
  bool gps = true;
  bool maker_note = true;  // the cameras' maker note, with its camera-information block
  bool xmp = false;        // an XMP APP1 behind the Exif APP1
  bool mpf = false;        // an MPF APP2 naming a second, small image behind EOI
  bool kmeta = false;      // a KMETA APP5 first segment and one continuation segment
};

// The TIFF data of the picture's Exif APP1 (what follows "Exif\0\0").
std::vector<uint8_t> ExifTiff(const PictureSpec& picture);

// The whole JPEG file: SOI, the Exif APP1, the optional segments, the
// standard tables, the frame (640 x 480; 2560 x 1920 from 1 MB of scan data
// on), the scan, EOI (and the second image of the MPF index).
std::vector<uint8_t> PictureJpeg(const PictureSpec& picture);

// A TIFF file of about image_bytes of uncompressed RGB strips, with the
// Exif, GPS and interoperability IFDs of a camera file and a 160 x 120 RGB
// thumbnail in IFD1.
std::vector<uint8_t> PictureTiff(ByteOrder order, uint32_t seed, size_t image_bytes);

}  // namespace molva::bench
