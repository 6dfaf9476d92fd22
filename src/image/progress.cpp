// progress.cpp - the progress protocol of the long image operations and the
// progress dialog over the platform's windowing calls.
#include "image/progress.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/platform.h"

namespace molva::image {
namespace {

using platform::Window;

// Indexed by the value of DialogTemplate, so both must keep the same order. The language order is
// not regular: ADJUST_JP (4) stands before ADJUST_US (5).
constexpr const char* kTemplateNames[kDialogTemplateCount] = {
    "READ_DIALOG_US",      "WRITE_DIALOG_US",     "READ_DIALOG_JP",     "WRITE_DIALOG_JP",
    "ADJUST_JP",           "ADJUST_US",           "READ_TIF_DIALOG_US", "READ_TIF_DIALOG_JP",
    "WRITE_TIF_DIALOG_US", "WRITE_TIF_DIALOG_JP", "READ_MMR_DIALOG_US", "READ_MMR_DIALOG_JP",
};

// The process-wide progress state. Atomic only so that a stray second
// operation on another thread cannot make it undefined; the protocol itself
// assumes one operation at a time.
struct State {
  // Nonzero from a successful ProgressOpen until ProgressClose; it also serves as the mark that a
  // dialog is already open.
  std::atomic<Window> dialog{0};
  // Set together by the Cancel command, cleared together by ProgressOpen:
  // the request as the dialog saw it, and the flag the pump reports.
  std::atomic<bool> cancel_requested{false};
  // Stays set after ProgressClose, so ProgressCancelled can still be asked once the dialog is
  // gone.
  std::atomic<bool> cancelled{false};
  std::atomic<uint16_t> last_percent{0};
};

State g_state;

}  // namespace

const char* DialogTemplateName(DialogTemplate index) {
  const auto i = static_cast<uint16_t>(index);
  // A cast can put any 16-bit value into the enum, hence the range test before the table is read.
  return i < kDialogTemplateCount ? kTemplateNames[i] : nullptr;
}

ResultCode ProgressOpen(Window owner, DialogTemplate index) {
  // One dialog at a time: a second one would orphan the first.
  if (g_state.dialog.load() != 0) return XIF_ERR_DIALOG;
  // Cleared before the dialog exists, so that a cancel of an earlier operation does not end this
  // one at its first pump.
  g_state.cancel_requested.store(false);
  g_state.cancelled.store(false);
  const char* name = DialogTemplateName(index);
  if (name == nullptr) return XIF_ERR_DIALOG;
  const Window dialog = platform::DialogCreate(platform::ModuleInstance(), name, owner, ProgressDialogProc);
  if (dialog == 0) return XIF_ERR_DIALOG;
  g_state.dialog.store(dialog);
  // Only once the dialog is there: after a failed open, Progress::Close does not call
  // ProgressClose, and nothing would enable the owner again.
  if (owner != 0) platform::WindowEnable(owner, false);
  platform::WindowFocus(dialog);
  return XIF_OK;
}

// Called by the platform while ProgressPump hands on messages. It only sets flags; the dialog is
// destroyed later, by ProgressClose, when the operation has unwound.
bool ProgressDialogProc(Window dialog, uint32_t message, uintptr_t wparam, intptr_t) {
  switch (message) {
    case platform::kMessagePaint:
      // An area that is not validated would keep producing paint messages, and the pump takes only
      // one message a call.
      platform::WindowValidate(dialog);
      return true;
    case platform::kMessageInitDialog:
      return true;
    case platform::kMessageCommand:
      // The low 16 bits carry the control's number; the upper bits can hold a notification code
      // and are masked off.
      if ((wparam & 0xFFFF) != kControlCancel) return false;
      g_state.cancel_requested.store(true);
      g_state.cancelled.store(true);
      return true;
    default:
      return false;
  }
}

bool ProgressPump() {
  platform::Message message{};
  if (platform::MessagePeek(&message)) {
    const Window dialog = g_state.dialog.load();
    if (message.message == platform::kMessageQuit) {
      // Taken from the queue here, it would never reach the caller's loop.
      platform::MessagePostQuit(static_cast<int32_t>(message.wparam));
    } else if (dialog == 0 || !platform::DialogIsMessage(dialog, &message)) {
      platform::MessageDispatch(message);
    }
  }
  // Read after the message was handled, so a Cancel taken in this call is reported by this call.
  return g_state.cancelled.load();
}

void ProgressSetPercent(uint32_t done, uint32_t total) {
  const Window dialog = g_state.dialog.load();
  if (total == 0 || dialog == 0) return;
  done = std::min(done, total);
  // Widened first, since done * 100 passes 32 bits from about 43 million on. The division cuts
  // down: 3 of 8 gives 37.
  const auto percent = static_cast<uint16_t>(uint64_t{done} * 100 / total);
  // Many small steps share one percent; they end here without drawing anything.
  if (percent == g_state.last_percent.load()) return;
  g_state.last_percent.store(percent);

  platform::Rect bar{};
  if (platform::DialogItemClientRect(dialog, kControlBar, &bar)) {
    // One pixel is left free on each side for the frame, and a control too narrow for that gives
    // 0. With a client width of 202, inner is 200, and 37 percent fills from 1 to 75.
    const int32_t inner = std::max(bar.right - bar.left - 2, 0);
    const platform::Rect fill{bar.left + 1, bar.top + 1, bar.left + 1 + inner * percent / 100,
                              bar.bottom - 1};
    platform::DialogItemFillRect(dialog, kControlBar, fill, kBarColour);
  }
  char text[8];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(percent));
  platform::DialogItemSetText(dialog, kControlPercent, text);
}

