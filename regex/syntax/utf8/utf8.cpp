// Splitting of scalar-value ranges into UTF-8 byte-range sequences.
#include "regex/syntax/utf8/utf8.h"

#include <algorithm>
#include <cstdio>

#include "platform/fatal.h"

namespace zk::regex::syntax::utf8 {

using platform::fatal_internal_error;

// The length check comes before the copy because `ranges_` has four slots, so a longer span would
// be written past its end.
Utf8Sequence::Utf8Sequence(std::span<const Utf8Range> ranges) : len_(ranges.size()) {
  if (len_ < 1 || len_ > 4) fatal_internal_error("a UTF-8 sequence holds one to four ranges");
  std::copy(ranges.begin(), ranges.end(), ranges_.begin());
}

// Only the first `len_` slots are turned round; reversing all four would bring unused slots to the
// front of a shorter sequence.
void Utf8Sequence::reverse() { std::reverse(ranges_.begin(), ranges_.begin() + len_); }

bool Utf8Sequence::matches(std::span<const std::uint8_t> bytes) const {
  if (bytes.size() != len_) return false;
  for (std::size_t i = 0; i < len_; ++i) {
    if (!ranges_[i].matches(bytes[i])) return false;
  }
  return true;
}

bool Utf8Sequence::operator==(const Utf8Sequence& other) const {
  return len_ == other.len_ && std::equal(ranges_.begin(), ranges_.begin() + len_, other.ranges_.begin());
}

std::string debug(const Utf8Sequence& seq) {
  std::string out;
  char buf[16];
  for (const Utf8Range& r : seq.ranges()) {
    if (r.start == r.end) {
      std::snprintf(buf, sizeof buf, "[%02X]", r.start);
    } else {
      std::snprintf(buf, sizeof buf, "[%02X-%02X]", r.start, r.end);
    }
    out += buf;
  }
  return out;
}

// The ends are not checked here; a bad end stops the program only when `next` reaches it.
Utf8Sequences::Utf8Sequences(char32_t start, char32_t end) {
  stack_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
}

std::optional<Utf8Sequence> Utf8Sequences::next() {
  // Every split pushes the upper part and goes on with the lower part, so
  // the sequences come out in ascending order.
  while (!stack_.empty()) {
    ScalarRange r = stack_.back();
    stack_.pop_back();
    bool restart = true;
    while (restart) {
      restart = false;
      // For U+D7FF..U+E000 this stacks E000..E000 and keeps D7FF..D7FF. An end inside the
      // surrogate block leaves one half with start above end, which the next test drops.
      if (r.start < 0xE000 && r.end > 0xD7FF) {
        stack_.push_back({0xE000, r.end});
        r.end = 0xD7FF;
      }
      if (r.start > r.end) break;
      for (std::uint32_t boundary : {0x7Fu, 0x7FFu, 0xFFFFu}) {
        if (r.start <= boundary && boundary < r.end) {
          stack_.push_back({boundary + 1, r.end});
          r.end = boundary;
          restart = true;
          break;
        }
      }
      if (restart) continue;
      // ASCII has no continuation bytes, so 30..70 is one range here, while the mask loop below
      // would cut it at 3F.
      if (r.end <= 0x7F) {
        Utf8Range one[1] = {{static_cast<std::uint8_t>(r.start), static_cast<std::uint8_t>(r.end)}};
        return Utf8Sequence(one);
      }
      // Where the ends differ above the mask, the low bits must run from all zeros to all ones, or
      // the byte ranges would admit values outside the piece. 3B1..3C9 is cut into 3B1..3BF and
      // 3C0..3C9.
      for (std::uint32_t mask : {0x3Fu, 0xFFFu, 0x3FFFFu}) {
        if ((r.start & ~mask) == (r.end & ~mask)) continue;
        if ((r.start & mask) != 0) {
          stack_.push_back({(r.start | mask) + 1, r.end});
          r.end = r.start | mask;
          restart = true;
          break;
        }
        // With the start aligned, the partial tail is cut off: 80..3B1 keeps 80..37F and stacks
        // 380..3B1. The subtraction cannot wrap, since the ends differ above the mask.
        if ((r.end & mask) != mask) {
          stack_.push_back({r.end & ~mask, r.end});
          r.end = (r.end & ~mask) - 1;
          restart = true;
          break;
        }
      }
      if (restart) continue;
      // Surrogates were cut out above, so what fails here is a value beyond U+10FFFF.
      if (!is_scalar_value(r.start) || !is_scalar_value(r.end)) {
        fatal_internal_error("UTF-8 sequence of a range whose ends are not scalar values");
      }
      std::uint8_t start_bytes[4];
      std::uint8_t end_bytes[4];
      std::size_t n = encode_utf8(r.start, start_bytes);
      if (encode_utf8(r.end, end_bytes) != n) {
        fatal_internal_error("UTF-8 sequence of a range whose ends differ in encoded length");
      }
      Utf8Range ranges[4];
      for (std::size_t i = 0; i < n; ++i) ranges[i] = {start_bytes[i], end_bytes[i]};
      return Utf8Sequence(std::span<const Utf8Range>(ranges, n));
    }
  }
  return std::nullopt;
}

}  // namespace zk::regex::syntax::utf8
