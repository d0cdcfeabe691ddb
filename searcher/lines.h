// Line utilities shared by the search core and the printers: counting
// terminators, finding the start of a line some lines back, replacing binary
// bytes, and stepping through the lines of a byte range.
//
// Every scan is one of the vectorised byte searches (first, last or count of
// one byte value), so the cost per byte is that of the byte search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "literal/bytesearch/bytesearch.h"
#include "platform/fatal.h"

namespace zk::searcher {

// Bytes [start, end) of `bytes`; a range outside them is a broken
// invariant. Cheaper than substr in per-line loops: no exception path, so it
// inlines.
inline std::string_view slice(std::string_view bytes, std::size_t start, std::size_t end) {
  if (start > end || end > bytes.size()) platform::fatal_internal_error("assertion failed: start <= end");
  return std::string_view(bytes.data() + start, end - start);
}

// The offset in `bytes` of the first `byte`, or none.
inline std::optional<std::size_t> find_byte(std::string_view bytes, std::uint8_t byte) {
  const auto* start = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::uint8_t* found = literal::bytesearch::memchr_fwd(byte, start, start + bytes.size());
  if (found == nullptr) return std::nullopt;
  return static_cast<std::size_t>(found - start);
}
// The offset in `bytes` of the last `byte`, or none.
std::optional<std::size_t> find_last_byte(std::string_view bytes, std::uint8_t byte);

// The number of `terminator` bytes in `bytes`.
std::uint64_t count_terminators(std::string_view bytes, std::uint8_t terminator);

// Replaces every `find` in `bytes` by `replace`. Answers the offset of the
// first byte replaced, or none when nothing was (always none when the two
// bytes are equal).
std::optional<std::size_t> replace_binary_bytes(std::span<char> bytes, std::uint8_t find, std::uint8_t replace);

// The start of the line `count` lines before the last line of `bytes`: count
// 0 is the start of the last line (a final terminator opens no new line), and
// a count reaching past the first line gives 0.
std::size_t preceding_lines_start(std::string_view bytes, std::uint8_t terminator, std::uint64_t count);

// Steps through lines of a byte range given at each step, between a position
// and a window end: each line with its terminator, the last one possibly
// without.
class LineStepper {
 public:
  // Lines of [start, end) of the ranges handed to next_line; a start after
  // the end is a broken invariant.
  LineStepper(std::uint8_t terminator, std::size_t start, std::size_t end)
      : terminator_(terminator), position_(start), end_(end) {
    if (start > end) platform::fatal_internal_error("assertion failed: m.0 <= m.1");
  }

  // The next line of `bytes` as its [start, end) offsets, or none at the end
  // of the window.
  std::optional<std::pair<std::size_t, std::size_t>> next_line(std::string_view bytes);

 private:
  std::uint8_t terminator_;
  std::size_t position_;
  std::size_t end_;
};

// The lines of one byte string, each with its terminator, the last one
// possibly without.
class TerminatedLines {
 public:
  TerminatedLines(std::string_view bytes, std::uint8_t terminator)
      : bytes_(bytes), stepper_(terminator, 0, bytes.size()) {}

  // The next line, or none after the last.
  std::optional<std::string_view> next();

 private:
  std::string_view bytes_;
  LineStepper stepper_;
};

}  // namespace zk::searcher
