// Standard output, line-buffered or block-buffered, with colour and
// terminal hyperlinks.
//
// Bytes collect in a buffer. The block-buffered form writes the buffer out
// when the next write would overflow it and at flush; a write at least as
// large as the buffer goes straight to the descriptor. The line-buffered
// form also writes everything up to the last "\n" of each write at once, so
// every complete line reaches the descriptor before the write returns.
// Colour sequences and hyperlinks travel through the same buffer; whether
// they are written is settled when the stream is made, from its colour
// choice (`color_choice_writes_ansi`), and never asked again. Writes
// retry interruptions; a reader that has gone gives the BrokenPipe kind
// (with the broken-pipe signal ignored). The stream remembers that a write
// to the descriptor failed, so that a caller can tell a failure of the
// output from one of the input it was reading. The stream flushes when it
// is destroyed, dropping any error. Owned by one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/color.h"
#include "printer/color_writer.h"

namespace zk::printer {

class StdoutStream {
 public:
  enum class Buffering : std::uint8_t { Line, Block };

  // Buffer sizes of the two forms.
  static constexpr std::size_t kLineBufferCapacity = 8 * 1024;
  static constexpr std::size_t kBlockBufferCapacity = 64 * 1024;

  // Standard output, flushed at every line end.
  static StdoutStream line_buffered(ColorChoice choice);
  // Standard output, written when the buffer fills and at flush.
  static StdoutStream block_buffered(ColorChoice choice);
  // The same stream over another descriptor, which it does not own (tests
  // and benchmarks write into pipes).
  StdoutStream(int descriptor, Buffering buffering, ColorChoice choice);

  StdoutStream(StdoutStream&& other) noexcept;
  StdoutStream& operator=(StdoutStream&& other) noexcept;
  StdoutStream(const StdoutStream&) = delete;
  StdoutStream& operator=(const StdoutStream&) = delete;
  ~StdoutStream();

  // Accepts some of `bytes` (all of them unless a direct write to the
  // descriptor was short) and returns how many; on an error none is kept.
  platform::Result<std::size_t, platform::IoError> write(std::span<const std::uint8_t> bytes);
  // Writes out everything buffered.
  platform::Result<void, platform::IoError> flush();

  bool supports_color() const { return state_.writes_ansi(); }
  bool writes_ansi() const { return state_.writes_ansi(); }
  bool supports_hyperlinks() const { return state_.writes_ansi(); }

  platform::Result<void, platform::IoError> set_color(const ColorSpec& spec);
  platform::Result<void, platform::IoError> reset_color();
  platform::Result<void, platform::IoError> begin_hyperlink(std::span<const std::uint8_t> link);
  platform::Result<void, platform::IoError> end_hyperlink();

  Buffering buffering() const { return buffering_; }
  // Bytes held and not yet written to the descriptor.
  std::size_t buffered_size() const { return buffer_.size(); }
  // Whether a write to the descriptor has failed or written nothing, of any
  // kind (a broken pipe included); once set, it stays set.
  bool write_failed() const { return write_failed_; }

 private:
  // Appends with block-buffer rules; returns how many bytes were accepted.
  platform::Result<std::size_t, platform::IoError> write_block(std::span<const std::uint8_t> bytes);
  // Writes all of `bytes` through the buffer.
  platform::Result<void, platform::IoError> write_all_buffered(std::span<const std::uint8_t> bytes);
  // Writes the whole buffer to the descriptor; what was not written stays.
  platform::Result<void, platform::IoError> flush_buffer();
  // One write to the descriptor, noting a failure.
  platform::Result<std::size_t, platform::IoError> write_descriptor(std::span<const std::uint8_t> bytes);

  int descriptor_;
  Buffering buffering_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
  AnsiColorState state_;
  bool write_failed_ = false;
};

static_assert(ColorWriter<StdoutStream>);

}  // namespace zk::printer
