// kmeta_files.cpp - KMETA fixture files and the wrapped accessor calls (see
// kmeta_files.h).
#include "support/kmeta_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/jpeg_builder.h"
#include "support/maker_note_builder.h"
#include "support/media_builders.h"
#include "support/tiff_builder.h"

namespace molva::test {
namespace {

// Fills the caller buffers before a call, so any other value found later shows a write. A write of
// this same character goes unnoticed.
constexpr char kGuard = '#';
// Caller buffers as the interface states them, with guard bytes behind.
constexpr size_t kNamesRoom = 2560;
constexpr size_t kTextRoom = 2600;
// Room for 20 relations of four bytes each.
constexpr size_t kRelationsRoom = 80;
constexpr size_t kGuardBytes = 64;

// Returns true as soon as a byte from index from onwards differs from kGuard, and false when all
// of them still hold it. GetRootOf relies on this sense for wrote_past.
bool Untouched(const std::vector<char>& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i) {
    if (buffer[i] != kGuard) return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> SmallExif() {
  TiffBuilder t(kBig);
  t.Ifd0().Ascii(271, "KESTO      ").Ascii(272, "QX-7");
  t.Exif().Undefined(36864, {'0', '2', '2', '0'});
  return t.Build();
}

// The segments go in right after the Exif APP1 and before the tables, where a reader walking the
// marker segments meets them ahead of SOS. The tail lands behind EOI, outside the image proper.
std::vector<uint8_t> KMetaJpeg(const Bytes& segments, const std::vector<uint8_t>& tiff, const Bytes& tail) {
  JpegBuilder j;
  j.Soi()
      .App1(tiff)
      .Raw(segments.data())
      .StandardDqt()
      .Sof0(16, 16)
      .StandardDht()
      .Sos()
      .GrayScan(16, 16)
      .Eoi();
  j.Raw(tail.data());
  return j.Build();
}

Bytes KestContentWithClip(const Bytes& segments, const Bytes& clip, const Bytes& behind) {
  auto head = [&](uint32_t clip_offset) {
    TiffBuilder t(kBig);
    t.Ifd0().Ascii(271, "KESTO      ");
    t.Exif().Undefined(37500, TaggedBlock::MakerNote()
                                  .Long(0x1004, clip_offset)
                                  .Long(0x1005, static_cast<uint32_t>(clip.size()))
                                  .Build(0));
    return Bytes(JpegBuilder().App1(t.Build()).Build()).Append(segments);
  };
  // The TIFF header lies 10 bytes into the content, behind FF E1, the
  // length and "Exif" with two zero bytes.
  const uint32_t clip_offset = static_cast<uint32_t>(head(0).size()) - 10;
  return head(clip_offset).Append(clip).Append(behind);
}

std::vector<uint8_t> KMetaTiff(const Bytes& free_area, ByteOrder order) {
  CameraTiff tiff;
  tiff.order = order;
  const std::vector<uint8_t> area = free_area.data();
  // The lambda holds its own copy of the area, so it does not depend on the lifetime of the local
  // vector. The bytes are passed on as they are; order does not convert them.
  tiff.extra = [area](TiffBuilder& t) { t.FreeArea(area); };
  return tiff.Build();
}

// Uses JpegBuilder only to collect bytes: the content has the Exif APP1, the segments and the
// tail, but no SOI or EOI.
std::vector<uint8_t> KMetaMovie(const Bytes& segments, const Bytes& tail) {
  JpegBuilder content;
  content.App1(SmallExif()).Raw(segments.data()).Raw(tail.data());
  return qt::CameraMovie(Bytes().Append(content.Build())).data();
}

// Calls the accessor with guarded buffers and turns the outputs into a RootRead. The block handle
// and size are copies here, so a change the accessor makes to them does not reach the caller, who
// still frees the block.
RootRead GetRootOf(MemBlock block, uint32_t size, bool ex) {
  std::vector<char> names(kNamesRoom + kGuardBytes, kGuard);
  std::vector<char> text(kTextRoom + kGuardBytes, kGuard);
  std::vector<char> relations(kRelationsRoom + kGuardBytes, kGuard);
  RootRead r;
  // Starting from 0xEEEE instead of 0 makes the zero checks below meaningful: they fail if a
  // failing call leaves its outputs alone.
  uint16_t names_length = 0xEEEE, text_length = 0xEEEE;
  r.count = r.charset = 0xEEEE;
  auto* table = reinterpret_cast<uint8_t*>(relations.data());
  r.result = ex ? GetXIFKMetaRootMemEX(&block, &size, &r.count, &r.charset, &names_length, names.data(),
                                       &text_length, text.data(), table)
                : GetXIFKMetaRootMem(&block, &size, &r.count, &r.charset, &names_length, names.data(),
                                     &text_length, text.data(), table);
  if (r.result != XIF_OK) {
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.charset, 0u);
    EXPECT_EQ(names_length, 0u);
    EXPECT_EQ(text_length, 0u);
    // Even if the expectations above fail, the copies below are then empty and the guard check
    // covers the buffers from their first byte.
    names_length = text_length = 0;
  }
  // The reported lengths are cut to the room, so a wrong length cannot make the test read past its
  // buffer.
  r.names.assign(names.data(), std::min<size_t>(names_length, kNamesRoom));
  r.text.assign(text.data(), std::min<size_t>(text_length, kTextRoom));
  const size_t relations_length = r.result == XIF_OK ? std::min<size_t>(4u * r.count, kRelationsRoom) : 0;
  for (size_t at = 0; at + 4 <= relations_length; at += 4) {
    // memcpy reads the words in the byte order of the machine and needs no alignment in the char
    // buffer.
    uint16_t first = 0, chunks = 0;
    std::memcpy(&first, table + at, 2);
    std::memcpy(&chunks, table + at + 2, 2);
    r.relations.emplace_back(first, chunks);
  }
  // Checks from the reported length, not from the end of the room: with a names_length of 5, every
  // byte from index 5 on must still be the guard.
  r.wrote_past = Untouched(names, names_length) || Untouched(text, text_length) ||
                 Untouched(relations, relations_length);
  return r;
}

RootRead GetRoot(const std::vector<uint8_t>& file, bool ex) {
  MemBlock block = MakeBlock(file);
  RootRead r = GetRootOf(block, static_cast<uint32_t>(file.size()), ex);
  platform::MemFree(block);
  return r;
}

ResultCode PutRoot(std::vector<uint8_t>* file, bool ex, const RootWrite& root) {
  MemBlock block = MakeBlock(*file);
  const MemBlock original = block;
  uint32_t size = static_cast<uint32_t>(file->size());
  uint16_t count = root.count, charset = root.charset;
  uint16_t names_length = static_cast<uint16_t>(root.names.size());
  uint16_t text_length = static_cast<uint16_t>(root.text.size());
  const ResultCode result = ex ? PutXIFKMetaRootMemEX(&block, &size, &count, &charset, &names_length,
                                                      root.names.data(), &text_length, root.text.data())
                               : PutXIFKMetaRootMem(&block, &size, &count, &charset, &names_length,
                                                    root.names.data(), &text_length, root.text.data());
  if (result == XIF_OK) {
    EXPECT_EQ(size % 1024, 0u) << "a rebuilt image is padded to a multiple of 1024";
    *file = BlockBytes(block, size);
  } else {
    EXPECT_EQ(block, original);
    EXPECT_EQ(size, file->size());
    EXPECT_EQ(BlockBytes(block, size), *file);
  }
  platform::MemFree(block);
  return result;
}

ChunkRead GetChunk(const std::vector<uint8_t>& file, bool ex, uint16_t relation, uint16_t chunk) {
  MemBlock block = MakeBlock(file);
  uint32_t size = static_cast<uint32_t>(file.size());
  MemBlock out = 0xDEAD;
  uint32_t out_size = 0xDEAD;
  ChunkRead c;
  c.result = ex ? GetXIFKMetaRelationMemEX(&block, &size, &relation, &chunk, &out, &out_size)
                : GetXIFKMetaRelationMem(&block, &size, &relation, &chunk, &out, &out_size);
  if (c.result != XIF_OK) {
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(out_size, 0u);
  }
  if (out != 0 && out != 0xDEAD) {
    c.has_block = true;
    c.block_size = platform::MemSize(out);
    c.bytes = BlockBytes(out, out_size);
    platform::MemFree(out);
  }
  platform::MemFree(block);
  return c;
}

// Walks the marker segments from behind SOI and returns each APP5 whole, with marker and length.
// It stops at SOS, since entropy-coded data follows its header, and at anything that does not
// start with 0xFF.
std::vector<std::vector<uint8_t>> App5SegmentsOf(const std::vector<uint8_t>& jpeg) {
  std::vector<std::vector<uint8_t>> segments;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    // The length field leaves out the marker, hence the 2: FF E5 00 0A is a segment of 12 bytes.
    // It also means that a length of 0 still moves the walk forward.
    const size_t size = 2u + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    if (at + size > jpeg.size()) break;
    if (jpeg[at + 1] == 0xE5) segments.emplace_back(jpeg.begin() + at, jpeg.begin() + at + size);
    at += size;
  }
  return segments;
}

}  // namespace molva::test
