// Fuzz target: patterns, options and a haystack; the matcher is built (a
// build error is fine) and the searcher's guarantees checked as the
// randomised test checks them (testing/properties.h).
//
// Input: byte 0 holds the case mode (bits 0-1: none, insensitive, smart),
// the boundary (bits 2-3: none, word, whole line), fixed strings (bit 4),
// Unicode off (bit 5), the NUL ban (bit 6) and dot-matches-newline (bit 7,
// only without a terminator); byte 1 the terminator (bits 0-1: LF, CRLF with
// CRLF anchors, NUL, none), CRLF anchors with NUL or none (bit 2) and the
// pattern count less one (bits 4-5, up to 3). The rest is split at 0xFF
// bytes (never part of UTF-8) into the patterns and the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/meta/testing/fuzz_patterns.h"
#include "regexmatcher/testing/properties.h"

using namespace zk::regexmatcher;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 400) return 0;
  const std::uint8_t options = data[0];
  const std::uint8_t lines = data[1];
  const std::size_t pattern_count = 1 + ((lines >> 4) % 3);
  const std::optional<zk::regex::meta::testing::FuzzPatterns> split =
      zk::regex::meta::testing::split_fuzz_patterns(std::span(data + 2, size - 2), 0xFF, pattern_count, 40);
  if (!split || split->haystack.size() > 200) return 0;
  const std::vector<std::string>& parts = split->patterns;
  const std::string& haystack = split->haystack;

  RegexBackedConfig config;
  config.case_insensitive = (options & 3) == 1;
  config.case_smart = (options & 3) == 2;
  config.word = ((options >> 2) & 3) == 1;
  config.whole_line = ((options >> 2) & 3) == 2;
  config.fixed_strings = (options & 0x10) != 0;
  config.unicode = (options & 0x20) == 0;
  if (options & 0x40) config.ban = 0;
  // A smaller NFA limit keeps each input fast; the limit's own path is the
  // unit tests'.
  config.size_limit = 2 * (std::size_t{1} << 20);
  switch (lines & 3) {
    case 0: config.line_terminator = zk::matcher::LineTerminator::byte('\n'); break;
    case 1:
      config.line_terminator = zk::matcher::LineTerminator::crlf();
      config.crlf = true;
      break;
    case 2:
      config.line_terminator = zk::matcher::LineTerminator::byte(0);
      config.crlf = (lines & 4) != 0;
      break;
    default:
      config.crlf = (lines & 4) != 0;
      config.dot_matches_new_line = (options & 0x80) != 0;
      break;
  }

  const testing::PropertyChecker checker(config, parts);
  if (const std::optional<std::string> failure = checker.check(haystack)) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
