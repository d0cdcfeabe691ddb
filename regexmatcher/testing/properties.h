// The guarantees the line searcher relies on, checked for one matcher
// configuration, pattern list and haystack; shared by the randomised test
// and the fuzz target.
//
// 1. No match contains the stored line terminator (under CRLF neither CR
//    nor LF) or a byte of `never_matching_bytes`.
// 2. Each line, searched alone without its terminator, matches exactly when
//    the same expression compiled for the PikeVM alone matches it.
// 3. When the searcher would hand the matcher whole buffers, the lines
//    chosen by `find_candidate_line` (widened to their line) and confirmed
//    by `find_match_end` on the line are exactly those of check 2, with the
//    fast line regex and without it. Under the CRLF terminator this is
//    not checked for expressions that match the empty string: an empty
//    match between CR and LF exists only in the whole buffer, and one just
//    after a bare LF (which stays in its line) only in the line alone.
//    Nor is it checked for CRLF line anchors (the inline flag R) under
//    another terminator: a line's CR stays in the line, where the anchors
//    see it at the end, while the whole buffer has LF after it.
//    Where a line after the first starts with a UTF-8 continuation byte and
//    the expression holds a Unicode word assertion, only the lines selected
//    line by line must be among those of the whole buffer: decoding
//    backwards steps over the stray byte to the terminator before it, a
//    valid non-word character, where the line alone gives invalid UTF-8.
// A build error is not a failure: the patterns are random. Under CRLF
// line anchors the terminator is CRLF (or NUL, or none), as the
// orchestration configures it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/pattern_matcher.h"
#include "regex/meta/builder.h"
#include "regex/meta/config.h"
#include "regexmatcher/matcher.h"

namespace zk::regexmatcher::testing {

// Bytes with C escapes for non-printable ones, for failure messages.
inline std::string printable(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

inline std::string describe(const RegexBackedConfig& config, std::span<const std::string> patterns,
                            std::string_view haystack) {
  std::string out = "patterns [";
  for (std::size_t i = 0; i < patterns.size(); ++i) out += (i ? ", \"" : "\"") + printable(patterns[i]) + "\"";
  out += "] terminator ";
  out += config.line_terminator ? config.line_terminator->debug() : std::string("none");
  out += " ci " + std::to_string(config.case_insensitive) + " smart " + std::to_string(config.case_smart);
  out += " word " + std::to_string(config.word) + " line " + std::to_string(config.whole_line);
  out += " fixed " + std::to_string(config.fixed_strings) + " crlf " + std::to_string(config.crlf);
  out += " unicode " + std::to_string(config.unicode) + " ban " + std::to_string(config.ban.has_value());
  out += " dotall " + std::to_string(config.dot_matches_new_line);
  out += " haystack \"" + printable(haystack) + "\"";
  return out;
}

// The lines of `haystack` cut after each terminator byte; a last line
// without one when the haystack does not end with it.
struct Line {
  std::size_t start;
  std::size_t end;
};
inline std::vector<Line> lines_of(std::string_view haystack, std::uint8_t byte) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < haystack.size()) {
    const std::size_t at = haystack.find(static_cast<char>(byte), start);
    const std::size_t end = at == std::string_view::npos ? haystack.size() : at + 1;
    lines.push_back(Line{start, end});
    start = end;
  }
  return lines;
}

// The lines a whole-buffer search selects, as the searcher runs it: the
// next candidate widened to its line, a candidate confirmed on the line
// alone, the search going on after the line.
inline std::vector<std::size_t> whole_buffer_lines(const RegexBackedMatcher& m, std::string_view haystack,
                                                   matcher::LineTerminator terminator) {
  const std::vector<Line> lines = lines_of(haystack, terminator.as_byte());
  std::vector<std::size_t> selected;
  std::size_t p = 0;
  std::size_t index = 0;
  while (p < haystack.size()) {
    const std::optional<matcher::LineCandidate> candidate = m.find_candidate_line(haystack.substr(p)).value();
    if (!candidate) break;
    const std::size_t at = p + static_cast<std::size_t>(candidate->offset);
    // The line holding `at`: the one it lies inside, or the last line for
    // an end at the haystack's end, unless that line ends with the
    // terminator (an empty match after the last line is no line's).
    while (index < lines.size() && lines[index].end <= at) ++index;
    if (index == lines.size()) {
      if (lines.empty() || at != haystack.size() || haystack.back() == static_cast<char>(terminator.as_byte())) break;
      index = lines.size() - 1;
    }
    const Line line = lines[index];
    bool matched = candidate->kind == matcher::LineCandidate::Kind::Confirmed;
    if (!matched) {
      const std::string_view text =
          matcher::strip_line_terminator(haystack.substr(line.start, line.end - line.start), terminator);
      matched = m.find_match_end(text).value().has_value();
    }
    if (matched) selected.push_back(index);
    p = line.end;
    ++index;
  }
  return selected;
}

