// Parsing, queries and edits on different blocks from several threads at
// once: every thread must get what a single thread gets. Run under
// ThreadSanitizer too, which reports any data race between the calls
// (shared state of the block table, the failure-injection counters, the
// per-thread last error).
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "molva.h"
#include "platform/platform.h"
#include "support/export_calls.h"
#include "support/sample_files.h"
#include "support/test_support.h"

namespace molva {
namespace {

using test::CallArgs;
using test::CallOutcome;
using test::SampleFile;

constexpr int kThreads = 4;
constexpr int kRounds = 12;

// One memory-form call on a fresh block holding the image. An edit's new
// block is freed here.
CallOutcome CallOnImage(const test::MemExport& e, const std::vector<uint8_t>& image) {
  MemBlock block = test::MakeBlock(image);
  uint32_t size = static_cast<uint32_t>(image.size());
  CallOutcome outcome = e.call(&block, &size, CallArgs());
  if (e.form == test::Form::kEdit && outcome.result == XIF_OK) {
    // The edited image belongs to the outcome too.
    outcome.returned = test::BlockBytes(block, size);
  }
  platform::MemFree(block);
  return outcome;
}

// One file-form call; an edit's result file is part of the outcome, and
// the file is put back as it was (bytes and time) for the next call.
CallOutcome CallOnFile(const test::FileExport& e, const std::string& name,
                       const std::vector<uint8_t>& bytes) {
  CallOutcome outcome = e.call(name.c_str(), CallArgs());
  if (e.edits) {
    outcome.returned = test::ReadFile(name);
    test::WriteSampleFile(name, bytes);
  }
  return outcome;
}

struct Expected {
  std::vector<std::vector<CallOutcome>> mem;   // [sample][export]
  std::vector<std::vector<CallOutcome>> file;  // [sample][export]
};

// The work of one thread: every export on every sample, kRounds times,
// with the thread's own blocks and its own copies of the files (which it
// also writes back with CreateFileFromMem). Returns the mismatches.
std::vector<std::string> Work(int thread, const Expected& expected, std::latch& start) {
  const auto& samples = test::SampleFiles();
  const auto& mem = test::MemExports();
  const auto& file = test::FileExports();
  test::TempDir dir;
  std::vector<std::string> names;
  for (const SampleFile& s : samples) {
    names.push_back(dir.File(s.name));
    test::WriteSampleFile(names.back(), s.bytes);
  }
  std::vector<std::string> faults;
  auto check = [&](const CallOutcome& got, const CallOutcome& want, const std::string& what) {
    if (!(got == want)) faults.push_back("thread " + std::to_string(thread) + ": " + what);
  };
  start.arrive_and_wait();
  for (int round = 0; round < kRounds; ++round) {
    for (size_t s = 0; s < samples.size(); ++s) {
      for (size_t e = 0; e < mem.size(); ++e) {
        if (mem[e].converts) continue;  // one image conversion at a time in a process
        check(CallOnImage(mem[e], samples[s].image), expected.mem[s][e],
              std::string(mem[e].name) + " on " + samples[s].name);
      }
      for (size_t e = 0; e < file.size(); ++e) {
        if (file[e].converts) continue;
        check(CallOnFile(file[e], names[s], samples[s].bytes), expected.file[s][e],
              std::string(file[e].name) + " on " + samples[s].name);
      }
      // The write-back path on the thread's own file: the same bytes again.
      MemBlock block = test::MakeBlock(samples[s].bytes);
      const ResultCode written =
          CreateFileFromMem(block, names[s].c_str(), static_cast<uint32_t>(samples[s].bytes.size()));
      platform::MemFree(block);
      test::WriteSampleFile(names[s], samples[s].bytes);  // the time, for the next round
      if (written != XIF_OK || test::ReadFile(names[s]) != samples[s].bytes) {
        faults.push_back("thread " + std::to_string(thread) + ": CreateFileFromMem on " + samples[s].name);
      }
    }
  }
  return faults;
}

TEST(ThreadSafety, EveryThreadGetsWhatOneThreadGets) {
  const auto& samples = test::SampleFiles();
  Expected expected;
  {
    test::TempDir dir;
    for (const SampleFile& s : samples) {
      const std::string name = dir.File(s.name);
      test::WriteSampleFile(name, s.bytes);
      std::vector<CallOutcome> mem, file;
      for (const test::MemExport& e : test::MemExports()) mem.push_back(CallOnImage(e, s.image));
      for (const test::FileExport& e : test::FileExports()) file.push_back(CallOnFile(e, name, s.bytes));
      expected.mem.push_back(std::move(mem));
      expected.file.push_back(std::move(file));
    }
  }
  // Each sample must reach a parser that accepts it, not only refusals.
  for (size_t s = 0; s < samples.size(); ++s) {
    EXPECT_TRUE(std::any_of(expected.mem[s].begin(), expected.mem[s].end(), [](const CallOutcome& o) {
      return test::IsSuccessOrWarning(o.result);
    })) << samples[s].name;
  }

  const uint32_t live = platform::MemLiveBlocks();
  std::latch start(kThreads);
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { faults[t] = Work(t, expected, start); });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& list : faults) {
    for (const std::string& f : list) ADD_FAILURE() << f;
  }
  EXPECT_EQ(platform::MemLiveBlocks(), live) << "memory blocks left behind";
}

}  // namespace
}  // namespace molva
