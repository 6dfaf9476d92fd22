// file_ops.h - the operations on whole files that need no pixels: files
// loaded for copying (padded with 0x1A to a multiple of 1024 bytes, the
// padding becoming part of every copy), copied under a given name or into
// a DCF folder under new DCF names, a picture and its sound joined into a
// combined file and split again, a block saved under new DCF names, and a
// plain JPEG made an Exif file of format type 3.
//
// Every file these operations write goes through WriteFileFromBlock: a
// temporary file in the target's folder, flushed and then renamed, so a
// crash never leaves a half-written target. Files under new DCF names are
// never written over an existing file (a name taken since it was chosen
// fails the write with 3). An operation that writes two files (a picture
// and its sound) removes the first when the second cannot be written, so a
// failed call leaves the target folder as it was.
//
// Folder arguments: a path is the folder, a separator unless the folder
// already ends with one ("\", on POSIX also "/"; scanned by character),
// and the name. Name outputs are caller buffers of kDcfNameSize bytes,
// zero-filled at entry and empty again after a failure. Blocks handed out
// belong to the caller; everything else a call allocates is freed on every
// path.
#pragma once

#include <cstdint>

#include "molva.h"

namespace molva {

// A folder name of this many bytes or more is refused with 21 where a
// combined file is made or a block saved under DCF names.
inline constexpr size_t kOperationFolderLimit = 248;

// Loads the whole file into a new block rounded up to a multiple of 1024
// bytes, with 0x1A bytes behind the file; when the file passes the format-3
// check (result 0), its head segments are put into the standard order.
// *size is the rounded size. The loader's results (1, 2, 16, 37), 16 for
// the rounding, and ChangeSegOrder's failures.
ResultCode LoadPadded(const char* file_name, MemBlock* block, uint32_t* size);

// Writes the first size bytes of a format-3 image to the named file,
// replacing one that exists. The image must pass the format-3 check: 37,
// 41 and 42 give 37, other failures of the check are returned; then the
// writer's results.
ResultCode WriteFormat3Image(MemBlock block, uint32_t size, const char* target_name);

// Copies a format-3 file under another name (replacing an existing file):
// 21 without both names; the format-3 check of the source (*warnings its
// warning bits, any result but 0 returned); then LoadPadded and
// WriteFormat3Image.
ResultCode CopyFormat3File(const char* source_name, const char* target_name, uint16_t* warnings);

// Joins an image and a sound of one folder into a combined file (header,
// image, sound, each part padded to a multiple of 1024), or with one of
// the two hands that one out padded. Both names may not be null (21).
// The image must identify (detect mode, file identification) with 0, or
// with 41 as format type 5, 7 or 256 carrying no warning bits but the DCF
// name and folder bits; other warnings and 42, 44, 45 give 37; its kind 1,
// 2, 6, 7 or 8 (else 37). The sound the same with 41 accepted for format
// types 7 and 256, and kind 3. A format-4 part has its related-file name
// cleared (12 spaces). An image of format type 3 takes no sound, one of 4
// no sound of type 5 or above, one of 4 or 5 no sound of type 8 (21). 21
// for a null or too long folder; identification, loading and editing
// failures as they are; 16.
ResultCode CombineFiles(const char* folder, const char* image_name, const char* sound_name, MemBlock* out,
                        uint32_t* out_size);

// Splits a combined file into new blocks of its image part and its sound
// part (none when the header's sound size is 0), each with its related-file
// name cleared where the file's format records one. Identification results
// 37, 41, 42, 44 and 45, and a header that does not parse, give 80; parts
// that do not lie inside the stated size 21; 16. On failure both outputs
// are none.
ResultCode SplitCombined(MemBlock block, uint32_t size, MemBlock* image, uint32_t* image_size,
                         MemBlock* sound, uint32_t* sound_size);

// Saves a block in a folder under the next free DCF names of its format
// type (256 counts as 7): a picture, sound or movie under one name, a
// combined file split into its image and its sound under a pair of names
// that record each other where the format type has related-file names.
// A format-4 file saved whole has its related-file name cleared. Both name
// outputs are required (21); 21 for a null or too long folder; the block
// must identify with 0 (41, 42, 44, 45 give 37; other failures are
// returned); naming, splitting and writing failures as they are.
ResultCode SaveUnderDcfNames(MemBlock block, uint32_t size, const char* folder, char* image_name,
                             char* sound_name);

// Copies an image, a sound, or an image and its sound from one folder into
// a DCF folder under the next free names. Every name given needs its
// output, and one output at least is required (21). Each file is
// identified as CheckXIFFileEx does.
//  - A pair: the sound must give 0 as a WAVE file; the image 0 or 41 as a
//    format-4 JPEG or TIFF (21 for another type or kind); format-4 names
//    with one number; a JPEG gets its segments in the standard order; each
//    records the other's new name (a name that cannot be recorded fails
//    the call before anything is written).
//  - A sound alone: 0 as a WAVE file; named by its format type; its
//    related-file name cleared where it records one.
//  - An image alone: 0 or 41; a format type other than 3, 4, 5 and 256, or
//    warning bits other than the DCF name and folder bits, give 41 with
//    those bits in *warnings; 256 is named as 5; a JPEG or TIFF (else 21).
//    A format-3 copy must pass the format-3 check (else 37); a format-4
//    JPEG gets its segments in the standard order and its related-file
//    name cleared.
// Failures of the checks, the naming, the loading and the writes are
// returned; *warnings is 0 unless a result above says otherwise.
ResultCode CopyToDcfFolder(const char* source_folder, const char* image_name, const char* sound_name,
                           const char* target_folder, char* new_image_name, char* new_sound_name,
                           uint32_t* warnings);

// Makes a plain JPEG (no Exif data; 640 x 480, standard Huffman tables,
// 4:2:2 sampling: the format-3 check gives 42 without a warning bit) an
// Exif file of format type 3 in a new block: the records of the template
// snapshot (a JpegSnapshot block that passes the format-3 rules) or the
// format-3 defaults, CompressedBitsPerPixel 4/1 unless the template has
// one, an empty user comment, the maker-note codes of format type 3; the
// new Exif APP1 put into the image and the segments put into the standard
// order. 37 for a source that is not such a JPEG (an Exif JPEG included)
// or a template that fails the rules; 21 for a template block shorter than
// a snapshot, a stated size beyond the block or a template whose maker-note
// text leaves no room for the codes (maker_codes.h); serialiser, splice and
// ChangeSegOrder failures; 16.
ResultCode CreateExifFromJpegMem(MemBlock block, uint32_t size, MemBlock template_snapshot, MemBlock* out,
                                 uint32_t* out_size);

// Loads the source whole, makes it an Exif file (CreateExifFromJpegMem)
// and writes the result to the target, or over the source when the target
// is null.
ResultCode CreateExifFromJpegFile(const char* source_name, const char* target_name,
                                  MemBlock template_snapshot);

// A snapshot (JpegSnapshot: the scan state and the image record as one
// block) of a JPEG image parsed in detect mode, for use as the template of
// CreateExifFromJpegMem. The parse's result (41 counts as success; 42
// gives 37); 16.
ResultCode SnapshotOfJpeg(MemBlock block, uint32_t size, MemBlock* snapshot);

}  // namespace molva
