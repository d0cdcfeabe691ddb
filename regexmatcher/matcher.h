// `RegexBackedMatcher`: the line searcher's matcher over the meta regex.
//
// The builder turns the user's patterns and options into one expression
// that never matches across a line terminator (a literal terminator is an
// error, classes lose it), wraps it for word or whole-line matching, and
// compiles it. Beside the regex the matcher keeps the facts the searcher
// needs to search whole buffers: the line terminator no match contains, the
// bytes no match contains, and, when the regex alone would be slow on long
// buffers, a fast line regex over inner literals that finds candidate lines
// for the full regex to confirm.
//
// Every search goes through the regex front door with an unanchored input
// and cannot fail. A matcher is immutable; its regexes share their compiled
// parts with every clone and keep a cache pool per clone, so each worker
// thread searches with a clone of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/byte_set.h"
#include "matcher/line_terminator.h"
#include "matcher/match_range.h"
#include "matcher/no_error.h"
#include "matcher/pattern_matcher.h"
#include "platform/result.h"
#include "regex/meta/regex.h"
#include "regex/syntax/hir/hir.h"
#include "regex/util/captures.h"
#include "regexmatcher/config.h"
#include "regexmatcher/error.h"

namespace zk::regexmatcher {

// The capture groups of one match: a capture record of the matcher's regex.
class RegexBackedCaptures {
 public:
  explicit RegexBackedCaptures(regex::util::Captures captures) : captures_(std::move(captures)) {}

  // The range of group `index` of the pattern that matched; none without a
  // match, for a group the pattern lacks, or one that took no part.
  std::optional<matcher::MatchRange> get(std::size_t index) const {
    const std::optional<regex::util::SearchSpan> span = captures_.get_group(index);
    if (!span) return std::nullopt;
    return matcher::MatchRange(span->start, span->end);
  }

  // The regex's record, which the searches fill.
  const regex::util::Captures& captures() const { return captures_; }
  regex::util::Captures& captures() { return captures_; }

 private:
  regex::util::Captures captures_;
};

class RegexBackedMatcher {
 public:
  using Error = matcher::NoError;
  using Captures = RegexBackedCaptures;

  // The matcher of its parts (the builder's last step).
  RegexBackedMatcher(RegexBackedConfig config, regex::meta::Regex regex,
                     std::optional<regex::meta::Regex> fast_line_regex, matcher::ByteSet non_matching_bytes);

  RegexBackedMatcher(RegexBackedMatcher&&) noexcept = default;
  RegexBackedMatcher& operator=(RegexBackedMatcher&&) noexcept = default;
  RegexBackedMatcher(const RegexBackedMatcher&) = delete;
  RegexBackedMatcher& operator=(const RegexBackedMatcher&) = delete;

  // A matcher sharing both compiled regexes, each with a new, empty cache
  // pool.
  RegexBackedMatcher clone() const;
  // A clone that answers candidate lines through the full regex alone, for
  // comparing searches with and without the fast line regex.
  RegexBackedMatcher without_fast_line_regex() const;

  // The options built with; the line terminator is none when the patterns
  // use a haystack anchor.
  const RegexBackedConfig& config() const { return config_; }
  const regex::meta::Regex& regex() const { return regex_; }
  const regex::meta::Regex* fast_line_regex() const { return fast_line_regex_ ? &*fast_line_regex_ : nullptr; }

  // No match contains this terminator (for CRLF neither CR nor LF).
  std::optional<matcher::LineTerminator> line_terminator() const { return config_.line_terminator; }
  // No match contains any of these bytes; always present.
  std::optional<matcher::ByteSet> never_matching_bytes() const { return non_matching_bytes_; }

