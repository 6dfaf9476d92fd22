// write_test_util.h - helpers of the writer tests: zeroed record pairs, a
// small independent reader of the big-endian IFDs the writer produces, and
// a fixture that fails a test which leaves memory blocks behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/records.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace molva::test {

// A zero-filled TIFF record pair, off the stack.
struct TiffParts {
  TiffScanState scan;
  TiffRecord record;
};
inline std::unique_ptr<TiffParts> NewParts() { return std::make_unique<TiffParts>(); }

// Frees a block at the end of a scope.
class BlockFree {
 public:
  explicit BlockFree(MemBlock block = 0) : block_(block) {}
  ~BlockFree() {
    if (block_ != 0) platform::MemFree(block_);
  }
  BlockFree(const BlockFree&) = delete;
  BlockFree& operator=(const BlockFree&) = delete;
  MemBlock get() const { return block_; }

 private:
  MemBlock block_;
};

// Fails the test when it leaves more live blocks than it found.
class NoLeakTest : public testing::Test {
 protected:
  void SetUp() override { live_ = platform::MemLiveBlocks(); }
  void TearDown() override {
    platform::inject::Reset();
    EXPECT_EQ(platform::MemLiveBlocks(), live_) << "memory blocks left behind";
  }

 private:
  uint32_t live_ = 0;
};

inline uint16_t Be16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>((b.at(at) << 8) | b.at(at + 1));
}
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{Be16(b, at)} << 16) | Be16(b, at + 2);
}
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
  EXPECT_LE(at + n, b.size());
  if (at + n > b.size()) return {};
  return std::vector<uint8_t>(b.begin() + static_cast<ptrdiff_t>(at),
                              b.begin() + static_cast<ptrdiff_t>(at + n));
}
inline std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One entry of a big-endian IFD: `at` is the entry's offset in the bytes.
struct EntryView {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;  // the value field as a big-endian number
  size_t at = 0;
};

struct IfdView {
  std::vector<EntryView> entries;
  uint32_t next = 0;
  size_t end = 0;  // offset (in the bytes) behind the next-IFD offset

  const EntryView* Find(uint16_t tag) const {
    for (const EntryView& e : entries) {
      if (e.tag == tag) return &e;
    }
    return nullptr;
  }
};

// Reads the IFD at ifd_offset (from the TIFF header at tiff_start).
inline IfdView ReadIfd(const std::vector<uint8_t>& b, size_t tiff_start, uint32_t ifd_offset) {
  IfdView ifd;
  size_t at = tiff_start + ifd_offset;
  const uint16_t n = Be16(b, at);
  at += 2;
  for (uint16_t i = 0; i < n; ++i, at += 12) {
    ifd.entries.push_back(EntryView{Be16(b, at), Be16(b, at + 2), Be32(b, at + 4), Be32(b, at + 8), at});
  }
  ifd.next = Be32(b, at);
  ifd.end = at + 4;
  return ifd;
}

}  // namespace molva::test
