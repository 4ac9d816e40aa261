#pragma once

// Sequence containers of the framework. Storage comes from the memory pool; the first
// elements live in a small buffer inside the container, so short arrays and buffers
// need no allocation.
//
//   CArrayStorage<T, N>  {capacity, data, N inline elements}: storage without a count,
//                        for records that keep the count themselves
//   CArray<T, N>         storage plus count; grows by capacity + capacity * 10 / 16 + 1
//   CPtrList<T>          array of pointers that owns the objects (pool blocks) it holds
//   CByteBuffer          bytes whose size is also their capacity
//
// Elements are plain values: the arrays never construct or destroy them and move them
// by copying bytes.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "CZunMemAllocator.h"

namespace zun {

// The one capacity algorithm shared by every array and byte buffer, in bytes.
// data is the current storage (null, the inline storage or a heap block); oldBytes
// the bytes the current capacity spans. Returns the new data:
// - null: the inline storage when newBytes fits, else a new heap block;
// - inline: stays when newBytes fits, else a new heap block holding the old bytes;
// - heap block: realloc to newBytes (it stays a heap block even when it would fit).
void* setStorageCapacity(void* data, void* inlineStorage, size_t inlineBytes, size_t oldBytes,
                         size_t newBytes);

// The growth step of the callers that append: capacity + capacity * 10 / 16 + 1
// (held at INT32_MAX instead of overflowing).
constexpr int32_t grownCapacity(int32_t capacity) {
  int64_t grown = int64_t{capacity} + int64_t{capacity} * 10 / 16 + 1;
  return grown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(grown);
}

// Default inline count: the whole elements that fit in 64 bytes.
template <typename T>
inline constexpr int kInlineCountOf = static_cast<int>(64 / sizeof(T));

template <typename T, int N = kInlineCountOf<T>>
class CArrayStorage {
  static_assert(std::is_trivially_copyable_v<T>, "array elements are moved as plain bytes");
  static_assert(N >= 0);

public:
  static constexpr int kInlineCount = N;

  CArrayStorage() = default;
  ~CArrayStorage() {
    if (m_data && !usesInlineStorage()) CZunMemAllocator::free(m_data);
  }
  CArrayStorage(const CArrayStorage&) = delete;
  CArrayStorage& operator=(const CArrayStorage&) = delete;

  int32_t capacity() const { return m_capacity; }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T& operator[](int32_t i) { return m_data[i]; }
  const T& operator[](int32_t i) const { return m_data[i]; }
  bool usesInlineStorage() const { return static_cast<const void*>(m_data) == m_inline; }

  // Sets the capacity to exactly n, keeping the elements up to min(old, new) capacity.
  // A negative n is ignored.
  void setCapacity(int32_t n) {
    if (n < 0) return;
    m_data = static_cast<T*>(setStorageCapacity(
        m_data, m_inline, sizeof m_inline, size_t(m_capacity) * sizeof(T), size_t(n) * sizeof(T)));
    m_capacity = n;
  }
  // Applies the growth rule until the capacity holds m elements, then sets it once.
  void ensureCapacity(int32_t m) {
    if (m <= m_capacity) return;
    int32_t capacity = m_capacity;
    while (capacity < m) capacity = grownCapacity(capacity);
    setCapacity(capacity);
  }

private:
  static constexpr size_t kInlineBytes = N > 0 ? size_t(N) * sizeof(T) : 1;

  int32_t m_capacity = 0;
  T* m_data = nullptr;
  alignas(T) unsigned char m_inline[kInlineBytes];
};

template <typename T, int N = kInlineCountOf<T>>
class CArray : public CArrayStorage<T, N> {
  using Base = CArrayStorage<T, N>;

public:
  CArray() = default;

  int32_t count() const { return m_count; }
  bool isEmpty() const { return m_count == 0; }
  T* begin() { return this->data(); }
  T* end() { return this->data() + m_count; }
  const T* begin() const { return this->data(); }
  const T* end() const { return this->data() + m_count; }

  // Makes room for one more element (one growth step when full), counts it and returns
  // the new, uninitialised slot.
  T* add() {
    if (m_count == this->capacity()) this->setCapacity(grownCapacity(this->capacity()));
    return this->data() + m_count++;
  }
  T* add(const T& value) {
    T copy = value;  // value may live in this array, which add() can move
    T* slot = add();
    *slot = copy;
    return slot;
  }
  // Sets the capacity to exactly n (a negative n is ignored). A capacity below the count
  // drops the elements past it, so the count never exceeds the storage.
  void setCapacity(int32_t n) {
    if (n < 0) return;
    if (n < m_count) m_count = n;
    Base::setCapacity(n);
  }
  // Sets the count, growing the capacity by the growth rule first when needed; new
  // elements are uninitialised. A negative n counts as 0.
  void setCount(int32_t n) {
    if (n < 0) n = 0;
    this->ensureCapacity(n);
    m_count = n;
  }
  // Forgets the elements; the storage stays.
  void clear() { m_count = 0; }
  // Removes element i and moves the following ones down; an index outside the array
  // does nothing.
  void removeAt(int32_t i) {
    if (i < 0 || i >= m_count) return;
    std::memmove(static_cast<void*>(this->data() + i), this->data() + i + 1,
                 size_t(m_count - i - 1) * sizeof(T));
    --m_count;
  }

private:
  int32_t m_count = 0;
};

// Array of pointers that owns the objects it points to. Each non-null element is an
// object in a pool block of its own (poolNew); null elements are allowed and skipped.
template <typename T>
class CPtrList : public CArray<T*> {
public:
  CPtrList() = default;
  ~CPtrList() { deleteRange(this->data(), this->count(), 0); }

  // As CArray::setCapacity; the objects of the dropped elements are deleted.
  void setCapacity(int32_t n) {
    if (n < 0) return;
    deleteRange(this->data(), this->count(), n);
    CArray<T*>::setCapacity(n);
  }

  // Deletes elements[count - 1] down to elements[from]; the caller then sets the count
  // to from.
  static void deleteRange(T** elements, int32_t count, int32_t from) {
    if (from < 0) from = 0;
    for (int32_t i = count - 1; i >= from; --i) poolDelete(elements[i]);
  }
};

// Bytes whose size is also their capacity. An empty buffer has size 0 and no storage.
class CByteBuffer {
public:
  static constexpr uint32_t kInlineBytes = 64;

  CByteBuffer() = default;
  CByteBuffer(const CByteBuffer& other);
  CByteBuffer& operator=(const CByteBuffer& other);
  ~CByteBuffer();

  uint32_t size() const { return m_size; }
  uint8_t* data() { return m_data; }
  const uint8_t* data() const { return m_data; }
  bool usesInlineStorage() const { return m_data == m_inline; }

  // New size n; the bytes up to the smaller size are kept.
  void setCapacity(uint32_t n);
  // New size n; the contents are not kept. The old heap block is freed first; up to
  // 64 bytes use the inline storage, more a new heap block.
  void resize(uint32_t n);
  // Back to the empty state: size 0, no storage.
  void clear();

private:
  uint32_t m_size = 0;
  uint8_t* m_data = nullptr;
  alignas(16) uint8_t m_inline[kInlineBytes];
};

}  // namespace zun
