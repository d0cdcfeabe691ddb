/*
 * Keeps a sliding window over one growable byte vector. Each fill rolls unconsumed bytes to the
 * front, then alternates grow() and a read until take_read() finds a reason to stop: a terminator,
 * a quitting binary byte or the end of input. Callers then take bytes off the front with
 * consume(), which also advances the absolute offset.
 */
#include "searcher/line_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zk::searcher {

platform::IoError line_buffer_limit_error(std::uint64_t limit) {
  return platform::IoError::other("configured allocation limit (" + std::to_string(limit) + ") exceeded");
}

LineBuffer::LineBuffer(std::uint64_t capacity, BufferGrowth growth, BinaryPolicy binary, std::uint8_t line_term)
    : growth_(growth),
      capacity_(capacity),
      binary_(binary),
      line_term_(line_term),
      bytes_(static_cast<std::size_t>(capacity), '\0') {}

void LineBuffer::clear() {
  pos_ = 0;
  last_lineterm_ = 0;
  end_ = 0;
  absolute_byte_offset_ = 0;
  binary_byte_offset_.reset();
}

void LineBuffer::consume(std::size_t amount) {
  if (amount > last_lineterm_ - pos_) {
    platform::fatal_internal_error("line buffer: consumed more than the searchable bytes");
  }
  pos_ += amount;
  absolute_byte_offset_ += amount;
}

void LineBuffer::roll() {
  const std::size_t unconsumed = end_ - pos_;
  if (unconsumed > 0 && pos_ > 0) {
    std::memmove(bytes_.data(), bytes_.data() + pos_, unconsumed);
  }
  pos_ = 0;
  // The window covers a partial line too until take_read() sets its real end.
  last_lineterm_ = unconsumed;
  end_ = unconsumed;
}

platform::Result<void, platform::IoError> LineBuffer::grow() {
  if (end_ < bytes_.size()) return {};
  std::uint64_t increment = 2 * std::max<std::uint64_t>(1, bytes_.size());
  if (growth_.bounded) {
    // With capacity 4 and allowance 10, the length goes 4, 12, then 14 (24 more capped to 2), and
    // the next call fails.
    const std::uint64_t used = bytes_.size() - capacity_;
    if (used == growth_.allowance) {
      return platform::make_err(line_buffer_limit_error(capacity_ + growth_.allowance));
    }
    increment = std::min(increment, growth_.allowance - used);
  }
  bytes_.resize(bytes_.size() + static_cast<std::size_t>(increment), '\0');
  if (end_ >= bytes_.size()) {
    platform::fatal_internal_error("line buffer: a full buffer did not grow");
  }
  return {};
}

bool LineBuffer::take_read(std::size_t n, bool& answer) {
  if (n == 0) {
    // The end of input also closes an unterminated last line.
    last_lineterm_ = end_;
    answer = pos_ < last_lineterm_;
    return true;
  }
  if (n > bytes_.size() - end_) {
    platform::fatal_internal_error("line buffer: a read returned more bytes than the free space");
  }
  const std::size_t old_end = end_;
  end_ += n;
  const std::span<char> fresh(bytes_.data() + old_end, n);
  switch (binary_.kind) {
    case BinaryKind::Quit:
      if (const std::optional<std::size_t> i = find_byte(std::string_view(fresh.data(), n), binary_.byte)) {
        end_ = old_end + *i;
        last_lineterm_ = end_;
        // The absolute offset belongs to pos_, which roll() has set to 0, so indexes into bytes_
        // add to it directly.
        binary_byte_offset_ = absolute_byte_offset_ + old_end + *i;
        answer = pos_ < end_;
        return true;
      }
      break;
    case BinaryKind::Convert:
      if (const std::optional<std::size_t> i = replace_binary_bytes(fresh, binary_.byte, line_term_)) {
        if (!binary_byte_offset_) binary_byte_offset_ = absolute_byte_offset_ + old_end + *i;
      }
      break;
    case BinaryKind::None:
      break;
  }
  // Runs after the conversion, so a replaced byte ends a line as well.
  if (const std::optional<std::size_t> j = find_last_byte(std::string_view(fresh.data(), n), line_term_)) {
    last_lineterm_ = old_end + *j + 1;
    answer = true;
    return true;
  }
  return false;
}

}  // namespace zk::searcher
