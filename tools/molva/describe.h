// describe.h - words for the codes that the check and information commands
// show: warning bits, file kinds, format types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "molva.h"

namespace molva::cli {

struct WarningBit {
  uint32_t mask;
  const char* name;
  const char* meaning;
};

// Every warning bit of MOLVA_WARNING_BITS that is set in the word, in
// order; bits the table does not name come back with name "unknown".
std::vector<WarningBit> WarningBitsOf(uint32_t warnings);

// "JPEG", "combined file (JPEG image)" ... or "none" for 0.
const char* FileKindName(uint16_t file_kind);

// "  warnings: 0x...." and one line per bit ("    0x20  thumbnail is
// missing ..."), or "  warnings: none".
std::string WarningLines(uint32_t warnings);
// [{"mask": n, "name": "...", "meaning": "..."}] for each bit set.
Json JsonWarnings(uint32_t warnings);

// Loads a file whole into a block for the commands' memory forms; the
// block is freed with the object.
class FileBlock {
 public:
  explicit FileBlock(const std::string& file_name);
  ~FileBlock();
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;
  ResultCode result() const { return result_; }
  MemBlock block() const { return block_; }
  uint32_t size() const { return size_; }

 private:
  MemBlock block_ = 0;
  uint32_t size_ = 0;
  ResultCode result_;
};

}  // namespace molva::cli
