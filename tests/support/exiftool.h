// exiftool.h - exiftool as an independent reader for the interoperability
// tests: the values it reads, its validation warnings, and the tags that
// the library keeps when it writes a file's Exif data anew.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace molva::test {

// "Group:Tag" -> value, as "exiftool -args -n -G1 -a" prints them (the
// first of duplicates).
using ExiftoolValues = std::map<std::string, std::string>;
ExiftoolValues Exiftool(const std::string& file);

// The warning lines of "exiftool -validate -warning -a".
std::vector<std::string> ExiftoolWarnings(const std::string& file);

// The same for many files in one exiftool run each, in the files' order.
std::vector<ExiftoolValues> ExiftoolEach(const std::vector<std::string>& files);
std::vector<std::vector<std::string>> ExiftoolWarningsEach(const std::vector<std::string>& files);

// "Exif.Group.Tag" -> value, as "exiv2 -PEkv" prints them (the first of
// duplicates): the second independent reader.
std::map<std::string, std::string> Exiv2Values(const std::string& file);

// The tags the library keeps and writes, by exiftool's group and name;
// every other tag is dropped when the Exif data is written anew.
const std::set<std::string>& KeptTags();

// The value exiftool reads of a kept tag after a rewrite (the record keeps
// 15 characters of Model).
std::string AsKept(const std::string& tag, const std::string& value);

}  // namespace molva::test
