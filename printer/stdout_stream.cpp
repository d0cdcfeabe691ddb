// Standard output with a line or block buffer over the platform's
// descriptor writes.
#include "printer/stdout_stream.h"

#include <algorithm>

#include "platform/descriptor.h"

namespace zk::printer {

namespace {

// Holds output bytes in one buffer and hands them to the platform descriptor. Text, colour
// sequences and link sequences share that buffer, so they keep their order. write picks the line
// or block path, and both call flush_buffer before any direct write, so older bytes go first.
// Descriptor writes pass through write_descriptor, which sets the sticky failure flag. A
// moved-from stream has descriptor -1, and the destructor then skips its flush.
platform::IoError write_zero_error() {
  return platform::IoError::with_message(platform::IoErrorKind::WriteZero, "failed to write whole buffer");
}

}  // namespace

StdoutStream StdoutStream::line_buffered(ColorChoice choice) {
  return StdoutStream(platform::kStdoutDescriptor, Buffering::Line, choice);
}

StdoutStream StdoutStream::block_buffered(ColorChoice choice) {
  return StdoutStream(platform::kStdoutDescriptor, Buffering::Block, choice);
}

StdoutStream::StdoutStream(int descriptor, Buffering buffering, ColorChoice choice)
    : descriptor_(descriptor),
      buffering_(buffering),
      capacity_(buffering == Buffering::Line ? kLineBufferCapacity : kBlockBufferCapacity),
      state_(color_choice_writes_ansi(choice)) {
  // Appends never take the buffer past capacity_, so this one reservation spares later
  // reallocation.
  buffer_.reserve(capacity_);
}

StdoutStream::StdoutStream(StdoutStream&& other) noexcept
    : descriptor_(other.descriptor_),
      buffering_(other.buffering_),
      capacity_(other.capacity_),
      buffer_(std::move(other.buffer_)),
      state_(other.state_),
      write_failed_(other.write_failed_) {
  // Marks the source as empty-handed, so its destructor does not write the moved bytes a second
  // time.
  other.descriptor_ = -1;
  other.buffer_.clear();
}

StdoutStream& StdoutStream::operator=(StdoutStream&& other) noexcept {
  if (this != &other) {
    // Bytes held for the old descriptor must go out before both are replaced. An error here is
    // dropped, as in the destructor.
    if (descriptor_ >= 0) (void)flush_buffer();
    descriptor_ = other.descriptor_;
    buffering_ = other.buffering_;
    capacity_ = other.capacity_;
    buffer_ = std::move(other.buffer_);
    state_ = other.state_;
    write_failed_ = other.write_failed_;
    other.descriptor_ = -1;
    other.buffer_.clear();
  }
  return *this;
}

StdoutStream::~StdoutStream() {
  if (descriptor_ >= 0) (void)flush_buffer();
}

platform::Result<std::size_t, platform::IoError> StdoutStream::write_descriptor(std::span<const std::uint8_t> bytes) {
  auto result = platform::write_to_descriptor(descriptor_, bytes);
  // Zero bytes written counts as a failure only when there was something to write.
  if (!result.ok() || (result.value() == 0 && !bytes.empty())) write_failed_ = true;
  return result;
}

platform::Result<void, platform::IoError> StdoutStream::flush_buffer() {
  std::size_t written = 0;
  while (written < buffer_.size()) {
    auto result = write_descriptor(std::span<const std::uint8_t>(buffer_).subspan(written));
    // A zero-length write ends the loop too, since retrying without progress could spin forever.
    if (!result.ok() || result.value() == 0) {
      // Drops the part already written, so a later flush resumes after it. If 3 of 5 bytes went
      // out, the last 2 stay.
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(written));
      if (!result.ok()) return std::move(result).take_error();
      return platform::make_err(write_zero_error());
    }
    written += result.value();
  }
  buffer_.clear();
  return {};
}

