// stored_tags.h - the stored tags of a loaded file (molva::tool's
// StoredTag), shared by ReadStoredTags and QueryInfo's one load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "molva.h"
#include "molva/library.h"

namespace molva::tool {

// The stored tags over the loaded image of the named file: a JPEG's or a
// combined file's head-only image holds its segments whole; of a TIFF file
// or a movie whose heads were read (whole false) the file is loaded again,
// whole or as its skeleton, for the values the heads need not hold.
ResultCode StoredTagsOf(const std::string& file, MemBlock block, uint32_t size, bool whole,
                        std::vector<StoredTag>* tags);

}  // namespace molva::tool
