// stored_tags.h - the tags of a JPEG or TIFF file (or of a combined file's
// picture) as it stores them (core/exif_values.h), for the commands that
// show a person the file's own values: the summary of "molva info" and
// "molva tags -t".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "core/exif_values.h"
#include "molva.h"

namespace molva::cli {

// The stored tags of a file (of a combined file's picture part): read over the loaded image when it holds
// them (a whole file, or a JPEG's head, whose segments before the scan a head-only load reads whole), else
// over a whole load of the file (a TIFF file, of which a head-only load reads only what the IFD reader
// keeps). whole: the image is the whole file.
ResultCode StoredTags(const std::string& file, MemBlock block, uint32_t size, bool whole,
                      std::vector<ExifValue>* values);

// The tag's standard name in its IFD's numbering, or "0x9c9b" for a tag
// the table does not name.
std::string StoredTagName(const ExifValue& value);

// The value as text: a text quoted and escaped, numbers and rationals
// ("10/1600 (0.00625)") separated by spaces, other bytes as hex; with
// " [N of M bytes read]" behind a value the reading cut short.
std::string StoredText(const ExifValue& value);
// The value as a plain cell for --csv, --tsv and -p: a text as it stands,
// otherwise as StoredText.
std::string StoredCell(const ExifValue& value);
// The value as JSON: a text as a string, one number or rational ([n, d])
// alone, several in an array, other bytes as a hex string.
Json StoredJson(const ExifValue& value);

}  // namespace molva::cli
