// kmeta.h - the maker's KMETA and KINFO segments: reading them while a
// file is scanned (in JPEG files as APP5 segments, in a TIFF free area
// among the free-area items), and building them again for writing.
//
// A KMETA segment is FF E5, a big-endian length, "KMETA" and a zero byte,
// a five-word header (byte order "II" or "MM", version, segment number,
// next segment, data offset) and then, in the first segment (number 0), a
// directory of tagged entries, or, in a continuation segment (numbers 1 and
// up), chunk data of the relations. A relation's data is a chain of
// continuation segments linked by their next-segment words; inside the
// chain it is a run of chunks, each a 32-bit length and its bytes.
//
// Three read modes, chosen by the caller before the scan (everything else
// in the KMETA run starts zero):
//  - plain (KMetaOptions bit 25 clear): the first segment's directory lands
//    in the KMetaArea; continuation segments are checked and counted;
//  - carry-over (bit 25, RequestedRelation and RequestedChunk 0, a
//    KMetaCollectBlock at least as large as the file): every continuation
//    segment is appended raw at KMetaCollectPtr, so that the writer can put
//    them back behind a rebuilt first segment;
//  - relation (bit 25, RequestedRelation r and RequestedChunk k both
//    1-based, ChunksToGo k): the k-th chunk of relation r is gathered into
//    the KMetaCollectBlock, GatheredBytes of it.
// KMetaCollectBlock stays the caller's: the reader locks it only while it
// appends and never writes past its size; the writer only reads it.
#pragma once

#include <cstdint>

#include "core/bytes.h"
#include "core/records.h"
#include "molva.h"

namespace molva {

// The largest value of a JPEG segment's length field.
inline constexpr uint32_t kMaxSegmentLength = 65535;

// Handles one APP5 segment whose identifier is "KMETA" and a zero byte.
// segment: the segment from its FF E5 marker on; its length field says how
// long it is (37 when that runs beyond the view). Does the bookkeeping
// around ReadKMetaSegment: copies the identifier, reads the segment into
// run.Area, and for a segment after the first adds its size to
// KMetaCollectedBytes and, in carry-over mode, appends it to the collect
// block; then sets kmeta_seen, counts the segment and its bytes, and copies
// kmeta_options into run.KMetaOptionsCopy. A non-zero result ends the
// caller's scan with it: 37 for a broken segment, 21 when the segment is
// not a KMETA segment or the collect block is missing or too small, 16
// when the collect block cannot be locked.
ResultCode ReadKMetaApp5(const ByteView& segment, uint32_t& kmeta_seen, uint32_t& kmeta_options,
                         KMetaRun& run);

// Reads one KMETA segment. body: the segment from its header (just behind
// the identifier) to its end. With KMetaOptions bit 0 clear it reads the
// first segment (header and directory) and sets bit 0; with bit 0 set a
// continuation segment, which is checked, counted, and in relation mode
// gathered when it is the next one of the requested chain. 37 for a broken
// segment (byte order other than "II"/"MM", a segment that ends within its
// header, a first segment numbered other than 0 or a later one numbered 0,
// a word or relation table whose length does not match the entry count,
// an entry longer than its room or a table of more than 20 entries, an
// entry or the end entry beyond the segment end). Bit 26 names the byte
// order of the first segment; a continuation segment's own byte order
// governs only that segment.
ResultCode ReadKMetaSegment(const ByteView& body, uint32_t& kmeta_options, KMetaArea& area);

// Feeds the chunk data of one continuation segment of the requested chain
// (read in that segment's byte order) to the gathering state of the area:
// passes over the chunks before the requested one and appends the
// requested chunk's bytes at KMetaCollectPtr. A chain that ends early, a
// chunk length of 0 or a requested chunk beyond the data just leave fewer
// bytes gathered. Fails only on the collect block (16 not lockable, 21
// missing or too small).
ResultCode GatherChunks(const ByteView& data, ByteOrder order, KMetaArea& area);

// Reads the body of a KINFO segment (the bytes behind its identifier):
// "mnrt" chunks (flipping KInfoFlags bits 1 to 4 and keeping the chunk in
// kinfo), "ucmt" chunks passed over; any other id ends the run. body_offset:
// the offset of the body's first byte from the TIFF header. Always 0.
ResultCode ReadKInfoSegment(const ByteView& body, uint32_t body_offset, ByteOrder order,
                            uint32_t& kinfo_flags, KInfoArea& kinfo);

// Walks the free area of an IFD: the area_length bytes at area_start of the
// TIFF data (offsets in the data count from its header; the walk stays
// inside the data and inside the area). ifd_tags: the IFD's 9 tag words
// (word 4 holds the free-area item bits, words 6 to 8 the free area's
// KMetaSeen, KMetaOptions and KInfoFlags). Items: "mnrt" (maker-note copy),
// "ucmt" (user comment) and APP5 segments (KMETA, KINFO, others passed
// over); anything else ends the walk with 0. A KMETA segment's failure
// ends the walk with that result.
ResultCode WalkFreeArea(const ByteView& tiff, uint32_t area_start, uint32_t area_length, ByteOrder order,
                        uint32_t* ifd_tags, FreeAreaItems& items);

// Builds the KMETA bytes of a file of the given kind (XIF_KIND_JPEG or
// XIF_KIND_TIFF) in a new block (flags 66) that the caller owns: for TIFF a
// leading 12-byte APP5 segment of no known identifier, then the first
// segment written from run.Area (the fields whose KMetaOptions bits are
// set, in the byte order bit 26 names; entries in the order 1, 2, 3, 16, 18
// and the end tag), then, when bit 24 is set and a collect block is there,
// the carried-over continuation segments (KMetaCollectedBytes of the
// collect block, with no pad byte behind them), then, when KInfoFlags
// bit 0 is set, a KINFO segment holding the maker-note chunk. Handle 0 and
// size 0 when bit 0 is clear. 21 for another file kind, for an entry
// longer than its room or a table that is not a whole number of entries, a
// segment that would not fit the 65535-byte length field, or carried-over
// bytes beyond the collect block; 16 when a block cannot be made or locked
// (nothing is left allocated). The collect block is not freed.
ResultCode BuildKMetaSegments(MemBlock* out_block, uint32_t* out_size, uint16_t file_kind,
                              uint32_t kmeta_options, uint32_t kinfo_flags, KMetaRun& run);

// A new block (flags 66) holding the first size bytes of the first block
// followed by those of the second; a block may be 0 when its size is 0.
// 21 for a stated size larger than its block or a total beyond 32 bits;
// 16 when a block cannot be made or locked. Outputs 0 on failure.
ResultCode JoinBlocks(MemBlock* out_block, uint32_t* out_size, MemBlock first, uint32_t first_size,
                      MemBlock second, uint32_t second_size);

// The KMetaCharset code of an 8-byte character-set name as it stands in
// the file ("8859_1" and "8859-1" are both 5); 0 for any other name.
uint16_t KMetaCharsetOf(const uint8_t (&name)[8]);
// The 8-byte name that the writer stores for a code: "8859-1" for 5, eight
// zero bytes for 0 or a code outside 1 to 9.
void KMetaCharsetName(uint16_t code, uint8_t (&name)[8]);

}  // namespace molva
