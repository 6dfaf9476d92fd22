// kmeta_exports.cpp - the exports of the maker's metadata: the KMETA root
// (read and written, plain and EX forms), one chunk of a relation, the
// relation writer that is not supported, and the names-list and
// relation-table helpers. Every caller value, inputs included, comes by
// pointer.
#include <cstring>
#include <initializer_list>

#include "exports/file_reads.h"
#include "exports/guard.h"
#include "items/kmeta_access.h"
#include "molva.h"

namespace molva {
namespace {

// The root's numbers. The caller's names, text and relation buffers are
// left as they are: the readers write only the bytes the lengths report
// (kmeta_access.h), and a caller may rely on the rest of its buffers.
void ZeroRoot(const KMetaRootOut& out) {
  // Null pointers are passed over, so this can run before RootOutComplete has looked at the
  // record. If only the names buffer is missing, for example, the caller gets XIF_ERR_PARAM with
  // count, charset and both lengths at 0.
  ZeroOutputs(out.count, out.charset, out.names_length, out.text_length);
}

// None of the seven outputs is optional: a caller that wants only the count must still supply the
// names, text and relations buffers. The two lengths are outputs only. ZeroRoot has cleared them
// before the reader runs, so a buffer capacity stored there by the caller would be lost.
bool RootOutComplete(const KMetaRootOut& out) {
  return out.count != nullptr && out.charset != nullptr && out.names_length != nullptr &&
         out.names != nullptr && out.text_length != nullptr && out.text != nullptr &&
         out.relations != nullptr;
}

// Common body of the plain and EX memory readers, which differ only in the form they pass.
ResultCode GetRootMem(MemBlock* block, uint32_t* size, KMetaForm form, const KMetaRootOut& out) {
  ZeroRoot(out);
  return Guard([&]() -> ResultCode {
    // The order matters: block is tested before *block is read, and the || stops at the first
    // failure. A handle of 0 is refused here as a parameter error and does not reach the reader.
    if (block == nullptr || size == nullptr || *block == 0 || !RootOutComplete(out)) return XIF_ERR_PARAM;
    return ReadKMetaRoot(*block, *size, form, out);
  });
}

// File counterpart of GetRootMem. The reading argument is passed through untouched, so the exports
// and the file_reads functions share this one path; file_name is not checked here.
ResultCode GetRootFile(const char* file_name, KMetaForm form, const KMetaRootOut& out, FileReading reading) {
  ZeroRoot(out);
  return Guard([&]() -> ResultCode {
    if (!RootOutComplete(out)) return XIF_ERR_PARAM;
    return ReadKMetaRootFile(file_name, form, out, reading);
  });
}

// The caller's root, read through its pointers; false when one is missing.
bool RootIn(uint16_t* count, uint16_t* charset, uint16_t* names_length, const char* names,
            uint16_t* text_length, const char* text, KMetaRootIn* in) {
  // Only the four pointers that are dereferenced next are tested. names and text are stored as
  // pointers and may be null in the finished record, so their handling belongs to the writer. On
  // false, *in is left as it was.
  if (count == nullptr || charset == nullptr || names_length == nullptr || text_length == nullptr)
    return false;
  *in = KMetaRootIn{*count, *charset, *names_length, names, *text_length, text};
  return true;
}

// Everything here is input or in-and-out, so nothing is zeroed: clearing the numbers would destroy
// the root the caller wants written, and clearing *block would lose its handle.
ResultCode PutRootMem(MemBlock* block, uint32_t* size, KMetaForm form, uint16_t* count, uint16_t* charset,
                      uint16_t* names_length, const char* names, uint16_t* text_length, const char* text) {
  return Guard([&]() -> ResultCode {
    KMetaRootIn in{};
    // RootIn comes last in the chain, so it runs only once the block is known to be given. It also
    // fills in as a side effect, which is why the write below may use the record without a further
    // step.
    if (block == nullptr || size == nullptr || *block == 0 ||
        !RootIn(count, charset, names_length, names, text_length, text, &in)) {
      return XIF_ERR_PARAM;
    }
    // Passes the pointers block and size, not the values behind them as GetRootMem does, so the
    // writer is able to give the caller a different handle and size.
    return WriteKMetaRoot(block, size, form, in);
  });
}

ResultCode PutRootFile(const char* file_name, KMetaForm form, uint16_t* count, uint16_t* charset,
                       uint16_t* names_length, const char* names, uint16_t* text_length, const char* text) {
  return Guard([&]() -> ResultCode {
    KMetaRootIn in{};
    // A missing number pointer ends the call before the file is touched. file_name itself goes on
    // unchecked.
    if (!RootIn(count, charset, names_length, names, text_length, text, &in)) return XIF_ERR_PARAM;
    return WriteKMetaRootFile(file_name, form, in);
  });
}

// relation and chunk are inputs although they come by pointer like the outputs. They must stay out
// of the ZeroOutputs call, or each request would turn into one for relation 0, chunk 0.
ResultCode GetRelationMem(MemBlock* block, uint32_t* size, KMetaForm form, uint16_t* relation,
                          uint16_t* chunk, MemBlock* out_block, uint32_t* out_size) {
  ZeroOutputs(out_block, out_size);
  return Guard([&]() -> ResultCode {
    if (block == nullptr || size == nullptr || *block == 0 || relation == nullptr || chunk == nullptr ||
        out_block == nullptr || out_size == nullptr) {
      return XIF_ERR_PARAM;
    }
    // The two indexes are read from the caller only here, after the null checks, and no range is
    // tested at this level.
    return ReadKMetaRelation(*block, *size, form, *relation, *chunk, out_block, out_size);
  });
}

ResultCode GetRelationFile(const char* file_name, KMetaForm form, uint16_t* relation, uint16_t* chunk,
                           MemBlock* out_block, uint32_t* out_size, FileReading reading) {
  ZeroOutputs(out_block, out_size);
  return Guard([&]() -> ResultCode {
    // The same checks as in GetRelationMem without those for the block; the output pair is already
    // zero when this refuses.
    if (relation == nullptr || chunk == nullptr || out_block == nullptr || out_size == nullptr)
      return XIF_ERR_PARAM;
    return ReadKMetaRelationFile(file_name, form, *relation, *chunk, out_block, out_size, reading);
  });
}

}  // namespace

namespace file_reads {

// The record is filled by position, and count, charset and the two lengths share one pointer type.
// Two of them swapped in this list would still compile and put the numbers in the wrong places.
ResultCode GetXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                               uint16_t* names_length, char* names, uint16_t* text_length, char* text,
                               uint8_t* relations, FileReading reading) {
  return GetRootFile(file_name, KMetaForm::kPlain,
                     KMetaRootOut{count, charset, names_length, names, text_length, text, relations},
                     reading);
}

ResultCode GetXIFKMetaRootFileEX(const char* file_name, uint16_t* count, uint16_t* charset,
                                 uint16_t* names_length, char* names, uint16_t* text_length, char* text,
                                 uint8_t* relations, FileReading reading) {
  return GetRootFile(file_name, KMetaForm::kEx,
                     KMetaRootOut{count, charset, names_length, names, text_length, text, relations},
                     reading);
}

ResultCode GetXIFKMetaRelationFile(const char* file_name, uint16_t* relation, uint16_t* chunk,
                                   MemBlock* out_block, uint32_t* out_size, FileReading reading) {
  return GetRelationFile(file_name, KMetaForm::kPlain, relation, chunk, out_block, out_size, reading);
}

// Differs from the plain function above only in KMetaForm::kEx; the zeroing and the checks are
// those of GetRelationFile.
ResultCode GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation, uint16_t* chunk,
                                     MemBlock* out_block, uint32_t* out_size, FileReading reading) {
  return GetRelationFile(file_name, KMetaForm::kEx, relation, chunk, out_block, out_size, reading);
}

}  // namespace file_reads
}  // namespace molva

