// dialog_templates.h - the dialog templates of res/ for the POSIX window
// model: generated from the resource scripts at build time
// (cmake/MolvaDialogTable.cmake), so both builds make their dialogs from
// the same templates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molva::platform::posix {

struct ControlTemplate {
  int id;                    // -1 for the labels that no code addresses
  const char* window_class;  // "Static", "Button"
  const char* text;          // UTF-8
  bool visible;              // false for the controls made NOT WS_VISIBLE
  int16_t x, y, cx, cy;      // dialog units
};

struct DialogTemplate {
  const char* name;
  const char* caption;  // UTF-8
  const char* font;
  int16_t point_size;
  int16_t cx, cy;  // dialog units
  const ControlTemplate* controls;
  size_t control_count;
};

// The template of that name (case-sensitive, as the library names them),
// or nullptr.
const DialogTemplate* FindDialogTemplate(const char* name);
// Every template, for tests.
size_t DialogTemplateCount();
const DialogTemplate& DialogTemplateAt(size_t index);

}  // namespace molva::platform::posix
