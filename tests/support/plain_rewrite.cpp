// plain_rewrite.cpp - a file written again by the library's Exif edit (see
// plain_rewrite.h).
#include "support/plain_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "items/item_edit.h"
#include "maker/readers.h"
#include "support/exiftool.h"
#include "support/test_support.h"

namespace molva::test {

// Checks an edited image against two baselines: the original, and a copy of it that went through
// parsing and rebuilding with nothing changed. ExpectNoNewWarnings has PlainRewrite make that
// copy, pools the exiftool warnings of both baselines, and looks up each warning of the edited
// file in the pool. Only presence counts, not how often a warning occurs. PlainRewrite runs the
// edit on the copy, so the original is only read.
void ExpectNoNewWarnings(const std::string& original, const std::string& edited) {
  std::vector<std::string> known = ExiftoolWarnings(original);
  // The rewrite keeps the file's extension, by which exiftool may go.
  const size_t dot = edited.rfind('.');
  // "a.jpg" gives "a.jpg.rewritten.jpg"; a name without a dot just gets ".rewritten".
  const std::string rewritten = edited + ".rewritten" + (dot == std::string::npos ? "" : edited.substr(dot));
  ASSERT_EQ(PlainRewrite(original, rewritten), XIF_OK);
  for (const std::string& warning : ExiftoolWarnings(rewritten)) known.push_back(warning);
  for (const std::string& warning : ExiftoolWarnings(edited)) {
    EXPECT_NE(std::count(known.begin(), known.end(), warning), 0) << "new: " << warning;
  }
}

ResultCode PlainRewrite(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  return EditImageFile(to.c_str(), [](MemBlock* block, uint32_t* size) {
    return EditImageMem(block, size,
                        [](const ByteView& image, MemBlock handle, uint32_t image_size, EditResult& out) {
                          if (DetectContainer(image) == Container::kTiff) {
                            auto parse = std::make_unique<TiffSnapshot>();
                            ClearForTiffParse(parse->Scan, parse->Record);
                            // Declared after parse, so it is destroyed first, while the record
                            // still exists, on the failure return as well.
                            ScopedRelease release(parse->Record);
                            ResultCode r = ReadTiffData(image, static_cast<uint32_t>(image.size()),
                                                        kMakerReaders, parse->Scan, parse->Record);
                            // A failed parse returns its own code and nothing is rebuilt.
                            return r != XIF_OK ? r : RebuildTiff(image, *parse, out);
                          }
                          // The explicit ResultCode keeps the lambda's deduced return type the
                          // same in every return.
                          if (DetectContainer(image) != Container::kJpeg) return ResultCode{XIF_ERR_FORMAT};
                          auto parse = std::make_unique<JpegParse>();
                          ClearForJpegParse(parse->Scan, parse->Record);
                          ScopedRelease release(parse->Record);
                          ResultCode r = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
                          return r != XIF_OK ? r : RebuildJpeg(image, handle, image_size, *parse, out);
                        });
  });
}

}  // namespace molva::test
