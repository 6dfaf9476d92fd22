// jpeg_encode.h - encoding pictures for the sample files the tool makes,
// with libjpeg-turbo: baseline JPEG, the standard Huffman tables, 4:2:2
// sampling and no JFIF segment, as the cameras write them.
#pragma once

#include <cstdint>
#include <vector>

namespace molva::cli {

// rgb: width x height pixels, 3 bytes each (red, green, blue), top row
// first. Returns the JPEG stream, or an empty vector when encoding fails.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality);

}  // namespace molva::cli
