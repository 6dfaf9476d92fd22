// window.cpp - the POSIX window model: top-level windows, modeless dialogs
// made from the library's dialog templates, their controls, one message
// queue, painting into controls and the cursor, with the Win32 behaviour
// that the progress dialog relies on.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "platform/posix/dialog_templates.h"
#include "platform/posix/window_model.h"

namespace molva::platform {
namespace {

// Keeps windows as records in one process-wide map and draws nothing: painting a control adds a
// rectangle to its list. A message loop takes messages with MessagePeek and hands them to
// DialogIsMessage or MessageDispatch, which reach the dialog's procedure through Send; a click on
// an enabled button comes back to its dialog as a command. One mutex guards this state, and Send
// lets go of its lock before it runs the procedure. Windows are looked up by handle on each call,
// so a destroyed one is simply not found.
constexpr uint32_t kKeyDown = 0x0100;  // WM_KEYDOWN
constexpr uintptr_t kEscape = 0x1B;    // VK_ESCAPE

enum class Kind { kTopLevel, kDialog, kControl };

struct WindowData {
  Kind kind = Kind::kTopLevel;
  Window owner = 0;  // a dialog's owner; a control's dialog
  bool enabled = true;
  bool visible = true;
  bool needs_paint = false;
  std::string text;  // caption or control text
  // Dialogs.
  std::string template_name;
  DialogProc proc = nullptr;
  // A control destroyed by itself leaves its handle here; ItemHandle skips it.
  std::vector<Window> controls;
  // Controls.
  int id = 0;
  std::string window_class;
  Rect client{};
  std::vector<model::Fill> fills;
};

struct Model {
  // Recursive: a dialog procedure called from here calls back into the
  // model.
  std::recursive_mutex mutex;
  std::map<Window, WindowData> windows;
  std::deque<Message> queue;
  bool quit = false;
  int32_t quit_code = 0;
  // NewHandle adds 4 first, so the first handle is 0x10004, and 0 is left to mean no window.
  Window next = 0x10000;
  Window focus = 0;
  uintptr_t cursor = model::kArrowCursor;
  int cursor_count = 0;

