// reading.h - how the read commands load the files they read: only their
// metadata (the library's head-only loader), unless --full asks for whole
// files as the library's exports load them. The one place where the tool
// chooses; the commands hand the choice to the library's file forms
// (tool::GetXIF...File with a tool::Reading) or load through ReadFile.
#pragma once

#include <string>

#include "cli.h"
#include "library.h"
#include "molva.h"

namespace molva::cli {

// The reading of the run's read commands.
inline tool::Reading ReadingOf(const Context& context) {
  return context.full ? tool::Reading::kAsExport : tool::Reading::kHeadOnly;
}

// A file loaded for a command's own parse or for the memory forms: with
// --full as the export would load it (as_export), else its metadata only.
// While the object lives, a JPEG scan on this thread leaves out the scan
// data where the loader did (create and use it on one thread).
class ReadFile {
 public:
  ReadFile(const Context& context, const std::string& name, tool::Load as_export);
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;

  ResultCode result() const { return result_; }
  MemBlock block() const { return file_.block.get(); }
  uint32_t size() const { return file_.size; }
  uint32_t file_size() const { return file_.file_size; }
  // False when what only the scan data tell (ScanDataLength) is not read.
  bool scan_data_read() const { return file_.scan_data_read; }

 private:
  tool::Loaded file_;
  ResultCode result_;
  tool::ScanDataNotRead scope_;
};

}  // namespace molva::cli
