// item_test_util.h - helpers of the accessor tests: running an editing
// memory form on fixture bytes, the generic checks that every setter must
// pass (failures at each allocation and lock leave the caller's image and
// nothing else behind; every truncated prefix gives a result code), caller
// blocks, the cameras' maker note placed in a camera JPEG at its real
// offset, and reading the items back out of an image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/tag_bits.h"
#include "maker/maker_note.h"
#include "molva.h"
#include "platform/platform.h"
#include "support/camera_files.h"
#include "support/maker_note_builder.h"
#include "support/parse_support.h"
#include "support/test_support.h"
#include "write/write_test_util.h"

namespace molva::test {

// An editing memory form, as the tests call it.
using MemEdit = std::function<ResultCode(MemBlock*, uint32_t*)>;

struct Edited {
  ResultCode result = 0;
  std::vector<uint8_t> bytes;  // the caller's image afterwards (its stated size)
  bool replaced = false;       // the handle changed
};

// Runs the edit on a block holding the bytes and frees what it leaves.
inline Edited RunEdit(const std::vector<uint8_t>& bytes, const MemEdit& edit) {
  MemBlock block = MakeBlock(bytes);
  const MemBlock before = block;
  uint32_t size = static_cast<uint32_t>(bytes.size());
  Edited e;
  e.result = edit(&block, &size);
  e.replaced = block != before;
  e.bytes = BlockBytes(block, size);
  platform::MemFree(block);
  return e;
}

// The edit failed and left the caller's image as it was.
inline void ExpectUnchanged(const Edited& e, const std::vector<uint8_t>& bytes, ResultCode expected) {
  EXPECT_EQ(e.result, expected);
  EXPECT_FALSE(e.replaced);
  EXPECT_EQ(e.bytes, bytes);
}

// Fails the n-th allocation, then the n-th lock, for n = 1, 2, ... until
// the edit gets through: every failure is 16, leaves the caller's handle,
// size and bytes as they were and no block behind; the edit that gets
// through gives `success`.
inline void ExpectCleanFailures(const std::vector<uint8_t>& bytes, const MemEdit& edit,
                                const std::vector<uint8_t>& success) {
  using platform::inject::Point;
  for (Point point : {Point::kAlloc, Point::kLock}) {
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << (point == Point::kAlloc ? "allocation " : "lock ") << n);
      const uint32_t live = platform::MemLiveBlocks();
      MemBlock block = MakeBlock(bytes);
      const MemBlock before = block;
      uint32_t size = static_cast<uint32_t>(bytes.size());
      platform::inject::FailAt(point, n);
      const ResultCode result = edit(&block, &size);
      platform::inject::Reset();
      const std::vector<uint8_t> after = BlockBytes(block, size);
      platform::MemFree(block);
      EXPECT_EQ(platform::MemLiveBlocks(), live);
      if (result == XIF_OK) {
        EXPECT_EQ(after, success);
        break;
      }
      EXPECT_EQ(result, XIF_ERR_MEMORY);
      EXPECT_EQ(block, before);
      EXPECT_EQ(after, bytes);
      if (result != XIF_ERR_MEMORY || n > 64) break;
    }
  }
}

// A caller's image: a block made from bytes, with its stated size; freed
// at the end (whatever block the calls left it holding).
class CallerImage {
 public:
  explicit CallerImage(const std::vector<uint8_t>& bytes)
      : block_(MakeBlock(bytes)), size_(static_cast<uint32_t>(bytes.size())) {}
  ~CallerImage() {
    if (block_ != 0) platform::MemFree(block_);
  }
  CallerImage(const CallerImage&) = delete;
  CallerImage& operator=(const CallerImage&) = delete;

  MemBlock* block() { return &block_; }
  uint32_t* size() { return &size_; }
  MemBlock handle() const { return block_; }
  uint32_t stated() const { return size_; }
  std::vector<uint8_t> Bytes() const { return BlockBytes(block_, size_); }

 private:
  MemBlock block_;
  uint32_t size_;
};

// The serial number the fixtures' maker notes hold.
inline const std::string kSerial = "SN-0123456789ABC";  // 16 bytes

// A maker note of the cameras with a serial number and the two clip tags
// (value 0), followed by spare zero bytes so that a rebuild may add
// entries.
inline TaggedBlock KestoNote(bool clip_tags = true,
                             const std::string& signature = std::string("Kesto\0", 6)) {
  TaggedBlock note = TaggedBlock::MakerNote(signature).Long(3, 77).Data(5, 7, Bytes().Str(kSerial));
  if (clip_tags) note.Long(0x1004, 0).Long(0x1005, 0);
  return note;
}

// The bytes of a note at its offset, with `spare` zero bytes behind.
inline std::string NoteText(const TaggedBlock& note, uint32_t offset, size_t spare) {
  Bytes b = note.Build(offset);
  b.Zeros(spare);
  return std::string(b.data().begin(), b.data().end());
}

// A camera JPEG whose maker note is the given one, built for the offset at
// which the note lands in the file (the builder is run twice: the note's
// size does not depend on its offset).
inline std::vector<uint8_t> CameraJpegWithNote(CameraJpeg jpeg, const TaggedBlock& note, size_t spare = 48) {
  jpeg.maker_note = NoteText(note, 0, spare);
  uint32_t offset = 0;
  {
    ScannedJpeg first(jpeg.Build());
    offset = first.tiff().ExifIfd.MakerNoteOffset;
  }
  jpeg.maker_note = NoteText(note, offset, spare);
  return jpeg.Build();
}

// The maker note of a JPEG image read back with the maker-note reader;
// false when the scan or the reader fails.
inline bool ReadBackNote(const std::vector<uint8_t>& jpeg, MakerNoteFlags* flags, MakerNoteRecord* note) {
  ScannedJpeg scanned(jpeg);
  if (scanned.result() != XIF_OK) return false;
  const ExifIfdRecord& exif = scanned.tiff().ExifIfd;
  return ReadMakerNote(ByteView(exif.MakerNote, exif.MakerNoteLength), exif.MakerNoteOffset, *flags, *note) ==
         XIF_OK;
}

// Bytes for the builders that compose Bytes.
inline Bytes AsBytes(const std::vector<uint8_t>& v) {
  Bytes b;
  b.Append(v);
  return b;
}

// The first position of `needle` in `haystack`, or npos.
inline size_t FindBytes(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle,
                        size_t from = 0) {
  if (needle.empty() || haystack.size() < needle.size()) return std::string::npos;
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  }
  return std::string::npos;
}

}  // namespace molva::test
