// Test support for the oracle tests that hold a meta regex against two
// outside engines: every successive leftmost-first match of a pattern, each
// search starting where the last match ended (one byte on after an empty
// match), from our regex and from each outside engine. The outside engines
// are linked into those tests only.
#pragma once

#include <gtest/gtest.h>
#include <re2/re2.h>
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "regex/meta/regex.h"
#include "regex/util/input.h"
#include "regex/util/match.h"

namespace zk::regex::meta::testing {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// Every successive match of `regex` in `haystack`.
inline Spans our_matches(const Regex& regex, const std::string& haystack) {
  Spans out;
  util::SearchInput input(haystack);
  std::size_t at = 0;
  while (at <= haystack.size()) {
    input.set_start(at);
    const std::optional<util::PatternMatch> m = regex.search(input);
    if (!m) break;
    out.emplace_back(m->start(), m->end());
    at = m->end() > m->start() ? m->end() : m->end() + 1;
  }
  return out;
}

// Every successive match of the first outside engine's compiled `re`.
inline Spans re2_matches(const RE2& re, const std::string& haystack) {
  Spans out;
  std::size_t at = 0;
  re2::StringPiece match;
  while (at <= haystack.size() && re.Match(haystack, at, haystack.size(), RE2::UNANCHORED, &match, 1)) {
    const std::size_t start = static_cast<std::size_t>(match.data() - haystack.data());
    out.emplace_back(start, start + match.size());
    at = match.size() > 0 ? start + match.size() : start + 1;
  }
  return out;
}

// Every successive match of `pattern` by the second outside engine (its
// JIT where available); a pattern it refuses is a test failure.
inline Spans pcre2_matches(const std::string& pattern, const std::string& haystack) {
  Spans out;
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                                   &error_offset, nullptr);
  if (code == nullptr) {
    ADD_FAILURE() << "the second outside engine refuses " << pattern << " (error " << error << ")";
    return out;
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::size_t at = 0;
  while (at <= haystack.size()) {
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(haystack.data()), haystack.size(), at, 0, data,
                               nullptr);
    if (rc < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    out.emplace_back(ovector[0], ovector[1]);
    at = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return out;
}

// The count and the first few spans, for failure messages.
inline std::string describe(const Spans& spans) {
  std::string out = std::to_string(spans.size()) + " matches:";
  for (std::size_t i = 0; i < spans.size() && i < 8; ++i) {
    out += " " + std::to_string(spans[i].first) + ".." + std::to_string(spans[i].second);
  }
  return out;
}

// The first differing match of `got` against `want`, for failure messages.
inline std::string first_difference(const Spans& got, const Spans& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "match " + std::to_string(i) + ": " + std::to_string(got[i].first) + ".." +
             std::to_string(got[i].second) + " but expected " + std::to_string(want[i].first) + ".." +
             std::to_string(want[i].second);
    }
  }
  return describe(got) + " but expected " + describe(want);
}

}  // namespace zk::regex::meta::testing
