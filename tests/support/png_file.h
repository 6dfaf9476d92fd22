// png_file.h - writes an RGB picture as a PNG file (stored, uncompressed
// deflate blocks: a few lines, no library), for the screenshots that tests
// leave as artefacts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molva::test {

// rgb: height rows of width × 3 bytes, top row first. False when the file
// cannot be written.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

}  // namespace molva::test
