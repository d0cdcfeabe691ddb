// Whole reads: an input read to its end into one byte string, for the
// multi-line search, which needs the whole haystack in memory.
//
// Without a bound the string grows geometrically from whatever room it
// already has (a caller that knows the size reserves it first, so a read of
// that many bytes never reallocates and the peak memory is the input's size).
// With a bound it starts at min(bound, 64 KiB) and doubles up to the bound;
// filling it to the bound fails with the line buffer's limit error, so an
// input of exactly the bound's size fails like any larger one. Interrupted
// reads are retried; every other read error is returned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"
#include "searcher/line_buffer.h"

namespace zk::searcher {

// The first size of a bounded whole read.
inline constexpr std::uint64_t kWholeReadInitialSize = 65536;

// Appends everything `reader` delivers to `out`, which keeps the bytes read
// before an error.
template <platform::ByteReader R>
platform::Result<void, platform::IoError> read_to_end(R& reader, std::string& out) {
  // Each read gets at most this much fresh room, so the zeroing that making
  // room costs stays in cache right before the read overwrites it.
  constexpr std::size_t kMaxReadRoom = std::size_t{1} << 20;
  constexpr std::size_t kMinGrowth = 8192;
  for (;;) {
    const std::size_t start = out.size();
    if (out.capacity() == start) out.reserve(start + std::max(start, kMinGrowth));
    const std::size_t room = std::min(out.capacity() - start, kMaxReadRoom);
    out.resize(start + room);
    platform::Result<std::size_t, platform::IoError> read = reader.read(std::span<char>(out.data() + start, room));
    if (!read.ok()) {
      out.resize(start);
      if (read.error().kind() == platform::IoErrorKind::Interrupted) continue;
      return std::move(read).take_error();
    }
    out.resize(start + read.value());
    if (read.value() == 0) return {};
  }
}

// Replaces `out` by everything `reader` delivers, or fails with the limit
// error showing `limit` when the input holds `limit` bytes or more.
template <platform::ByteReader R>
platform::Result<void, platform::IoError> read_to_end_bounded(R& reader, std::uint64_t limit, std::string& out) {
  out.clear();
  if (limit == 0) return platform::make_err(line_buffer_limit_error(0));
  out.resize(static_cast<std::size_t>(std::min(limit, kWholeReadInitialSize)), '\0');
  std::size_t filled = 0;
  for (;;) {
    platform::Result<std::size_t, platform::IoError> read =
        reader.read(std::span<char>(out.data() + filled, out.size() - filled));
    if (!read.ok()) {
      if (read.error().kind() == platform::IoErrorKind::Interrupted) continue;
      out.resize(filled);
      return std::move(read).take_error();
    }
    if (read.value() == 0) {
      out.resize(filled);
      return {};
    }
    filled += read.value();
    if (filled == out.size()) {
      if (out.size() == limit) {
        return platform::make_err(line_buffer_limit_error(limit));
      }
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * std::uint64_t{out.size()}, limit)), '\0');
    }
  }
}

}  // namespace zk::searcher
