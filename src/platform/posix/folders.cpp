// folders.cpp - folder listing with the Win32 wildcard semantics for POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_util.h"
#include "platform/wildcard.h"

namespace molva::platform {
namespace {

struct Find {
  DIR* dir = nullptr;
  std::string folder;  // with a trailing "/"
  std::string pattern;
};

bool Next(Find* find, FindData* data) {
  while (dirent* entry = ::readdir(find->dir)) {
    if (!WildcardMatch(find->pattern.c_str(), entry->d_name)) continue;
    if (std::strlen(entry->d_name) >= sizeof data->name) continue;
    std::strcpy(data->name, entry->d_name);
    bool is_folder;
    if (entry->d_type == DT_DIR) {
      is_folder = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      is_folder = ::stat((find->folder + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } else {
      is_folder = false;
    }
    data->is_folder = is_folder;
    return true;
  }
  return false;
}

}  // namespace

FindHandle FindFirst(const char* path_pattern, FindData* data) {
  if (path_pattern == nullptr || data == nullptr) return kInvalidFind;
  std::string path = posix::SystemPath(path_pattern);
  std::string::size_type slash = path.rfind('/');
  auto* find = new Find;
  if (slash == std::string::npos) {
    find->folder = "./";
    find->pattern = path;
  } else {
    find->folder = path.substr(0, slash + 1);
    find->pattern = path.substr(slash + 1);
  }
  find->dir = ::opendir(find->folder.c_str());
  if (find->dir == nullptr || !Next(find, data)) {
    if (find->dir != nullptr) ::closedir(find->dir);
    delete find;
    return kInvalidFind;
  }
  return reinterpret_cast<FindHandle>(find);
}

bool FindNext(FindHandle find, FindData* data) {
  if (find == kInvalidFind || data == nullptr) return false;
  return Next(reinterpret_cast<Find*>(find), data);
}

void FindEnd(FindHandle find) {
  if (find == kInvalidFind) return;
  auto* f = reinterpret_cast<Find*>(find);
  ::closedir(f->dir);
  delete f;
}

}  // namespace molva::platform
