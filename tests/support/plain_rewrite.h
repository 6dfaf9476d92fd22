// plain_rewrite.h - a JPEG or TIFF file written again by the library's Exif
// edit without a change: the baseline against which interop tests compare
// what an edit leaves (the tags the record does not keep dropped, another
// maker's note moved or, beyond 1280 bytes, cut; the tool's rewrite would
// refuse such a file, or with --force drop a note that would be cut).
#pragma once

#include <string>

#include "molva.h"

namespace molva::test {

// Writes `from` rewritten into the file `to`: the result of the edit's
// rebuild (37 for another container).
ResultCode PlainRewrite(const std::string& from, const std::string& to);

// Fails the test for every warning of "exiftool -validate" over `edited`
// that neither `original` nor its plain rewrite (written beside `edited`)
// gives: what writing the Exif data anew gives by design (another maker's
// note whose offsets no longer hold) is not the edit's doing.
void ExpectNoNewWarnings(const std::string& original, const std::string& edited);

}  // namespace molva::test
