// The byte-counting writer the printers write through.
//
// It wraps the real output (a `PrintBuffer` or a `StdoutStream`) and counts
// the bytes the output accepts: `file_count` since the last `start_file`,
// `earlier_total` before it. Only the write operations count; colour and
// hyperlink requests go to the wrapped writer directly (through `inner`), so
// their sequences are never counted. `write_all` retries interrupted writes,
// turns a write that accepts nothing into "failed to write whole buffer",
// and passes every other error through, leaving earlier bytes counted. Every
// addition to a count is checked; an overflow is a broken invariant. Owned
// by one thread, with its printer.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color_writer.h"

namespace zk::printer {

template <ColorWriter W>
class CountingWriter {
 public:
  // Wraps `inner`, with both counts 0.
  explicit CountingWriter(W inner) : inner_(std::move(inner)) {}

  // One write of the wrapped writer; counts and returns what it accepted.
  // An empty slice calls nothing.
  platform::Result<std::size_t, platform::IoError> write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::size_t{0};
    auto written = inner_.write(bytes);
    if (written.ok()) count(written.value());
    return written;
  }

  // Writes all of `bytes`.
  platform::Result<void, platform::IoError> write_all(std::span<const std::uint8_t> bytes) {
    return write_all_to(inner_, bytes, [this](std::size_t n) { count(n); });
  }
  platform::Result<void, platform::IoError> write_all(std::string_view text) { return write_all(byte_span(text)); }

  // Writes each piece in turn with `write_all`, stopping at the first error.
  // A piece is text (anything convertible to std::string_view), a byte
  // slice, or an integer, written in decimal.
  template <typename... Pieces>
  platform::Result<void, platform::IoError> write_formatted(const Pieces&... pieces) {
    platform::Result<void, platform::IoError> result;
    ((result.ok() ? void(result = write_piece(pieces)) : void()), ...);
    return result;
  }

  // Flushes the wrapped writer; counts nothing.
  platform::Result<void, platform::IoError> flush() { return inner_.flush(); }

  // The wrapped writer, for colour and hyperlink requests and questions.
  W& inner() { return inner_; }
  const W& inner() const { return inner_; }

  std::uint64_t file_count() const { return file_count_; }
  std::uint64_t earlier_total() const { return earlier_total_; }

  // Starts a file: earlier_total += file_count, file_count = 0.
  void start_file() {
    if (earlier_total_ > UINT64_MAX - file_count_) {
      platform::fatal_internal_error("CountingWriter: earlier_total overflow");
    }
    earlier_total_ += file_count_;
    file_count_ = 0;
  }

 private:
  void count(std::size_t n) {
    if (file_count_ > UINT64_MAX - n) platform::fatal_internal_error("CountingWriter: file_count overflow");
    file_count_ += n;
  }

  template <typename Piece>
  platform::Result<void, platform::IoError> write_piece(const Piece& piece) {
    if constexpr (std::is_convertible_v<const Piece&, std::string_view>) {
      return write_all(std::string_view(piece));
    } else if constexpr (std::is_convertible_v<const Piece&, std::span<const std::uint8_t>>) {
      return write_all(std::span<const std::uint8_t>(piece));
    } else {
      static_assert(std::is_integral_v<Piece> && !std::is_same_v<Piece, bool>,
                    "a formatted piece is text, bytes or an integer");
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, piece).ptr;
      return write_all(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
  }

  W inner_;
  std::uint64_t file_count_ = 0;
  std::uint64_t earlier_total_ = 0;
};

}  // namespace zk::printer
