// kmeta_relation.cpp - one chunk of one relation, the names-list and
// relation-table helpers, and the file forms of the KMETA accessors (see
// kmeta_access.h).
#include <bit>

#include "core/loader.h"
#include "core/scanner.h"
#include "core/tag_bits.h"
#include "items/kmeta_access.h"
#include "items/kmeta_parse.h"

namespace molva {
// Fetches a relation's chunk by letting the parse itself gather it into a block, next to the table
// helpers and the file forms of the KMETA accessors. ReadKMetaRelation needs the order lock,
// Start, PrepareCollect, Parse; only then can it check the request against the parsed table, and
// the block passes to the caller on success alone. The reading file forms load a block and run the
// memory form on it.
ResultCode ReadKMetaRelation(MemBlock block, uint32_t size, KMetaForm form, uint16_t relation, uint16_t chunk,
                             MemBlock* out_block, uint32_t* out_size) {
  *out_block = 0;
  *out_size = 0;
  LockedBlock locked;
  ResultCode result = LockImage(block, size, &locked);
  if (result != XIF_OK) return result;
  KMetaParse parse;
  result = parse.Start(locked.View(size), form);
  if (result != XIF_OK) return result;
  OwnedBlock collect;
  result = parse.PrepareCollect(size, relation, chunk, &collect);
  if (result != XIF_OK) return result;
  result = parse.Parse();
  locked.Unlock();
  if (result != XIF_OK) return result;

  const KMetaArea& a = parse.area();
  // The relation must be one the entry count and the table both hold.
  const uint32_t entries = (parse.options() & kmeta_option::kRelationsData) != 0 ? a.RelationsLength / 4u : 0;
  // An entry takes 4 bytes, so a RelationsLength of 12 gives 3 entries, and relation 4 is refused
  // even with an EntryCount of 5. The table is indexed last, once relation is known to lie within
  // it. On refusal collect frees the block.
  if (relation == 0 || chunk == 0 || relation > a.EntryCount || relation > entries ||
      a.Relations[relation - 1].ChunkCount < chunk) {
    return XIF_ERR_NO_ITEM;
  }
  *out_size = a.GatheredBytes;
  *out_block = collect.Release();
  return XIF_OK;
}

ResultCode KMetaStringInfo(const char* names, uint16_t names_length, uint16_t index, char* name,
                           uint16_t* name_length) {
  MutableByteView out(name, kKMetaNameBuffer);
  out.Fill(0, kKMetaNameBuffer, 0);
  *name_length = 0;
  const ByteView list(names, names_length);
  size_t start = 0;
  size_t length = 0;
  // With the 7 bytes ab, 0, cde, 0 and index 2, the first round finds the zero at 2 and moves
  // start to 3; the second finds it at 6 and copies 3 bytes. The 40-byte limit applies to the
  // wanted string, not to those before it.
  for (uint32_t i = 1; i <= index; ++i) {
    // The string and its zero byte lie within the list; the search never
    // looks beyond it.
    const size_t zero = list.Find(start, 0);
    if (zero == kNotFound) return XIF_ERR_PARAM;
    length = zero - start;
    if (i == index) {
      if (length > kKMetaNameBuffer) return XIF_ERR_PARAM;
      out.PutView(0, list.FromOrEmpty(start).FirstUpTo(length));
    }
    start = zero + 1;
  }
  *name_length = static_cast<uint16_t>(index == 0 ? 0 : length);
  return XIF_OK;
}

ResultCode KMetaRelationInfo(const uint8_t* relations, uint16_t relations_length, uint16_t relation,
                             uint16_t* chunk_count) {
  *chunk_count = 0;
  // Relation 3 needs 12 bytes, its ChunkCount being the u16 at offset 4 x 3 - 2 = 10. Relation 0
  // passes this test at any length, so it is caught next, before the offset would wrap below zero.
  if (relations_length < 4u * relation) return XIF_ERR_PARAM;
  if (relation == 0) return XIF_ERR_NO_ITEM;
  *chunk_count = ByteView(relations, relations_length).U16OrZero(4u * relation - 2u, kHostOrder);
  return XIF_OK;
}

ResultCode ReadKMetaRootFile(const char* file_name, KMetaForm form, const KMetaRootOut& out,
                             FileReading reading) {
  *out.count = 0;
  *out.charset = 0;
  *out.names_length = 0;
  *out.text_length = 0;
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kFile), &file);
  if (result != XIF_OK) return result;
  const ScanDataNotRead scope(!file.scan_data_read);
  return ReadKMetaRoot(file.block.get(), file.size, form, out);
}

ResultCode ReadKMetaRelationFile(const char* file_name, KMetaForm form, uint16_t relation, uint16_t chunk,
                                 MemBlock* out_block, uint32_t* out_size, FileReading reading) {
  *out_block = 0;
  *out_size = 0;
  LoadedFile file;
  ResultCode result = Load(file_name, ReadingMode(reading, LoadMode::kFile), &file);
  if (result != XIF_OK) return result;
  const ScanDataNotRead scope(!file.scan_data_read);
  return ReadKMetaRelation(file.block.get(), file.size, form, relation, chunk, out_block, out_size);
}

ResultCode WriteKMetaRootFile(const char* file_name, KMetaForm form, const KMetaRootIn& in) {
  FileEdit edit;
  LoadedFile file;
  ResultCode result = edit.Load(file_name, &file);
  if (result != XIF_OK) return result;
  // Ownership is let go because WriteKMetaRoot may free this block and put another in its place.
  // Whichever handle comes back is taken in again before the result is tested, so it is freed on
  // failure too.
  MemBlock block = file.block.Release();
  result = WriteKMetaRoot(&block, &file.size, form, in);
  file.block.Reset(block);
  if (result != XIF_OK) return result;
  return edit.Replace(file.block.get());
}

ResultCode WriteKMetaRelationFile(const char* file_name) {
  LoadedFile file;
  ResultCode result = Load(file_name, LoadMode::kFile, &file);
  return result != XIF_OK ? result : ResultCode{XIF_ERR_UNSUPPORTED};
}

}  // namespace molva
