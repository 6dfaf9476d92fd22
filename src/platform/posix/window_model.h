// window_model.h - what tests see of the POSIX window model besides the
// windowing calls of platform/window.h: owner windows to give the dialogs,
// the rectangles painted into a control, which template a dialog came from,
// the focus and the cursor.
//
// The model keeps one message queue for the process (Win32 keeps one per
// thread; the progress dialog lives on one thread anyway). Dialog units
// become pixels as for a font whose average character is 8 × 16 pixels: two
// pixels per unit across and down.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/window.h"

namespace molva::platform::model {

inline constexpr int kPixelsPerUnit = 2;

// The two cursors of the model.
inline constexpr uintptr_t kArrowCursor = 1;
inline constexpr uintptr_t kWaitCursor = 2;

// A plain top-level window (an application's main window), to own dialogs.
Window CreateTopLevel();

struct Fill {
  Rect rect;
  uint32_t colour;
};
// Every rectangle painted on the control so far, oldest first.
std::vector<Fill> Fills(Window control);
// The template a dialog was made from ("" for other windows).
std::string TemplateName(Window dialog);
// The owner of a dialog, the dialog of a control (0 for top-level windows).
Window Owner(Window window);
bool IsVisible(Window window);
bool IsWindow(Window window);
Window Focus();
// Windows alive, messages waiting.
size_t WindowCount();
size_t PendingMessages();
// The cursor now and the display count of ShowCursor (0 at the start).
uintptr_t Cursor();
int CursorShowCount();
// Destroys every window, empties the queue and restores the arrow cursor,
// so that each test starts from a clean model.
void Reset();

}  // namespace molva::platform::model
