// records.cpp - clearing and release of the parse records.
#include "core/records.h"

#include <cstring>

#include "core/tag_bits.h"
#include "platform/platform.h"

namespace molva {

// Resets parse records between parses by saving the caller's settings, zeroing everything and
// putting them back. Neither clearing function frees anything, so a record that still holds a
// ThumbnailBlock must go through ReleaseRecord first, or its handle is lost.
void ClearForJpegParse(ScanState& scan, ImageRecord& record) {
  const KMetaRun kmeta = record.KMeta;  // about 9 KB, copied once per parse
  const uint32_t caller_word = record.Tiff.CallerWord;
  const uint32_t copy_size = record.Tiff.MakerNoteCopySize;
  const MemBlock copy_buffer = record.Tiff.MakerNoteCopyBuffer;
  const uint32_t kmeta_options = scan.KMetaOptions;
  const uint32_t kinfo_flags = scan.KInfoFlags;
  // The mask keeps the request bit alone; the word's other bits are zeroed, so none carry over
  // from an earlier parse.
  const uint32_t request =
      scan.Tiff.ExifTags[exif_tag::kMakerNoteCopyRequest.word] & exif_tag::kMakerNoteCopyRequest.mask;

  // Sizeof on a reference gives the whole record: 228 bytes here, 43132 below.
  std::memset(&scan, 0, sizeof scan);
  std::memset(&record, 0, sizeof record);

  record.KMeta = kmeta;
  record.Tiff.CallerWord = caller_word;
  record.Tiff.MakerNoteCopySize = copy_size;
  record.Tiff.MakerNoteCopyBuffer = copy_buffer;
  scan.KMetaOptions = kmeta_options;
  scan.KInfoFlags = kinfo_flags;
  scan.Tiff.ExifTags[exif_tag::kMakerNoteCopyRequest.word] = request;
}

// Unlike the JPEG clearing, this also zeroes CallerWord, the MakerNoteCopy fields and the ExifTags
// copy request.
void ClearForTiffParse(TiffScanState& scan, TiffRecord& record) {
  const uint32_t free_options = scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord];
  const uint32_t free_flags = scan.Ifd0Tags[ifd_tag::kFreeAreaKInfoFlagsWord];
  const KMetaRun kmeta = record.Ifd0.FreeArea.KMeta;

  std::memset(&scan, 0, sizeof scan);
  std::memset(&record, 0, sizeof record);

  scan.Ifd0Tags[ifd_tag::kFreeAreaKMetaOptionsWord] = free_options;
  scan.Ifd0Tags[ifd_tag::kFreeAreaKInfoFlagsWord] = free_flags;
  record.Ifd0.FreeArea.KMeta = kmeta;
}

void ReleaseRecord(TiffRecord& record) {
  if (record.ThumbnailBlock != 0) platform::MemFree(record.ThumbnailBlock);
  // A zero handle makes a second release do nothing.
  record.ThumbnailBlock = 0;
}

}  // namespace molva