  // With a fast line regex, `Candidate` with the end of its leftmost hit
  // (the line holding it may match); without one, `Confirmed` with the end
  // of the leftmost match. None: no line of `haystack` matches.
  platform::Result<std::optional<matcher::LineCandidate>, Error> find_candidate_line(std::string_view haystack) const;
  // The end of the leftmost match in `haystack`.
  platform::Result<std::optional<std::uint64_t>, Error> find_match_end(std::string_view haystack) const;
  // True when the leftmost match of every haystack is the empty match at
  // its start ('^', ''), so every line matches.
  bool matches_every_line() const { return empty_match_at_start_; }
  // The leftmost match starting at or after `at`, the bytes before `at`
  // visible to assertions; none for `at` one past the end. An `at` further
  // out stops the program with the search input's invalid-span message.
  platform::Result<std::optional<matcher::MatchRange>, Error> find_at(std::string_view haystack, std::size_t at) const;
  // Successive matches from `at` by the interface's iteration rule; in
  // Unicode mode without the empty matches that split a character.
  template <typename Callback>
  platform::Result<void, Error> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return matcher::iterate_matches(*this, haystack, at, callback, empty_matches());
  }
  // An empty capture record with every group of the regex.
  platform::Result<Captures, Error> new_captures() const { return Captures(regex_.create_captures()); }
  // As `find_at`, filling `captures` with the match's groups and pattern;
  // true when there was a match.
  platform::Result<bool, Error> captures_at(std::string_view haystack, std::size_t at, Captures& captures) const;
  // Successive matches from `at`, each filled into `captures` (the rule of
  // `find_iter_at`).
  template <typename Callback>
  platform::Result<void, Error> captures_iter_at(std::string_view haystack, std::size_t at, Captures& captures,
                                                 Callback&& callback) const {
    return matcher::iterate_captures(*this, haystack, at, captures, callback, empty_matches());
  }
  // The index of the group named `name` in the first pattern; none when no
  // group has that name or there is no pattern.
  std::optional<std::size_t> capture_index(std::string_view name) const;

 private:
  matcher::EmptyMatches empty_matches() const {
    return config_.unicode ? matcher::EmptyMatches::CharBoundary : matcher::EmptyMatches::AnyOffset;
  }

  RegexBackedConfig config_;
  regex::meta::Regex regex_;
  std::optional<regex::meta::Regex> fast_line_regex_;
  matcher::ByteSet non_matching_bytes_;
  // Every match of the regex is empty and asks at most for a line or
  // haystack start, so the leftmost match of any haystack ends at 0 ('^',
  // ''): the searches answer without running the regex, which counts every
  // line at the cost of finding line ends.
  bool empty_match_at_start_ = false;
};

static_assert(matcher::PatternMatcher<RegexBackedMatcher>);

// The expression a build compiles, and whether it was made from plain
// literals without parsing.
struct MatcherHir {
  regex::syntax::hir::Hir hir;
  bool plain_literals = false;
};

class RegexBackedMatcherBuilder {
 public:
  // The matcher of `patterns` (UTF-8 texts) under `config`:
  //  1. plain literals (case-sensitive, and fixed strings or no meta
  //     character, and no pattern holds the line terminator) become an
  //     alternation of literals without parsing;
  //  2. otherwise each pattern (escaped under fixed strings) is parsed and
  //     translated on its own (smart case decided over all trees, capture
  //     groups numbered on across the list, a group name given twice
  //     refused), the expressions are joined into one alternation, and the
  //     line terminator stripped from it;
  //  3. the banned byte is refused on either path;
  //  4. the expression is wrapped for whole lines or words, compiled, and
  //     given its non-matching bytes and fast line regex;
  //  5. a haystack anchor anywhere drops the stored line terminator, and
  //     its byte from the never-matching bytes.
  // A failure of any step is its `RegexBackedError`; an error of one
  // pattern's syntax shows that pattern alone and names its index.
  static platform::Result<RegexBackedMatcher, RegexBackedError> build(const RegexBackedConfig& config,
                                                                      std::span<const std::string> patterns);
  static platform::Result<RegexBackedMatcher, RegexBackedError> build(const RegexBackedConfig& config,
                                                                      const std::vector<std::string>& patterns) {
    return build(config, std::span<const std::string>(patterns));
  }

  // Steps 1 to 3 and the wrapping of step 4: the expression `build`
  // compiles.
  static platform::Result<MatcherHir, RegexBackedError> build_hir(const RegexBackedConfig& config,
                                                                   std::span<const std::string> patterns);
};

}  // namespace zk::regexmatcher
