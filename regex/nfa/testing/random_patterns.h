// Test support: small random expressions and haystacks for the differential
// tests of the NFA engines.
//
// Expressions mix ASCII and multi-byte literals, Unicode and byte classes
// (ASCII, non-ASCII and mixed ranges), all eighteen assertions, greedy and
// lazy repetitions of every form the compiler knows (x?, x*, x+, x{n},
// x{n,}, x{n,m}), nested and empty groups, concatenations and alternations.
// Haystacks mix the same letters with valid multi-byte characters, line
// terminators and bytes that are never valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/syntax/hir/hir.h"

namespace zk::regex::nfa::testing {

class RandomPatterns {
 public:
  explicit RandomPatterns(std::uint32_t seed) : rng_(seed) {}

  std::mt19937& rng() { return rng_; }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  // One pattern of at most `depth` levels; its capture groups are numbered
  // from 1 in the order of their opening.
  syntax::hir::Hir pattern(int depth) {
    next_group_ = 1;
    return expr(depth);
  }

  // A haystack of at most `max_len` bytes.
  std::string haystack(std::size_t max_len) {
    static const char* const kPieces[] = {"a", "b", "c", "a", "b", " ", "\n", "\r", "_", "\xC3\xA9", "\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xC3", "\xE2\x82"};
    std::string s;
    const std::size_t target = below(static_cast<std::uint32_t>(max_len + 1));
    while (s.size() < target) {
      s += kPieces[below(sizeof(kPieces) / sizeof(kPieces[0]))];
    }
    if (s.size() > max_len) s.resize(max_len);
    return s;
  }

 private:
  using Hir = syntax::hir::Hir;

  Hir leaf() {
    using syntax::hir::ClassBytes;
    using syntax::hir::ClassUnicode;
    switch (below(8)) {
      case 0:
      case 1: {
        static const char* const kLiterals[] = {"a", "b", "ab", "ba", "c", "\xC3\xA9", "a\xE2\x82\xAC", "\n"};
        return Hir::literal(std::string(kLiterals[below(8)]));
      }
      case 2: {
        static const std::vector<std::vector<syntax::hir::ClassUnicodeRange>> kClasses = {
            {{'a', 'b'}},
            {{'b', 'c'}, {0xE9, 0xE9}},
            {{0x80, 0x10FFFF}},
            {{'a', 'a'}, {0x20AC, 0x1F600}},
            {{0, 0x09}, {0x0B, 0x10FFFF}},
        };
        return Hir::class_(syntax::hir::Class(ClassUnicode(kClasses[below(5)])));
      }
      case 3: {
        static const std::vector<std::vector<syntax::hir::ClassBytesRange>> kClasses = {
            {{'a', 'b'}},
            {{0x80, 0xFF}},
            {{'a', 'a'}, {0xA9, 0xC3}},
            {{0x00, 0x09}, {0x0B, 0xFF}},
        };
        return Hir::class_(syntax::hir::Class(ClassBytes(kClasses[below(4)])));
      }
      case 4:
      case 5:
        return Hir::look(static_cast<syntax::hir::Look>(1u << below(18)));
      case 6:
        return Hir::empty();
      default:
        return Hir::literal(std::string(1, static_cast<char>('a' + below(3))));
    }
  }

  Hir expr(int depth) {
    if (depth <= 0) return leaf();
    switch (below(9)) {
      case 0:
      case 1:
        return leaf();
      case 2:
      case 3: {
        static const std::pair<std::uint32_t, std::optional<std::uint32_t>> kBounds[] = {
            {0, 1}, {0, std::nullopt}, {1, std::nullopt}, {2, 2}, {2, std::nullopt}, {0, 2}, {1, 3}};
        const auto& [min, max] = kBounds[below(7)];
        const bool greedy = below(3) != 0;
        return Hir::repetition(syntax::hir::Repetition(min, max, greedy, expr(depth - 1)));
      }
      case 4: {
        const std::uint32_t index = next_group_++;
        return Hir::capture(syntax::hir::Capture(index, std::nullopt, below(5) == 0 ? Hir::empty() : expr(depth - 1)));
      }
      case 5:
      case 6: {
        std::vector<Hir> subs;
        for (std::uint32_t n = 2 + below(2); n > 0; --n) subs.push_back(expr(depth - 1));
        return Hir::concat(std::move(subs));
      }
      default: {
        std::vector<Hir> subs;
        for (std::uint32_t n = 2 + below(2); n > 0; --n) subs.push_back(expr(depth - 1));
        return Hir::alternation(std::move(subs));
      }
    }
  }

  std::mt19937 rng_;
  std::uint32_t next_group_ = 1;
};

}  // namespace zk::regex::nfa::testing
