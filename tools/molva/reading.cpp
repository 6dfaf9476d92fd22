// reading.cpp - the read commands' loads (see reading.h).
#include "reading.h"

#include "exports/guard.h"

namespace molva::cli {

ReadFile::ReadFile(const Context& context, const std::string& name, LoadMode as_export)
    : result_(Guard([&] { return Load(name.c_str(), ReadingMode(ReadingOf(context), as_export), &file_); })),
      scope_(!file_.scan_data_read) {}

}  // namespace molva::cli
