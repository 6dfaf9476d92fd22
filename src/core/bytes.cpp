// bytes.cpp - the bounded reader and writer (see bytes.h).
#include "core/bytes.h"

#include <cstring>

namespace molva {

// Hands out a view that shares this view's bytes, so it is usable only as long as they are. An
// empty range at the very end passes: in a 10-byte view Sub(10, 0) succeeds, while Sub(8, 3) fails
// because only 10 - 8 = 2 bytes are left.
bool ByteView::Sub(size_t offset, size_t count, ByteView* out) const {
  if (!Contains(offset, count)) return false;
  *out = ByteView(data_ + offset, count);
  return true;
}

ByteView ByteView::FromOrEmpty(size_t offset) const {
  if (offset >= size_) return ByteView();
  return ByteView(data_ + offset, size_ - offset);
}

ByteView ByteView::FirstUpTo(size_t count) const { return ByteView(data_, count < size_ ? count : size_); }

ByteView ByteView::SubOrEmpty(size_t offset, size_t count) const {
  ByteView out;
  (void)Sub(offset, count, &out);
  return out;
}

uint8_t ByteView::U8OrZero(size_t offset) const {
  uint8_t value = 0;
  (void)U8(offset, &value);
  return value;
}

uint16_t ByteView::U16OrZero(size_t offset, ByteOrder order) const {
  uint16_t value = 0;
  (void)U16(offset, order, &value);
  return value;
}

uint32_t ByteView::U32OrZero(size_t offset, ByteOrder order) const {
  uint32_t value = 0;
  (void)U32(offset, order, &value);
  return value;
}

bool ByteView::U8(size_t offset, uint8_t* value) const {
  if (!Contains(offset, 1)) return false;
  *value = data_[offset];
  return true;
}

bool ByteView::U16(size_t offset, ByteOrder order, uint16_t* value) const {
  if (!Contains(offset, 2)) return false;
  // The value is built byte by byte, so neither the alignment of the offset nor the machine's own
  // byte order matters. Bytes 12 34 give 0x1234 as kBig and 0x3412 as kLittle.
  const uint8_t* p = data_ + offset;
  *value = order == ByteOrder::kBig ? static_cast<uint16_t>((p[0] << 8) | p[1])
                                    : static_cast<uint16_t>((p[1] << 8) | p[0]);
  return true;
}

bool ByteView::U32(size_t offset, ByteOrder order, uint32_t* value) const {
  if (!Contains(offset, 4)) return false;
  const uint8_t* p = data_ + offset;
  // The bytes shifted here are widened to uint32_t first; left as uint8_t they would be promoted
  // to int, and a byte of 0x80 or more shifted by 24 would reach the sign bit.
  if (order == ByteOrder::kBig) {
    *value = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  } else {
    *value = (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  return true;
}

bool ByteView::Copy(size_t offset, size_t count, void* destination) const {
  if (!Contains(offset, count)) return false;
  // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes, so an
  // empty copy skips the call.
  if (count != 0) std::memcpy(destination, data_ + offset, count);
  return true;
}

size_t ByteView::CopyUpTo(size_t offset, size_t count, void* destination) const {
  if (offset >= size_) return 0;
  // Comparing count with the bytes left avoids forming offset + count, which could wrap. With size
  // 10, offset 7 and count 8, n becomes 3.
  size_t n = size_ - offset < count ? size_ - offset : count;
  if (n != 0) std::memcpy(destination, data_ + offset, n);
  return n;
}

bool ByteView::Equals(size_t offset, const void* bytes, size_t count) const {
  // A count of zero compares equal wherever the offset is inside the view or at its end, without
  // touching either pointer.
  return Contains(offset, count) && (count == 0 || std::memcmp(data_ + offset, bytes, count) == 0);
}

size_t ByteView::Find(size_t from, uint8_t byte) const {
  if (from >= size_) return kNotFound;
  const void* hit = std::memchr(data_ + from, byte, size_ - from);
  // The hit is measured from the start of the view, not from the search start, so the result can
  // be passed straight to the other readers.
  return hit == nullptr ? kNotFound : static_cast<size_t>(static_cast<const uint8_t*>(hit) - data_);
}

size_t ByteView::FindPair(size_t from, uint8_t a, uint8_t b) const {
  while (from < size_) {
    size_t at = Find(from, a);
    // When a is found on the last byte there is no room for b, and no later position can match
    // either, so the search ends.
    if (at == kNotFound || size_ - at < 2) return kNotFound;
    if (data_[at + 1] == b) return at;
    // Advance by one, not two, because the byte just rejected as b may itself be the a of a pair:
    // in FF FF D8, a search for FF D8 fails at 0 and matches at 1.
    from = at + 1;
  }
  return kNotFound;
}

size_t ByteView::OffsetIn(const ByteView& outer) const {
  if (data_ == nullptr || outer.data_ == nullptr) return kNotFound;
  // Compare as integers: pointers into different objects are not ordered.
  auto inner_start = reinterpret_cast<uintptr_t>(data_);
  auto outer_start = reinterpret_cast<uintptr_t>(outer.data_);
  if (inner_start < outer_start) return kNotFound;
  size_t offset = static_cast<size_t>(inner_start - outer_start);
  // The start is known to be at or after outer's start; Contains then checks the end too, so a
  // view that only overlaps outer's tail is not found.
  return outer.Contains(offset, size_) ? offset : kNotFound;
}

bool ByteCursor::Seek(size_t position) {
  // The end itself is a valid position: remaining() is then 0 and the next non-empty read fails.
  if (position > view_.size()) return false;
  position_ = position;
  return true;
}

bool ByteCursor::Skip(size_t count) {
  if (!view_.Contains(position_, count)) return false;
  position_ += count;
  return true;
}

bool ByteCursor::ReadU8(uint8_t* value) {
  if (!view_.U8(position_, value)) return false;
  position_ += 1;
  return true;
}

bool ByteCursor::ReadU16(uint16_t* value) {
  if (!view_.U16(position_, order_, value)) return false;
  position_ += 2;
  return true;
}

bool ByteCursor::ReadU32(uint32_t* value) {
  if (!view_.U32(position_, order_, value)) return false;
  position_ += 4;
  return true;
}

bool ByteCursor::Read(size_t count, void* destination) {
  if (!view_.Copy(position_, count, destination)) return false;
  position_ += count;
  return true;
}

bool ByteCursor::ReadView(size_t count, ByteView* out) {
  if (!view_.Sub(position_, count, out)) return false;
  position_ += count;
  return true;
}

bool MutableByteView::Sub(size_t offset, size_t count, MutableByteView* out) const {
  if (!Contains(offset, count)) return false;
  *out = MutableByteView(data_ + offset, count);
  return true;
}

MutableByteView MutableByteView::SubOrEmpty(size_t offset, size_t count) const {
  MutableByteView out;
  Sub(offset, count, &out);
  return out;
}

bool MutableByteView::PutU8(size_t offset, uint8_t value) {
  if (!Contains(offset, 1)) return false;
  data_[offset] = value;
  return true;
}

bool MutableByteView::PutU16(size_t offset, ByteOrder order, uint16_t value) {
  if (!Contains(offset, 2)) return false;
  uint8_t* p = data_ + offset;
  if (order == ByteOrder::kBig) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
  } else {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  }
  return true;
}

bool MutableByteView::PutU32(size_t offset, ByteOrder order, uint32_t value) {
  if (!Contains(offset, 4)) return false;
  uint8_t* p = data_ + offset;
  for (int i = 0; i < 4; ++i) {
    // Big order shifts by 24, 16, 8, 0 and little order by 0, 8, 16, 24, so 0x11223344 is stored
    // as 11 22 33 44 or 44 33 22 11.
    int shift = order == ByteOrder::kBig ? 24 - 8 * i : 8 * i;
    p[i] = static_cast<uint8_t>(value >> shift);
  }
  return true;
}

bool MutableByteView::PutBytes(size_t offset, const void* bytes, size_t count) {
  if (!Contains(offset, count)) return false;
  // memmove rather than memcpy, since the source may be a view of the same buffer that overlaps
  // the target.
  if (count != 0) std::memmove(data_ + offset, bytes, count);
  return true;
}

bool MutableByteView::PutView(size_t offset, const ByteView& bytes) {
  return PutBytes(offset, bytes.data_, bytes.size_);
}

bool MutableByteView::Fill(size_t offset, size_t count, uint8_t value) {
  if (!Contains(offset, count)) return false;
  if (count != 0) std::memset(data_ + offset, value, count);
  return true;
}

bool MutableByteView::Move(size_t to, size_t from, size_t count) {
  // Both ranges are checked before a byte moves, so a refused move leaves the contents as they
  // were.
  if (!Contains(to, count) || !Contains(from, count)) return false;
  if (count != 0) std::memmove(data_ + to, data_ + from, count);
  return true;
}

// The write methods pass ok_ && put, so after one failure no further put is tried and the position
// stays where it was. A later, shorter field therefore cannot land in the place of the one that
// did not fit, and one ok() test after the last write covers the whole sequence.
void ByteWriter::Advance(bool written, size_t count) {
  if (written) {
    position_ += count;
  } else {
    ok_ = false;
  }
}

// Seeking never sets ok_ back to true: after a failure the position may still move, but writes
// stay disabled.
void ByteWriter::Seek(size_t position) {
  if (position > bytes_.size()) {
    ok_ = false;
    return;
  }
  position_ = position;
}

void ByteWriter::U8(uint8_t value) { Advance(ok_ && bytes_.PutU8(position_, value), 1); }
void ByteWriter::U16(uint16_t value) { Advance(ok_ && bytes_.PutU16(position_, order_, value), 2); }
void ByteWriter::U32(uint32_t value) { Advance(ok_ && bytes_.PutU32(position_, order_, value), 4); }
void ByteWriter::Bytes(const void* bytes, size_t count) {
  Advance(ok_ && bytes_.PutBytes(position_, bytes, count), count);
}
void ByteWriter::View(const ByteView& bytes) {
  Advance(ok_ && bytes_.PutView(position_, bytes), bytes.size());
}
void ByteWriter::Fill(size_t count, uint8_t value) {
  Advance(ok_ && bytes_.Fill(position_, count, value), count);
}

}  // namespace molva
