// The one result type of the tree: a value or an error, for operations that
// fail with a value instead of an exception.
//
// `Result<T, E>` holds exactly one of the two; `Result<void, E>` holds an
// error or nothing. An error is made with `Err{e}` (or `make_err(e)`), so a
// value and an error of the same type can never be confused. Asking for the
// alternative not held is a broken invariant of the caller: it stops through
// `fatal_internal_error`, never by an exception.
#pragma once

#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/fatal.h"

namespace zk::platform {

// An error on its way into a Result.
template <typename E>
struct Err {
  E error;
};

// Wraps `error` for returning as the error of a Result.
template <typename E>
Err<E> make_err(E error) {
  return Err<E>{std::move(error)};
}

// A value of type T or an error of type E.
//
// Held in a tagged union rather than a std::variant: the search loops make
// and drop one of these per line, and the tag test inlines where a
// variant's reset is an out-of-line call.
template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : ok_(true) { new (storage_) T(std::move(value)); }
  Result(Err<E> error) : ok_(false) { new (storage_) E(std::move(error.error)); }

  Result(const Result& other) : ok_(other.ok_) { construct_from(other); }
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_constructible_v<E>)
      : ok_(other.ok_) {
    construct_from(std::move(other));
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      destroy();
      ok_ = other.ok_;
      construct_from(other);
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T> &&
                                             std::is_nothrow_move_constructible_v<E>) {
    if (this != &other) {
      destroy();
      ok_ = other.ok_;
      construct_from(std::move(other));
    }
    return *this;
  }
  ~Result() { destroy(); }

  // True when a value is held.
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  // The held value; stops when an error is held.
  T& value() & { return *value_slot(); }
  const T& value() const& { return *value_slot(); }
  T&& value() && { return std::move(*value_slot()); }
  // The held error; stops when a value is held.
  E& error() & { return *error_slot(); }
  const E& error() const& { return *error_slot(); }
  E&& error() && { return std::move(*error_slot()); }

  // Moves the error out, to be returned as a result of another type.
  Err<E> take_error() && { return Err<E>{std::move(*error_slot())}; }

 private:
  T* value_ptr() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* value_ptr() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  E* error_ptr() { return std::launder(reinterpret_cast<E*>(storage_)); }
  const E* error_ptr() const { return std::launder(reinterpret_cast<const E*>(storage_)); }

  // Makes the alternative `ok_` names from `other`'s, which holds the same.
  // The error paths stay out of line so that the value paths inline.
  void construct_from(const Result& other) {
    if (ok_) {
      new (storage_) T(*other.value_ptr());
    } else {
      copy_error_from(other);
    }
  }
  void construct_from(Result&& other) {
    if (ok_) {
      new (storage_) T(std::move(*other.value_ptr()));
    } else {
      move_error_from(other);
    }
  }
  void destroy() {
    if (ok_) {
      value_ptr()->~T();
    } else {
      destroy_error();
    }
  }
  [[gnu::noinline, gnu::cold]] void copy_error_from(const Result& other) { new (storage_) E(*other.error_ptr()); }
  [[gnu::noinline, gnu::cold]] void move_error_from(Result& other) { new (storage_) E(std::move(*other.error_ptr())); }
  [[gnu::noinline, gnu::cold]] void destroy_error() { error_ptr()->~E(); }

  T* value_slot() {
    if (!ok_) fatal_internal_error("Result::value() called on a result holding an error");
    return value_ptr();
  }
  const T* value_slot() const {
    if (!ok_) fatal_internal_error("Result::value() called on a result holding an error");
    return value_ptr();
  }
  E* error_slot() {
    if (ok_) fatal_internal_error("Result::error() called on a result holding a value");
    return error_ptr();
  }
  const E* error_slot() const {
    if (ok_) fatal_internal_error("Result::error() called on a result holding a value");
    return error_ptr();
  }

  alignas(T) alignas(E) unsigned char storage_[sizeof(T) > sizeof(E) ? sizeof(T) : sizeof(E)];
  bool ok_;
};

// Success without a value, or an error of type E.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Err<E> error) : error_(std::move(error.error)) {}

  // True when no error is held.
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The held error; stops when none is held.
  E& error() & { return *error_slot(); }
  const E& error() const& { return *error_slot(); }
  E&& error() && { return std::move(*error_slot()); }

  Err<E> take_error() && { return Err<E>{std::move(*error_slot())}; }

 private:
  E* error_slot() {
    if (!error_.has_value()) fatal_internal_error("Result::error() called on a successful result");
    return &*error_;
  }
  const E* error_slot() const {
    if (!error_.has_value()) fatal_internal_error("Result::error() called on a successful result");
    return &*error_;
  }

  std::optional<E> error_;
};

}  // namespace zk::platform
