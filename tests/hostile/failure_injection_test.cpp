// Failure injection through the platform layer at every step of every
// call that allocates, locks, opens, reads or writes: the n-th allocation,
// lock, open, create, read or write fails (disk full or another error), or
// the final rename, for n = 1, 2, ... until the call no longer reaches an
// n-th such step. Each failing step must give a failure result (or, when
// the library can do without the step, the same outcome as without the
// failure), with the outputs zero, the caller's block and file as they
// were, no temporary file left beside the target, and no block left
// allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/export_calls.h"
#include "support/sample_files.h"
#include "support/test_support.h"

namespace molva {
namespace {

using platform::inject::Point;
using test::CallArgs;
using test::CallOutcome;
namespace inject = platform::inject;

constexpr Point kPoints[] = {Point::kAlloc, Point::kLock,  Point::kOpen,     Point::kCreate,
                             Point::kRead,  Point::kWrite, Point::kDiskFull, Point::kRename};
const char* const kPointNames[] = {"alloc", "lock", "open", "create", "read", "write", "disk full", "rename"};

// No call of the suite reaches this many steps of one kind; a loop that
// does has lost its way.
constexpr uint32_t kMaxSteps = 200;

// The point armed for the current call, and what the adapter's hook saw
// of it right after the export returned.
Point g_point = Point::kCount;
bool g_hooked = false;
bool g_fired = false;

void DisarmAfterExport() {
  if (g_point == Point::kCount) return;  // a call without an armed failure
  g_fired = inject::Pending(g_point) == 0;
  g_hooked = true;
  inject::Reset();
}

class FailureInjection : public testing::Test {
 protected:
  void SetUp() override { test::SetAfterExportHook(&DisarmAfterExport); }
  void TearDown() override {
    test::SetAfterExportHook(nullptr);
    inject::Reset();
  }
};

// Runs `call` with the n-th step at each point failing, n = 1, 2, ...
// (`setup` runs before the failure is armed); `check` judges each injected
// outcome and returns a fault or "". Returns the faults.
template <class Setup, class Call, class Check>
std::vector<std::string> InjectEverywhere(const std::string& what, Setup setup, Call call, Check check) {
  std::vector<std::string> faults;
  g_point = Point::kCount;
  setup();
  const CallOutcome baseline = call();
  for (size_t p = 0; p < sizeof kPoints / sizeof kPoints[0]; ++p) {
    for (uint32_t nth = 1; nth <= kMaxSteps; ++nth) {
      const uint32_t live = platform::MemLiveBlocks();
      setup();
      g_point = kPoints[p];
      g_hooked = false;
      inject::FailAt(kPoints[p], nth);
      const CallOutcome o = call();
      const bool fired = g_hooked ? g_fired : inject::Pending(kPoints[p]) == 0;
      inject::Reset();
      g_point = Point::kCount;
      const std::string where = what + ", " + kPointNames[p] + " step " + std::to_string(nth) + ": ";
      std::string fault = check(o);
      if (fault.empty() && platform::MemLiveBlocks() != live) fault = "memory blocks left behind";
      if (fault.empty() && o.result == XIF_OK && !(o == baseline)) {
        fault = "a failed step was reported as success with another outcome";
      }
      if (fault.empty() && !fired && !(o == baseline)) fault = "without a failing step the outcome changed";
      if (!fault.empty()) faults.push_back(where + fault);
      if (!fired) break;
      if (nth == kMaxSteps) faults.push_back(where + "still reaching further steps");
    }
  }
  return faults;
}

bool ZeroOrReported(const CallOutcome& o, bool reports_on_failure) {
  return test::IsSuccessOrWarning(o.result) || reports_on_failure || o.OutputsZero();
}

TEST_F(FailureInjection, MemoryForms) {
  for (const test::SampleFile& s : test::SampleFiles()) {
    for (const test::MemExport& e : test::MemExports()) {
      MemBlock block = 0;
      uint32_t size = 0;
      bool block_kept = true;
      auto setup = [&] {
        block = test::MakeBlock(s.image);
        size = static_cast<uint32_t>(s.image.size());
      };
      auto call = [&] {
        const MemBlock given = block;
        CallOutcome o = e.call(&block, &size, CallArgs());
        if (o.result == XIF_OK && e.form == test::Form::kEdit) o.returned = test::BlockBytes(block, size);
        // A read-only form and a failed edit leave the caller's block as it was.
        block_kept = (o.result == XIF_OK && e.form == test::Form::kEdit) ||
                     (block == given && test::BlockBytes(block, size) == s.image);
        platform::MemFree(block);
        return o;
      };
      auto check = [&](const CallOutcome& o) -> std::string {
        if (!block_kept) return "the caller's block was replaced or changed";
        return ZeroOrReported(o, e.reports_on_failure) ? "" : "non-zero outputs after a failure";
      };
      for (const std::string& f :
           InjectEverywhere(std::string(e.name) + " on " + s.name, setup, call, check)) {
        ADD_FAILURE() << f;
      }
    }
  }
}

TEST_F(FailureInjection, FileForms) {
  for (const test::SampleFile& s : test::SampleFiles()) {
    test::TempDir dir;
    const std::string name = dir.File(s.name);
    for (const test::FileExport& e : test::FileExports()) {
      auto call = [&] { return e.call(name.c_str(), CallArgs()); };
      auto check = [&](const CallOutcome& o) -> std::string {
        std::string fault;
        if ((!e.edits || o.result != XIF_OK) && test::ReadFile(name) != s.bytes) {
          fault = "the file changed";
        } else if (dir.List() != std::vector<std::string>{s.name}) {
          fault = "files left beside the target";
        } else if (!ZeroOrReported(o, e.reports_on_failure)) {
          fault = "non-zero outputs after a failure";
        }
        return fault;
      };
      auto restore = [&] { test::WriteSampleFile(name, s.bytes); };
      for (const std::string& f :
           InjectEverywhere(std::string(e.name) + " on " + s.name, restore, call, check)) {
        ADD_FAILURE() << f;
      }
    }
  }
}

// The write-back of every editing file form: the target is replaced
// through a temporary file in its folder, or keeps its old bytes.
TEST_F(FailureInjection, CreateFileFromMemKeepsTheOldFileOrWritesTheNewOne) {
  const std::vector<uint8_t> old_bytes = test::SampleFiles().front().bytes;
  const std::vector<uint8_t> new_bytes = test::SampleFiles().back().bytes;
  test::TempDir dir;
  const std::string name = dir.Write("KIMG0001.JPG", old_bytes);
  const MemBlock block = test::MakeBlock(new_bytes);
  auto call = [&] {
    CallOutcome o;
    o.result = CreateFileFromMem(block, name.c_str(), static_cast<uint32_t>(new_bytes.size()));
    test::AfterExport();
    o.returned = test::ReadFile(name);
    test::WriteFile(name, old_bytes);
    return o;
  };
  auto check = [&](const CallOutcome& o) -> std::string {
    if (o.returned != (o.result == XIF_OK ? new_bytes : old_bytes)) return "the target holds other bytes";
    if (dir.List() != std::vector<std::string>{"KIMG0001.JPG"}) return "a temporary file was left";
    if (test::BlockBytes(block) != new_bytes) return "the block changed";
    return "";
  };
  for (const std::string& f : InjectEverywhere(
           "CreateFileFromMem", [] {}, call, check))
    ADD_FAILURE() << f;
  platform::MemFree(block);
}

// MemToFile writes straight into the named file (a failed write leaves
// what was written, as documented); it must still answer every failure
// with its code and leave nothing allocated.
TEST_F(FailureInjection, MemToFileAnswersEveryFailure) {
  const std::vector<uint8_t> bytes = test::SampleFiles().front().bytes;
  test::TempDir dir;
  const std::string name = dir.File("KIMG0001.JPG");
  const MemBlock block = test::MakeBlock(bytes);
  auto call = [&] {
    CallOutcome o;
    o.result = MemToFile(block, static_cast<uint32_t>(bytes.size()), name.c_str());
    test::AfterExport();
    if (o.result == XIF_OK) o.returned = test::ReadFile(name);
    return o;
  };
  auto check = [&](const CallOutcome&) -> std::string {
    return dir.List() == std::vector<std::string>{"KIMG0001.JPG"} || dir.List().empty() ? ""
                                                                                        : "files left behind";
  };
  for (const std::string& f : InjectEverywhere(
           "MemToFile", [] {}, call, check))
    ADD_FAILURE() << f;
  platform::MemFree(block);
}

}  // namespace
}  // namespace molva
