// combined_header.cpp - parser and writer of the combined-file header (see
// combined_header.h).
#include "core/combined_header.h"

namespace molva {
namespace {

constexpr size_t kImageSizeOffset = 20;
constexpr size_t kSoundSizeOffset = 28;

bool IsSizeField(size_t offset) {
  return (offset >= kImageSizeOffset && offset < kImageSizeOffset + 4) ||
         (offset >= kSoundSizeOffset && offset < kSoundSizeOffset + 4);
}

}  // namespace

ResultCode ParseCombinedHeader(const ByteView& block, CombinedHeader* header) {
  *header = CombinedHeader{};
  ByteView bytes;
  if (!block.Sub(0, kCombinedHeaderSize, &bytes)) return XIF_ERR_FORMAT;
  for (size_t offset = 0; offset < kCombinedHeaderSize; ++offset) {
    if (IsSizeField(offset)) continue;
    uint8_t byte = bytes.U8OrZero(offset);
    if (byte != kCombinedFiller) return XIF_ERR_FORMAT;
  }
  CombinedHeader read{};
  read.ImageSize = bytes.U32OrZero(kImageSizeOffset, ByteOrder::kBig);
  read.SoundSize = bytes.U32OrZero(kSoundSizeOffset, ByteOrder::kBig);
  *header = read;
  return XIF_OK;
}

ResultCode WriteCombinedHeader(MutableByteView destination, uint32_t image_size, uint32_t sound_size) {
  MutableByteView bytes;
  if (!destination.Sub(0, kCombinedHeaderSize, &bytes)) return XIF_ERR_PARAM;
  bytes.Fill(0, kCombinedHeaderSize, kCombinedFiller);
  bytes.PutU32(kImageSizeOffset, ByteOrder::kBig, image_size);
  bytes.PutU32(kSoundSizeOffset, ByteOrder::kBig, sound_size);
  return XIF_OK;
}

bool CombinedImage(const ByteView& file, const CombinedHeader& header, ByteView* image) {
  return file.Sub(kCombinedHeaderSize, header.ImageSize, image);
}

bool CombinedSound(const ByteView& file, const CombinedHeader& header, ByteView* sound) {
  // 1024 + A may exceed 32 bits; Sub checks in subtraction form.
  const uint64_t start = uint64_t{kCombinedHeaderSize} + header.ImageSize;
  if (start > file.size()) return false;
  return file.Sub(static_cast<size_t>(start), header.SoundSize, sound);
}

}  // namespace molva
