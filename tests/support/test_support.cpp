// test_support.cpp - helpers for the tests (see test_support.h).
#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/platform.h"

namespace molva::test {

Bytes& Bytes::U8(uint8_t v) {
  data_.push_back(v);
  return *this;
}
Bytes& Bytes::U16BE(uint16_t v) { return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v)); }
Bytes& Bytes::U16LE(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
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
Bytes& Bytes::Align(size_t alignment) {
  while (data_.size() % alignment != 0) data_.push_back(0);
  return *this;
}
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
Bytes& Bytes::PatchU32LE(size_t offset, uint32_t v) {
  PatchU16LE(offset, static_cast<uint16_t>(v));
  return PatchU16LE(offset + 2, static_cast<uint16_t>(v >> 16));
}

MemBlock MakeBlock(const std::vector<uint8_t>& bytes) {
  MemBlock block = platform::MemAlloc(platform::kMemDefault, static_cast<uint32_t>(bytes.size()));
  if (block == 0) throw std::runtime_error("MakeBlock: allocation failed");
  void* p = platform::MemLock(block);
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  platform::MemUnlock(block);
  return block;
}

std::vector<uint8_t> BlockBytes(MemBlock block, uint32_t size) {
  std::vector<uint8_t> out;
  if (block == 0) return out;
  uint32_t n = std::min(size, platform::MemSize(block));
  const auto* p = static_cast<const uint8_t*>(platform::MemLock(block));
  if (p == nullptr) return out;
  out.assign(p, p + n);
  platform::MemUnlock(block);
  return out;
}

std::vector<uint8_t> BlockBytes(MemBlock block) { return BlockBytes(block, platform::MemSize(block)); }

namespace {

void RemoveTree(const std::string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string full = path + "/" + name;
      struct stat st;
      if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(full);
      } else {
        unlink(full.c_str());
      }
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/molva-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string path = File(name);
  WriteFile(path, bytes);
  return path;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string CorpusFile(const std::string& name) { return std::string(MOLVA_CORPUS_DIR) + "/" + name; }

bool HaveCorpus() { return FileExists(std::string(MOLVA_CORPUS_DIR) + "/README.md"); }

bool HaveProgram(const std::string& name) {
  int status = 0;
  RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

}  // namespace molva::test
