// Test support for the fuzz targets that take patterns and a haystack: the
// input's bytes after its header are split at a separator byte into the
// patterns and the haystack, and inputs whose patterns are too long or not
// UTF-8 are passed over, so that the fuzzer spends its time on patterns
// that parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/syntax/ast/pattern_text.h"

namespace zk::regex::meta::testing {

// The patterns and the haystack of one fuzz input.
struct FuzzPatterns {
  std::vector<std::string> patterns;
  std::string haystack;
};

// Splits `bytes` at the first `pattern_count` bytes equal to `separator`
// into that many patterns and the haystack after them (later separators are
// haystack bytes). None unless there are that many separators and every
// pattern is valid UTF-8 of at most `max_pattern_bytes` bytes.
inline std::optional<FuzzPatterns> split_fuzz_patterns(std::span<const std::uint8_t> bytes, std::uint8_t separator,
                                                       std::size_t pattern_count, std::size_t max_pattern_bytes) {
  std::vector<std::string> parts(1);
  for (const std::uint8_t byte : bytes) {
    if (byte == separator && parts.size() <= pattern_count) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(byte);
    }
  }
  if (parts.size() != pattern_count + 1) return std::nullopt;
  FuzzPatterns split;
  split.haystack = std::move(parts.back());
  parts.pop_back();
  for (const std::string& pattern : parts) {
    if (pattern.size() > max_pattern_bytes || !syntax::ast::is_valid_utf8(pattern)) return std::nullopt;
  }
  split.patterns = std::move(parts);
  return split;
}

}  // namespace zk::regex::meta::testing
