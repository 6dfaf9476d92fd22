// stored_tags.h - the tags a file stores (tool::StoredTag) in words, for the
// commands that show a person the file's own values: the summary of
// "molva info" and "molva tags -t".
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "library.h"

namespace molva::cli {

// The tag's standard name, or "0x9c9b" for a tag the table does not name.
std::string StoredTagName(const tool::StoredTag& tag);

// The value as text: a text quoted and escaped, numbers and rationals
// ("10/1600 (0.00625)") separated by spaces, other bytes as hex; with
// " [N of M bytes read]" behind a value the reading cut short.
std::string StoredText(const tool::StoredTag& tag);
// The value as a plain cell for --csv, --tsv and -p: a text as it stands,
// otherwise as StoredText.
std::string StoredCell(const tool::StoredTag& tag);
// The value as JSON: a text as a string, one number or rational ([n, d])
// alone, several in an array, other bytes as a hex string.
Json StoredJson(const tool::StoredTag& tag);

// The first entry of the tag in the IFD; nullptr when it has none.
const tool::StoredTag* FindStored(const std::vector<tool::StoredTag>& tags, tool::StoredIfd ifd,
                                  uint16_t tag);

}  // namespace molva::cli
