// kmeta_access.h - the maker's metadata in caller-friendly form: the root
// (the first KMETA segment's entry count, character set, names list, text
// and relation table), one chunk of one relation, the two small table
// helpers, and the carry-over of a file's KMETA data into a record
// snapshot before a new image replaces the file.
//
// Which KMETA run an operation uses: in a JPEG file the one filled from the
// APP5 segments, in a TIFF file the one of IFD0's free area, in a QuickTime
// file the one filled from the segments inside the "KEST" user-data atom.
// The plain forms handle JPEG and TIFF; the EX forms also QuickTime, and in
// JPEG and QuickTime files they exchange the text through the long-text
// entry (tag 18) instead of the text entry (tag 2).
//
// Every memory form checks the stated size against the block (21), locks it
// (16), tells the container by the first bytes (37 for one the form does not
// handle), parses and identifies the file in detect mode and folds the
// conformance results that still leave the file readable (JPEG: 41 and 42;
// TIFF: 41 and 44; QuickTime: 41 and 46). Every block the operations make
// for their own work is freed, and every lock released, on every path.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/container.h"
#include "core/loader.h"
#include "molva.h"
#include "write/edit_plan.h"

namespace molva {

enum class KMetaForm : uint8_t {
  kPlain,  // JPEG and TIFF; JPEG text through tag 2 (a long text read cut)
  kEx,     // also QuickTime; JPEG and QuickTime text through tag 18
};

// The rooms of the caller's buffers (and of the KMETA record).
inline constexpr uint32_t kKMetaNamesBuffer = 2560;
inline constexpr uint32_t kKMetaTextBuffer = 2560;      // plain forms, and TIFF files
inline constexpr uint32_t kKMetaLongTextBuffer = 2600;  // EX forms, JPEG and QuickTime
inline constexpr uint32_t kKMetaRelationsBuffer = 80;   // 20 entries of two u16
inline constexpr uint32_t kKMetaNameBuffer = 40;        // one name of the names list
// The plain JPEG reader hands out at most this much of a long text.
inline constexpr uint32_t kKMetaPlainLongTextCut = 2048;

// The root as a reader hands it out. The buffers hold at least the rooms
// above; the readers write only the bytes the lengths report.
struct KMetaRootOut {
  uint16_t* count;
  uint16_t* charset;
  uint16_t* names_length;
  char* names;
  uint16_t* text_length;
  char* text;
  uint8_t* relations;  // count entries (at most 20) of FirstSegment, ChunkCount (u16, host
                       // order); entries the file's table lacks are zero
};

// The root as a caller gives it to a writer.
struct KMetaRootIn {
  uint16_t count;
  uint16_t charset;
  uint16_t names_length;
  const char* names;  // may be null when names_length is 0
  uint16_t text_length;
  const char* text;  // may be null when text_length is 0
};

// Reads the root. The count, charset and both lengths are zeroed first.
// 34 when the file has no readable first KMETA segment. The text: TIFF, the
// text entry; JPEG plain form, the long text when there is one (cut to 2048
// bytes, for S-JIS at the last whole character), else the text entry;
// JPEG and QuickTime EX form, the whole long text when there is one, else
// the text entry.
ResultCode ReadKMetaRoot(MemBlock block, uint32_t size, KMetaForm form, const KMetaRootOut& out);

// Writes the root into the file image and, on success, replaces the
// caller's block and size by the rebuilt image (the old block is freed). A
// file without KMETA data gets a first segment. Continuation segments are
// carried over byte for byte. The first segment is written big-endian,
// entries in the order 1, 2, 3, 16, 18; a word table read from the file is
// kept for the new count (words beyond the file's count are 0, words beyond
// the new count dropped), as is the relation table; a camera's data offset
// above 10 is kept, since the chunk data of its continuation segments
// starts there. TIFF files: the free area of IFD0 is rebuilt (the 12-byte
// leading APP5 segment, the KMETA segments, the KINFO segment), and the
// free area's maker-note and user-comment items are kept behind them.
// JPEG EX form: the MPF APP2 segment is rebuilt, and the maker note's
// clip-image offset set to the end of the main image and its dependent
// image (its length kept). JPEG plain form: the MPF segment is kept, and a
// clip image that the maker note names keeps its reference, moved with
// the scan data. In both forms an MPF entry that located the dependent
// image right behind the main image does so again. Refusals, before anything is
// changed: 21 for a count above 20, names longer than 2560 bytes, or a text
// longer than its room (2600 bytes for the long text of the EX form on
// JPEG and QuickTime, else 2560), or a first segment that would not fit
// the 65535-byte segment length; 37 for a QuickTime image that is only the
// loader's skeleton (it cannot be rewritten). A failure leaves the caller's
// block and size as they were.
ResultCode WriteKMetaRoot(MemBlock* block, uint32_t* size, KMetaForm form, const KMetaRootIn& in);

// The plan of WriteKMetaRoot in a form for a file of the container: JPEG
// files get a new head with new KMETA segments (the EX form also a new MPF
// segment and the clip reference), TIFF files a new head whose free area
// is written again from the KMETA run, QuickTime movies (EX form only) a
// new KEST payload.
EditPlan KMetaRootPlan(Container container, KMetaForm form);

// Reads chunk `chunk` of relation `relation` (both 1-based) into a new block
// as large as the file; *out_size receives the chunk's bytes gathered. 34
// (and no block) for a relation or chunk of 0, a relation beyond the entry
// count or the relation table, or a chunk beyond the relation's ChunkCount.
// A chain that ends early gathers fewer bytes (result 0).
ResultCode ReadKMetaRelation(MemBlock block, uint32_t size, KMetaForm form, uint16_t relation, uint16_t chunk,
                             MemBlock* out_block, uint32_t* out_size);

// Picks the index-th (1-based) string out of a names list of names_length
// bytes. The 40 bytes of name and *name_length are zeroed first; name
// receives the string's bytes without a terminator (a name of exactly 40
// bytes is therefore not terminated; *name_length says how long it is).
// Index 0 gives length 0. 21 when a string up to the index has no zero
// byte within the list, or the wanted one is longer than 40 bytes.
ResultCode KMetaStringInfo(const char* names, uint16_t names_length, uint16_t index, char* name,
                           uint16_t* name_length);

// The ChunkCount of relation `relation` (1-based) of a relation table of
// relations_length bytes in host byte order. *chunk_count is zeroed first;
// 21 when the table is shorter than 4 x relation bytes; 34 for relation 0.
ResultCode KMetaRelationInfo(const uint8_t* relations, uint16_t relations_length, uint16_t relation,
                             uint16_t* chunk_count);

// The length of a text cut to at most limit bytes at a character boundary
// of S-JIS (a byte 0x81-0x9F or 0xE0-0xFC starts a two-byte character).
uint32_t SjisCutLength(const ByteView& text, uint32_t limit);

// The loading file forms: the file is loaded (QuickTime as its skeleton),
// the memory form runs on it, the block is freed.
// reading: kHeadOnly loads the file's metadata only (LoadHead).
ResultCode ReadKMetaRootFile(const char* file_name, KMetaForm form, const KMetaRootOut& out,
                             FileReading reading = FileReading::kAsExport);
ResultCode ReadKMetaRelationFile(const char* file_name, KMetaForm form, uint16_t relation, uint16_t chunk,
                                 MemBlock* out_block, uint32_t* out_size,
                                 FileReading reading = FileReading::kAsExport);
// The editing file form: the whole file is loaded (QuickTime movies too),
// the root written, and on success the file replaced through a temporary
// file; a failure leaves the file untouched.
ResultCode WriteKMetaRootFile(const char* file_name, KMetaForm form, const KMetaRootIn& in);
// Loads the file (its failure is the result) and answers 84: relation data
// is never written. The file is not changed.
ResultCode WriteKMetaRelationFile(const char* file_name);

// Carries the KMETA data of an existing file into a record snapshot, for a
// new image that is about to be written under the file's name. *snapshot:
// a block holding a ScanState and an ImageRecord (the JPEG form, 43360
// bytes; a block of at least that size is taken as it) or a TiffScanState
// and a TiffRecord (the TIFF form, 33332 bytes up to the JPEG form's size).
//
// First, whatever happens next, the snapshot's KMETA runs lose every
// reference to relation data: bit 24 of their options cleared, the next
// segment 0, the relation table emptied, no collect block. Then the file
// (JPEG or TIFF, else 84) is parsed in carry-over mode, and a new snapshot
// block, a copy of the old one in which the runs the snapshot's form shares
// with the file's kind are those of the file (JPEG: the APP5 run and IFD0's
// free-area run; TIFF: IFD0's free-area run) with their ScanState words,
// replaces the old one (which is freed). A taken-over run whose relation
// data exists owns the block of the carried continuation segments
// (KMetaCollectBlock): whoever consumes the snapshot frees it
// (FreeKMetaCollectBlocks). Results: 21 for no snapshot or one smaller than
// the TIFF form; the loader's and the parse's failures (JPEG 41 and 42,
// TIFF 41 and 44 count as success); 16.
ResultCode TakeOverKMeta(const char* file_name, MemBlock* snapshot);

// Frees the collect blocks that TakeOverKMeta left in a snapshot block's
// KMETA runs (taken over in the same form) and clears their handles.
void FreeKMetaCollectBlocks(MemBlock snapshot);

}  // namespace molva
