// A value or an error: the result type of literal-search builds and searches.
#pragma once

#include <utility>
#include <variant>

namespace zk::literal {

template <class T, class E>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(E error) : value_(std::move(error)) {}

  bool ok() const { return value_.index() == 0; }
  // The held value or error; asking for the one not held is a caller's
  // broken invariant (std::get throws and the program stops).
  const T& value() const { return std::get<0>(value_); }
  T& value() { return std::get<0>(value_); }
  const E& error() const { return std::get<1>(value_); }

 private:
  std::variant<T, E> value_;
};

}  // namespace zk::literal
