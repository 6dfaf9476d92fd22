// bytes.h - the bounded reader and writer through which every parser and
// every serialiser of the library touches bytes.
//
// A ByteView is a read-only span; every read names its byte order, is
// checked against the view in subtraction form (so offset + count can never
// wrap) and reports failure instead of reading outside. Offsets found in a
// file are followed through sub-views, never by forming pointers. A failed
// read leaves its output untouched; a ByteCursor read that fails consumes
// nothing. MutableByteView and ByteWriter mirror them for output.
//
// Only this header and bytes.cpp do pointer arithmetic and memcpy on file
// bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace molva {

enum class ByteOrder : uint8_t { kBig, kLittle };

// The machine's order, for the caller tables that exports fill in it.
inline constexpr ByteOrder kHostOrder =
    std::endian::native == std::endian::little ? ByteOrder::kLittle : ByteOrder::kBig;

inline constexpr size_t kNotFound = static_cast<size_t>(-1);

class ByteView {
 public:
  constexpr ByteView() = default;
  ByteView(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {
    if (data_ == nullptr) size_ = 0;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when [offset, offset + count) lies inside the view.
  bool Contains(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }

  // The sub-view [offset, offset + count); false (out untouched) when it
  // does not lie inside.
  [[nodiscard]] bool Sub(size_t offset, size_t count, ByteView* out) const;
  // The bytes from offset to the end; empty when offset is at or beyond
  // the end (the name says it: nothing tells the caller).
  ByteView FromOrEmpty(size_t offset) const;
  // The first min(count, size) bytes.
  ByteView FirstUpTo(size_t count) const;
  // The sub-view [offset, offset + count), or an empty view when it does
  // not lie inside.
  ByteView SubOrEmpty(size_t offset, size_t count) const;

  [[nodiscard]] bool U8(size_t offset, uint8_t* value) const;
  [[nodiscard]] bool U16(size_t offset, ByteOrder order, uint16_t* value) const;
  [[nodiscard]] bool U32(size_t offset, ByteOrder order, uint32_t* value) const;
  [[nodiscard]] bool U16Big(size_t offset, uint16_t* value) const {
    return U16(offset, ByteOrder::kBig, value);
  }
  [[nodiscard]] bool U32Big(size_t offset, uint32_t* value) const {
    return U32(offset, ByteOrder::kBig, value);
  }
  [[nodiscard]] bool U16Little(size_t offset, uint16_t* value) const {
    return U16(offset, ByteOrder::kLittle, value);
  }
  [[nodiscard]] bool U32Little(size_t offset, uint32_t* value) const {
    return U32(offset, ByteOrder::kLittle, value);
  }

  // Reads whose failure is not reported, so named: the value, or 0 when the
  // bytes do not lie inside. For reads that the caller has bounded already
  // (a Contains check, a sub-view, a walk's own bound) and for fields that
  // read as 0 when they are cut off; a failure the caller must act on uses
  // the forms above.
  uint8_t U8OrZero(size_t offset) const;
  uint16_t U16OrZero(size_t offset, ByteOrder order) const;
  uint32_t U32OrZero(size_t offset, ByteOrder order) const;

  // Copies count bytes from offset; false (nothing copied) when they do not
  // all lie inside.
  [[nodiscard]] bool Copy(size_t offset, size_t count, void* destination) const;
  // Copies min(count, what lies inside from offset) bytes; returns how many.
  size_t CopyUpTo(size_t offset, size_t count, void* destination) const;
  // Copy without the answer: the bytes when they all lie inside, else
  // nothing (for copies the caller has bounded already).
  void CopyIfInside(size_t offset, size_t count, void* destination) const {
    (void)Copy(offset, count, destination);
  }
  // True when the count bytes at offset lie inside and equal the given ones.
  bool Equals(size_t offset, const void* bytes, size_t count) const;

  // The first position at or after from where the byte stands; kNotFound.
  size_t Find(size_t from, uint8_t byte) const;
  // The first position at or after from where the two bytes a, b stand (the
  // pair lying wholly inside); kNotFound. Skips from 0xFF to 0xFF with a
  // memchr-class search when a is 0xFF.
  size_t FindPair(size_t from, uint8_t a, uint8_t b) const;

  // The offset of this view's first byte inside outer, when this view lies
  // wholly inside it; kNotFound otherwise.
  size_t OffsetIn(const ByteView& outer) const;

 private:
  friend class MutableByteView;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// A position in a view with a byte order. A read that fails consumes
// nothing and leaves its output untouched.
class ByteCursor {
 public:
  explicit ByteCursor(ByteView view, ByteOrder order = ByteOrder::kBig, size_t position = 0)
      : view_(view), order_(order), position_(position) {}

  size_t position() const { return position_; }
  size_t remaining() const { return position_ <= view_.size() ? view_.size() - position_ : 0; }
  ByteOrder order() const { return order_; }
  void set_order(ByteOrder order) { order_ = order; }
  const ByteView& view() const { return view_; }

  bool Seek(size_t position);
  bool Skip(size_t count);
  bool ReadU8(uint8_t* value);
  bool ReadU16(uint16_t* value);
  bool ReadU32(uint32_t* value);
  bool Read(size_t count, void* destination);
  bool ReadView(size_t count, ByteView* out);

 private:
  ByteView view_;
  ByteOrder order_;
  size_t position_;
};

// Writable bytes, with the same checks as ByteView.
class MutableByteView {
 public:
  constexpr MutableByteView() = default;
  MutableByteView(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(size) {
    if (data_ == nullptr) size_ = 0;
  }

  size_t size() const { return size_; }
  ByteView view() const { return ByteView(data_, size_); }
  bool Contains(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  bool Sub(size_t offset, size_t count, MutableByteView* out) const;
  // The sub-view, or an empty view when it does not lie inside.
  MutableByteView SubOrEmpty(size_t offset, size_t count) const;

  bool PutU8(size_t offset, uint8_t value);
  bool PutU16(size_t offset, ByteOrder order, uint16_t value);
  bool PutU32(size_t offset, ByteOrder order, uint32_t value);
  bool PutBytes(size_t offset, const void* bytes, size_t count);
  bool PutView(size_t offset, const ByteView& bytes);
  bool Fill(size_t offset, size_t count, uint8_t value);
  // memmove inside the view.
  bool Move(size_t to, size_t from, size_t count);

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Sequential writing into a MutableByteView. The layout of every block is
// computed before it is written, so a write that does not fit is a fault
// of that computation; it is recorded (ok() turns false), nothing is written
// out of bounds, and the caller turns it into a result code.
class ByteWriter {
 public:
  explicit ByteWriter(MutableByteView bytes, ByteOrder order = ByteOrder::kBig, size_t position = 0)
      : bytes_(bytes), order_(order), position_(position) {}

  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  ByteOrder order() const { return order_; }
  void set_order(ByteOrder order) { order_ = order; }

  void Seek(size_t position);
  void U8(uint8_t value);
  void U16(uint16_t value);
  void U32(uint32_t value);
  void Bytes(const void* bytes, size_t count);
  void View(const ByteView& bytes);
  void Fill(size_t count, uint8_t value);

 private:
  void Advance(bool written, size_t count);

  MutableByteView bytes_;
  ByteOrder order_;
  size_t position_;
  bool ok_ = true;
};

}  // namespace molva