  WindowData* Find(Window w) {
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
  }
  // A dialog's control by its id: its handle (0 when none) or its data.
  Window ItemHandle(Window dialog, int id) {
    WindowData* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::kDialog) return 0;
    for (Window c : d->controls) {
      WindowData* control = Find(c);
      if (control != nullptr && control->id == id) return c;
    }
    return 0;
  }
  // An unknown dialog or id gives handle 0, which is not in the map, so Find returns null.
  WindowData* Item(Window dialog, int id) { return Find(ItemHandle(dialog, id)); }
  Window NewHandle() { return next += 4; }
};

Model& TheModel() {
  static Model* model = new Model;  // never destroyed: windows may outlive statics
  return *model;
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The dialog procedure's answer; a paint message nobody handled is
// validated, as the default procedure does.
void Send(Window dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Model& m = TheModel();
  DialogProc proc = nullptr;
  {
    Lock lock(m.mutex);
    WindowData* d = m.Find(dialog);
    if (d == nullptr) return;
    proc = d->proc;
  }
  // Runs without the lock taken above, and the procedure may destroy its own dialog: that is why
  // proc was copied and d is not used again.
  const bool handled = proc != nullptr && proc(dialog, message, wparam, lparam);
  // A procedure that answers true to a paint message must validate the dialog itself, or
  // MessagePeek makes the message again.
  if (!handled && message == kMessagePaint) WindowValidate(dialog);
}

// What a control does with a message: a push button clicked tells its
// dialog (WM_COMMAND with the control id, BN_CLICKED 0 in the high word).
void ControlMessage(Window control, const Message& message) {
  Model& m = TheModel();
  Window dialog = 0;
  int id = 0;
  {
    Lock lock(m.mutex);
    WindowData* c = m.Find(control);
    if (c == nullptr) return;
    if (message.message == kMessagePaint) c->needs_paint = false;
    if (message.message != kMessageClick || c->window_class != "Button" || !c->enabled) return;
    dialog = c->owner;
    id = c->id;
  }
  // The cast keeps the id in the low word and leaves the high word 0: id 2 gives 2, id -1 gives
  // 0xFFFF.
  Send(dialog, kMessageCommand, static_cast<uint16_t>(id), static_cast<intptr_t>(control));
}

// Copies the kind under the lock and acts on it afterwards, since a procedure may change the map.
// A message for a destroyed window or for window 0 is dropped.
void Dispatch(const Message& message) {
  Model& m = TheModel();
  Kind kind;
  {
    Lock lock(m.mutex);
    WindowData* w = m.Find(message.window);
    if (w == nullptr) return;
    kind = w->kind;
    if (kind == Kind::kTopLevel && message.message == kMessagePaint) w->needs_paint = false;
  }
  if (kind == Kind::kDialog) Send(message.window, message.message, message.wparam, message.lparam);
  if (kind == Kind::kControl) ControlMessage(message.window, message);
}

}  // namespace

// Returns 0 for a null or unknown template name, or an owner that does not exist. The dialog and
// its controls are all in the map before the procedure gets kMessageInitDialog, so it can reach
// them with DialogItem at once.
Window DialogCreate(uintptr_t, const char* template_name, Window owner, DialogProc proc) {
  const posix::DialogTemplate* t =
      template_name != nullptr ? posix::FindDialogTemplate(template_name) : nullptr;
  if (t == nullptr) return 0;
  Model& m = TheModel();
  Window dialog;
  {
    Lock lock(m.mutex);
    if (owner != 0 && m.Find(owner) == nullptr) return 0;
    dialog = m.NewHandle();
    WindowData& d = m.windows[dialog];
    d.kind = Kind::kDialog;
    d.owner = owner;
    d.needs_paint = true;
    d.text = t->caption;
    d.template_name = t->name;
    d.proc = proc;
    for (size_t i = 0; i < t->control_count; ++i) {
      const posix::ControlTemplate& ct = t->controls[i];
      const Window handle = m.NewHandle();
      WindowData& c = m.windows[handle];
      c.kind = Kind::kControl;
      c.owner = dialog;
      c.visible = ct.visible;
      c.needs_paint = ct.visible;
      c.text = ct.text;
      c.id = ct.id;
      c.window_class = ct.window_class;
      // A control of 50 by 8 units gets a rectangle of 100 by 16 pixels at the origin.
      c.client = Rect{0, 0, ct.cx * model::kPixelsPerUnit, ct.cy * model::kPixelsPerUnit};
      m.windows[dialog].controls.push_back(handle);
    }
  }
  Send(dialog, kMessageInitDialog, 0, 0);
  return dialog;
}

bool WindowDestroy(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  if (m.Find(window) == nullptr) return false;
  // The window, its controls and the windows it owns, transitively.
  std::vector<Window> doomed{window};
  // The list grows while it is scanned, so it is read by index: destroying a main window adds its
  // dialog, and a later pass adds that dialog's controls. A window has one owner, so none is added
  // twice.
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& [handle, data] : m.windows) {
      if (data.owner == doomed[i]) doomed.push_back(handle);
    }
  }
  for (Window w : doomed) {
    m.windows.erase(w);
    if (m.focus == w) m.focus = 0;
  }
  // Messages still queued for these windows go too, so MessagePeek cannot return one later.
  m.queue.erase(std::remove_if(m.queue.begin(), m.queue.end(),
                               [&](const Message& msg) {
                                 return std::find(doomed.begin(), doomed.end(), msg.window) != doomed.end();
                               }),
                m.queue.end());
  return true;
}

bool WindowText(Window window, std::string* text) {
  // Emptied first, so a failed call leaves no old text behind.
  text->clear();
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* w = m.Find(window);
  if (w == nullptr) return false;
  *text = w->text;
  return true;
}

void WindowEnable(Window window, bool enable) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  if (WindowData* w = m.Find(window)) w->enabled = enable;
}

// Looks only at the window's own flag: disabling a dialog does not change the answer for its
// controls.
bool WindowIsEnabled(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* w = m.Find(window);
  return w != nullptr && w->enabled;
}

void WindowFocus(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  if (m.Find(window) != nullptr) m.focus = window;
}

Window DialogItem(Window dialog, int id) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.ItemHandle(dialog, id);
}

bool DialogItemSetText(Window dialog, int id, const char* text) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* c = m.Item(dialog, id);
  if (c == nullptr) return false;
  c->text = text != nullptr ? text : "";
  // A hidden control gets no paint message for its new text.
  c->needs_paint = c->visible;
  return true;
}

bool DialogItemText(Window dialog, int id, std::string* text) {
  text->clear();
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* c = m.Item(dialog, id);
  if (c == nullptr) return false;
  *text = c->text;
  return true;
}

bool DialogItemClientRect(Window dialog, int id, Rect* rect) {
  *rect = Rect{};
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* c = m.Item(dialog, id);
  if (c == nullptr) return false;
  *rect = c->client;
  return true;
}

