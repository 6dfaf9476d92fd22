// write_dib.h - new camera files from packed DIBs: an Exif JPEG of format
// type 4, 5, 7 or 256, or an uncompressed Exif TIFF (YCbCr 4:2:2) of
// format type 4 or 256.
//
// The caller passes the ImageDesc that the readers fill (read_dib.h): the
// picture, and optionally the snapshot of the records it was read with, so
// that a picture read, edited and written again keeps its metadata. The
// writer brings the records into the shape of the format type (templates.h),
// stamps the values that describe the new picture, the date (format types
// 5, 7 and 256) and the maker-note codes (maker_codes.h), makes the
// thumbnail, builds the Exif segment or TIFF head and the maker's KMETA
// segments, and pads the file with 0x1A bytes to a multiple of 1024.
//
// JPEG. The quality is searched for the options' size class
// (quality_search.h) when the pass limit is above 1, else the options'
// quality is used, brought into 50 ... 8067 and written back. Format type
// 5 at 1792 x 1200 first lowers the options' quality to 3/4. The main
// picture of format type 4 goes through the encode driver (with its
// progress); that of the other types is encoded into memory (no temporary
// file). The options' SizeClass then tells the class the file fell into
// (ClassifyWrittenSize). Thumbnails: format type 4 an uncompressed 80 x 60
// 4:2:2 picture taken from every 8th (1280 x 960: 16th) pixel of every 8th
// (16th) row; the other types a 160 x 120 JPEG of 4080 ... 4800 bytes,
// subsampled from the picture at the cameras' picture sizes and otherwise
// fitted into 160 x 120 on white (frame.h).
//
// TIFF. The picture's 4:2:2 units (Y0, Y1, Cb, Cr for each pair of pixels
// of a row; an odd last pixel pairs with itself) are the image data, in
// strips of 65536 / row bytes rows (one strip below 65536 bytes); format
// type 4 takes only 1280 x 960 and the template's 48 strips of 20 rows. An
// uncompressed thumbnail is made only when the snapshot's file had one
// (IFD0's NextIfdOffset); the ImageDesc's comment becomes the UserComment
// when it is not empty or the records hold one.
//
// Snapshots: the JPEG writer takes the JPEG form (43360 bytes); the TIFF
// writer either form, told by the block's size (a block of the JPEG form's
// size or more is one, and its TIFF parts are taken). A smaller block gives
// 21. A maker note that fills the snapshot's whole 1280-byte field was
// longer when it was read and is held only in part; it is not written cut
// (its entries would point past its bytes): the records lose it, and the
// format type's maker-note text takes its place.
//
// Format type 256 has no template: the writer writes the Exif IFD when it
// holds a tag (the pointer is marked), and IFD1 describes the thumbnail
// that is written (its tags of the other kind of thumbnail are dropped, a
// JPEG thumbnail's resolution is 72 dots per inch unless the records give
// one).
#pragma once

#include <cstdint>

#include "molva.h"

namespace molva::image {

// What a write did, for the tool.
struct WriteReport {
  uint16_t format_type = 0;  // the format type written (7 for 8)
  bool tiff = false;
  uint16_t quality = 0;    // the JPEG quality of the main picture
  uint32_t passes = 0;     // passes of the quality search; 0 without one
  uint32_t jpeg_size = 0;  // the main picture's stream
  uint32_t file_size = 0;  // the whole file
};

// The memory forms: *out and *out_size are set to 0 first, and hold the
// new file on success. The plain form (extended false) writes format type
// 4; the extended form the format type given (its low 16 bits):
//
//   format type   SizeClass 0 ... 2 (JPEG)   SizeClass 3 (TIFF)
//   3             84                         85
//   4             type 4                     type 4
//   5             type 5                     85
//   7, 8          type 7                     84
//   256           type 256                   type 256
//   other         85                         85
//
// Results: 21 (no desc, options or outputs, a progress mode above 3, a
// nonzero mode without a progress record, a SizeClass above 3, a short
// snapshot, a TIFF of format type 4 that is not 1280 x 960, a maker-note
// text that leaves no room for its codes), 84, 85, 37 (the picture's size
// for the format type; a DIB that is not one, or that has not 24 bits after
// the full-colour step), 4 (the folder for temporary files leaves no room
// for the encoder's file name in 260 characters: refused before anything
// is encoded or written), 50 (the full-colour step failed, or another
// thread's conversion is running), and those of the drivers, the quality
// search, the DIB tools, the serialiser and the KMETA builder (16, 17, 19,
// 2, 4, 5, 49). Every block made is freed on every path.
ResultCode WritePictureMem(bool extended, uint32_t format_type, const ImageDesc* desc, WriteOptions* options,
                           const ProgressRecord* progress, MemBlock* out, uint32_t* out_size,
                           WriteReport* report = nullptr);

// The file forms: the memory form, then the file replaced by the new one
// (ReplaceFileFromBlock: the results 3, 4, 5, 7, 16 of that step; a failed
// write leaves the file as it was). The extended form first carries the
// KMETA data of the file it is about to replace into the snapshot
// (TakeOverKMeta, whose result does not matter; it may replace
// desc->Snapshot by a new block, which the caller owns as it owned the old
// one) and frees the carried continuation segments after the write.
ResultCode WritePictureFile(const char* file_name, bool extended, uint32_t format_type, ImageDesc* desc,
                            WriteOptions* options, const ProgressRecord* progress,
                            WriteReport* report = nullptr);

}  // namespace molva::image
