// window.cpp - the progress dialog's windowing, painting and cursor calls on
// Windows: user32 and gdi32 themselves.
#include "platform/window.h"

#include "platform/win32/win32.h"

namespace molva::platform {
namespace {

// A Window is an integer of pointer width, so both casts keep the value: a null HWND becomes 0,
// "no window", and 0 turns back into null.
HWND ToHwnd(Window window) { return reinterpret_cast<HWND>(window); }
Window FromHwnd(HWND hwnd) { return reinterpret_cast<Window>(hwnd); }

// The Win32 dialog procedure of every dialog made here: it hands each
// message to the library's procedure, which CreateDialogParamA passes with
// WM_INITDIALOG and the dialog keeps in its DWLP_USER slot. Messages before
// that one (WM_SETFONT) are left to the system.
INT_PTR CALLBACK Forward(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogProc proc;
  if (message == WM_INITDIALOG) {
    // Stored before the procedure runs, so that messages its own WM_INITDIALOG work sends to the
    // dialog already find it in the slot.
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    proc = reinterpret_cast<DialogProc>(lparam);
    // The creation parameter was only the carrier of the procedure's address; the procedure sees 0
    // instead.
    lparam = 0;
  } else {
    proc = reinterpret_cast<DialogProc>(GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  if (proc == nullptr) return FALSE;
  // For most messages TRUE stops the system's default handling; for WM_INITDIALOG it lets the
  // system set the default keyboard focus.
  return proc(FromHwnd(hwnd), message, wparam, lparam) ? TRUE : FALSE;
}

MSG ToMsg(const Message& m) {
  MSG msg{};
  msg.hwnd = ToHwnd(m.window);
  msg.message = m.message;
  msg.wParam = m.wparam;
  msg.lParam = m.lparam;
  msg.time = m.time;
  msg.pt.x = m.x;
  msg.pt.y = m.y;
  return msg;
}

}  // namespace

Window DialogCreate(uintptr_t instance, const char* template_name, Window owner, DialogProc proc) {
  // GetModuleHandleA(nullptr) is the executable's module even when this code runs in a DLL, so
  // templates held by the DLL need its own instance here.
  HINSTANCE module = instance != 0 ? reinterpret_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
  // WM_INITDIALOG is sent before CreateDialogParamA returns, so proc first runs while the caller
  // does not yet have the window's handle.
  return FromHwnd(
      CreateDialogParamA(module, template_name, ToHwnd(owner), Forward, reinterpret_cast<LPARAM>(proc)));
}

bool WindowDestroy(Window window) { return DestroyWindow(ToHwnd(window)) != FALSE; }

bool WindowText(Window window, std::string* text) {
  text->clear();
  // A length of 0 would not tell a window that is gone from one with an empty text, so this is
  // asked first.
  if (!IsWindow(ToHwnd(window))) return false;
  // The length leaves out the closing zero and may exceed the real text. For "Copy" it is 4: the
  // buffer gets 5 bytes, GetWindowTextA returns 4, and the resize cuts off the zero.
  const int length = GetWindowTextLengthA(ToHwnd(window));
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  buffer.resize(static_cast<size_t>(GetWindowTextA(ToHwnd(window), buffer.data(), length + 1)));
  *text = buffer;
  return true;
}

void WindowEnable(Window window, bool enable) { EnableWindow(ToHwnd(window), enable ? TRUE : FALSE); }

bool WindowIsEnabled(Window window) { return IsWindowEnabled(ToHwnd(window)) != FALSE; }

void WindowFocus(Window window) { SetFocus(ToHwnd(window)); }

Window DialogItem(Window dialog, int id) { return FromHwnd(GetDlgItem(ToHwnd(dialog), id)); }

bool DialogItemSetText(Window dialog, int id, const char* text) {
  return SetDlgItemTextA(ToHwnd(dialog), id, text) != FALSE;
}

bool DialogItemText(Window dialog, int id, std::string* text) {
  text->clear();
  HWND item = GetDlgItem(ToHwnd(dialog), id);
  // False means that the control does not exist; an existing control without text gives true and
  // an empty string.
  if (item == nullptr) return false;
  const int length = GetWindowTextLengthA(item);
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  buffer.resize(GetDlgItemTextA(ToHwnd(dialog), id, buffer.data(), length + 1));
  *text = buffer;
  return true;
}

bool DialogItemClientRect(Window dialog, int id, Rect* rect) {
  *rect = Rect{};
  HWND item = GetDlgItem(ToHwnd(dialog), id);
  RECT r;
  // Client coordinates start at the control's own corner, so a client area of 200 by 12 pixels
  // gives 0, 0, 200, 12. On failure the rectangle stays all zero.
  if (item == nullptr || !GetClientRect(item, &r)) return false;
  *rect = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool DialogItemFillRect(Window dialog, int id, const Rect& rect, uint32_t colour) {
  HWND item = GetDlgItem(ToHwnd(dialog), id);
  if (item == nullptr) return false;
  HDC dc = GetDC(item);
  if (dc == nullptr) return false;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  bool painted = false;
  if (pen != nullptr && brush != nullptr) {
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    // Rectangle leaves out the right and bottom edges: 0, 0, 50, 12 paints columns 0 to 49 and
    // rows 0 to 11.
    painted = Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom) != FALSE;
    // The old objects go back first, because a pen or brush must not be deleted while it is
    // selected into a device context.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  }
  // Tested one by one, since either may exist when creating the other failed.
  if (brush != nullptr) DeleteObject(brush);
  if (pen != nullptr) DeleteObject(pen);
  ReleaseDC(item, dc);
  return painted;
}

void WindowValidate(Window window) {
  PAINTSTRUCT ps;
  // BeginPaint empties the window's update region. Without it the system would keep producing
  // WM_PAINT for the window, and a loop that drains the queue would not end.
  if (BeginPaint(ToHwnd(window), &ps) != nullptr) EndPaint(ToHwnd(window), &ps);
}

bool MessagePeek(Message* message) {
  MSG msg;
  // Returns at once when the queue is empty. Unlike GetMessage it reports WM_QUIT as a success, so
  // the caller has to compare the message with kMessageQuit.
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  *message = Message{FromHwnd(msg.hwnd), msg.message, msg.wParam, msg.lParam, msg.time, msg.pt.x, msg.pt.y};
  return true;
}

bool DialogIsMessage(Window dialog, Message* message) {
  MSG msg = ToMsg(*message);
  // After true the message must not go to MessageDispatch as well, or it would be processed twice.
  return IsDialogMessageA(ToHwnd(dialog), &msg) != FALSE;
}

void MessageDispatch(const Message& message) {
  MSG msg = ToMsg(message);
  // For key presses this posts a character message to the queue, which a later MessagePeek picks
  // up.
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

bool MessagePost(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return PostMessageA(ToHwnd(window), message, wparam, lparam) != FALSE;
}

// WM_QUIT turns up only once no other posted messages are waiting; the exit code arrives in its
// wparam.
void MessagePostQuit(int32_t exit_code) { PostQuitMessage(exit_code); }

uintptr_t CursorShowWait() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
  // ShowCursor counts: TRUE adds one, FALSE takes one off, and the cursor shows while the count is
  // at least 0. Each call here therefore needs exactly one CursorRestore.
  ShowCursor(TRUE);
  return reinterpret_cast<uintptr_t>(previous);
}

void CursorRestore(uintptr_t previous) {
  ShowCursor(FALSE);
  SetCursor(reinterpret_cast<HCURSOR>(previous));
}

}  // namespace molva::platform
