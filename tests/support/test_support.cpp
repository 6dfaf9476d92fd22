// test_support.cpp - helpers for the tests (see test_support.h), in portable
// C++ so that the tests of the Windows backend use them too.
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/platform.h"

namespace molva::test {

// Returns the object itself, as the other appending calls do, so that calls can be chained.
Bytes& Bytes::U8(uint8_t v) {
  data_.push_back(v);
  return *this;
}
// The casts keep the low eight bits: 0x1234 is appended as 12 34 here and as 34 12 by the
// little-endian form.
Bytes& Bytes::U16BE(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
Bytes& Bytes::U16LE(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
// Splits the value into halves, high half first: 0x12345678 gives 12 34 56 78. The little-endian
// form reverses both the halves and the bytes in them.
Bytes& Bytes::U32BE(uint32_t v) {
  return U16BE(static_cast<uint16_t>(v >> 16)).U16BE(static_cast<uint16_t>(v));
}
Bytes& Bytes::U32LE(uint32_t v) {
  return U16LE(static_cast<uint16_t>(v)).U16LE(static_cast<uint16_t>(v >> 16));
}
Bytes& Bytes::Str(const std::string& text) {
  data_.insert(data_.end(), text.begin(), text.end());
  return *this;
}
Bytes& Bytes::Cstr(const std::string& text) { return Str(text).U8(0); }
Bytes& Bytes::Fill(size_t count, uint8_t value) {
  data_.insert(data_.end(), count, value);
  return *this;
}
Bytes& Bytes::Append(const Bytes& other) { return Append(other.data_); }
Bytes& Bytes::Append(const std::vector<uint8_t>& other) {
  data_.insert(data_.end(), other.begin(), other.end());
  return *this;
}
// Five bytes aligned to 4 get three zeros; a size that is already a multiple, zero included, gets
// none. The alignment must not be zero, because it is the divisor.
Bytes& Bytes::Align(size_t alignment) {
  while (data_.size() % alignment != 0) data_.push_back(0);
  return *this;
}
// at() throws std::out_of_range past the end, so a patch never grows the data. At the last byte
// the first assignment has already happened when the second throws.
Bytes& Bytes::PatchU16BE(size_t offset, uint16_t v) {
  data_.at(offset) = static_cast<uint8_t>(v >> 8);
  data_.at(offset + 1) = static_cast<uint8_t>(v);
  return *this;
}
Bytes& Bytes::PatchU32BE(size_t offset, uint32_t v) {
  PatchU16BE(offset, static_cast<uint16_t>(v >> 16));
  return PatchU16BE(offset + 2, static_cast<uint16_t>(v));
}
Bytes& Bytes::PatchU16LE(size_t offset, uint16_t v) {
  data_.at(offset) = static_cast<uint8_t>(v);
  data_.at(offset + 1) = static_cast<uint8_t>(v >> 8);
  return *this;
}
// Low half first, at offset, then the high half two bytes on; the bounds checks are those of the
// 16-bit form.
Bytes& Bytes::PatchU32LE(size_t offset, uint32_t v) {
  PatchU16LE(offset, static_cast<uint16_t>(v));
  return PatchU16LE(offset + 2, static_cast<uint16_t>(v >> 16));
}

MemBlock MakeBlock(const std::vector<uint8_t>& bytes) {
  MemBlock block = platform::MemAlloc(platform::kMemDefault, static_cast<uint32_t>(bytes.size()));
  // Throwing here stops the test at the cause and spares callers a check for a zero handle.
  if (block == 0) throw std::runtime_error("MakeBlock: allocation failed");
  void* p = platform::MemLock(block);
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  platform::MemUnlock(block);
  return block;
}

std::vector<uint8_t> BlockBytes(MemBlock block, uint32_t size) {
  std::vector<uint8_t> out;
  if (block == 0) return out;
  // Limits the copy to what the block holds: asking for 100 bytes of a 60-byte block returns 60.
  uint32_t n = std::min(size, platform::MemSize(block));
  const auto* p = static_cast<const uint8_t*>(platform::MemLock(block));
  // A failed lock gives an empty result and, as nothing was locked, skips the unlock.
  if (p == nullptr) return out;
  out.assign(p, p + n);
  platform::MemUnlock(block);
  return out;
}

std::vector<uint8_t> BlockBytes(MemBlock block) { return BlockBytes(block, platform::MemSize(block)); }

TempDir::TempDir() {
  namespace fs = std::filesystem;
  const char* env = std::getenv("TMPDIR");
  std::error_code error;
  // TMPDIR wins when it is set and not empty; only the fallback can set error, which the next line
  // tests.
  fs::path base = (env != nullptr && *env != '\0') ? fs::path(env) : fs::temp_directory_path(error);
  if (error) throw std::runtime_error("no folder for temporary files");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "molva-test-%08x", static_cast<unsigned>(random()));
    fs::path candidate = base / name;
    // True only when this call made the folder. An existing name and a failure both give false and
    // lead to another random name, up to 100 times. An existing folder is thus never adopted,
    // which matters because the destructor deletes everything in path_.
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, error);  // private, as mkdtemp makes it
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = File(name);
  WriteFile(path, bytes);
  return path;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be opened yields an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the raw characters; formatted reading would skip whitespace
  // bytes.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Replaces an existing file's content entirely. The stream is flushed and closed when it goes
  // out of scope at the end of the function.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // An error during the lookup counts as not existing.
  return std::filesystem::exists(path, error);
}

std::string CorpusFile(const std::string& name) { return std::string(MOLVA_CORPUS_DIR) + "/" + name; }

// The README stands for the whole corpus; single files are not checked.
bool HaveCorpus() { return FileExists(std::string(MOLVA_CORPUS_DIR) + "/README.md"); }

}  // namespace molva::test
