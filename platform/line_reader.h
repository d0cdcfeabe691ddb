// Lines of a byte stream: reads through a fixed buffer and hands over each
// line with its "\n", gathering a line longer than the buffer across reads;
// bytes after the last "\n" are a last line without one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"

namespace zk::platform {

// Calls `on_line(std::string_view line)` for every line of `reader`, in
// order; `on_line` returns Result<void, IoError>, and its first error, or the
// first read error, ends the reading and is the result. The buffer holds
// `kBufferSize` bytes.
template <std::size_t kBufferSize, ByteReader Reader, typename OnLine>
Result<void, IoError> read_lines(Reader& reader, OnLine&& on_line) {
  std::array<char, kBufferSize> buffer;
  std::string partial;  // the start of a line that a read cut off
  for (;;) {
    auto read = reader.read(buffer);
    if (!read.ok()) return std::move(read).take_error();
    if (read.value() == 0) break;
    std::string_view chunk(buffer.data(), read.value());
    for (std::size_t newline; (newline = chunk.find('\n')) != std::string_view::npos;) {
      const std::string_view line = chunk.substr(0, newline + 1);
      chunk.remove_prefix(newline + 1);
      Result<void, IoError> step;
      if (partial.empty()) {
        step = on_line(line);
      } else {
        partial.append(line);
        step = on_line(std::string_view(partial));
        partial.clear();
      }
      if (!step.ok()) return step;
    }
    partial.append(chunk);
  }
  if (!partial.empty()) return on_line(std::string_view(partial));
  return {};
}

}  // namespace zk::platform
