// The one error of file selection and walking, and the list that gathers
// such errors while a piece of work goes on regardless.
//
// An `IgnoreError` is a tagged union of nine variants. Context is added by
// wrapping: a path, a line number or a walk depth around an inner error, each
// wrapper owning its inner error alone. The display is what users read after
// "zk: "; depth wrappers never show. There is no separate cause chain: the
// display is the whole message. Values are moved from the code that finds
// them to the code that reports them; copies are deep.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_tree.h"
#include "platform/io_error.h"

namespace zk::ignore {

class IgnoreError {
 public:
  // The variants; the position is the variant code.
  enum class Kind : std::uint8_t {
    Partial,
    WithLineNumber,
    WithPath,
    WithDepth,
    Loop,
    Io,
    Glob,
    UnrecognizedFileType,
    InvalidDefinition,
  };

  // Several errors, in the order they were collected.
  static IgnoreError partial(std::vector<IgnoreError> errors);
  // `inner` on line `line` (1-based) of an ignore file.
  static IgnoreError with_line_number(std::uint64_t line, IgnoreError inner);
  // A file system loop: `child` leads back to its ancestor `ancestor`.
  static IgnoreError loop(std::string ancestor, std::string child);
  // An I/O error.
  static IgnoreError io(platform::IoError error);
  // A glob that did not compile: the glob (or ignore-file line) when the
  // failure belongs to one, and the glob error's display.
  static IgnoreError glob(std::optional<std::string> glob, std::string err);
  // A selected file type that is not defined.
  static IgnoreError unrecognized_file_type(std::string name);
  // A malformed file-type definition.
  static IgnoreError invalid_definition();
  // An error of the recursive directory iterator: a loop inside its depth,
  // an I/O error inside its depth and then its path when it has one
  // (defined with the walk entries).
  static IgnoreError from_iterator_error(platform::DirectoryTreeError error);

  IgnoreError(const IgnoreError& other);
  IgnoreError& operator=(const IgnoreError& other);
  IgnoreError(IgnoreError&&) noexcept = default;
  IgnoreError& operator=(IgnoreError&&) noexcept = default;
  ~IgnoreError();

  // This error inside `WithPath` with a copy of `path`.
  IgnoreError with_path(std::string_view path) &&;
  // This error inside `WithDepth` with `depth`.
  IgnoreError with_depth(std::uint64_t depth) &&;
  // This error inside `WithLineNumber` with `line`, that inside `WithPath`
  // with `path` unless `path` is empty.
  IgnoreError at_line(std::string_view path, std::uint64_t line) &&;

  Kind kind() const { return kind_; }
  // Partial: the errors, in order; empty for every other variant.
  const std::vector<IgnoreError>& errors() const { return errors_; }
  // WithLineNumber, WithPath, WithDepth: the inner error; null otherwise.
  const IgnoreError* inner() const { return inner_.get(); }
  // WithLineNumber: the line; WithDepth: the depth; 0 otherwise.
  std::uint64_t line() const { return kind_ == Kind::WithLineNumber ? number_ : 0; }
  std::uint64_t depth() const { return kind_ == Kind::WithDepth ? number_ : 0; }
  // WithPath: the path; empty otherwise.
  const std::string& path() const { return kind_ == Kind::WithPath ? first_ : no_text(); }
  // Loop: the ancestor reached again, and the child that leads back to it;
  // empty otherwise.
  const std::string& ancestor() const { return kind_ == Kind::Loop ? first_ : no_text(); }
  const std::string& child() const { return kind_ == Kind::Loop ? second_ : no_text(); }
  // Io: the I/O error; null otherwise.
  const platform::IoError* io_error() const { return io_ ? &*io_ : nullptr; }
  // Glob: the failing glob text, when there is one.
  std::optional<std::string_view> glob_text() const;
  // Glob: the error text; UnrecognizedFileType: the type name; empty
  // otherwise.
  const std::string& message() const {
    return kind_ == Kind::Glob || kind_ == Kind::UnrecognizedFileType ? second_ : no_text();
  }

  // Whether the error is at heart an I/O error: Io, a wrapper around one,
  // or a Partial of exactly one such error.
  bool is_io() const;

  // The display text (wrappers by depth are transparent; a Partial puts
  // each inner text on its own line).
  std::string display() const;
  void append_display(std::string& out) const;
  // A short fixed text naming the variant; wrappers and Io give a generic one.
  std::string_view description() const;
  // The variant name and its payload, fields by name.
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  explicit IgnoreError(Kind kind) : kind_(kind) {}
  static const std::string& no_text();

  Kind kind_;
  bool has_glob_ = false;
  std::uint64_t number_ = 0;
  std::string first_;
  std::string second_;
  std::optional<platform::IoError> io_;
  std::unique_ptr<IgnoreError> inner_;
  std::vector<IgnoreError> errors_;
};

// Errors collected during one piece of work, handed on as one optional error.
class PartialErrorList {
 public:
  // Appends `error`.
  void push(IgnoreError error) { errors_.push_back(std::move(error)); }
  // Appends `error` when there is one.
  void push_if_some(std::optional<IgnoreError> error);
  // Appends `error` when there is one and it is not at heart an I/O error;
  // readers of ignore files that may not exist stay silent so.
  void push_unless_io(std::optional<IgnoreError> error);
  bool empty() const { return errors_.empty(); }
  std::size_t size() const { return errors_.size(); }
  // Nothing for an empty list, the error itself for one, else a Partial.
  std::optional<IgnoreError> into_error() &&;

 private:
  std::vector<IgnoreError> errors_;
};

}  // namespace zk::ignore
