// file_attributes.cpp - extended attributes and POSIX ACLs for the tests.
#include "support/posix/file_attributes.h"

#include <sys/xattr.h>

#include <cstdint>

namespace molva::test {

std::string AccessAcl(uid_t user, unsigned permissions) {
  std::string acl;
  auto u16 = [&](uint16_t v) {
    acl += static_cast<char>(v & 0xFF);
    acl += static_cast<char>(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v & 0xFFFF));
    u16(static_cast<uint16_t>(v >> 16));
  };
  // Each entry: tag, permissions, id (little-endian); the entries sorted
  // by tag, as the kernel wants them.
  auto entry = [&](uint16_t tag, unsigned entry_permissions, uint32_t id) {
    u16(tag);
    u16(static_cast<uint16_t>(entry_permissions));
    u32(id);
  };
  constexpr uint32_t kNoId = 0xFFFFFFFFu;
  u32(2);                               // version
  entry(0x01, 6, kNoId);                // the owner
  entry(0x02, permissions, user);       // the named user
  entry(0x04, 4, kNoId);                // the owning group
  entry(0x10, 4 | permissions, kNoId);  // the mask
  entry(0x20, 0, kNoId);                // others
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

}  // namespace molva::test
