// A walker thread's in-memory output buffer, printed whole after each file.
//
// Two forms: plain bytes, which ignores colour and hyperlink requests, and
// bytes with ANSI sequences. Every write appends to the byte vector and
// never fails. Owned by one thread; emptied by its owner before each file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color.h"
#include "printer/color_writer.h"

namespace zk::printer {

class PrintBuffer {
 public:
  // A buffer that writes no colour.
  static PrintBuffer plain() { return PrintBuffer(false); }
  // A buffer that writes ANSI sequences.
  static PrintBuffer ansi() { return PrintBuffer(true); }
  // The form for a colour choice: ANSI when a writer of that choice writes
  // ANSI sequences (`color_choice_writes_ansi`), else plain.
  static PrintBuffer for_choice(ColorChoice choice) { return PrintBuffer(color_choice_writes_ansi(choice)); }

  // Appends all of `bytes` and returns their number.
  platform::Result<std::size_t, platform::IoError> write(std::span<const std::uint8_t> bytes) {
    append(bytes);
    return bytes.size();
  }
  void append(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // Nothing to flush.
  platform::Result<void, platform::IoError> flush() { return {}; }

  bool supports_color() const { return state_.writes_ansi(); }
  bool writes_ansi() const { return state_.writes_ansi(); }
  bool supports_hyperlinks() const { return state_.writes_ansi(); }

  platform::Result<void, platform::IoError> set_color(const ColorSpec& spec) {
    std::array<char, kMaxColorSequenceLength> scratch;
    append(byte_span(state_.set_color(spec, scratch)));
    return {};
  }
  platform::Result<void, platform::IoError> reset_color() {
    append(byte_span(state_.reset_color()));
    return {};
  }
  platform::Result<void, platform::IoError> begin_hyperlink(std::span<const std::uint8_t> link) {
    if (!state_.writes_ansi()) return {};
    append(byte_span(kHyperlinkStartPrefix));
    append(link);
    append(byte_span(kHyperlinkStartSuffix));
    return {};
  }
  platform::Result<void, platform::IoError> end_hyperlink() {
    if (state_.writes_ansi()) append(byte_span(kHyperlinkEndSequence));
    return {};
  }

  // The bytes written since the last clear.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::string_view text() const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  }
  std::size_t size() const { return bytes_.size(); }
  // Empties the buffer, keeping its memory.
  void clear() {
    bytes_.clear();
    state_.forget();
  }

 private:
  explicit PrintBuffer(bool ansi) : state_(ansi) {}

  std::vector<std::uint8_t> bytes_;
  AnsiColorState state_;
};

static_assert(ColorWriter<PrintBuffer>);

}  // namespace zk::printer
