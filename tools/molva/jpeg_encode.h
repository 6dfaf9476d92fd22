// jpeg_encode.h - encoding the pictures of the sample files the tool makes,
// through the library's codec drivers: baseline JPEG, YCbCr 4:2:2, the
// standard Huffman tables and no JFIF segment, as the cameras write them.
#pragma once

#include <cstdint>
#include <vector>

namespace molva::cli {

// rgb: width x height pixels, 3 bytes each (red, green, blue), top row
// first; quality on the library's scale, 50 ... 8067. Returns the JPEG
// stream, or an empty vector when encoding fails.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, uint16_t quality);

}  // namespace molva::cli
