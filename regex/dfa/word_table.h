// `WordTable`: a table of 32-bit values that a DFA either owns or views in
// bytes it was loaded from, with one way of reading both.
//
// Every element is read with a 4-byte memcpy from the table's bytes (the
// vector's own object bytes, or the borrowed ones), which compiles to one
// load: a loaded table is never reached through a cast pointer, and an owned
// one costs nothing more than indexing its vector. `WordSpan` is a read-only
// view of a stretch of such a table. Owned tables change only through the
// methods below, which keep the byte view pointing at the vector; a borrowed
// table cannot change (trying to is a broken invariant). The borrowed bytes
// must outlive the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/fatal.h"

namespace zk::regex::dfa {

namespace detail {
template <class T>
T load_word(const std::uint8_t* bytes) {
  static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}
}  // namespace detail

// A read-only view of consecutive 4-byte values.
template <class T>
class WordSpan {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;

    Iterator() = default;
    explicit Iterator(const std::uint8_t* at) : at_(at) {}
    T operator*() const { return detail::load_word<T>(at_); }
    Iterator& operator++() {
      at_ += 4;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      at_ += 4;
      return old;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const std::uint8_t* at_ = nullptr;
  };

  WordSpan() = default;
  WordSpan(const std::uint8_t* data, std::size_t len) : data_(data), len_(len) {}

  T operator[](std::size_t index) const { return detail::load_word<T>(data_ + 4 * index); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  Iterator begin() const { return Iterator(data_); }
  Iterator end() const { return Iterator(data_ + 4 * len_); }
  // The `len` values from `offset` (the caller keeps within the span).
  WordSpan subspan(std::size_t offset, std::size_t len) const { return WordSpan(data_ + 4 * offset, len); }
  // The values' bytes, 4 per value.
  std::span<const std::uint8_t> bytes() const { return {data_, 4 * len_}; }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t len_ = 0;
};

// A table of 4-byte values, owned or borrowed.
template <class T>
class WordTable {
 public:
  WordTable() = default;
  WordTable(const WordTable& other) : owned_(other.owned_), borrowed_(other.borrowed_) {
    if (borrowed_) {
      data_ = other.data_;
      len_ = other.len_;
    } else {
      sync();
    }
  }
  WordTable(WordTable&& other) noexcept : owned_(std::move(other.owned_)), borrowed_(other.borrowed_) {
    if (borrowed_) {
      data_ = other.data_;
      len_ = other.len_;
    } else {
      sync();
    }
    other.owned_.clear();
    other.borrowed_ = false;
    other.sync();
  }
  WordTable& operator=(WordTable other) noexcept {
    owned_.swap(other.owned_);
    borrowed_ = other.borrowed_;
    if (borrowed_) {
      data_ = other.data_;
      len_ = other.len_;
    } else {
      sync();
    }
    return *this;
  }

  // A table viewing `bytes` in place (its length a multiple of 4).
  static WordTable borrow(std::span<const std::uint8_t> bytes) {
    WordTable table;
    table.borrowed_ = true;
    table.data_ = bytes.data();
    table.len_ = bytes.size() / 4;
    return table;
  }

  T operator[](std::size_t index) const { return detail::load_word<T>(data_ + 4 * index); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  bool is_borrowed() const { return borrowed_; }
  WordSpan<T> view() const { return WordSpan<T>(data_, len_); }
  typename WordSpan<T>::Iterator begin() const { return view().begin(); }
  typename WordSpan<T>::Iterator end() const { return view().end(); }
  WordSpan<T> subspan(std::size_t offset, std::size_t len) const { return view().subspan(offset, len); }

  // ---- Changes (owned tables only) ----
  void assign(std::size_t len, T value) {
    owned().assign(len, value);
    sync();
  }
  void resize(std::size_t len, T value = T()) {
    owned().resize(len, value);
    sync();
  }
  void push_back(T value) {
    owned().push_back(value);
    sync();
  }
  template <class It>
  void append(It first, It last) {
    std::vector<T>& values = owned();
    values.insert(values.end(), first, last);
    sync();
  }
  void clear() {
    owned().clear();
    sync();
  }
  void shrink_to_fit() {
    if (borrowed_) return;
    owned_.shrink_to_fit();
    sync();
  }
  void set(std::size_t index, T value) { owned()[index] = value; }
  // The values for changing in place.
  std::span<T> values_mut() { return owned(); }

  bool operator==(const WordTable& other) const {
    if (len_ != other.len_) return false;
    return len_ == 0 || std::memcmp(data_, other.data_, 4 * len_) == 0;
  }

 private:
  std::vector<T>& owned() {
    if (borrowed_) platform::fatal_internal_error("a DFA table loaded from bytes cannot be changed");
    return owned_;
  }
  void sync() {
    data_ = reinterpret_cast<const std::uint8_t*>(owned_.data());
    len_ = owned_.size();
  }

  std::vector<T> owned_;
  const std::uint8_t* data_ = nullptr;
  std::size_t len_ = 0;
  bool borrowed_ = false;
};

}  // namespace zk::regex::dfa
