// The one result type of the tree: a value or an error, for operations that
// fail with a value instead of an exception.
//
// `Result<T, E>` holds exactly one of the two; `Result<void, E>` holds an
// error or nothing. An error is made with `Err{e}` (or `make_err(e)`), so a
// value and an error of the same type can never be confused. Asking for the
// alternative not held is a broken invariant of the caller: it stops through
// `fatal_internal_error`, never by an exception.
#pragma once

#include <optional>
#include <utility>
#include <variant>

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
template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> error) : storage_(std::in_place_index<1>, std::move(error.error)) {}

  // True when a value is held.
  bool ok() const { return storage_.index() == 0; }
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
  T* value_slot() {
    T* slot = std::get_if<0>(&storage_);
    if (slot == nullptr) fatal_internal_error("Result::value() called on a result holding an error");
    return slot;
  }
  const T* value_slot() const {
    const T* slot = std::get_if<0>(&storage_);
    if (slot == nullptr) fatal_internal_error("Result::value() called on a result holding an error");
    return slot;
  }
  E* error_slot() {
    E* slot = std::get_if<1>(&storage_);
    if (slot == nullptr) fatal_internal_error("Result::error() called on a result holding a value");
    return slot;
  }
  const E* error_slot() const {
    const E* slot = std::get_if<1>(&storage_);
    if (slot == nullptr) fatal_internal_error("Result::error() called on a result holding a value");
    return slot;
  }

  std::variant<T, E> storage_;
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
