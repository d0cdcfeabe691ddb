// Patterns as text: the UTF-8 check of one pattern's bytes, and pattern
// lists read one per line from a file or from standard input.
//
// A list is read through an 8 KiB buffer and split at each "\n"; a final
// piece after the last "\n" is a line when it is not empty. Each line loses
// one trailing "\n" or "\r\n" (a lone "\r" stays) and must be valid UTF-8;
// an empty line is an empty pattern. The first bad line or read error ends
// the reading, and nothing read before it is kept. Every failure is an I/O
// error of kind Other whose message says where: "path:" or "<stdin>:" in
// front, then the line number and the pattern's problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::cli {

// A pattern whose bytes are not valid UTF-8: the bytes in escaped form and
// the length of their longest valid prefix.
struct PatternUtf8Error {
  std::string escaped;
  std::size_t valid_up_to = 0;

  // "found invalid UTF-8 in pattern at byte offset {valid_up_to}: {escaped}
  // (disable Unicode mode and use hex escape sequences to match arbitrary
  // bytes in a pattern, e.g., '(?-u)\xFF')".
  std::string display() const;
  void append_display(std::string& out) const;
};

// The pattern text of `bytes`: the same bytes when they are valid UTF-8.
platform::Result<std::string, PatternUtf8Error> bytes_to_pattern(std::string_view bytes);

// The step of both readers for one line (with its terminator, if any):
// counts it in `line_number`, strips the terminator and appends the pattern
// to `patterns`. A bad line fails with "{line number}: {PatternUtf8Error}".
platform::Result<void, platform::IoError> patterns_from_file_line(std::string_view line,
                                                                  std::uint64_t& line_number,
                                                                  std::vector<std::string>& patterns);

// The patterns of the file at `path` (bytes), one per line. Fails with
// "{path}: {error}" when the file cannot be opened and "{path}:{error}" when
// reading fails or a line is not UTF-8.
platform::Result<std::vector<std::string>, platform::IoError> patterns_from_file(std::string_view path);

// The patterns of standard input, one per line, read under the standard
// input lock. Fails with "<stdin>:{error}".
platform::Result<std::vector<std::string>, platform::IoError> patterns_from_stdin();

}  // namespace zk::cli