using molva::KMetaForm;
using molva::KMetaRootOut;

extern "C" {

// The exports and the file_reads functions have the same names, so the call is written with its
// full namespace. The export adds just the fixed FileReading::kAsExport.
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                                                    uint16_t* names_length, char* names,
                                                    uint16_t* text_length, char* text, uint8_t* relations) {
  return molva::file_reads::GetXIFKMetaRootFile(file_name, count, charset, names_length, names, text_length,
                                                text, relations, molva::FileReading::kAsExport);
}

// A block is already in memory, so there is no FileReading to choose and the call goes straight to
// GetRootMem.
MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootMem(MemBlock* block, uint32_t* size, uint16_t* count,
                                                   uint16_t* charset, uint16_t* names_length, char* names,
                                                   uint16_t* text_length, char* text, uint8_t* relations) {
  return molva::GetRootMem(block, size, KMetaForm::kPlain,
                           KMetaRootOut{count, charset, names_length, names, text_length, text, relations});
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootFileEX(const char* file_name, uint16_t* count,
                                                      uint16_t* charset, uint16_t* names_length, char* names,
                                                      uint16_t* text_length, char* text, uint8_t* relations) {
  return molva::file_reads::GetXIFKMetaRootFileEX(file_name, count, charset, names_length, names, text_length,
                                                  text, relations, molva::FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRootMemEX(MemBlock* block, uint32_t* size, uint16_t* count,
                                                     uint16_t* charset, uint16_t* names_length, char* names,
                                                     uint16_t* text_length, char* text, uint8_t* relations) {
  return molva::GetRootMem(block, size, KMetaForm::kEx,
                           KMetaRootOut{count, charset, names_length, names, text_length, text, relations});
}

// The writers offer no choice of reading either, so they call PutRootFile directly. The numbers
// come by pointer but are only read here.
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootFile(const char* file_name, uint16_t* count, uint16_t* charset,
                                                    uint16_t* names_length, const char* names,
                                                    uint16_t* text_length, const char* text) {
  return molva::PutRootFile(file_name, KMetaForm::kPlain, count, charset, names_length, names, text_length,
                            text);
}

MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootMem(MemBlock* block, uint32_t* size, uint16_t* count,
                                                   uint16_t* charset, uint16_t* names_length,
                                                   const char* names, uint16_t* text_length,
                                                   const char* text) {
  return molva::PutRootMem(block, size, KMetaForm::kPlain, count, charset, names_length, names, text_length,
                           text);
}

MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootFileEX(const char* file_name, uint16_t* count,
                                                      uint16_t* charset, uint16_t* names_length,
                                                      const char* names, uint16_t* text_length,
                                                      const char* text) {
  return molva::PutRootFile(file_name, KMetaForm::kEx, count, charset, names_length, names, text_length,
                            text);
}

// Same path as PutXIFKMetaRootMem with the other form; block and size stay pointers all the way
// down to WriteKMetaRoot.
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRootMemEX(MemBlock* block, uint32_t* size, uint16_t* count,
                                                     uint16_t* charset, uint16_t* names_length,
                                                     const char* names, uint16_t* text_length,
                                                     const char* text) {
  return molva::PutRootMem(block, size, KMetaForm::kEx, count, charset, names_length, names, text_length,
                           text);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationFile(const char* file_name, uint16_t* relation,
                                                        uint16_t* chunk, MemBlock* out_block,
                                                        uint32_t* out_size) {
  return molva::file_reads::GetXIFKMetaRelationFile(file_name, relation, chunk, out_block, out_size,
                                                    molva::FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationMem(MemBlock* block, uint32_t* size, uint16_t* relation,
                                                       uint16_t* chunk, MemBlock* out_block,
                                                       uint32_t* out_size) {
  return molva::GetRelationMem(block, size, KMetaForm::kPlain, relation, chunk, out_block, out_size);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationFileEX(const char* file_name, uint16_t* relation,
                                                          uint16_t* chunk, MemBlock* out_block,
                                                          uint32_t* out_size) {
  return molva::file_reads::GetXIFKMetaRelationFileEX(file_name, relation, chunk, out_block, out_size,
                                                      molva::FileReading::kAsExport);
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationMemEX(MemBlock* block, uint32_t* size, uint16_t* relation,
                                                         uint16_t* chunk, MemBlock* out_block,
                                                         uint32_t* out_size) {
  return molva::GetRelationMem(block, size, KMetaForm::kEx, relation, chunk, out_block, out_size);
}

// The four unnamed parameters keep the five-argument signature of the export table, but are
// neither read nor written. What the caller's pointers refer to, the MemBlock and the size
// included, stays as it was, and the result depends on file_name alone.
MOLVA_API ResultCode MOLVA_CALL PutXIFKMetaRelationFile(const char* file_name, uint16_t*, uint16_t*,
                                                        MemBlock*, uint32_t*) {
  return molva::Guard([&] { return molva::WriteKMetaRelationFile(file_name); });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaStringInfo(const char* names, uint16_t* names_length,
                                                      uint16_t* index, char* name, uint16_t* name_length) {
  // OutputBytes gives the length explicitly, as a bare char* would have only its first byte
  // cleared. The whole of kKMetaNameBuffer is written before any argument is checked, so name must
  // have room for that many bytes even in a call that fails.
  molva::ZeroOutputs(molva::OutputBytes(name, molva::kKMetaNameBuffer), name_length);
  return molva::Guard([&]() -> ResultCode {
    if (names == nullptr || names_length == nullptr || index == nullptr || name == nullptr ||
        name_length == nullptr) {
      return XIF_ERR_PARAM;
    }
    // names_length and index are inputs, read here after the null checks; whether the index lies
    // within the list is for KMetaStringInfo to decide.
    return molva::KMetaStringInfo(names, *names_length, *index, name, name_length);
  });
}

MOLVA_API ResultCode MOLVA_CALL GetXIFKMetaRelationInfo(const uint8_t* relations, uint16_t* relations_length,
                                                        uint16_t* relation, uint16_t* chunk_count) {
  // Only chunk_count is an output. The relation table, its length and the relation number are
  // inputs and must not be cleared.
  molva::ZeroOutputs(chunk_count);
  return molva::Guard([&]() -> ResultCode {
    if (relations == nullptr || relations_length == nullptr || relation == nullptr ||
        chunk_count == nullptr) {
      return XIF_ERR_PARAM;
    }
    return molva::KMetaRelationInfo(relations, *relations_length, *relation, chunk_count);
  });
}

}  // extern "C"
