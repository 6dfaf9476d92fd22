// drop_maker_note.cpp - an image written again without its maker note (see
// drop_maker_note.h).
#include "items/drop_maker_note.h"

#include <memory>

#include "core/blocks.h"
#include "core/container.h"
#include "core/ifd_reader.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "identify/identify.h"
#include "items/clip_image.h"
#include "items/item_edit.h"
#include "maker/kmeta.h"
#include "maker/readers.h"
#include "media/movie.h"
#include "media/movie_image.h"
#include "write/exif_writer.h"
#include "write/splice.h"

namespace molva {
namespace {

// The JPEG is parsed in full and written again from the parsed record, so what the rebuilt Exif
// data holds depends on the tag bits left in the scan state.
ResultCode DropFromJpeg(const ByteView& image, MemBlock handle, uint32_t size, EditResult& out) {
  auto parse = std::make_unique<JpegParse>();
  ClearForJpegParse(parse->Scan, parse->Record);
  // Declared after the parse object it refers to, so it runs first when the function returns, on
  // the failure paths too.
  ScopedRelease release(parse->Record);
  ResultCode result = ScanJpeg(image, kMakerReaders, parse->Scan, parse->Record);
  // Warnings stop the edit here as well: a JPEG that was read with a warning is not rewritten.
  if (result != XIF_OK) return result;
  // Only the presence bit goes, and it must go after the scan that sets it and before the rebuild
  // that reads it.
  ClearBit(parse->Scan.Tiff.ExifTags, exif_tag::kMakerNote);
  return RebuildJpeg(image, handle, size, *parse, out);
}

// Works from the view alone. Unlike the JPEG and movie cases it needs no block handle.
ResultCode DropFromTiff(const ByteView& image, EditResult& out) {
  auto parse = std::make_unique<TiffSnapshot>();
  ClearForTiffParse(parse->Scan, parse->Record);
  ScopedRelease release(parse->Record);
  ResultCode result =
      ReadTiffData(image, static_cast<uint32_t>(image.size()), kMakerReaders, parse->Scan, parse->Record);
  if (result != XIF_OK) return result;
  ClearBit(parse->Scan.ExifTags, exif_tag::kMakerNote);
  return RebuildTiff(image, *parse, out);
}

// The KEST content's APP1 without the maker note, joined with the KMETA
// segments carried over (collected while the movie walk scans the content),
// in place of the content's first ScanPosition bytes; a clip image the
// maker note located is kept behind them (whatever its bytes, which the
// segment scan may have read into), though nothing locates it any more.
ResultCode DropFromMovie(const ByteView& image, MemBlock handle, uint32_t size, EditResult& out) {
  MovieImage movie;
  ResultCode result = movie.Open(image);
  if (result != XIF_OK) return result;
  if (!movie.whole()) return XIF_ERR_FORMAT;  // a skeleton cannot be rewritten
  MovieClipCopy clip;
  // Copy accepts parse results 41 and 46, but the walk further down must give 0, so such a movie
  // is still refused there.
  result = clip.Copy(image);
  if (result != XIF_OK) return result;
  OwnedBlock collect;
  // The collected segments come out of the image, so a block of the image's size has room for
  // them.
  if (!collect.Allocate(size)) return XIF_ERR_MEMORY;
  auto flags = std::make_unique<MovieFlags>();
  auto record = std::make_unique<ImageRecord>();
  // The option and the block have to be in place before the walk, which does the collecting.
  flags->Scan.KMetaOptions = kmeta_option::kCollect;
  record->KMeta.Area.KMetaCollectBlock = collect.get();
  ClearForMovieWalk(*flags, *record);
  ScopedRelease release(*record);
  result = WalkMovie(movie.skeleton(), kMakerReaders, *flags, *record);
  if (result != XIF_OK) return result;
  // Without a scanned KEST atom there is no Exif data to rebuild, which gives 37.
  if (flags->KestScanned == 0) return XIF_ERR_FORMAT;
  ScanState& scan = flags->Scan;
  TiffRecord& tiff = record->Tiff;
  ClearBit(scan.Tiff.ExifTags, exif_tag::kMakerNote);
  OwnedBlock app1, kmeta, joined;
  uint32_t app1_size = 0, kmeta_size = 0, joined_size = 0;
  result = BuildExifBlock(app1.Receive(), &app1_size, kExifApp1Mode, scan.Tiff, tiff, tiff.ThumbnailBlock,
                          tiff.ThumbnailSize);
  if (result != XIF_OK) return result;
  result = BuildKMetaSegments(kmeta.Receive(), &kmeta_size, XIF_KIND_JPEG, scan.KMetaOptions, scan.KInfoFlags,
                              record->KMeta);
  if (result != XIF_OK) return result;
  // The order matters: APP1 comes first in the KEST content, with the KMETA segments behind it.
  result = JoinBlocks(joined.Receive(), &joined_size, app1.get(), app1_size, kmeta.get(), kmeta_size);
  if (result != XIF_OK) return result;
  // With an empty clip the old content from ScanPosition on stays behind the new segments.
  return ReplaceQuickTimeExif(handle, size, joined.get(), joined_size, clip.bytes(), record->ScanPosition,
                              out.image.Receive(), &out.size);
}

}  // namespace

ResultCode DropMakerNote(MemBlock* block, uint32_t* size) {
  return EditImageMem(block, size,
                      [](const ByteView& image, MemBlock handle, uint32_t stated, EditResult& out) {
                        // The lambda's return type is deduced, so each case must return a
                        // ResultCode, hence the braces in the default. Combined files and RIFF
                        // forms end there with 37.
                        switch (DetectContainer(image)) {
                          case Container::kJpeg:
                            return DropFromJpeg(image, handle, stated, out);
                          case Container::kTiff:
                            return DropFromTiff(image, out);
                          case Container::kQuickTime:
                            return DropFromMovie(image, handle, stated, out);
                          default:
                            return ResultCode{XIF_ERR_FORMAT};
                        }
                      });
}

}  // namespace molva
