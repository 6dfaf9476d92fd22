// Tests of the progress dialog in the POSIX window model: the twelve
// templates and their texts, the owner disabled while a dialog lives, the
// bar and the percent figure, Cancel through the dialog's own button and
// keyboard, and an operation that goes on when its dialog cannot be made.
#include <gtest/gtest.h>

#include <string>

#include "image/progress.h"
#include "platform/posix/dialog_templates.h"
#include "platform/posix/window_model.h"
#include "support/dialog_texts.h"

namespace molva::image {
namespace {

using platform::Window;

std::string Text(Window dialog, int id) {
  std::string text;
  EXPECT_TRUE(platform::DialogItemText(dialog, id, &text)) << "no control " << id;
  return text;
}

std::string Caption(Window window) {
  std::string text;
  EXPECT_TRUE(platform::WindowText(window, &text));
  return text;
}

// The texts of a template's controls that carry no id, in their order.
std::vector<std::string> Labels(const char* name) {
  std::vector<std::string> labels;
  const platform::posix::DialogTemplate* t = platform::posix::FindDialogTemplate(name);
  if (t == nullptr) return labels;
  for (size_t i = 0; i < t->control_count; ++i) {
    if (t->controls[i].id == -1) labels.emplace_back(t->controls[i].text);
  }
  return labels;
}

ProgressRecord OwnerRecord(Window owner) {
  ProgressRecord record{};
  record.First.OwnerWindow = reinterpret_cast<void*>(owner);
  return record;
}

class ProgressDialogModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgressClose(0);  // nothing left by an earlier test
    platform::model::Reset();
    owner_ = platform::model::CreateTopLevel();
    record_ = OwnerRecord(owner_);
  }
  void TearDown() override {
    ProgressClose(owner_);
    platform::model::Reset();
  }

  // Opens a dialog and draws 0 % on it, so that the last percent drawn,
  // which lives on from earlier dialogs, is known.
  Window OpenAtZero(DialogTemplate index) {
    EXPECT_EQ(ProgressOpen(owner_, index), XIF_OK);
    ProgressSetPercent(1, 1);
    ProgressSetPercent(0, 1);
    EXPECT_EQ(ProgressLastPercent(), 0);
    return ProgressDialog();
  }

  Window owner_ = 0;
  ProgressRecord record_{};
};

TEST_F(ProgressDialogModel, TwelveTemplatesWithTheirTexts) {
  const std::vector<test::DialogTexts> cases = test::ExpectedDialogTexts();
  ASSERT_EQ(platform::posix::DialogTemplateCount(), cases.size());
  for (const test::DialogTexts& c : cases) {
    const char* name = DialogTemplateName(c.index);
    SCOPED_TRACE(name);
    const platform::posix::DialogTemplate* t = platform::posix::FindDialogTemplate(name);
    ASSERT_NE(t, nullptr);
    const bool adjust = test::IsAdjustment(c.index);
    EXPECT_EQ(t->cx, c.cx);
    EXPECT_EQ(t->cy, adjust ? 92 : 114);
    EXPECT_EQ(t->point_size, adjust ? 10 : 8);
    EXPECT_STREQ(t->font, adjust ? "system" : "System");
    EXPECT_EQ(Labels(name), c.labels);

    ASSERT_EQ(ProgressOpen(owner_, c.index), XIF_OK);
    const Window dialog = ProgressDialog();
    EXPECT_EQ(platform::model::TemplateName(dialog), name);
    EXPECT_EQ(Caption(dialog), c.caption);
    EXPECT_EQ(Text(dialog, kControlCancel), c.cancel);
    EXPECT_EQ(Text(dialog, kControlCheck), "Check1");
    EXPECT_FALSE(platform::model::IsVisible(platform::DialogItem(dialog, kControlCheck)));
    if (adjust) {
      EXPECT_EQ(Text(dialog, kControlPass), "");
      EXPECT_EQ(platform::DialogItem(dialog, kControlBar), 0u);
    } else {
      EXPECT_EQ(Text(dialog, kControlPercent), "0%");
      EXPECT_EQ(Text(dialog, kControlBar), "");
      platform::Rect bar{};
      ASSERT_TRUE(platform::DialogItemClientRect(dialog, kControlBar, &bar));
      EXPECT_EQ(bar.right - bar.left, 160 * platform::model::kPixelsPerUnit);  // 160 × 17 units
      EXPECT_EQ(bar.bottom - bar.top, 17 * platform::model::kPixelsPerUnit);
    }
    ProgressClose(owner_);
  }
}

