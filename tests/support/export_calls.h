// export_calls.h - one table of the exports that parse a file, each behind
// an adapter of one shape, so that the hostile-input table, the failure
// injection, the thread test and the fuzz targets run every such export
// the same way. Adding an export is one row in export_calls.cpp.
//
// An adapter zero-initialises nothing itself: the export must zero its
// outputs. It fills the outputs with a pattern first, so that an output
// the export forgets to zero shows as non-zero after a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "molva.h"

namespace molva::test {

// The arguments of an export besides the file, chosen by the caller (fixed
// values in tests, bytes of the input in the fuzz targets).
struct CallArgs {
  uint16_t format_type = 7;  // CheckXIFLoadable*
  uint32_t offset = 0;       // GetXIFDistortionInfo: the maker note's offset
  uint32_t number = 0;       // an edit's numeric value (rotation, ...)
  std::string text;          // an edit's text value (memo, related file, ...)

  // Arguments drawn from the bytes (at most kFromBytes are used); the
  // fuzz targets take them from the front of their input.
  static constexpr size_t kFromBytes = 8;
  static CallArgs FromBytes(const uint8_t* bytes, size_t size);
};

// What one call left behind.
struct CallOutcome {
  ResultCode result = XIF_OK;
  // The bytes of every output variable and record, in argument order. A
  // block handed out is recorded as its size and a byte telling whether
  // the handle is non-zero; its bytes go to `returned` (the adapter frees
  // the block).
  std::vector<uint8_t> outputs;
  std::vector<uint8_t> returned;

  bool OutputsZero() const;
  bool operator==(const CallOutcome& other) const = default;
};

// True for 0 and the conformance warnings (41, 44, 45, 46), which come with
// outputs.
bool IsSuccessOrWarning(ResultCode result);

enum class Form {
  kRead,  // a read-only memory form: block and size by value (or by pointer, never replaced)
  kEdit,  // an editing memory form: may replace the caller's block and size
};

struct MemExport {
  const char* name;
  Form form;
  // Outputs filled with some failures by design (the check exports report
  // the file kind, format type and warnings; the WAVE and AVI file forms
  // the file's time): they are not required to be zero after a failure.
  bool reports_on_failure;
  // Calls the export on *block / *size (an editing form may replace both;
  // on success the caller owns the new block).
  CallOutcome (*call)(MemBlock* block, uint32_t* size, const CallArgs& args);
  // For edits: true when the edited image reads back the value the edit
  // set (null when the edit has no reader to ask).
  bool (*read_back)(MemBlock block, uint32_t size, const CallArgs& args);
  // An image conversion: the library runs one at a time in a process, so
  // calls on several threads at once are not expected to agree.
  bool converts = false;
};

struct FileExport {
  const char* name;
  bool edits;  // writes the file back
  bool reports_on_failure;
  CallOutcome (*call)(const char* file_name, const CallArgs& args);
  bool converts = false;  // as for MemExport
};

// Called by every adapter right after its export returns, before it reads
// the outputs (the failure-injection test disarms its failure there, so
// that the adapter's own locks and allocations never fail). Not for tests
// that run on several threads.
void SetAfterExportHook(void (*hook)());
void AfterExport();

const std::vector<MemExport>& MemExports();
const std::vector<FileExport>& FileExports();
// The read-only file forms of exports/file_reads.h with the head-only
// loader: rows of the same names and outcomes as their FileExports rows,
// so that each can be compared with its export.
const std::vector<FileExport>& HeadOnlyFileExports();

}  // namespace molva::test
