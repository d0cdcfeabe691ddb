/*
 * Finds line boundaries in raw bytes and overwrites binary bytes in place, leaving most scanning
 * to the byte searches. Those answer pointers, which become offsets from the start of the range
 * searched. LineStepper keeps just a position and a window end, so its caller must pass the same
 * bytes at each step; TerminatedLines does so by holding the view itself.
 */
#include "searcher/lines.h"

#include "literal/bytesearch/bytesearch.h"

namespace zk::searcher {
namespace {

const std::uint8_t* begin_of(std::string_view bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

}  // namespace

std::optional<std::size_t> find_last_byte(std::string_view bytes, std::uint8_t byte) {
  const std::uint8_t* start = begin_of(bytes);
  const std::uint8_t* found = literal::bytesearch::memchr_rev(byte, start, start + bytes.size());
  if (found == nullptr) return std::nullopt;
  return static_cast<std::size_t>(found - start);
}

std::uint64_t count_terminators(std::string_view bytes, std::uint8_t terminator) {
  const std::uint8_t* start = begin_of(bytes);
  return literal::bytesearch::memchr_count(terminator, start, start + bytes.size());
}

std::optional<std::size_t> replace_binary_bytes(std::span<char> bytes, std::uint8_t find, std::uint8_t replace) {
  // With equal bytes the loop would report a replacement although nothing changes.
  if (find == replace) return std::nullopt;
  std::optional<std::size_t> first;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::optional<std::size_t> found = find_byte(std::string_view(bytes.data() + pos, bytes.size() - pos), find);
    if (!found) break;
    pos += *found;
    if (!first) first = pos;
    // Overwrite the whole run before searching again.
    while (pos < bytes.size() && static_cast<std::uint8_t>(bytes[pos]) == find) {
      bytes[pos] = static_cast<char>(replace);
      ++pos;
    }
  }
  return first;
}

// For "a\nb\nc\n" and count 1, the final terminator is skipped, step 0 finds offset 3 and step 1
// finds offset 1, so the answer is 2, the start of "b".
std::size_t preceding_lines_start(std::string_view bytes, std::uint8_t terminator, std::uint64_t count) {
  if (bytes.empty()) return 0;
  std::size_t search_end = bytes.size();
  if (static_cast<std::uint8_t>(bytes.back()) == terminator) --search_end;
  for (std::uint64_t step = 0;; ++step) {
    const std::optional<std::size_t> found = find_last_byte(bytes.substr(0, search_end), terminator);
    if (!found) return 0;
    if (step == count) return *found + 1;
    // A terminator at offset 0 ends an empty first line, and no line comes before it.
    if (*found == 0) return 0;
    search_end = *found;
  }
}

std::optional<std::pair<std::size_t, std::size_t>> LineStepper::next_line(std::string_view bytes) {
  if (position_ >= end_) return std::nullopt;
  const std::size_t start = position_;
  // The offset found is relative to start, and the extra 1 keeps the terminator in the line:
  // "ab\ncd" steps through [0, 3) and [3, 5).
  if (const std::optional<std::size_t> found = find_byte(slice(bytes, start, end_), terminator_)) {
    position_ = start + *found + 1;
  } else {
    position_ = end_;
  }
  return std::pair{start, position_};
}

std::optional<std::string_view> TerminatedLines::next() {
  const auto line = stepper_.next_line(bytes_);
  if (!line) return std::nullopt;
  return bytes_.substr(line->first, line->second - line->first);
}

}  // namespace zk::searcher
