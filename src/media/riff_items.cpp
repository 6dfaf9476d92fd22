// riff_items.cpp - the item walks of the RIFF walkers (see riff_items.h).
#include "media/riff_items.h"

#include <cstring>

namespace molva {

void CopyText(const ByteView& data, uint8_t* field, size_t width) {
  // Clearing first also keeps a repeated item with a shorter text from leaving the tail of the
  // earlier one.
  std::memset(field, 0, width);
  data.CopyUpTo(0, width, field);
}

void CopyComment(const RiffChunk& item, RiffComment& comment) {
  comment = RiffComment{};
  // The stated size decides, not the bytes present: an item stating 20 bytes but cut after 5 still
  // fills the code, not the text.
  if (item.Size >= 8) {
    item.Data.CopyUpTo(0, sizeof comment.Code, comment.Code);
    item.Data.FromOrEmpty(8).CopyUpTo(0, kRiffCommentTextRoom, comment.Text);
  } else {
    // An item of 5 bytes becomes 5 characters of text, and the code stays zero.
    item.Data.CopyUpTo(0, kRiffCommentTextRoom, comment.Text);
  }
}

void WalkListItems(const ByteView& body, const ListItem* items, size_t count, uint32_t other_bit,
                   uint32_t& bits) {
  ForEachRiffChunk(body, 0, [&](const RiffChunk& item) {
    for (size_t i = 0; i < count; ++i) {
      if (!item.Is(items[i].id)) continue;
      // Two "INAM" items bring bit 0x01 back to its earlier value, while the field keeps the later
      // text.
      bits ^= items[i].bit;
      // A comment target takes precedence; field and width are then not used.
      if (items[i].comment != nullptr) {
        CopyComment(item, *items[i].comment);
      } else {
        CopyText(item.Data, items[i].field, items[i].width);
      }
      return XIF_OK;
    }
    bits |= other_bit;
    return XIF_OK;
  });
}

void WalkInfoItems(const ByteView& body, uint32_t& bits, RiffInfoItems& info) {
  // The entries point into the caller's info, and each width comes from its field, so a resized
  // field needs no change here.
  const ListItem items[] = {
      {"INAM", info_item::kINAM, info.INAM, sizeof info.INAM, nullptr},
      {"IGNR", info_item::kIGNR, info.IGNR, sizeof info.IGNR, nullptr},
      {"ICRD", info_item::kICRD, info.ICRD, sizeof info.ICRD, nullptr},
      {"ICMT", info_item::kICMT, info.ICMT, sizeof info.ICMT, nullptr},
      {"IART", info_item::kIART, info.IART, sizeof info.IART, nullptr},
      {"ICOP", info_item::kICOP, info.ICOP, sizeof info.ICOP, nullptr},
      {"ISFT", info_item::kISFT, info.ISFT, sizeof info.ISFT, nullptr},
  };
  WalkListItems(body, items, sizeof items / sizeof items[0], info_item::kOther, bits);
}

}  // namespace molva
