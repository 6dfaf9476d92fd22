// base.cpp - the tool's interface (tools/molva/library.h): blocks, results,
// limits, the system, loading and the container of an image.
#include <thread>

#include "core/blocks.h"
#include "core/container.h"
#include "core/loader.h"
#include "core/paths.h"
#include "core/result.h"
#include "exports/guard.h"
#include "molva/library.h"
#include "platform/platform.h"

namespace molva::tool {

// The interface states the limit separately from the core; the build stops if the two values drift
// apart.
static_assert(kLargestFileSize == molva::kLargestFileSize);

// Copies the bytes out, so the result outlives the lock. An empty vector stands for a failed lock
// or copy as well as for no bytes.
std::vector<uint8_t> BytesOf(MemBlock block, uint32_t size) {
  LockedBlock locked(block);
  if (!locked.ok()) return {};
  // The size 0xFFFFFFFF asks for the view of the whole locked block; another value asks for a view
  // of that size.
  const ByteView view = size == 0xFFFFFFFFu ? locked.View() : locked.View(size);
  std::vector<uint8_t> bytes(view.size());
  if (!view.Copy(0, view.size(), bytes.data())) return {};
  return bytes;
}

// Returns a new block that the caller then owns, or 0 when the bytes do not fit 32 bits or the
// block cannot be made, locked or filled.
MemBlock BlockOf(const std::vector<uint8_t>& bytes) {
  OwnedBlock block;
  // The size is tested before the cast, which would otherwise turn 0x100000001 bytes into a
  // request for 1.
  if (bytes.size() > 0xFFFFFFFFu || !block.Allocate(static_cast<uint32_t>(bytes.size()))) return 0;
  {
    // The inner scope ends the lock before the block is handed over, so the caller does not
    // receive it with this lock still held.
    LockedBlock locked(block.get());
    if (!locked.ok() || !locked.Bytes().PutBytes(0, bytes.data(), bytes.size())) return 0;
  }
  return block.Release();
}

// The wrappers here share their names with the core's functions; without the molva:: prefix a call
// would find the wrapper itself and recurse.
const char* ResultName(ResultCode code) { return molva::ResultName(code); }
const char* ResultMeaning(ResultCode code) { return molva::ResultMeaning(code); }
std::string FailureReason() { return molva::FileFailureReason(); }

uint64_t DefaultMaxFileSize() { return molva::DefaultMaxFileSize(); }
void SetMaxFileSize(uint64_t bytes) { molva::SetMaxFileSize(bytes); }
void RemovePendingTempFiles() { platform::RemovePendingTempFiles(); }
bool StderrIsTerminal() { return platform::StderrIsTerminal(); }

unsigned Processors() {
  const unsigned n = std::thread::hardware_concurrency();
  // The standard library may answer 0 when the number is not known; 1 lets callers use the result
  // as a thread count or divisor.
  return n == 0 ? 1 : n;
}

ResultCode FindStaleTempFiles(const std::string& folder, std::vector<std::string>* names) {
  return molva::FindStaleTempFiles(folder.c_str(), names);
}

bool RemoveTempFile(const std::string& folder, const std::string& name) {
  return molva::RemoveTempFile(folder, name);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return molva::JoinPath(folder, name);
}

// The list is emptied first, so a failure leaves no entries of an earlier call; the platform layer
// gets the reason pointer to fill in.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries, std::string* reason) {
  std::vector<platform::FolderEntry> found;
  entries->clear();
  if (!platform::ListFolder(folder.c_str(), &found, reason)) return false;
  for (platform::FolderEntry& e : found) {
    FolderEntry entry;
    // The name is moved, not copied, because the platform's list is dropped at the end of this
    // function.
    entry.name = std::move(e.name);
    // Whatever is neither a plain file nor a folder becomes kOther.
    entry.kind = e.kind == platform::FolderEntry::Kind::kFile     ? FolderEntry::Kind::kFile
                 : e.kind == platform::FolderEntry::Kind::kFolder ? FolderEntry::Kind::kFolder
                                                                  : FolderEntry::Kind::kOther;
    entry.device = e.device;
    entry.inode = e.inode;
    entries->push_back(std::move(entry));
  }
  return true;
}

bool FolderIdentity(const std::string& folder, uint64_t* device, uint64_t* inode) {
  return platform::FolderIdentity(folder.c_str(), device, inode);
}

bool ConvertText(const char* from, const char* to, const std::string& in, std::string* out) {
  return platform::ConvertText(from, to, in, out);
}

ResultCode LoadFile(const std::string& name, Load mode, Loaded* file) {
  // The previous result is cleared before the load starts, so that it cannot be mistaken for the
  // new one.
  file->block.Reset();
  file->size = 0;
  file->file_size = 0;
  LoadedFile loaded;
  file->scan_data_read = true;
  // The last branch also takes every mode not named in the first three.
  const LoadMode how = mode == Load::kWhole       ? LoadMode::kWhole
                       : mode == Load::kSelective ? LoadMode::kSelective
                       : mode == Load::kHead      ? LoadMode::kHead
                                                  : LoadMode::kFile;
  // The load runs inside Guard, which gives back the result code; "loaded" is declared outside the
  // lambda so that its fields can still be read afterwards.
  const ResultCode result = Guard([&] { return molva::Load(name.c_str(), how, &loaded); });
  // The fields are taken over on failure too, so callers must go by the result code and not by the
  // presence of a block.
  file->block.Reset(loaded.block.Release());
  file->size = loaded.size;
  file->file_size = loaded.file_size;
  file->scan_data_read = loaded.scan_data_read;
  return result;
}

ResultCode WriteFile(MemBlock block, uint32_t size, const std::string& name) {
  return WriteBlockToFile(block, size, name.c_str());
}

// Looks at the first "size" bytes of the block only. kUnknown is the answer both for a block that
// cannot be locked as an image and for content that is not recognised.
Container ContainerOf(MemBlock block, uint32_t size) {
  LockedBlock locked;
  if (LockImage(block, size, &locked) != XIF_OK) return Container::kUnknown;
  // The switch names its cases without a default, so that a compiler can warn when the core's
  // enumeration gains a value that is not translated here.
  switch (DetectContainer(locked.View(size))) {
    case molva::Container::kJpeg:
      return Container::kJpeg;
    case molva::Container::kTiff:
      return Container::kTiff;
    case molva::Container::kWave:
      return Container::kWave;
    case molva::Container::kAvi:
      return Container::kAvi;
    case molva::Container::kRiffOther:
      return Container::kRiffOther;
    case molva::Container::kQuickTime:
      return Container::kQuickTime;
    case molva::Container::kCombined:
      return Container::kCombined;
    case molva::Container::kUnknown:
      break;
  }
  return Container::kUnknown;
}

}  // namespace molva::tool
