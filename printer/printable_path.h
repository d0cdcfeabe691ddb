// A file's path as the printers print it.
//
// On this platform a path is a byte string and is printed as it is: no
// conversion, whatever its encoding. With a path separator configured,
// every "/" becomes that byte; a backslash is an ordinary file-name byte
// here, so it stays (replacing it would print another name). The path as
// given is kept beside the printed bytes for the link form of hyperlinks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

 private:
  std::string bytes_;
  std::string source_path_;
};

}  // namespace zk::printer