bool DialogItemFillRect(Window dialog, int id, const Rect& rect, uint32_t colour) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* c = m.Item(dialog, id);
  if (c == nullptr) return false;
  // Kept as given, not clipped to the client rectangle; the paint flag is left alone.
  c->fills.push_back(model::Fill{rect, colour});
  return true;
}

void WindowValidate(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  if (WindowData* w = m.Find(window)) w->needs_paint = false;
}

bool MessagePeek(Message* message) {
  *message = Message{};
  Model& m = TheModel();
  Lock lock(m.mutex);
  // Posted messages first, then the quit message, then paint messages for
  // windows that still need painting (made, not taken from a queue).
  if (!m.queue.empty()) {
    *message = m.queue.front();
    m.queue.pop_front();
    return true;
  }
  if (m.quit) {
    // Given once: two MessagePostQuit calls before this yield one message, with the later code.
    m.quit = false;
    message->message = kMessageQuit;
    message->wparam = static_cast<uintptr_t>(m.quit_code);
    return true;
  }
  // The flag stays set here, so the same window comes back on later calls until dispatching or
  // WindowValidate clears it. The map is in handle order, so a dialog comes before its controls.
  for (const auto& [handle, data] : m.windows) {
    if (data.needs_paint) {
      message->window = handle;
      message->message = kMessagePaint;
      return true;
    }
  }
  return false;
}

// True means the message was for the dialog or a window it owns and has been dealt with here, so
// the caller must not dispatch it again. The quit message has window 0, which is not found, so it
// gives false and stays with the caller.
bool DialogIsMessage(Window dialog, Message* message) {
  {
    Model& m = TheModel();
    Lock lock(m.mutex);
    WindowData* target = m.Find(message->window);
    if (m.Find(dialog) == nullptr || target == nullptr) return false;
    if (message->window != dialog && target->owner != dialog) return false;
  }
  // The dialog's keyboard interface: Esc is the Cancel button.
  if (message->message == kKeyDown && message->wparam == kEscape) {
    // Goes to the dialog even when the key was meant for a control, and does not ask whether the
    // dialog has an enabled item 2.
    Send(dialog, kMessageCommand, 2, 0);
  } else {
    Dispatch(*message);
  }
  return true;
}

void MessageDispatch(const Message& message) { Dispatch(message); }

bool MessagePost(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  if (window != 0 && m.Find(window) == nullptr) return false;
  m.queue.push_back(Message{window, message, wparam, lparam, 0, 0, 0});
  return true;
}

void MessagePostQuit(int32_t exit_code) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  m.quit = true;
  m.quit_code = exit_code;
}

// Pair each call with CursorRestore, innermost first: a nested call returns the wait cursor as the
// previous one, and the count runs 0, 1, 2, 1, 0.
uintptr_t CursorShowWait() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  const uintptr_t previous = m.cursor;
  m.cursor = model::kWaitCursor;
  ++m.cursor_count;
  return previous;
}

void CursorRestore(uintptr_t previous) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  --m.cursor_count;
  m.cursor = previous;
}

namespace model {

Window CreateTopLevel() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  const Window w = m.NewHandle();
  m.windows[w] = WindowData{};
  return w;
}

std::vector<Fill> Fills(Window control) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* c = m.Find(control);
  return c != nullptr ? c->fills : std::vector<Fill>{};
}

std::string TemplateName(Window dialog) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* d = m.Find(dialog);
  return d != nullptr ? d->template_name : std::string();
}

Window Owner(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* w = m.Find(window);
  return w != nullptr ? w->owner : 0;
}

bool IsVisible(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  WindowData* w = m.Find(window);
  return w != nullptr && w->visible;
}

bool IsWindow(Window window) {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.Find(window) != nullptr;
}

Window Focus() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.focus;
}

size_t WindowCount() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.windows.size();
}

size_t PendingMessages() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.queue.size();
}

uintptr_t Cursor() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.cursor;
}

int CursorShowCount() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  return m.cursor_count;
}

// The handle counter is not set back, so a handle from before the reset does not come to name a
// new window. Dialog procedures are not told.
void Reset() {
  Model& m = TheModel();
  Lock lock(m.mutex);
  m.windows.clear();
  m.queue.clear();
  m.quit = false;
  m.focus = 0;
  m.cursor = kArrowCursor;
  m.cursor_count = 0;
}

}  // namespace model
}  // namespace molva::platform
