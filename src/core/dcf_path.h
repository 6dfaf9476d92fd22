// dcf_path.h - whether a file sits where the DCF rules put camera pictures:
// in a folder \DCIM\nnnXXXXX\ (or an old-style \IMnnXXXX\) at the root of
// its drive, under a name XXXXnnnn.JPG.
#pragma once

#include <cstdint>
#include <string>

namespace molva {

// Directory types of the DCF path test.
inline constexpr uint16_t kDcfDirectory = 1;       // \DCIM\100ABCDE\ (numbers 100 to 999)
inline constexpr uint16_t kOldStyleDirectory = 2;  // \IM01ABCD\ (numbers 1 to 99)

// Splits a path into its drive and the rest, which starts with a separator
// (platform::SplitDrive; tests pass their own).
using DriveSplitter = bool (*)(const char* path, std::string* drive, std::string* rest);

// The DCF path test of a file name. *directory_type: 1 for a DCF folder, 2
// for an old-style folder, else 0 with XIF_WB_DCF_DIRECTORY in *bits;
// XIF_WB_DCF_NAME in *bits unless the name is four letters, digits or "_"
// followed by a number 0001 to 9999 and the extension ".JPG". Fixed texts
// are compared without regard to case; "\" and, on POSIX, "/" separate
// folders. The folder is the one below the drive that holds the file (on
// POSIX the mount point), so a name the splitter cannot place has no DCF
// folder. The test itself cannot fail.
void DcfPathTest(const char* name, uint16_t* directory_type, uint32_t* bits);
void DcfPathTest(const char* name, DriveSplitter split, uint16_t* directory_type, uint32_t* bits);

}  // namespace molva
