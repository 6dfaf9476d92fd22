// kmeta_writer.cpp - building the KMETA bytes of a file from a KMETA run:
// the first segment from the KMetaArea, the carried-over continuation
// segments, the KINFO segment; and joining two blocks. Every size is
// computed first, then the block is written in one pass.
#include <algorithm>
#include <utility>

#include "core/blocks.h"
#include "core/tag_bits.h"
#include "maker/kmeta.h"
#include "maker/kmeta_layout.h"

namespace molva {
namespace {

namespace opt = kmeta_option;
using namespace kmeta_layout;

// The APP5 segment of no known identifier that leads the KMETA bytes of a
// TIFF free area; the free-area walk passes over it.
constexpr uint8_t kTiffLeadingSegment[12] = {0xFF, 0xE5, 0x00, 0x0A, 0x00, 0x00,
                                             0x00, 0x0E, 0x00, 0x00, 0x00, 0x00};

// Count, character-set name, tag and length words of all five entries, and
// the end tag.
constexpr uint32_t kDirectoryFixed = 32;

uint32_t RoundUpEven(uint32_t value) { return value + (value & 1u); }

// One directory entry (tag, length = data + 2, data) when its tag bit is
// set; its data only when the data bit is set, so that the length always
// tells what follows.
void WriteBytesEntry(ByteWriter& w, uint32_t options, uint32_t tag_bit, uint32_t data_bit, uint16_t tag,
                     uint16_t length, const uint8_t* data) {
  if ((options & tag_bit) == 0) return;
  const uint16_t written = (options & data_bit) != 0 ? length : 0;
  w.U16(tag);
  w.U16(static_cast<uint16_t>(written + 2));
  w.Bytes(data, written);
}

void WriteWordsEntry(ByteWriter& w, uint32_t options, const KMetaArea& a) {
  if ((options & opt::kWordsTag) == 0) return;
  const uint16_t written = (options & opt::kWordsData) != 0 ? a.WordsLength : 0;
  w.U16(kTagWords);
  w.U16(static_cast<uint16_t>(written + 2));
  for (uint32_t i = 0; i < written / 2u; ++i) w.U16(a.Words[i]);
}

void WriteRelationsEntry(ByteWriter& w, uint32_t options, const KMetaArea& a) {
  if ((options & opt::kRelationsTag) == 0) return;
  const uint16_t written = (options & opt::kRelationsData) != 0 ? a.RelationsLength : 0;
  w.U16(kTagRelations);
  w.U16(static_cast<uint16_t>(written + 2));
  for (uint32_t i = 0; i < written / 4u; ++i) {
    w.U16(a.Relations[i].FirstSegment);
    w.U16(a.Relations[i].ChunkCount);
  }
}

// Writes a header word at its place when its bit is set; the place stays
// zero otherwise.
void WriteHeaderWord(ByteWriter& w, uint32_t options, uint32_t bit, uint16_t value) {
  if ((options & bit) != 0) {
    w.U16(value);
  } else {
    w.Fill(2, 0);
  }
}

// The first segment, S bytes at the writer's position. The directory goes
// at the recorded data offset when that lies behind the header (continuation
// segments find their chunk data at the same offset), else right behind it.
void WriteFirstSegment(ByteWriter& w, uint32_t size, uint16_t directory_offset, uint32_t options,
                       const KMetaArea& a) {
  const size_t start = w.position();
  w.set_order(ByteOrder::kBig);
  w.Bytes(kApp5Marker, sizeof kApp5Marker);
  w.U16(static_cast<uint16_t>(size - 2));
  w.Bytes(kKMetaId, sizeof kKMetaId);
  // ByteOrder is written as its two bytes ("II" and "MM" read the same
  // either way); the other words in the byte order of bit 26.
  WriteHeaderWord(w, options, opt::kByteOrderRead, a.ByteOrder);
  w.set_order((options & opt::kLittleEndian) != 0 ? ByteOrder::kLittle : ByteOrder::kBig);
  WriteHeaderWord(w, options, opt::kVersionRead, a.Version);
  WriteHeaderWord(w, options, opt::kSegmentNumberRead, a.SegmentNumber);
  WriteHeaderWord(w, options, opt::kNextSegmentRead, a.NextSegment);
  WriteHeaderWord(w, options, opt::kDataOffsetRead, directory_offset);
  w.Fill(directory_offset - kHeaderSize, 0);

  WriteHeaderWord(w, options, opt::kEntryCountRead, a.EntryCount);
  if ((options & opt::kCharacterSetRead) != 0) {
    w.Bytes(a.CharacterSet, sizeof a.CharacterSet);
  } else {
    w.Fill(sizeof a.CharacterSet, 0);
  }
  WriteBytesEntry(w, options, opt::kNamesTag, opt::kNamesData, kTagNames, a.NamesLength, a.Names);
  WriteBytesEntry(w, options, opt::kTextTag, opt::kTextData, kTagText, a.TextLength, a.Text);
  WriteWordsEntry(w, options, a);
  WriteRelationsEntry(w, options, a);
  WriteBytesEntry(w, options, opt::kLongTextTag, opt::kLongTextData, kTagLongText, a.LongTextLength,
                  a.LongText);
  w.U16(kTagEnd);
  // The rest of the segment (4 bytes per absent entry, the pad byte) stays
  // zero.
  w.Seek(start + size);
}

// The KINFO segment, I bytes: its room holds one maker-note chunk (id,
// size in the big-endian order of the TIFF files the library writes, the
// first 1280 data bytes kept), or stays zero when the segment read had
// none, so that it reads back as it was read.
void WriteKInfoSegment(ByteWriter& w, uint32_t size, uint32_t kinfo_flags, const KInfoArea& k) {
  const size_t start = w.position();
  w.set_order(ByteOrder::kBig);
  w.Bytes(kApp5Marker, sizeof kApp5Marker);
  w.U16(static_cast<uint16_t>(size - 2));
  w.Bytes(kKInfoId, sizeof kKInfoId);
  if ((kinfo_flags & kinfo_flag::kMakerNoteChunk) != 0) {
    w.Bytes(kMakerNoteItem, sizeof kMakerNoteItem);
    w.U32(k.ChunkSize);
    w.Bytes(k.ChunkData, std::min<uint32_t>(k.ChunkSize, kKInfoChunkRoom));
  }
  w.Seek(start + size);
}

// The lengths that the area's rooms can hold, in whole words and entries.
bool LengthsFitRooms(const KMetaArea& a) {
  return a.NamesLength <= kKMetaNamesRoom && a.TextLength <= kKMetaTextRoom &&
         a.LongTextLength <= kKMetaLongTextRoom && a.WordsLength <= sizeof a.Words &&
         a.WordsLength % 2 == 0 && a.RelationsLength <= sizeof a.Relations && a.RelationsLength % 4 == 0;
}

}  // namespace

ResultCode BuildKMetaSegments(MemBlock* out_block, uint32_t* out_size, uint16_t file_kind,
                              uint32_t kmeta_options, uint32_t kinfo_flags, KMetaRun& run) {
  if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
  *out_block = 0;
  *out_size = 0;
  if ((kmeta_options & opt::kFirstSegmentRead) == 0) return XIF_OK;
  if (file_kind != XIF_KIND_JPEG && file_kind != XIF_KIND_TIFF) return XIF_ERR_PARAM;
  KMetaArea& a = run.Area;
  if (!LengthsFitRooms(a)) return XIF_ERR_PARAM;

  const uint16_t directory_offset =
      (kmeta_options & opt::kDataOffsetRead) != 0 && a.DataOffset > kHeaderSize ? a.DataOffset : kHeaderSize;
  const uint32_t first_size =
      RoundUpEven(kIdentifierEnd + directory_offset + kDirectoryFixed + a.NamesLength + a.TextLength +
                  a.WordsLength + a.RelationsLength + a.LongTextLength);
  if (first_size - 2 > kMaxSegmentLength) return XIF_ERR_PARAM;

  uint32_t kinfo_size = 0;
  if ((kinfo_flags & kinfo_flag::kKInfoRead) != 0) {
    if (run.KInfo.ChunkSize > kMaxSegmentLength) return XIF_ERR_PARAM;
    kinfo_size = RoundUpEven(kIdentifierEnd + kItemHeader + run.KInfo.ChunkSize);
    if (kinfo_size - 2 > kMaxSegmentLength) return XIF_ERR_PARAM;
  }

  // The continuation segments carried over from the file read, unchanged
  // and without a pad byte behind them: in a JPEG stream and in a free area
  // the next segment must follow at once (a zero byte there would end the
  // marker walk and the free-area walk).
  uint32_t carried = 0;
  if ((kmeta_options & opt::kRelationDataExists) != 0 && a.KMetaCollectBlock != 0) {
    carried = a.KMetaCollectedBytes;
    if (carried > platform::MemSize(a.KMetaCollectBlock)) return XIF_ERR_PARAM;
  }

  const uint32_t lead = file_kind == XIF_KIND_TIFF ? sizeof kTiffLeadingSegment : 0;
  const uint64_t total = uint64_t{lead} + first_size + carried + kinfo_size;
  if (total > 0xFFFFFFFFu) return XIF_ERR_PARAM;

  OwnedBlock block;
  if (!block.Allocate(static_cast<uint32_t>(total))) return XIF_ERR_MEMORY;
  LockedBlock locked(block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes());
  w.Bytes(kTiffLeadingSegment, lead);
  WriteFirstSegment(w, first_size, directory_offset, kmeta_options, a);
  if (carried != 0) {
    LockedBlock collected(a.KMetaCollectBlock);
    if (!collected.ok()) return XIF_ERR_MEMORY;
    w.View(collected.View(carried));
  }
  if (kinfo_size != 0) WriteKInfoSegment(w, kinfo_size, kinfo_flags, run.KInfo);
  if (!w.ok() || w.position() != total) return XIF_ERR_PARAM;

  locked.Unlock();
  *out_size = static_cast<uint32_t>(total);
  *out_block = block.Release();
  return XIF_OK;
}

ResultCode JoinBlocks(MemBlock* out_block, uint32_t* out_size, MemBlock first, uint32_t first_size,
                      MemBlock second, uint32_t second_size) {
  if (out_block == nullptr || out_size == nullptr) return XIF_ERR_PARAM;
  *out_block = 0;
  *out_size = 0;
  if (second_size > 0xFFFFFFFFu - first_size) return XIF_ERR_PARAM;
  if ((first_size != 0 && CheckStatedSize(first, first_size) != XIF_OK) ||
      (second_size != 0 && CheckStatedSize(second, second_size) != XIF_OK)) {
    return XIF_ERR_PARAM;
  }
  const uint32_t total = first_size + second_size;
  OwnedBlock block;
  if (!block.Allocate(total)) return XIF_ERR_MEMORY;
  LockedBlock locked(block.get());
  if (!locked.ok()) return XIF_ERR_MEMORY;
  ByteWriter w(locked.Bytes());
  for (const auto& [handle, size] : {std::pair{first, first_size}, std::pair{second, second_size}}) {
    if (size == 0) continue;
    LockedBlock part(handle);
    if (!part.ok()) return XIF_ERR_MEMORY;
    w.View(part.View(size));
  }
  if (!w.ok()) return XIF_ERR_MEMORY;
  locked.Unlock();
  *out_size = total;
  *out_block = block.Release();
  return XIF_OK;
}

}  // namespace molva