platform::Result<std::size_t, platform::IoError> StdoutStream::write_block(std::span<const std::uint8_t> bytes) {
  // An exact fit is still held: with capacity 65536, 8 held bytes plus 65528 new ones stay, and
  // one more byte forces a flush.
  if (buffer_.size() + bytes.size() > capacity_) {
    auto flushed = flush_buffer();
    if (!flushed.ok()) return std::move(flushed).take_error();
  }
  // The buffer is empty here: had it held even one byte, the sum above would have exceeded the
  // capacity and flushed it. The direct write may be short, and its count is returned as it is.
  if (bytes.size() >= capacity_) return write_descriptor(bytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

platform::Result<std::size_t, platform::IoError> StdoutStream::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::size_t{0};
  if (buffering_ == Buffering::Block) return write_block(bytes);

  const auto last_newline = std::find(bytes.rbegin(), bytes.rend(), std::uint8_t{'\n'});
  if (last_newline == bytes.rend()) return write_block(bytes);
  // The distance from the reverse iterator to rend counts the newline itself. For "1\n2\n3" it is
  // 4, giving lines "1\n2\n" and tail "3".
  const auto lines_length = static_cast<std::size_t>(bytes.rend() - last_newline);
  const auto lines = bytes.first(lines_length);
  const auto tail = bytes.subspan(lines_length);

  // The complete lines go out now, after whatever was held before them.
  std::size_t accepted;
  // Joining the lines to the held bytes lets both leave in one descriptor write when they fit.
  if (buffer_.size() + lines.size() <= capacity_) {
    buffer_.insert(buffer_.end(), lines.begin(), lines.end());
    auto flushed = flush_buffer();
    if (!flushed.ok()) {
      // Keep none of this write: drop its lines from what is still held.
      const std::size_t held_lines = std::min(buffer_.size(), lines.size());
      buffer_.resize(buffer_.size() - held_lines);
      return std::move(flushed).take_error();
    }
    accepted = lines.size();
  } else {
    auto flushed = flush_buffer();
    if (!flushed.ok()) return std::move(flushed).take_error();
    auto written = write_descriptor(lines);
    if (!written.ok()) return written;
    // After a short write the tail must not be buffered, or it would overtake the unwritten lines.
    // The caller passes the rest again.
    if (written.value() < lines.size()) return written;
    accepted = lines.size();
  }
  // Both branches leave the buffer empty, so the room is the full capacity. Of a 10000-byte tail,
  // 8192 bytes are taken and the other 1808 are left to the caller's next write.
  const std::size_t room = capacity_ - std::min(capacity_, buffer_.size());
  const std::size_t tail_taken = std::min(room, tail.size());
  buffer_.insert(buffer_.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tail_taken));
  return accepted + tail_taken;
}

platform::Result<void, platform::IoError> StdoutStream::flush() { return flush_buffer(); }

platform::Result<void, platform::IoError> StdoutStream::write_all_buffered(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = write(bytes);
    if (!written.ok()) return std::move(written).take_error();
    // write returns 0 without an error for a direct write that made no progress, which would
    // otherwise repeat here endlessly.
    if (written.value() == 0) return platform::make_err(write_zero_error());
    bytes = bytes.subspan(written.value());
  }
  return {};
}

platform::Result<void, platform::IoError> StdoutStream::set_color(const ColorSpec& spec) {
  std::array<char, kMaxColorSequenceLength> scratch;
  // The scratch array lives until the bytes have been copied or written. An empty sequence skips
  // the loop and succeeds.
  return write_all_buffered(byte_span(state_.set_color(spec, scratch)));
}

platform::Result<void, platform::IoError> StdoutStream::reset_color() {
  return write_all_buffered(byte_span(state_.reset_color()));
}

platform::Result<void, platform::IoError> StdoutStream::begin_hyperlink(std::span<const std::uint8_t> link) {
  if (!state_.writes_ansi()) return {};
  auto written = write_all_buffered(byte_span(kHyperlinkStartPrefix));
  // Each piece is written only if the one before succeeded, so the first error is the one
  // returned.
  if (written.ok()) written = write_all_buffered(link);
  if (written.ok()) written = write_all_buffered(byte_span(kHyperlinkStartSuffix));
  return written;
}

platform::Result<void, platform::IoError> StdoutStream::end_hyperlink() {
  if (!state_.writes_ansi()) return {};
  return write_all_buffered(byte_span(kHyperlinkEndSequence));
}

}  // namespace zk::printer
