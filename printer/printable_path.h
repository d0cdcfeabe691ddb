// A file's path as the printers print it.
//
// On this platform a path is a byte string and is printed as it is: no
// conversion, whatever its encoding. With a path separator configured,
// every "/" becomes that byte; a backslash is an ordinary file-name byte
// here, so it stays (replacing it would print another name). The path as
// given is kept beside the printed bytes for the link form of hyperlinks,
// which is resolved through the file system only when a link is written,
// and at most once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printer/hyperlink.h"

namespace zk::printer {

class PrintablePath {
 public:
  // The path as given, printed unchanged.
  explicit PrintablePath(std::string_view path) : bytes_(path), source_path_(path) {}

  // With a byte, every "/" of the printed bytes becomes it; without one,
  // nothing changes. Returns this path for chaining.
  PrintablePath& with_separator(std::optional<std::uint8_t> separator);

  // The bytes to print.
  std::string_view bytes() const { return bytes_; }
  // The path that was passed in, unchanged.
  std::string_view source_path() const { return source_path_; }

  // The link form of the path, computed from the source path on the first
  // call and kept; null when it cannot be made (the file is gone, or its
  // canonical form is not UTF-8). Not thread-safe: a path belongs to one
  // printer's thread.
  const HyperlinkPath* as_hyperlink() const;

 private:
  std::string bytes_;
  std::string source_path_;
  // The link form, once asked for: a cache behind a logically const query.
  mutable bool hyperlink_computed_ = false;
  mutable std::optional<HyperlinkPath> hyperlink_path_;
};

}  // namespace zk::printer
