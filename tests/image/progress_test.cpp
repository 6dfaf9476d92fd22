// Tests of the progress protocol through the caller's callback: the events
// and values an operation's Open, Step, Pass and Close give, and a cancel
// asked for at each of them.
#include "image/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace molva::image {
namespace {

struct Event {
  uint32_t event;
  uint32_t value;
  bool operator==(const Event& o) const { return event == o.event && value == o.value; }
};

constexpr Event Start{XIF_PROGRESS_START, 0};
constexpr Event End{XIF_PROGRESS_END, 0};
constexpr Event Percent(uint32_t p) { return {XIF_PROGRESS_PERCENT, p}; }
constexpr Event PassEvent(uint32_t n) { return {XIF_PROGRESS_PASS, n}; }

void PrintTo(const Event& e, std::ostream* os) { *os << "(" << e.event << ", " << e.value << ")"; }

// What the callback heard, and the call (counted from 0) it answers with -1.
struct Recorder {
  std::vector<Event> events;
  std::vector<uint32_t> user_values;
  int cancel_at = -1;
};
Recorder g_recorder;

int32_t MOLVA_CALL Record(uint32_t event, uint32_t value, uint32_t user_value) {
  g_recorder.events.push_back({event, value});
  g_recorder.user_values.push_back(user_value);
  return static_cast<int>(g_recorder.events.size()) - 1 == g_recorder.cancel_at ? -1 : 1;
}

ProgressRecord CallbackRecord(uint32_t user_value) {
  ProgressRecord record{};
  record.First.Callback = Record;
  record.UserValue = user_value;
  return record;
}

class ProgressCallback : public ::testing::Test {
 protected:
  void SetUp() override { g_recorder = Recorder{}; }
};

// One operation as a driver runs it: it stops at the first cancel and
// closes on every path (and the destructor closes once more).
struct Operation {
  std::vector<Event> events;
  const char* stopped_at;  // "" when it ran to the end
};

Operation RunOperation(int cancel_at) {
  g_recorder = Recorder{};
  g_recorder.cancel_at = cancel_at;
  const ProgressRecord record = CallbackRecord(77);
  const char* stopped_at = "";
  {
    Progress progress(kProgressCallback, &record, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
    if (!progress.Open()) {
      stopped_at = "open";
    } else if (!progress.Step(1, 4)) {
      stopped_at = "step 1";
    } else if (!progress.Step(3, 0)) {  // no total: nothing to report
      stopped_at = "step without total";
    } else if (!progress.Step(2, 4)) {
      stopped_at = "step 2";
    } else if (!progress.Pass(7)) {
      stopped_at = "pass";
    }
    progress.Close();  // as a driver closes on every path
  }
  return {g_recorder.events, stopped_at};
}

TEST_F(ProgressCallback, EventsOfAnOperationAndACancelAtEachOfThem) {
  struct Case {
    const char* name;
    int cancel_at;
    std::vector<Event> events;
    const char* stopped_at;
  } cases[] = {
      {"no cancel", -1, {Start, Percent(25), Percent(50), PassEvent(7), End}, ""},
      // -1 at the start: nothing runs and no END follows.
      {"cancel at START", 0, {Start}, "open"},
      // -1 later: the operation stops and END still comes.
      {"cancel at the first PERCENT", 1, {Start, Percent(25), End}, "step 1"},
      {"cancel at the second PERCENT", 2, {Start, Percent(25), Percent(50), End}, "step 2"},
      {"cancel at PASS", 3, {Start, Percent(25), Percent(50), PassEvent(7), End}, "pass"},
      // The answer to END is not a cancel of anything.
      {"-1 answering END", 4, {Start, Percent(25), Percent(50), PassEvent(7), End}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Operation run = RunOperation(c.cancel_at);
    EXPECT_EQ(run.events, c.events);
    EXPECT_STREQ(run.stopped_at, c.stopped_at);
  }
}

TEST_F(ProgressCallback, CarriesTheUserValueAndClosesOnce) {
  const ProgressRecord record = CallbackRecord(0xCAFE0001u);
  {
    Progress progress(kProgressCallback, &record, DialogTemplate::kWriteUs, DialogTemplate::kWriteJp);
    ASSERT_TRUE(progress.Open());
    ASSERT_TRUE(progress.Open());  // a second Open starts nothing
    progress.Close();
    progress.Close();
  }  // nor does the destructor after Close
  EXPECT_EQ(g_recorder.events, (std::vector<Event>{Start, End}));
  EXPECT_EQ(g_recorder.user_values, (std::vector<uint32_t>{0xCAFE0001u, 0xCAFE0001u}));
}

TEST_F(ProgressCallback, PercentIsDoneOverTotalInWholePercents) {
  struct Case {
    uint32_t done, total, percent;
  } cases[] = {
      {0, 480, 0},
      {479, 480, 99},  // toward zero
      {480, 480, 100},
      {1, 3, 33},
      {250, 200, 100},                 // done beyond total counts as total
      {3000000000u, 4000000000u, 75},  // no overflow of done × 100
      {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
  };
  const ProgressRecord record = CallbackRecord(0);
  Progress progress(kProgressCallback, &record, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  std::vector<Event> expected{Start};
  for (const Case& c : cases) {
    ASSERT_TRUE(progress.Step(c.done, c.total));
    expected.push_back(Percent(c.percent));
  }
  EXPECT_EQ(g_recorder.events, expected);
}

TEST_F(ProgressCallback, PassIsHeardEachTimeItIsGiven) {
  // The size adjustment repeats its pass number after each piece it encodes.
  const ProgressRecord record = CallbackRecord(0);
  Progress progress(kProgressCallback, &record, DialogTemplate::kAdjustUs, DialogTemplate::kAdjustJp);
  ASSERT_TRUE(progress.Open());
  ASSERT_TRUE(progress.Pass(1));
  ASSERT_TRUE(progress.Pass(1));
  ASSERT_TRUE(progress.Pass(2));
  progress.Close();
  EXPECT_EQ(g_recorder.events, (std::vector<Event>{Start, PassEvent(1), PassEvent(1), PassEvent(2), End}));
}

TEST_F(ProgressCallback, ChoicesThatShowNothing) {
  ProgressRecord no_function{};
  const ProgressRecord callback = CallbackRecord(0);
  struct Case {
    const char* name;
    uint8_t mode;
    const ProgressRecord* record;
  } cases[] = {
      {"mode 0 with a callback", kProgressNone, &callback},
      {"mode 1 without a record", kProgressCallback, nullptr},
      {"mode 1 without a function", kProgressCallback, &no_function},
      {"dialog mode without a record", kProgressEnglish, nullptr},
      {"an unknown mode", 4, &callback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_recorder = Recorder{};
    Progress progress(c.mode, c.record, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
    EXPECT_TRUE(progress.Open());
    EXPECT_TRUE(progress.Step(1, 2));
    EXPECT_TRUE(progress.Pass(1));
    EXPECT_FALSE(progress.DialogFailed());
    progress.Close();
    EXPECT_TRUE(g_recorder.events.empty());
    EXPECT_EQ(ProgressDialog(), 0u);
  }
}

TEST(DialogTemplates, NamesByIndex) {
  const char* names[] = {"READ_DIALOG_US",      "WRITE_DIALOG_US",    "READ_DIALOG_JP",
                         "WRITE_DIALOG_JP",     "ADJUST_JP",          "ADJUST_US",
                         "READ_TIF_DIALOG_US",  "READ_TIF_DIALOG_JP", "WRITE_TIF_DIALOG_US",
                         "WRITE_TIF_DIALOG_JP", "READ_MMR_DIALOG_US", "READ_MMR_DIALOG_JP"};
  for (uint16_t i = 0; i < kDialogTemplateCount; ++i) {
    EXPECT_STREQ(DialogTemplateName(static_cast<DialogTemplate>(i)), names[i]) << i;
  }
  EXPECT_EQ(DialogTemplateName(static_cast<DialogTemplate>(kDialogTemplateCount)), nullptr);
}

}  // namespace
}  // namespace molva::image
