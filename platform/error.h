// The program's general error value: a message and, optionally, the error
// that caused it, so that a failure deep down reaches the top level with
// every layer's context.
//
// An `Error` is immutable once made; copies share their causes. Its display
// is the whole chain, outermost first, joined by ": ". The chain can be
// walked link by link, and searched for an I/O error of a given kind (a
// broken pipe anywhere in it ends the program quietly). Walking, display and
// destruction never recurse, however long the chain.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace zk::platform {

class Error {
 public:
  // An error whose whole display is `message`.
  explicit Error(std::string message);
  // An error whose display is `message`, ": " and the display of `cause`.
  Error(std::string message, Error cause);
  // An error whose message is the display of `io`, which it keeps so that
  // the chain can be searched for it.
  static Error from_io(IoError io);
  Error(const Error&) = default;
  Error(Error&&) noexcept = default;
  Error& operator=(const Error&) = default;
  Error& operator=(Error&&) noexcept = default;
  ~Error();

  // This error as the cause of a new outer error with the message `context`.
  Error context(std::string context) &&;
  Error context(std::string context) const&;

  // This link's own message, without its causes.
  const std::string& message() const { return message_; }
  // The next link of the chain, or null at its end.
  const Error* cause() const { return cause_.get(); }
  // The I/O error this link was made from, if any.
  const IoError* io_error() const { return io_ ? &*io_ : nullptr; }

  // The first I/O error of kind `kind` in the chain, looking also into I/O
  // errors that carry an Error chain of their own; null when there is none.
  const IoError* find_io_error(IoErrorKind kind) const;
  // Whether a broken pipe stands anywhere in the chain.
  bool has_broken_pipe() const { return find_io_error(IoErrorKind::BrokenPipe) != nullptr; }

  // The chain's display: "outermost: cause: cause".
  std::string display() const;
  void append_display(std::string& out) const;
  // The debug form: every link's message quoted, as in
  // Error { message: "a", cause: Error { message: "b" } }.
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  std::string message_;
  std::optional<IoError> io_;
  // Never changed after construction except by the destructor, which
  // unlinks causes it alone still holds.
  std::shared_ptr<Error> cause_;
};

}  // namespace zk::platform
