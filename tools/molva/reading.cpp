// reading.cpp - the read commands' loads (see reading.h).
#include "reading.h"

namespace molva::cli {

ReadFile::ReadFile(const Context& context, const std::string& name, tool::Load as_export)
    : result_(tool::LoadFile(
          name, ReadingOf(context) == tool::Reading::kHeadOnly ? tool::Load::kHead : as_export, &file_)),
      scope_(!file_.scan_data_read) {}

}  // namespace molva::cli
