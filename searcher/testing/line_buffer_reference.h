// A brute-force reference for the line buffer: what the windows of a whole
// input must add up to under a binary policy, and a consumer that checks
// every window against it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/reader.h"
#include "searcher/line_buffer.h"

namespace zk::searcher::testing {

struct ExpectedLines {
  // The bytes the windows together must hold.
  std::string data;
  // The first binary byte's offset, when one must be recorded.
  std::optional<std::uint64_t> binary_offset;
};

// The input as the buffer must deliver it: cut at the first binary byte under
// Quit, binary bytes replaced under Convert.
inline ExpectedLines expected_lines(std::string_view input, BinaryPolicy policy, std::uint8_t line_term) {
  ExpectedLines expected{std::string(input), std::nullopt};
  if (policy.kind == BinaryKind::None) return expected;
  if (policy.kind == BinaryKind::Convert && policy.byte == line_term) return expected;
  const std::size_t first = input.find(static_cast<char>(policy.byte));
  if (first == std::string_view::npos) return expected;
  expected.binary_offset = first;
  if (policy.kind == BinaryKind::Quit) {
    expected.data.resize(first);
  } else {
    for (char& c : expected.data) {
      if (static_cast<std::uint8_t>(c) == policy.byte) c = static_cast<char>(line_term);
    }
  }
  return expected;
}

// Consumes `buffer` fill by fill (random amounts, at least one byte of each
// non-empty window when `partial`, else whole windows) and describes the
// first difference from `expected`, or answers an empty text.
template <platform::ByteReader R>
std::string check_against_reference(LineBuffer& buffer, R& reader, const ExpectedLines& expected, bool partial,
                                    std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  BufferedLineReader<R> lines(reader, buffer);
  std::string consumed;
  for (int guard = 0;; ++guard) {
    if (guard > 10'000'000) return "the fills did not end";
    platform::Result<bool, platform::IoError> filled = lines.fill();
    if (!filled.ok()) return "fill failed: " + filled.error().display();
    const std::string_view window = buffer.buffer();
    if (!filled.value()) {
      if (!window.empty()) return "fill answered false with a non-empty window";
      break;
    }
    if (window.empty()) return "fill answered true with an empty window";
    const std::uint64_t at = buffer.absolute_byte_offset();
    if (at + window.size() > expected.data.size() || expected.data.compare(at, window.size(), window) != 0) {
      return "window at " + std::to_string(at) + " of " + std::to_string(window.size()) +
             " bytes differs from the reference";
    }
    const bool at_data_end = at + window.size() == expected.data.size();
    if (!at_data_end && static_cast<std::uint8_t>(window.back()) != buffer.line_term()) {
      return "window at " + std::to_string(at) + " ends inside a line";
    }
    std::size_t amount = window.size();
    if (partial) amount = std::uniform_int_distribution<std::size_t>(1, window.size())(rng);
    if (consumed.size() != at) return "the window does not start where consumption stopped";
    consumed.append(window.substr(0, amount));
    buffer.consume(amount);
  }
  if (consumed != expected.data) {
    return "consumed " + std::to_string(consumed.size()) + " bytes, reference holds " +
           std::to_string(expected.data.size());
  }
  if (buffer.binary_byte_offset() != expected.binary_offset) {
    return "binary offset " + (buffer.binary_byte_offset() ? std::to_string(*buffer.binary_byte_offset()) : "none") +
           ", reference " + (expected.binary_offset ? std::to_string(*expected.binary_offset) : "none");
  }
  return "";
}

}  // namespace zk::searcher::testing
