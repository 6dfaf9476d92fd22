// window.h - the windowing and painting calls of the progress dialog and the
// wait cursor, one function per Win32 call (named beside it).
//
// Windows: the real modeless dialogs, made from the dialog templates that
// the resources of the library's module hold (res/). POSIX: an in-process
// window model with the same operations: dialogs made from the same
// templates (generated from res/ at build time), one message queue, the
// owner's enabled state, the control texts and the rectangles painted into
// a control, so that tests can drive a dialog and look at it
// (posix/window_model.h).
#pragma once

#include <cstdint>
#include <string>

namespace molva::platform {

// A window handle (HWND); 0 is no window.
using Window = uintptr_t;

// The messages the progress dialog reacts to, by their Win32 numbers.
inline constexpr uint32_t kMessagePaint = 0x000F;       // WM_PAINT
inline constexpr uint32_t kMessageQuit = 0x0012;        // WM_QUIT
inline constexpr uint32_t kMessageInitDialog = 0x0110;  // WM_INITDIALOG
inline constexpr uint32_t kMessageCommand = 0x0111;     // WM_COMMAND: the control id in the low word
inline constexpr uint32_t kMessageClick = 0x00F5;       // BM_CLICK: a push button clicked

// A dialog procedure (DLGPROC): true when it handled the message.
using DialogProc = bool (*)(Window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

// CreateDialogParamA(instance, template_name, owner, proc): a modeless
// dialog from the named template in the resources of the module "instance"
// (0: the program's own module). 0 when it cannot be made (no such
// template, an owner that is not a window, no display).
Window DialogCreate(uintptr_t instance, const char* template_name, Window owner, DialogProc proc);
// DestroyWindow: also the windows it owns.
bool WindowDestroy(Window window);
// GetWindowTextA: a window's caption or a control's text.
bool WindowText(Window window, std::string* text);
// EnableWindow; IsWindowEnabled.
void WindowEnable(Window window, bool enable);
bool WindowIsEnabled(Window window);
// SetFocus.
void WindowFocus(Window window);
// GetDlgItem: the control's own window, 0 when the dialog has no such
// control.
Window DialogItem(Window dialog, int id);
// SetDlgItemTextA / GetDlgItemTextA: texts in the system code page
// (POSIX: UTF-8).
bool DialogItemSetText(Window dialog, int id, const char* text);
bool DialogItemText(Window dialog, int id, std::string* text);

// A client rectangle in pixels (RECT).
struct Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
// GetDlgItem + GetClientRect.
bool DialogItemClientRect(Window dialog, int id, Rect* rect);
// GetDlgItem + GetDC, CreatePen (solid, width 1) and CreateSolidBrush of
// the colour 0x00BBGGRR, Rectangle, then the old objects back, DeleteObject
// and ReleaseDC: a rectangle outlined and filled in one colour, painted on
// the control at once (not kept for a later repaint).
bool DialogItemFillRect(Window dialog, int id, const Rect& rect, uint32_t colour);
// BeginPaint + EndPaint: what a dialog procedure does with WM_PAINT when it
// paints nothing itself.
void WindowValidate(Window window);

// A message of the calling thread's queue (MSG).
struct Message {
  Window window;
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
  uint32_t time;
  int32_t x;
  int32_t y;
};
// PeekMessageA(any window of the thread, PM_REMOVE): takes at most one
// pending message.
bool MessagePeek(Message* message);
// IsDialogMessageA: true when the message was for the dialog and has been
// handled by it.
bool DialogIsMessage(Window dialog, Message* message);
// TranslateMessage + DispatchMessageA.
void MessageDispatch(const Message& message);
// PostMessageA; PostQuitMessage.
bool MessagePost(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void MessagePostQuit(int32_t exit_code);

// LoadCursorA(0, IDC_WAIT) + SetCursor + ShowCursor(TRUE): the system's
// wait cursor; returns the cursor it replaced (HCURSOR).
uintptr_t CursorShowWait();
// ShowCursor(FALSE) + SetCursor(previous).
void CursorRestore(uintptr_t previous);

}  // namespace molva::platform
