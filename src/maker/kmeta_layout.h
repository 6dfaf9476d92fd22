// kmeta_layout.h - the byte layout shared by the KMETA reader and writer:
// identifiers, item ids, header sizes and directory tags.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molva::kmeta_layout {

inline constexpr uint8_t kApp5Marker[2] = {0xFF, 0xE5};
inline constexpr uint8_t kKMetaId[6] = {'K', 'M', 'E', 'T', 'A', 0};
inline constexpr uint8_t kKInfoId[6] = {'K', 'I', 'N', 'F', 'O', 0};
// Free-area and KINFO items: maker note and user comment.
inline constexpr uint8_t kMakerNoteItem[4] = {'m', 'n', 'r', 't'};
inline constexpr uint8_t kUserCommentItem[4] = {'u', 'c', 'm', 't'};

inline constexpr size_t kIdentifierEnd = 10;  // marker, length field, identifier
inline constexpr uint16_t kHeaderSize = 10;   // five 16-bit header words
inline constexpr size_t kItemHeader = 8;      // an item's id and 32-bit size

inline constexpr uint16_t kOrderLittle = 0x4949;  // "II"
inline constexpr uint16_t kOrderBig = 0x4D4D;     // "MM"

// Directory tags of the first segment.
inline constexpr uint16_t kTagEnd = 0;
inline constexpr uint16_t kTagNames = 1;
inline constexpr uint16_t kTagText = 2;
inline constexpr uint16_t kTagWords = 3;
inline constexpr uint16_t kTagRelations = 16;
inline constexpr uint16_t kTagLongText = 18;

}  // namespace molva::kmeta_layout
