// records.cpp - the argument records of the codec layer, filled with the
// constant values the drivers pass.
#include "image/codec/codec.h"

namespace molva::image::codec {

DecodeParams MakeDecodeParams(uint8_t horizontal_eighths, uint8_t vertical_eighths) {
  // Full size (8) is passed as 0.
  auto scale = [](uint8_t eighths) -> uint16_t { return eighths == 8 ? 0 : eighths; };
  return DecodeParams{12, 5, 256, scale(horizontal_eighths), scale(vertical_eighths), 0};
}

EncodeParams MakeEncodeParams(uint16_t quality, uint32_t mode) {
  return EncodeParams{0, 3, 2, 1, 0, 0, quality, quality, mode, 0};
}

EncodeImageDesc MakeEncodeImageDesc(uint32_t width, uint32_t height) {
  return EncodeImageDesc{width, height, 8, 5, 1, 0};
}

MmrParams MakeMmrParams(uint32_t width, uint32_t height, uint8_t horizontal_eighths,
                        uint8_t vertical_eighths) {
  return MmrParams{width, height, 130, 3, 0, horizontal_eighths, 8, vertical_eighths, 8, {}};
}

CorrectDesc MakeCorrectDesc(uint8_t horizontal_eighths, uint8_t vertical_eighths) {
  return CorrectDesc{horizontal_eighths * 80u, vertical_eighths * 60u, 5, 4};
}

FileWriteParams MakeFileWriteParams(bool progress) {
  return FileWriteParams{progress ? 1u : 0u, 0, 32, 0, 0};
}

}  // namespace molva::image::codec
