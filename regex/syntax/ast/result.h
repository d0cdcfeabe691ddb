// A small result type: a value or an error, for operations that fail with a
// value instead of an exception.
//
// `Result<T, E>` holds exactly one of the two; `Result<void, E>` holds an
// error or nothing. An error is made with `Err{e}` (or `make_err(e)`), so a
// value and an error of the same type can never be confused.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace zk::regex::syntax::ast {

template <typename E>
struct Err {
  E error;
};

template <typename E>
Err<E> make_err(E error) {
  return Err<E>{std::move(error)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> error) : storage_(std::in_place_index<1>, std::move(error.error)) {}

  bool ok() const { return storage_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Access to the held value or error; calling the wrong one is a broken
  // invariant of the caller (std::get throws and the program stops).
  T& value() & { return std::get<0>(storage_); }
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  E& error() & { return std::get<1>(storage_); }
  const E& error() const& { return std::get<1>(storage_); }
  E&& error() && { return std::get<1>(std::move(storage_)); }

  // Moves the error out, to be returned as a result of another type.
  Err<E> take_error() && { return Err<E>{std::get<1>(std::move(storage_))}; }

 private:
  std::variant<T, E> storage_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Err<E> error) : error_(std::move(error.error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

  Err<E> take_error() && { return Err<E>{*std::move(error_)}; }

 private:
  std::optional<E> error_;
};

}  // namespace zk::regex::syntax::ast
