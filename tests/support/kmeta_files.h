// kmeta_files.h - files with the maker's KMETA segments for the tests of
// the KMETA accessors, and the accessors' calls wrapped so that a test
// shows values, not buffers: a root read back, a root written into a copy
// of a file, a chunk of a relation.
//
//   std::vector<uint8_t> jpeg = KMetaJpeg(Join({
//       KMetaSegment().Directory(2).Entry(1, Bytes().Cstr("A").Cstr("BC")).End().Build(),
//       KMetaSegment().Header(1).Chunk(Bytes().Str("data")).Build()}));
//   RootRead root = GetRoot(jpeg, false);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/bytes.h"
#include "molva.h"
#include "support/kmeta_builder.h"
#include "support/test_support.h"

namespace molva::test {

// The Exif TIFF data of the small JPEGs: IFD0 with Make and Model, an Exif
// IFD with ExifVersion.
std::vector<uint8_t> SmallExif();

// A small decodable JPEG (16 x 16 grey): SOI, an Exif APP1 holding tiff,
// the given segments, DQT, SOF0, DHT, SOS, the scan, EOI, then tail.
std::vector<uint8_t> KMetaJpeg(const Bytes& segments, const std::vector<uint8_t>& tiff = SmallExif(),
                               const Bytes& tail = Bytes());

// A little-endian TIFF file (one strip of 16 x 8 YCbCr 4:2:2 pixels, an
// Exif IFD) whose IFD0 names a free area of the given bytes.
std::vector<uint8_t> KMetaTiff(const Bytes& free_area, ByteOrder order = ByteOrder::kLittle);

// A QuickTime movie whose "KEST" atom holds what the cameras put there: an
// Exif APP1 holding SmallExif() and the given segments (no SOI), then the
// tail (a clip image, say).
std::vector<uint8_t> KMetaMovie(const Bytes& segments, const Bytes& tail = Bytes());

// The content of a KEST atom with a clip image of any bytes that the maker
// note locates: an Exif APP1 (Make, and the cameras' maker note whose tags
// 0x1004 and 0x1005 give the clip's offset from the TIFF header and its
// length), the segments given (no SOI), the clip, then `behind`.
Bytes KestContentWithClip(const Bytes& segments, const Bytes& clip, const Bytes& behind = Bytes());

// A root as a reader hands it out. names and text hold exactly the bytes
// reported; relations the {FirstSegment, ChunkCount} entries.
struct RootRead {
  ResultCode result = XIF_OK;
  uint16_t count = 0;
  uint16_t charset = 0;
  std::string names;
  std::string text;
  std::vector<std::pair<uint16_t, uint16_t>> relations;
  // A reader wrote into a buffer beyond the bytes it reported.
  bool wrote_past = false;
};

// GetXIFKMetaRootMem(EX) on a block holding the file.
RootRead GetRoot(const std::vector<uint8_t>& file, bool ex);
RootRead GetRootOf(MemBlock block, uint32_t size, bool ex);

// A root as a caller gives it.
struct RootWrite {
  uint16_t count = 0;
  uint16_t charset = XIF_CHARSET_ASCII;
  std::string names;
  std::string text;
};

// PutXIFKMetaRootMem(EX) on a block holding the file; on success *file
// becomes the new image (its stated bytes). On failure the test fails
// unless the caller's block and size stayed as they were.
ResultCode PutRoot(std::vector<uint8_t>* file, bool ex, const RootWrite& root);

// A chunk of a relation as GetXIFKMetaRelationMem(EX) hands it out.
struct ChunkRead {
  ResultCode result = XIF_OK;
  bool has_block = false;
  uint32_t block_size = 0;  // the block's real size
  std::vector<uint8_t> bytes;
};
ChunkRead GetChunk(const std::vector<uint8_t>& file, bool ex, uint16_t relation, uint16_t chunk);

// The APP5 segments of a JPEG stream's head (each from FF E5 on), in order.
std::vector<std::vector<uint8_t>> App5SegmentsOf(const std::vector<uint8_t>& jpeg);

}  // namespace molva::test
