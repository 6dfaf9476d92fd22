// plain_rewrite.cpp - a JPEG file written again by the library's Exif edit
// (see plain_rewrite.h).
#include "support/plain_rewrite.h"

#include "items/item_edit.h"
#include "support/test_support.h"

namespace molva::test {

ResultCode PlainRewriteJpeg(const std::string& from, const std::string& to) {
  WriteFile(to, ReadFile(from));
  return EditImageFile(to.c_str(), [](MemBlock* block, uint32_t* size) {
    return EditImageMem(block, size, [](const ByteView& image, MemBlock handle, uint32_t image_size, EditResult& out) {
      return EditJpegExif(image, handle, image_size, [](TiffScanState&, TiffRecord&) {}, out);
    });
  });
}

}  // namespace molva::test
