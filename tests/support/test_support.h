// test_support.h - helpers for the tests: a byte builder for fixtures,
// blocks made from bytes, temporary folders and files, and paths.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "molva.h"

namespace molva::test {

// Builds fixture bytes in order, with the byte order named at each call,
// so that a test shows the bytes that matter.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}
  // Bytes built elsewhere, to go on from.
  explicit Bytes(const std::vector<uint8_t>& bytes) : data_(bytes) {}

  Bytes& U8(uint8_t v);
  Bytes& U16BE(uint16_t v);
  Bytes& U16LE(uint16_t v);
  Bytes& U32BE(uint32_t v);
  Bytes& U32LE(uint32_t v);
  Bytes& U16(bool little, uint16_t v) { return little ? U16LE(v) : U16BE(v); }
  Bytes& U32(bool little, uint32_t v) { return little ? U32LE(v) : U32BE(v); }
  // The characters of the text, without a terminating zero.
  Bytes& Str(const std::string& text);
  // The characters and a terminating zero.
  Bytes& Cstr(const std::string& text);
  Bytes& Zeros(size_t count) { return Fill(count, 0); }
  Bytes& Fill(size_t count, uint8_t value);
  Bytes& Append(const Bytes& other);
  Bytes& Append(const std::vector<uint8_t>& other);
  // Pads with zero bytes to a multiple of the alignment.
  Bytes& Align(size_t alignment);
  // Overwrites bytes already written.
  Bytes& PatchU16BE(size_t offset, uint16_t v);
  Bytes& PatchU32BE(size_t offset, uint32_t v);
  Bytes& PatchU16LE(size_t offset, uint16_t v);
  Bytes& PatchU32LE(size_t offset, uint32_t v);

  size_t size() const { return data_.size(); }
  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }
  operator const std::vector<uint8_t>&() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// The built bytes as the bounded reader's view (valid while b lives).
inline ByteView View(const Bytes& b) { return ByteView(b.data().data(), b.size()); }

// size bytes of a record field as a string, zero bytes included.
inline std::string Text(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// A text field of a record: its bytes up to the first zero byte (all of
// them without one).
template <size_t N>
std::string FieldText(const uint8_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// A movable zero-filled block holding the bytes; the caller frees it.
MemBlock MakeBlock(const std::vector<uint8_t>& bytes);
// The first size bytes of a block.
std::vector<uint8_t> BlockBytes(MemBlock block, uint32_t size);
std::vector<uint8_t> BlockBytes(MemBlock block);

// A temporary folder, removed with its content at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() joined with name by the native separator
  std::string File(const std::string& name) const;
  // Writes a file in the folder and returns its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // The names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExists(const std::string& path);

// A real camera file of the shared corpus (by name), and whether the corpus
// is there at all (tests that need it skip themselves when it is not:
// GTEST_SKIP() unless HaveCorpus()).
std::string CorpusFile(const std::string& name);
bool HaveCorpus();
// The corpus's JPEG files with Exif data from cameras of other makers.
inline constexpr const char* kCorpusCameraJpegs[] = {
    "Canon_40D.jpg",       "Fujifilm_FinePix_E500.jpg", "Pentax_K10D.jpg",   "Nikon_D70.jpg",
    "Olympus_C8080WZ.jpg", "gps_DSCN0010.jpg",          "xmp_BlueSquare.jpg"};
// True when a program is on the PATH (for interop tests).
bool HaveProgram(const std::string& name);
// Runs a shell command and returns its standard output; *status receives the
// exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);

}  // namespace molva::test
