// file_attributes.h - extended attributes and POSIX ACLs for the tests of
// what an edit keeps of a file (POSIX only).
#pragma once

#include <sys/types.h>

#include <string>

namespace molva::test {

// A POSIX access ACL in its extended-attribute form
// ("system.posix_acl_access"): the owner may read and write, the owning
// group read, others nothing, and one named user gets the permissions given
// (4 read, 2 write), within the mask.
std::string AccessAcl(uid_t user, unsigned permissions);

// The value of an extended attribute of the file ("" when it has none).
std::string Attribute(const std::string& path, const char* name);

}  // namespace molva::test
