// whole_files.cpp - what the tool's whole-file commands use beneath the
// exports (tools/molva/library.h): copies of blocks, the related-file name,
// new files written as one, files moved and removed, and the record
// snapshot of a format-3 file.
#include "core/blocks.h"
#include "core/loader.h"
#include "files/dcf_names.h"
#include "files/file_blocks.h"
#include "files/file_ops.h"
#include "molva/library.h"
#include "platform/platform.h"

namespace molva::tool {

// The unqualified names are the tool's own copies of the library's constants. Values cross between
// the two without conversion, so a change on one side alone must stop the build.
static_assert(kDcfNameSize == molva::kDcfNameSize);
static_assert(kImageKindNone == molva::kImageKindNone && kImageKindJpeg == molva::kImageKindJpeg &&
              kImageKindTiff == molva::kImageKindTiff && kImageKindMovie == molva::kImageKindMovie);
static_assert(kSoundKindNone == molva::kSoundKindNone && kSoundKindWave == molva::kSoundKindWave);
static_assert(kFolderKindDcf == molva::kFolderKindDcf && kFolderKindIm == molva::kFolderKindIm);

namespace {

// Runs a function over an OwnedBlock that takes the tool's block for its
// time.
template <class Body>
ResultCode WithOwned(Block& block, Body&& body) {
  // From here until the Reset below, block is empty; body must work through owned alone.
  OwnedBlock owned(block.Release());
  const ResultCode result = body(owned);
  // This runs on failure too, and hands back the handle that owned holds by then, which need not
  // be the one released above.
  block.Reset(owned.Release());
  return result;
}

}  // namespace

// Without molva:: the call would find this function again and recurse without end.
bool OnlyDcfPathWarnings(uint32_t warnings) { return molva::OnlyDcfPathWarnings(warnings); }

// copy is reset whatever the result, so a failed copy also replaces what it held before.
ResultCode CopyOfBlock(MemBlock block, uint32_t size, Block* copy) {
  OwnedBlock owned;
  const ResultCode result = molva::CopyOfBlock(block, size, &owned);
  copy->Reset(owned.Release());
  return result;
}

// The edit may leave another handle in block, so a handle or size read before the call must be
// fetched again after it.
ResultCode SetRelatedName(Block& block, uint32_t* size, const std::string& name) {
  return WithOwned(block,
                   [&](OwnedBlock& owned) { return molva::SetRelatedName(owned, size, name.c_str()); });
}

ResultCode ClearRelatedName(Block& block, uint32_t* size) {
  return WithOwned(block, [&](OwnedBlock& owned) { return molva::ClearRelatedName(owned, size); });
}

// The list only borrows the blocks: their handles are copied and nothing is released here. All
// entries go down in a single call, because separate calls could not be written as one.
ResultCode WriteNewFiles(const std::vector<NewFile>& files) {
  std::vector<molva::NewFile> list;
  for (const NewFile& f : files) list.push_back(molva::NewFile{f.block, f.size, f.path});
  return molva::WriteNewFiles(list.data(), list.size());
}

ResultCode WriteFileFromBlock(MemBlock block, uint32_t size, const std::string& name, bool replace) {
  return molva::WriteFileFromBlock(block, size, name.c_str(),
                                   replace ? ExistingFile::kReplace : ExistingFile::kKeep);
}

// reason is written only on failure. The text and the code both describe the failed FileMove, so
// no other platform call may come between them.
Moved MoveFile(const std::string& from, const std::string& to, std::string* reason) {
  if (platform::FileMove(from.c_str(), to.c_str())) return Moved::kDone;
  *reason = platform::LastErrorText();
  // A rename cannot cross file systems, so this case is told apart from failures that a copy would
  // not get round.
  return platform::LastError() == platform::kErrorNotSameDevice ? Moved::kOtherFileSystem : Moved::kFailed;
}

bool RemoveFile(const std::string& name, std::string* reason) {
  if (platform::FileDelete(name.c_str())) return true;
  *reason = platform::LastErrorText();
  return false;
}

// Receive lets the call store its new handle directly in snapshot, with no Reset as in
// CopyOfBlock.
ResultCode SnapshotOfJpeg(MemBlock block, uint32_t size, Block* snapshot) {
  return molva::SnapshotOfJpeg(block, size, snapshot->Receive());
}

}  // namespace molva::tool