TEST_F(ProgressDialogModel, OwnerIsDisabledWhileTheDialogLives) {
  Progress progress(kProgressJapanese, &record_, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  EXPECT_FALSE(progress.DialogFailed());
  const Window dialog = ProgressDialog();
  EXPECT_EQ(platform::model::TemplateName(dialog), "READ_DIALOG_JP");
  EXPECT_EQ(platform::model::Owner(dialog), owner_);
  EXPECT_FALSE(platform::WindowIsEnabled(owner_));
  EXPECT_EQ(platform::model::Focus(), dialog);
  progress.Close();
  EXPECT_FALSE(platform::model::IsWindow(dialog));
  EXPECT_EQ(ProgressDialog(), 0u);
  EXPECT_TRUE(platform::WindowIsEnabled(owner_));
  EXPECT_EQ(platform::model::WindowCount(), 1u);  // the owner alone
}

TEST_F(ProgressDialogModel, BarAndFigureFollowThePercent) {
  const Window dialog = OpenAtZero(DialogTemplate::kReadUs);
  const Window bar = platform::DialogItem(dialog, kControlBar);
  // The bar's client area is 320 × 34 pixels; the fill starts inside the
  // frame, at (1, 1), and ends at 1 + 318 × percent / 100.
  struct Case {
    uint32_t done, total;
    int32_t right;
    const char* figure;
  } cases[] = {
      {37, 100, 1 + 318 * 37 / 100, "37%"},
      {1, 3, 1 + 318 * 33 / 100, "33%"},
      {250, 200, 1 + 318, "100%"},  // done beyond total: a full bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    const size_t before = platform::model::Fills(bar).size();
    ProgressSetPercent(c.done, c.total);
    const std::vector<platform::model::Fill> fills = platform::model::Fills(bar);
    ASSERT_EQ(fills.size(), before + 1);
    EXPECT_EQ(fills.back().rect.left, 1);
    EXPECT_EQ(fills.back().rect.top, 1);
    EXPECT_EQ(fills.back().rect.right, c.right);
    EXPECT_EQ(fills.back().rect.bottom, 33);
    EXPECT_EQ(fills.back().colour, 0x808080u);  // RGB(128, 128, 128)
    EXPECT_EQ(Text(dialog, kControlPercent), c.figure);
  }
  // The same percent again, and no total at all, draw nothing.
  const size_t drawn = platform::model::Fills(bar).size();
  ProgressSetPercent(250, 200);
  ProgressSetPercent(100, 100);
  ProgressSetPercent(5, 0);
  EXPECT_EQ(platform::model::Fills(bar).size(), drawn);
  EXPECT_EQ(Text(dialog, kControlPercent), "100%");
  EXPECT_EQ(ProgressLastPercent(), 100);
}

TEST_F(ProgressDialogModel, StepDrawsAndPumps) {
  Progress progress(kProgressEnglish, &record_, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  const Window dialog = ProgressDialog();
  ProgressSetPercent(1, 1);  // a known last percent
  ASSERT_TRUE(progress.Step(37, 100));
  EXPECT_EQ(Text(dialog, kControlPercent), "37%");
  EXPECT_EQ(platform::model::Fills(platform::DialogItem(dialog, kControlBar)).back().rect.right, 118);
  // Each step takes one message off the queue.
  ASSERT_TRUE(platform::MessagePost(owner_, 0x0400, 0, 0));
  ASSERT_TRUE(platform::MessagePost(owner_, 0x0400, 0, 0));
  ASSERT_TRUE(progress.Step(38, 100));
  EXPECT_EQ(platform::model::PendingMessages(), 1u);
}

TEST_F(ProgressDialogModel, CancelThroughTheDialog) {
  struct Case {
    const char* name;
    int target;  // the control the message goes to, 0 for the dialog itself
    uint32_t message;
    uintptr_t wparam;
  } cases[] = {
      {"the Cancel button clicked", kControlCancel, platform::kMessageClick, 0},
      {"a Cancel command", 0, platform::kMessageCommand, kControlCancel},
      {"Esc", kControlCancel, 0x0100, 0x1B},  // WM_KEYDOWN, VK_ESCAPE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Progress progress(kProgressEnglish, &record_, DialogTemplate::kWriteUs, DialogTemplate::kWriteJp);
    ASSERT_TRUE(progress.Open());
    EXPECT_FALSE(ProgressCancelled());  // cleared by the opening
    const Window dialog = ProgressDialog();
    ASSERT_TRUE(progress.Step(1, 10));
    const Window target = c.target == 0 ? dialog : platform::DialogItem(dialog, c.target);
    ASSERT_TRUE(platform::MessagePost(target, c.message, c.wparam, 0));
    EXPECT_FALSE(progress.Step(2, 10));
    EXPECT_TRUE(ProgressCancelled());
    EXPECT_FALSE(progress.Step(3, 10));  // stays cancelled
    progress.Close();
    EXPECT_TRUE(platform::WindowIsEnabled(owner_));
    EXPECT_EQ(ProgressDialog(), 0u);
  }
}

TEST_F(ProgressDialogModel, OtherCommandsAreNotACancel) {
  Progress progress(kProgressEnglish, &record_, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  const Window dialog = ProgressDialog();
  ASSERT_TRUE(platform::MessagePost(dialog, platform::kMessageCommand, kControlCheck, 0));
  ASSERT_TRUE(
      platform::MessagePost(platform::DialogItem(dialog, kControlCheck), platform::kMessageClick, 0, 0));
  EXPECT_TRUE(progress.Step(1, 10));
  EXPECT_TRUE(progress.Step(2, 10));
  EXPECT_FALSE(ProgressCancelled());
}

TEST_F(ProgressDialogModel, QuitMessageIsLeftForTheCaller) {
  Progress progress(kProgressEnglish, &record_, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  platform::MessagePostQuit(3);
  EXPECT_TRUE(progress.Step(1, 10));
  EXPECT_TRUE(progress.Step(2, 10));
  progress.Close();
  platform::Message message{};
  ASSERT_TRUE(platform::MessagePeek(&message));
  EXPECT_EQ(message.message, platform::kMessageQuit);
  EXPECT_EQ(message.wparam, 3u);
}

TEST_F(ProgressDialogModel, PassNumberInTheAdjustmentDialog) {
  Progress progress(kProgressEnglish, &record_, DialogTemplate::kAdjustUs, DialogTemplate::kAdjustJp);
  ASSERT_TRUE(progress.Open());
  const Window dialog = ProgressDialog();
  EXPECT_EQ(platform::model::TemplateName(dialog), "ADJUST_US");
  ASSERT_TRUE(progress.Pass(1));
  EXPECT_EQ(Text(dialog, kControlPass), "1");
  ASSERT_TRUE(progress.Pass(12));
  EXPECT_EQ(Text(dialog, kControlPass), "12");
  ASSERT_TRUE(platform::MessagePost(dialog, platform::kMessageCommand, kControlCancel, 0));
  EXPECT_FALSE(progress.Pass(12));  // the same pass again only pumps
  EXPECT_EQ(Text(dialog, kControlPass), "12");
}

TEST_F(ProgressDialogModel, OperationGoesOnWhenTheDialogCannotBeMade) {
  // An owner that is not a window: the dialog cannot be made.
  const ProgressRecord bad_owner = OwnerRecord(owner_ + 1);
  Progress progress(kProgressEnglish, &bad_owner, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  EXPECT_TRUE(progress.DialogFailed());
  EXPECT_EQ(ProgressDialog(), 0u);
  // The caller's messages are not pumped while its window is not disabled.
  ASSERT_TRUE(platform::MessagePost(owner_, 0x0400, 0, 0));
  EXPECT_TRUE(progress.Step(1, 2));
  EXPECT_TRUE(progress.Pass(1));
  EXPECT_EQ(platform::model::PendingMessages(), 1u);
  progress.Close();
  EXPECT_TRUE(platform::WindowIsEnabled(owner_));
}

TEST_F(ProgressDialogModel, OpenRefusals) {
  // An owner that is not a window.
  EXPECT_EQ(ProgressOpen(owner_ + 1, DialogTemplate::kReadUs), XIF_ERR_DIALOG);
  EXPECT_TRUE(platform::WindowIsEnabled(owner_));
  // An index beyond the twelve.
  EXPECT_EQ(ProgressOpen(owner_, static_cast<DialogTemplate>(12)), XIF_ERR_DIALOG);
  EXPECT_EQ(platform::model::WindowCount(), 1u);
  // A second dialog while one is open leaves the first as it is.
  ASSERT_EQ(ProgressOpen(owner_, DialogTemplate::kReadUs), XIF_OK);
  const Window first = ProgressDialog();
  ASSERT_TRUE(platform::MessagePost(first, platform::kMessageCommand, kControlCancel, 0));
  EXPECT_TRUE(ProgressPump());
  EXPECT_EQ(ProgressOpen(owner_, DialogTemplate::kWriteUs), XIF_ERR_DIALOG);
  EXPECT_EQ(ProgressDialog(), first);
  EXPECT_TRUE(ProgressCancelled());
  // A dialog without an owner is made too.
  ProgressClose(owner_);
  ASSERT_EQ(ProgressOpen(0, DialogTemplate::kReadMmrJp), XIF_OK);
  EXPECT_FALSE(ProgressCancelled());
  EXPECT_EQ(platform::model::Owner(ProgressDialog()), 0u);
  ProgressClose(0);
}

TEST_F(ProgressDialogModel, LastPercentLivesOnIntoTheNextDialog) {
  Window dialog = OpenAtZero(DialogTemplate::kReadUs);
  ProgressSetPercent(37, 100);
  ProgressClose(owner_);
  ASSERT_EQ(ProgressOpen(owner_, DialogTemplate::kReadUs), XIF_OK);
  dialog = ProgressDialog();
  ProgressSetPercent(37, 100);
  EXPECT_TRUE(platform::model::Fills(platform::DialogItem(dialog, kControlBar)).empty());
  EXPECT_EQ(Text(dialog, kControlPercent), "0%");
  ProgressSetPercent(38, 100);
  EXPECT_EQ(Text(dialog, kControlPercent), "38%");
}

TEST(WaitCursor, ShownWhileItLives) {
  platform::model::Reset();
  {
    WaitCursor wait;
    EXPECT_EQ(platform::model::Cursor(), platform::model::kWaitCursor);
    EXPECT_EQ(platform::model::CursorShowCount(), 1);
  }
  EXPECT_EQ(platform::model::Cursor(), platform::model::kArrowCursor);
  EXPECT_EQ(platform::model::CursorShowCount(), 0);
}

}  // namespace
}  // namespace molva::image
