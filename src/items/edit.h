// edit.h - the steps every item setter shares: rebuilding a JPEG or TIFF
// image from its edited records, and the file form of an edit.
//
// The pattern: the memory form parses the caller's image into records,
// changes an item and its presence bit, rebuilds the image into a new
// block and, only on success, frees the caller's old block and hands over
// the new one (ReplaceCallerBlock). The file form loads every byte of the
// file, runs the memory form and writes the block back through a temporary
// file only when the memory form returned 0, so a failed edit never touches
// the file. Every intermediate block is freed on every path.
#pragma once

#include <cstdint>
#include <functional>

#include "core/blocks.h"
#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// A JPEG image rebuilt from its records: the Exif APP1 serialised anew
// (BuildExifBlock with the record's thumbnail; the maker note rebuilt for
// its new place) behind SOI, the other head segments as ReplaceJpegHead
// keeps them. image: the caller's block holding image_size bytes (it is
// locked again by the splice). *out receives the new image, *out_size its
// size; on failure *out is empty.
ResultCode RebuildJpeg(MemBlock image, uint32_t image_size, ScanState& scan, ImageRecord& record,
                       OwnedBlock* out, uint32_t* out_size);

// A TIFF image rebuilt from its records: IFD0's strips gathered from the
// old image (image: its bytes, locked by the caller), a new TIFF head
// (BuildExifBlock) and the strips behind it. The bytes of IFD0's free area
// (the maker's KMETA and KINFO segments, the free-area maker note and user
// comment) are carried into the area the new head reserves, when the old
// area lies inside the image and has the same size (otherwise the area
// stays zero as the writer leaves it); the sizes of the items that are
// written in the TIFF byte order are rewritten for the big-endian head. The record's strip offsets and
// free-area offset are those of the new image afterwards.
ResultCode RebuildTiff(const ByteView& image, TiffScanState& scan, TiffRecord& record, OwnedBlock* out,
                       uint32_t* out_size);

// The file form of an edit: LoadWholeFile, the memory form, and on its
// result 0 ReplaceFileFromBlock. The result is the first failure.
ResultCode EditFile(const char* file_name, const std::function<ResultCode(MemBlock*, uint32_t*)>& edit);

// How the file form of a query loads its file.
enum class QueryLoad {
  kWhole,      // LoadFile: every byte (a QuickTime movie as its skeleton)
  kSelective,  // LoadSelective: the parts the queries read
};

// The file form of a query: the file loaded, the memory form run on the
// block, the block freed.
ResultCode QueryFile(const char* file_name, QueryLoad load,
                     const std::function<ResultCode(MemBlock, uint32_t)>& query);

}  // namespace molva
