// What the printers require of their output writer, and the colour state
// shared by the writers that write ANSI sequences.
//
// A colour writer accepts bytes (`write` may take fewer than offered, or
// fail), flushes, tells whether it supports colour and whether it writes
// ANSI sequences, sets and resets a colour specification, and starts and
// ends terminal hyperlinks. A writer without colour support ignores the
// colour and hyperlink requests. Setting an empty spec writes nothing, and
// so does the reset that follows it: a reset writes "ESC[0m" only when a
// non-empty spec was set since the last reset.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color.h"

namespace zk::printer {

// The bytes of a text.
inline std::span<const std::uint8_t> byte_span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <typename W>
concept ColorWriter = requires(W& writer, const W& const_writer, std::span<const std::uint8_t> bytes,
                               const ColorSpec& spec) {
  { writer.write(bytes) } -> std::same_as<platform::Result<std::size_t, platform::IoError>>;
  { writer.flush() } -> std::same_as<platform::Result<void, platform::IoError>>;
  { const_writer.supports_color() } -> std::same_as<bool>;
  { const_writer.writes_ansi() } -> std::same_as<bool>;
  { const_writer.supports_hyperlinks() } -> std::same_as<bool>;
  { writer.set_color(spec) } -> std::same_as<platform::Result<void, platform::IoError>>;
  { writer.reset_color() } -> std::same_as<platform::Result<void, platform::IoError>>;
  { writer.begin_hyperlink(bytes) } -> std::same_as<platform::Result<void, platform::IoError>>;
  { writer.end_hyperlink() } -> std::same_as<platform::Result<void, platform::IoError>>;
};

// Writes all of `bytes` to `writer`, calling `accepted(n)` for every n > 0
// bytes it takes. An interrupted write is retried; a write that takes
// nothing fails with "failed to write whole buffer" (kind WriteZero); any
// other error is returned, the bytes taken before it reported already.
template <ColorWriter W, typename Accepted>
platform::Result<void, platform::IoError> write_all_to(W& writer, std::span<const std::uint8_t> bytes,
                                                       Accepted&& accepted) {
  while (!bytes.empty()) {
    auto written = writer.write(bytes);
    if (!written.ok()) {
      if (written.error().kind() == platform::IoErrorKind::Interrupted) continue;
      return std::move(written).take_error();
    }
    const std::size_t n = written.value();
    if (n == 0) {
      return platform::make_err(
          platform::IoError::with_message(platform::IoErrorKind::WriteZero, "failed to write whole buffer"));
    }
    accepted(n);
    bytes = bytes.subspan(n);
  }
  return {};
}

// The colour state of a writer: whether it writes ANSI, and whether a
// coloured piece is open. It gives the bytes each request writes.
class AnsiColorState {
 public:
  explicit AnsiColorState(bool writes_ansi) : writes_ansi_(writes_ansi) {}

  bool writes_ansi() const { return writes_ansi_; }

  // The bytes that set `spec` (held in `scratch`); empty when nothing is to
  // be written.
  std::string_view set_color(const ColorSpec& spec, std::array<char, kMaxColorSequenceLength>& scratch) {
    if (!writes_ansi_ || spec.is_empty()) return {};
    colored_ = true;
    return std::string_view(scratch.data(), color_sequence(spec, scratch));
  }

  // The bytes of the reset; empty unless a coloured piece is open.
  std::string_view reset_color() {
    if (!colored_) return {};
    colored_ = false;
    return kColorResetSequence;
  }

  // Forgets an open coloured piece (the writer's bytes were discarded).
  void forget() { colored_ = false; }

 private:
  bool writes_ansi_;
  bool colored_ = false;
};

}  // namespace zk::printer