void ProgressClose(Window owner) {
  // Taken and cleared in one step, so a second close finds 0 and destroys nothing.
  const Window dialog = g_state.dialog.exchange(0);
  if (dialog != 0) platform::WindowDestroy(dialog);
  if (owner != 0) platform::WindowEnable(owner, true);
}

Window ProgressDialog() { return g_state.dialog.load(); }
bool ProgressCancelled() { return g_state.cancelled.load(); }
uint16_t ProgressLastPercent() { return g_state.last_percent.load(); }

// The record is kept by pointer and read again as late as Close, so it must outlive this object.
Progress::Progress(uint8_t mode, const ProgressRecord* record, DialogTemplate english,
                   DialogTemplate japanese)
    : record_(record), template_(mode == kProgressJapanese ? japanese : english) {
  // The null test stands first because the callback test reads through the record. Whatever fails
  // becomes mode 0, which never opens, so the other methods use record_ without testing it.
  const bool usable = record != nullptr && (mode == kProgressEnglish || mode == kProgressJapanese ||
                                            (mode == kProgressCallback && record->First.Callback != nullptr));
  mode_ = usable ? mode : kProgressNone;
}

Progress::~Progress() { Close(); }

bool Progress::Call(uint32_t event, uint32_t value) const {
  return record_->First.Callback(event, value, record_->UserValue) != -1;
}

bool Progress::Open() {
  if (open_ || mode_ == kProgressNone) return true;
  if (mode_ == kProgressCallback) {
    // open_ is still false here, which is what keeps Close from sending an END after a refused
    // START.
    if (!Call(XIF_PROGRESS_START, 0)) return false;
  } else {
    dialog_failed_ = ProgressOpen(reinterpret_cast<Window>(record_->First.OwnerWindow), template_) != XIF_OK;
  }
  // Also set when the dialog failed; Step, Pass and Close then look at dialog_failed_ and leave
  // the dialog state alone.
  open_ = true;
  return true;
}

bool Progress::Step(uint32_t done, uint32_t total) {
  if (!open_) return true;
  if (mode_ == kProgressCallback) {
    if (total == 0) return true;
    return Call(XIF_PROGRESS_PERCENT, static_cast<uint32_t>(uint64_t{std::min(done, total)} * 100 / total));
  }
  if (dialog_failed_) return true;
  ProgressSetPercent(done, total);
  // The pump answers true for cancelled, Step answers true for go on.
  return !ProgressPump();
}

bool Progress::Pass(uint32_t pass) {
  if (!open_) return true;
  if (mode_ == kProgressCallback) return Call(XIF_PROGRESS_PASS, pass);
  if (dialog_failed_) return true;
  // pass_shown_ is needed because last_pass_ starts at 0: a first pass numbered 0 would otherwise
  // count as shown.
  if (!pass_shown_ || pass != last_pass_) {
    char text[12];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(pass));
    platform::DialogItemSetText(ProgressDialog(), kControlPass, text);
    pass_shown_ = true;
    last_pass_ = pass;
  }
  return !ProgressPump();
}

void Progress::Close() {
  if (!open_) return;
  // Cleared before the callback runs, so a Close reached from inside it does not send END twice.
  open_ = false;
  if (mode_ == kProgressCallback) {
    Call(XIF_PROGRESS_END, 0);  // its answer no longer matters
  } else if (!dialog_failed_) {
    // Skipped after a failed open: the failure may mean that another operation's dialog is open,
    // and this call would destroy that one.
    ProgressClose(reinterpret_cast<Window>(record_->First.OwnerWindow));
  }
}

WaitCursor::WaitCursor() : previous_(platform::CursorShowWait()) {}
WaitCursor::~WaitCursor() { platform::CursorRestore(previous_); }

}  // namespace molva::image
