// folders.cpp - folder listing with the Win32 wildcard semantics for POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_util.h"
#include "platform/wildcard.h"

namespace molva::platform {
namespace {

// Lists folders in two ways. A wildcard search keeps an open directory stream in a heap object
// whose pointer serves as the handle: FindFirst opens it and returns the first match, FindNext
// continues from the stream's position, and FindEnd must release each valid handle exactly once.
// ListFolder instead reads a whole folder in one call, and its device and inode pairs can be
// compared with those from FolderIdentity.
struct Find {
  DIR* dir = nullptr;
  std::string folder;  // with a trailing "/"
  std::string pattern;
};

bool Next(Find* find, FindData* data) {
  while (dirent* entry = ::readdir(find->dir)) {
    if (!WildcardMatch(find->pattern.c_str(), entry->d_name)) continue;
    // The name needs room for its terminating zero, so one that does not fit is skipped rather
    // than cut short.
    if (std::strlen(entry->d_name) >= sizeof data->name) continue;
    std::strcpy(data->name, entry->d_name);
    bool is_folder;
    if (entry->d_type == DT_DIR) {
      is_folder = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st;
      // stat follows links, so a link to a folder counts as a folder; a dangling link fails here
      // and counts as a non-folder.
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
  // No match is reported like a failed open, with everything released, so the caller has no handle
  // to end.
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

bool ListFolder(const char* folder, std::vector<FolderEntry>* entries, std::string* reason) {
  entries->clear();
  const std::string path = posix::SystemPath(folder);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    FolderEntry e;
    e.name = entry->d_name;
    struct stat st;
    // An entry whose stat fails is still listed, with the kind, device and inode left at their
    // defaults.
    if (::stat((prefix + e.name).c_str(), &st) == 0) {
      e.kind = S_ISREG(st.st_mode)   ? FolderEntry::Kind::kFile
               : S_ISDIR(st.st_mode) ? FolderEntry::Kind::kFolder
                                     : FolderEntry::Kind::kOther;
      e.device = static_cast<uint64_t>(st.st_dev);
      e.inode = static_cast<uint64_t>(st.st_ino);
    }
    entries->push_back(std::move(e));
    // readdir returns null both at the end and on error, and only errno tells them apart, so a
    // value left by a failed stat must be cleared.
    errno = 0;
  }
  // Saved first because closedir may change errno. After a read error, the entries gathered so far
  // remain in the list.
  const int err = errno;
  ::closedir(dir);
  if (err != 0) {
    *reason = std::strerror(err);
    return false;
  }
  return true;
}

bool FolderIdentity(const char* folder, uint64_t* device, uint64_t* inode) {
  struct stat st;
  if (::stat(posix::SystemPath(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

}  // namespace molva::platform