// The matcher of one configuration and pattern list with its PikeVM-only
// reference, checked against any number of haystacks.
class PropertyChecker {
 public:
  // Builds both; `built()` is false when the matcher does not build.
  PropertyChecker(const RegexBackedConfig& config, std::span<const std::string> patterns)
      : config_(config), patterns_(patterns.begin(), patterns.end()) {
    auto built = RegexBackedMatcherBuilder::build(config, patterns);
    if (!built.ok()) return;
    matcher_.emplace(std::move(built).value());
    without_fast_.emplace(matcher_->without_fast_line_regex());
    auto expression = RegexBackedMatcherBuilder::build_hir(config, patterns);
    if (!expression.ok()) {
      setup_failure_ = "build_hir fails where build succeeds";
      return;
    }
    regex::meta::Builder reference_builder;
    reference_builder.configure(regex::meta::Config()
                                    .set_utf8_empty(false)
                                    .set_nfa_size_limit(config.size_limit)
                                    .set_dfa(false)
                                    .set_hybrid(false)
                                    .set_onepass(false)
                                    .set_backtrack(false)
                                    .set_autopre(false));
    auto reference = reference_builder.build_from_hirs(std::span(&expression.value().hir, 1));
    if (!reference.ok()) {
      setup_failure_ = "the PikeVM-only regex fails to build";
      return;
    }
    reference_.emplace(std::move(reference).value());
    can_match_empty_ = expression.value().hir.properties().minimum_len() == 0u;
    crlf_anchors_ = expression.value().hir.properties().look_set().contains_anchor_crlf();
    unicode_words_ = expression.value().hir.properties().look_set().contains_word_unicode();
  }

  bool built() const { return matcher_.has_value(); }
  const RegexBackedMatcher* matcher() const { return matcher_ ? &*matcher_ : nullptr; }

  // Runs the three checks on `haystack`; the first failure's description,
  // or none (also when the matcher did not build).
  std::optional<std::string> check(std::string_view haystack) const {
    if (!matcher_) return std::nullopt;
    const std::string where = describe(config_, patterns_, haystack);
    if (setup_failure_) return *setup_failure_ + " for " + where;
    const RegexBackedMatcher& m = *matcher_;

    // 1. What no match contains.
    const matcher::ByteSet never = *m.never_matching_bytes();
    std::optional<std::string> failure;
    auto checked = m.find_iter_at(haystack, 0, [&](matcher::MatchRange match) {
      const std::string_view bytes = haystack.substr(match.start(), match.length());
      for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (never.contains(b)) {
          failure = "match " + match.debug() + " holds never-matching byte " + std::to_string(b) + " for " + where;
          return false;
        }
        if (const std::optional<matcher::LineTerminator> lt = m.line_terminator()) {
          if (b == lt->as_byte() || (lt->is_crlf() && b == '\r')) {
            failure = "match " + match.debug() + " holds the line terminator for " + where;
            return false;
          }
        }
      }
      return true;
    });
    (void)checked;
    if (failure) return failure;

    // 2. Each line alone against the PikeVM.
    const matcher::LineTerminator searcher_terminator = config_.line_terminator.value_or(matcher::LineTerminator());
    const std::vector<Line> lines = lines_of(haystack, searcher_terminator.as_byte());
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view text = matcher::strip_line_terminator(
          haystack.substr(lines[i].start, lines[i].end - lines[i].start), searcher_terminator);
      const bool want = reference_->find_end_for_searcher(regex::util::SearchInput(text)).has_value();
      const bool got = m.find_match_end(text).value().has_value();
      if (want != got) {
        return "line " + std::to_string(i) + " \"" + printable(text) + "\": the PikeVM says " +
               std::to_string(want) + ", the matcher " + std::to_string(got) + " for " + where;
      }
      if (want) expected.push_back(i);
    }

    // 3. Whole buffers, when the searcher would use them.
    const std::optional<matcher::LineTerminator> own = m.line_terminator();
    const bool nul_terminated = own && !own->is_crlf() && own->as_byte() == 0;
    const bool whole_buffers =
        !nul_terminated && ((own && *own == searcher_terminator) || never.contains(searcher_terminator.as_byte()));
    if (!whole_buffers) return std::nullopt;
    if (searcher_terminator.is_crlf() ? can_match_empty_ : crlf_anchors_) return std::nullopt;
    auto lines_text = [](const std::vector<std::size_t>& selected) {
      std::string out;
      for (const std::size_t i : selected) out += std::to_string(i) + " ";
      return out;
    };
    bool stray_line_start = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if ((static_cast<std::uint8_t>(haystack[lines[i].start]) & 0xC0) == 0x80) stray_line_start = true;
    }
    // Equal selections, or (see above) the line-by-line ones among the others.
    auto agrees = [&](const std::vector<std::size_t>& selected) {
      if (!(unicode_words_ && stray_line_start)) return selected == expected;
      return std::includes(selected.begin(), selected.end(), expected.begin(), expected.end());
    };
    const std::vector<std::size_t> fast = whole_buffer_lines(m, haystack, searcher_terminator);
    if (!agrees(fast)) {
      return "whole-buffer search selects lines [" + lines_text(fast) + "], line by line [" + lines_text(expected) +
             "] for " + where;
    }
    const std::vector<std::size_t> slow = whole_buffer_lines(*without_fast_, haystack, searcher_terminator);
    if (!agrees(slow)) {
      return "whole-buffer search without the fast line regex selects lines [" + lines_text(slow) +
             "], line by line [" + lines_text(expected) + "] for " + where;
    }
    return std::nullopt;
  }

 private:
  RegexBackedConfig config_;
  std::vector<std::string> patterns_;
  std::optional<RegexBackedMatcher> matcher_;
  std::optional<RegexBackedMatcher> without_fast_;
  std::optional<regex::meta::Regex> reference_;
  std::optional<std::string> setup_failure_;
  bool can_match_empty_ = false;
  bool crlf_anchors_ = false;
  bool unicode_words_ = false;
};

}  // namespace zk::regexmatcher::testing
