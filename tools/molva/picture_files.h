// picture_files.h - the picture files of "molva decode" and "molva
// encode": PNG through libpng, and BMP, which is a packed DIB behind a
// 14-byte file header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace molva::cli {

// True when the name ends in ".png" / ".bmp" (any case).
bool IsPngName(const std::string& name);
bool IsBmpName(const std::string& name);

// The file bytes of a packed DIB (header, colour table, rows) as a BMP.
std::vector<uint8_t> BmpFromDib(const std::vector<uint8_t>& dib);
// The 14-byte file header that goes in front of a packed DIB of size bytes
// to make it a BMP file.
inline constexpr size_t kBmpFileHeaderSize = 14;
void BmpFileHeader(const uint8_t* dib, size_t size, uint8_t header[kBmpFileHeaderSize]);
// The packed DIB inside BMP file bytes; false (with why) when they are not
// a BMP.
bool DibFromBmp(const std::vector<uint8_t>& bmp, std::vector<uint8_t>* dib, std::string* why);

// A 24-bit or 1-bit packed DIB (bottom-up) as PNG file bytes (8-bit RGB, or
// 1-bit grey for the bilevel DIBs).
bool PngFromDib(const std::vector<uint8_t>& dib, std::vector<uint8_t>* png, std::string* why);
// PNG file bytes as a 24-bit bottom-up packed DIB (grey, palette, 16-bit
// and alpha pictures are brought to 8-bit RGB; alpha is dropped).
bool DibFromPng(const std::vector<uint8_t>& png, std::vector<uint8_t>* dib, std::string* why);

}  // namespace molva::cli
