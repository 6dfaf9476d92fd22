// progress.h - progress of the long image operations (decoding, encoding,
// the raster conversions, the size adjustment): nothing, the caller's
// callback, or the library's own modeless progress dialog in English or in
// Japanese, with a bar, a percent figure and a Cancel button.
//
// An operation makes one Progress for its run: Open at the start, Step
// after each step, Close at the end (also after a failure or a cancel).
// The dialog operations below it (ProgressOpen ... ProgressClose) work on
// process-wide state: one dialog, the cancel flags and the last percent
// drawn, which survives from one dialog to the next. That state is not
// guarded, so one long image operation runs at a time per process, on the
// thread that owns the owner window.
#pragma once

#include <cstdint>

#include "molva.h"
#include "platform/window.h"

namespace molva::image {

// The caller's progress choice (the ProgressMode byte of its options).
inline constexpr uint8_t kProgressNone = 0;
inline constexpr uint8_t kProgressCallback = 1;
inline constexpr uint8_t kProgressEnglish = 2;
inline constexpr uint8_t kProgressJapanese = 3;

// The dialog templates, by the index the operations pass.
enum class DialogTemplate : uint16_t {
  kReadUs = 0,
  kWriteUs = 1,
  kReadJp = 2,
  kWriteJp = 3,
  kAdjustJp = 4,
  kAdjustUs = 5,
  kReadTifUs = 6,
  kReadTifJp = 7,
  kWriteTifUs = 8,
  kWriteTifJp = 9,
  kReadMmrUs = 10,
  kReadMmrJp = 11,
};
inline constexpr uint16_t kDialogTemplateCount = 12;

// The resource name of a template ("READ_DIALOG_US"); nullptr outside the
// twelve.
const char* DialogTemplateName(DialogTemplate index);

// The controls of the templates.
inline constexpr int kControlCancel = 2;     // push button "Cancel"
inline constexpr int kControlBar = 100;      // black frame that holds the bar
inline constexpr int kControlPercent = 101;  // the percent figure, "0%" at first
inline constexpr int kControlCheck = 1000;   // hidden check box
inline constexpr int kControlPass = 1003;    // the number of the adjustment pass
// The bar's colour, RGB(128, 128, 128).
inline constexpr uint32_t kBarColour = 0x00808080;

// Clears both cancel flags and makes the modeless dialog of the template
// from the library module's resources, owned by "owner"; then disables the
// owner and gives the dialog the focus. 18 (XIF_ERR_DIALOG) when the dialog
// cannot be made (the owner is left as it was), and also while another
// progress dialog is open (which is left as it is).
ResultCode ProgressOpen(platform::Window owner, DialogTemplate index);
// The dialog's procedure: handles painting (which paints nothing of its
// own: the bar is drawn by ProgressSetPercent), the initialisation, and the
// Cancel command (control 2, also Esc and the close box), which sets both
// cancel flags.
bool ProgressDialogProc(platform::Window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Takes at most one pending message of the thread and, unless it is one of
// the dialog's, translates and dispatches it. True once the user cancelled.
// A quit message is posted again, so that the caller's own loop still sees
// it after the operation.
bool ProgressPump();
// Shows done of total: nothing when total is 0 or no dialog is open; done is
// capped at total. When the percent differs from the last percent drawn, it
// becomes the last percent drawn, the bar is filled to it and control 101
// shows it ("37%").
void ProgressSetPercent(uint32_t done, uint32_t total);
// Destroys the dialog and enables the owner again.
void ProgressClose(platform::Window owner);

// The process-wide state, for the size adjustment's pass display and for
// tests: the open dialog (0 when none), whether the user cancelled, the last
// percent drawn (0 at the start of the process).
platform::Window ProgressDialog();
bool ProgressCancelled();
uint16_t ProgressLastPercent();

// One long operation's progress as its caller chose it. A nonzero mode
// with a null record, a callback mode with a null function and an unknown
// mode all count as mode 0.
//
// Callback (mode 1): Open calls START (1, 0), Step calls PERCENT (16,
// done * 100 / total) when total is not 0, Pass calls PASS (19, pass), and
// Close calls END (2, 0) once after a successful Open; -1 from START or a
// later event asks to cancel.
//
// Dialog (modes 2 and 3: the English or the Japanese template): Open opens
// the dialog (ProgressOpen), Step draws the percent (ProgressSetPercent)
// and pumps one message (ProgressPump), Pass shows the pass number in
// control 1003 and pumps, Close closes the dialog (ProgressClose). A dialog
// that cannot be made does not stop the operation: it goes on without
// progress display (and without pumping the caller's messages, whose
// window is not disabled then).
class Progress {
 public:
  Progress(uint8_t mode, const ProgressRecord* record, DialogTemplate english, DialogTemplate japanese);
  ~Progress();  // Close() if still open
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The start. False: the callback cancelled at the start; the operation
  // returns 17 (XIF_ERR_CANCELLED) and Close sends no END.
  [[nodiscard]] bool Open();
  // After a step. False: the user asked to cancel; the operation releases
  // what it holds, closes and returns 17.
  [[nodiscard]] bool Step(uint32_t done, uint32_t total);
  // The number of a size-adjustment pass. Given again with the same number
  // (after each piece of one pass), the callback hears PASS again and the
  // dialog only pumps. False: cancel, as for Step.
  [[nodiscard]] bool Pass(uint32_t pass);
  // The end event or the dialog closed; idempotent.
  void Close();
  // The dialog could not be made (modes 2 and 3, after Open).
  bool DialogFailed() const { return dialog_failed_; }

 private:
  bool Call(uint32_t event, uint32_t value) const;  // false: -1

  uint8_t mode_ = kProgressNone;
  const ProgressRecord* record_ = nullptr;
  DialogTemplate template_ = DialogTemplate::kReadUs;
  bool open_ = false;
  bool dialog_failed_ = false;
  bool pass_shown_ = false;
  uint32_t last_pass_ = 0;
};

// The system's wait cursor while it lives (the raster conversions show it).
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  uintptr_t previous_;
};

}  // namespace molva::image
