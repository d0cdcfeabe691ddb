// The line buffer: reads any input in whole lines, with binary detection.
//
// The buffer reads from a byte reader into one growable byte vector and
// offers a window (`buffer`) that always ends at a line boundary, or at the
// end of input, so no line is ever cut in two. It grows by tripling until a
// line fits, up to an optional allowance beyond its initial capacity, and
// never shrinks: one buffer per searcher is reused for every input. While
// bytes arrive it applies the binary policy: under Quit the data is cut at
// the first binary byte, under Convert every binary byte becomes the line
// terminator byte; the absolute offset of the first binary byte is kept.
// Only newly read bytes are scanned, each with one vectorised byte search.
// Invariant: pos <= last_lineterm <= end <= bytes.size().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "platform/io_error.h"
#include "platform/reader.h"
#include "platform/result.h"
#include "searcher/lines.h"

namespace zk::searcher {

// The binary-data detection mode.
enum class BinaryKind : std::uint8_t {
  // No detection.
  None = 0,
  // Stop at the first binary byte.
  Quit = 1,
  // Replace every binary byte by the line terminator byte.
  Convert = 2,
};

// The binary-data policy: a kind and the byte that counts as binary.
struct BinaryPolicy {
  BinaryKind kind = BinaryKind::None;
  std::uint8_t byte = 0;

  static constexpr BinaryPolicy none() { return {BinaryKind::None, 0}; }
  static constexpr BinaryPolicy quit(std::uint8_t byte) { return {BinaryKind::Quit, byte}; }
  static constexpr BinaryPolicy convert(std::uint8_t byte) { return {BinaryKind::Convert, byte}; }
  friend constexpr bool operator==(const BinaryPolicy&, const BinaryPolicy&) = default;
};

// How far the buffer may grow beyond its capacity.
struct BufferGrowth {
  bool bounded = false;
  // Bytes the buffer may grow beyond its capacity, when bounded.
  std::uint64_t allowance = 0;

  static constexpr BufferGrowth unbounded() { return {false, 0}; }
  static constexpr BufferGrowth bounded_by(std::uint64_t allowance) { return {true, allowance}; }
  friend constexpr bool operator==(const BufferGrowth&, const BufferGrowth&) = default;
};

// The I/O error of kind Other "configured allocation limit ({limit}) exceeded".
platform::IoError line_buffer_limit_error(std::uint64_t limit);

// Owned by one searcher, reused from input to input; not shared.
class LineBuffer {
 public:
  // `capacity` zero bytes, every position 0, no binary offset.
  LineBuffer(std::uint64_t capacity, BufferGrowth growth, BinaryPolicy binary, std::uint8_t line_term);

  // Forgets the input: positions and offsets 0, no binary offset. The bytes,
  // their grown length, the policy and the terminator stay.
  void clear();

  // The searchable bytes: whole lines from pos up to last_lineterm (and, at
  // the end of input, the unterminated last line).
  std::string_view buffer() const { return std::string_view(bytes_.data() + pos_, last_lineterm_ - pos_); }
  // The space the next read writes into: from end to the length of the bytes.
  std::span<char> free_buffer() { return std::span<char>(bytes_.data() + end_, bytes_.size() - end_); }

  // Marks `amount` bytes at the front of buffer() consumed; more than
  // buffer() holds is a broken invariant.
  void consume(std::size_t amount);
  // The absolute input offset of the byte at pos.
  std::uint64_t absolute_byte_offset() const { return absolute_byte_offset_; }
  // The absolute input offset of the first binary byte seen, if any.
  std::optional<std::uint64_t> binary_byte_offset() const { return binary_byte_offset_; }

  BinaryPolicy binary() const { return binary_; }
  // Sets the policy for the next input; the buffer must not be in use.
  void set_binary(BinaryPolicy binary) { binary_ = binary; }
  std::uint8_t line_term() const { return line_term_; }
  std::uint64_t capacity() const { return capacity_; }
  BufferGrowth growth() const { return growth_; }
  // The current length of the storage.
  std::size_t size() const { return bytes_.size(); }

  // Moves the unconsumed bytes to the front; afterwards pos is 0 and
  // last_lineterm and end are the number of bytes moved.
  void roll();
  // Makes free space when the buffer is full: the length triples (an empty
  // buffer becomes 2 bytes), capped by the allowance; fails with the limit
  // error when the allowance is used up.
  platform::Result<void, platform::IoError> grow();

  // One read from `reader` into the free space, then the binary policy and
  // the search for the last terminator; see BufferedLineReader::fill.
  template <platform::ByteReader R>
  platform::Result<bool, platform::IoError> fill(R& reader);

 private:
  // What fill does with `n` new bytes at the old end: true to answer
  // `answer`, false to read again.
  bool take_read(std::size_t n, bool& answer);

  BufferGrowth growth_;
  std::uint64_t capacity_;
  BinaryPolicy binary_;
  std::uint8_t line_term_;
  std::optional<std::uint64_t> binary_byte_offset_;
  std::vector<char> bytes_;
  std::size_t pos_ = 0;
  std::size_t last_lineterm_ = 0;
  std::size_t end_ = 0;
  std::uint64_t absolute_byte_offset_ = 0;
};

// One byte reader paired with the line buffer for the search of one input.
template <platform::ByteReader R>
class BufferedLineReader {
 public:
  BufferedLineReader(R& reader, LineBuffer& buffer) : reader_(reader), buffer_(buffer) {}

  // Refills the buffer: rolls the unconsumed bytes to the front, then reads
  // until at least one new whole line arrived, the input ended or a quitting
  // binary byte was met. Answers true when buffer() holds bytes to search,
  // false when nothing is left; a read error is returned unchanged (nothing
  // is retried here), and growth past the limit fails with the limit error.
  platform::Result<bool, platform::IoError> fill() { return buffer_.fill(reader_); }

  LineBuffer& buffer() { return buffer_; }

 private:
  R& reader_;
  LineBuffer& buffer_;
};

template <platform::ByteReader R>
platform::Result<bool, platform::IoError> LineBuffer::fill(R& reader) {
  if (binary_.kind == BinaryKind::Quit && binary_byte_offset_) {
    return !buffer().empty();
  }
  roll();
  for (;;) {
    if (platform::Result<void, platform::IoError> grown = grow(); !grown.ok()) {
      return std::move(grown).take_error();
    }
    platform::Result<std::size_t, platform::IoError> read = reader.read(free_buffer());
    if (!read.ok()) return std::move(read).take_error();
    bool answer = false;
    if (take_read(read.value(), answer)) return answer;
  }
}

}  // namespace zk::searcher
