// posix_util.h - helpers shared by the POSIX backend files.
#pragma once

#include <string>

namespace molva::platform::posix {

// The path as the system wants it: every "\" becomes "/".
std::string SystemPath(const char* name);

}  // namespace molva::platform::posix
