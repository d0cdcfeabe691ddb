// The program's one I/O error value.
//
// An `IoError` has a kind and one of three sources: an operating-system error
// number (its display is the C library's text for the number followed by
// " (os error N)"), a message of our own (its display is the message), or
// another error that it carries (its display is that error's display; the
// carried error can be asked for again by its type). Values are cheap to copy:
// a carried error is immutable and shared between copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zk::platform {

// What went wrong, as far as callers need to tell errors apart.
enum class IoErrorKind : std::uint8_t {
  Other,
  BrokenPipe,
  Interrupted,
  WriteZero,
  InvalidData,
  NotFound,
  PermissionDenied,
};

// The kind's name, as in "BrokenPipe".
std::string_view io_error_kind_name(IoErrorKind kind);

// The kind an operating-system error number belongs to: broken pipe,
// interruption, a missing entry and refused permission have kinds of their
// own, every other number is Other.
IoErrorKind io_error_kind_of_os_code(int code);

// An error that an IoError can carry. Implementations give the display text
// and, optionally, a debug form (the display text by default).
class CarriedError {
 public:
  virtual ~CarriedError() = default;
  virtual void append_display(std::string& out) const = 0;
  virtual void append_debug(std::string& out) const { append_display(out); }
};

namespace detail {
// Holds a carried value of type T, which offers `std::string display() const`
// or `void append_display(std::string&) const`, and optionally
// `void append_debug(std::string&) const`.
template <typename T>
class CarriedValue final : public CarriedError {
 public:
  explicit CarriedValue(T value) : value_(std::move(value)) {}
  const T& value() const { return value_; }
  void append_display(std::string& out) const override {
    if constexpr (requires(const T& v, std::string& s) { v.append_display(s); }) {
      value_.append_display(out);
    } else {
      out += value_.display();
    }
  }
  void append_debug(std::string& out) const override {
    if constexpr (requires(const T& v, std::string& s) { v.append_debug(s); }) {
      value_.append_debug(out);
    } else {
      append_display(out);
    }
  }

 private:
  T value_;
};
}  // namespace detail

class IoError {
 public:
  // The error of an operating-system error number; its kind follows from the
  // number.
  static IoError from_os_code(int code);
  // The error of the calling thread's current errno.
  static IoError last_os_error();
  // An error of the given kind whose display is `message`.
  static IoError with_message(IoErrorKind kind, std::string message);
  // An error of kind Other whose display is `message`.
  static IoError other(std::string message) { return with_message(IoErrorKind::Other, std::move(message)); }
  // An error of the given kind carrying `value`; its display is the value's.
  template <typename T>
  static IoError carrying(IoErrorKind kind, T value) {
    return IoError(kind, std::make_shared<const detail::CarriedValue<T>>(std::move(value)));
  }

  IoErrorKind kind() const { return kind_; }
  // The operating-system error number, for errors made from one.
  std::optional<int> os_code() const;
  // The carried error, for errors that carry one; null otherwise.
  const CarriedError* carried() const { return carried_.get(); }
  // The carried value when it has type T; null otherwise.
  template <typename T>
  const T* carried_as() const {
    const auto* holder = dynamic_cast<const detail::CarriedValue<T>*>(carried_.get());
    return holder == nullptr ? nullptr : &holder->value();
  }

  // The display text: "<C library text> (os error N)", the message, or the
  // carried error's display.
  std::string display() const;
  void append_display(std::string& out) const;
  // The debug form: the kind and the source, as in
  // "IoError { kind: NotFound, os error 2: No such file or directory }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  enum class Source : std::uint8_t { Os, Message, Carried };
  IoError(IoErrorKind kind, int code) : kind_(kind), source_(Source::Os), os_code_(code) {}
  IoError(IoErrorKind kind, std::string message)
      : kind_(kind), source_(Source::Message), message_(std::move(message)) {}
  IoError(IoErrorKind kind, std::shared_ptr<const CarriedError> carried)
      : kind_(kind), source_(Source::Carried), carried_(std::move(carried)) {}

  IoErrorKind kind_;
  Source source_;
  int os_code_ = 0;
  std::string message_;
  std::shared_ptr<const CarriedError> carried_;
};

// The C library's text for an operating-system error number.
std::string os_error_text(int code);

}  // namespace zk::platform
