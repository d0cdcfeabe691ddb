// The regex-backed matcher's construction and searches.
#include "regexmatcher/matcher.h"

#include <utility>

#include "platform/fatal.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"
#include "regex/syntax/error.h"
#include "regex/syntax/hir/translate.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/util/input.h"
#include "regexmatcher/hir_steps.h"
#include "regexmatcher/required_literals.h"

namespace zk::regexmatcher {

namespace hir = regex::syntax::hir;
namespace ast = regex::syntax::ast;
using platform::Result;

namespace {

// Whether the leftmost match of `regex` in every haystack is the empty match
// at its start: every match is empty (longest match 0) and the only
// assertions are of a haystack or line start, which hold at offset 0.
bool matches_empty_at_every_start(const regex::meta::Regex& regex) {
  const regex::meta::RegexInfo& info = regex.info();
  if (info.pattern_len() == 0 || info.config().get_which_captures() == regex::meta::WhichCaptures::None) {
    return false;
  }
  const hir::Properties& props = info.props_union();
  const std::optional<std::uint64_t> longest = props.maximum_len();
  if (!longest || *longest != 0) return false;
  const hir::LookSet starts = hir::LookSet::singleton(hir::Look::Start)
                                  .insert(hir::Look::StartLF)
                                  .insert(hir::Look::StartCRLF);
  return props.look_set().subtract(starts).is_empty();
}

}  // namespace

RegexBackedMatcher::RegexBackedMatcher(RegexBackedConfig config, regex::meta::Regex regex,
                                       std::optional<regex::meta::Regex> fast_line_regex,
                                       matcher::ByteSet non_matching_bytes)
    : config_(std::move(config)),
      regex_(std::move(regex)),
      fast_line_regex_(std::move(fast_line_regex)),
      non_matching_bytes_(non_matching_bytes),
      empty_match_at_start_(matches_empty_at_every_start(regex_)) {}

RegexBackedMatcher RegexBackedMatcher::clone() const {
  std::optional<regex::meta::Regex> fast;
  if (fast_line_regex_) fast = fast_line_regex_->clone();
  return RegexBackedMatcher(config_, regex_.clone(), std::move(fast), non_matching_bytes_);
}

RegexBackedMatcher RegexBackedMatcher::without_fast_line_regex() const {
  return RegexBackedMatcher(config_, regex_.clone(), std::nullopt, non_matching_bytes_);
}

namespace {

regex::util::SearchInput whole_input(std::string_view haystack) {
  regex::util::SearchInput input(haystack);
  input.set_anchored(regex::util::AnchoredMode::no());
  input.set_earliest(false);
  return input;
}

}  // namespace

Result<std::optional<matcher::LineCandidate>, matcher::NoError> RegexBackedMatcher::find_candidate_line(
    std::string_view haystack) const {
  if (fast_line_regex_) {
    const std::optional<regex::util::MatchEnd> hit = fast_line_regex_->find_end_for_searcher(whole_input(haystack));
    if (!hit) return std::optional<matcher::LineCandidate>{};
    return std::optional<matcher::LineCandidate>(matcher::LineCandidate::candidate(hit->offset));
  }
  if (empty_match_at_start_) return std::optional<matcher::LineCandidate>(matcher::LineCandidate::confirmed(0));
  const std::optional<regex::util::MatchEnd> found = regex_.find_end_for_searcher(whole_input(haystack));
  if (!found) return std::optional<matcher::LineCandidate>{};
  return std::optional<matcher::LineCandidate>(matcher::LineCandidate::confirmed(found->offset));
}

Result<std::optional<std::uint64_t>, matcher::NoError> RegexBackedMatcher::find_match_end(
    std::string_view haystack) const {
  if (empty_match_at_start_) return std::optional<std::uint64_t>(0);
  const std::optional<regex::util::MatchEnd> found = regex_.find_end_for_searcher(whole_input(haystack));
  if (!found) return std::optional<std::uint64_t>{};
  return std::optional<std::uint64_t>(found->offset);
}

Result<std::optional<matcher::MatchRange>, matcher::NoError> RegexBackedMatcher::find_at(std::string_view haystack,
                                                                                         std::size_t at) const {
  regex::util::SearchInput input = whole_input(haystack);
  // An `at` one past the end leaves an exhausted span (no match); further
  // out is the input's invalid-span stop.
  input.set_start(at);
  const std::optional<regex::util::PatternMatch> found = regex_.search(input);
  if (!found) return std::optional<matcher::MatchRange>{};
  return std::optional<matcher::MatchRange>(matcher::MatchRange(found->start(), found->end()));
}

Result<bool, matcher::NoError> RegexBackedMatcher::captures_at(std::string_view haystack, std::size_t at,
                                                               Captures& captures) const {
  regex::util::Captures& record = captures.captures();
  record.set_pattern(std::nullopt);
  regex::util::SearchInput input = whole_input(haystack);
  input.set_start(at);
  const std::optional<regex::util::PatternID> pattern = regex_.search_slots(input, record.slots_mut());
  record.set_pattern(pattern);
  return pattern.has_value();
}

std::optional<std::size_t> RegexBackedMatcher::capture_index(std::string_view name) const {
  const regex::util::GroupInfo& groups = regex_.group_info();
  if (groups.pattern_len() == 0) return std::nullopt;
  return groups.to_index(regex::util::PatternID::zero(), name);
}

// Construction.

namespace {

// Every pattern taken as its bytes: case-sensitive, and fixed strings or no
// meta character, and no pattern holding the line terminator.
bool takes_plain_literals(const RegexBackedConfig& config, std::span<const std::string> patterns) {
  if (config.case_insensitive || config.case_smart) return false;
  for (const std::string& pattern : patterns) {
    if (!config.fixed_strings && !pattern_has_no_meta_characters(pattern)) return false;
    if (config.line_terminator && pattern_contains_line_terminator(*config.line_terminator, pattern)) return false;
  }
  return true;
}

hir::Hir plain_literal_alternation(std::span<const std::string> patterns) {
  std::vector<hir::Hir> alternatives;
  alternatives.reserve(patterns.size());
  for (const std::string& pattern : patterns) alternatives.push_back(hir::Hir::literal(std::string_view(pattern)));
  return hir::Hir::alternation(std::move(alternatives));
}

// Each pattern as "(?:p)", escaped under fixed strings, joined with "|".
std::string joined_pattern(const RegexBackedConfig& config, std::span<const std::string> patterns) {
  std::string joined;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) joined += '|';
    joined += "(?:";
    if (config.fixed_strings) {
      regex::syntax::unicode::escape_into(patterns[i], joined);
    } else {
      joined += patterns[i];
    }
    joined += ')';
  }
  return joined;
}

Result<hir::Hir, RegexBackedError> parsed_hir(const RegexBackedConfig& config, std::span<const std::string> patterns) {
  const std::string joined = joined_pattern(config, patterns);
  const std::optional<ast::PatternText> text = ast::PatternText::from_utf8(joined);
  if (!text) platform::fatal_internal_error("matcher patterns must be valid UTF-8");
  ast::Parser parser;
  parser.nest_limit = config.nest_limit;
  parser.octal = config.octal;
  parser.ignore_whitespace = config.ignore_whitespace;
  Result<ast::Ast, ast::AstError> parsed = parser.parse(*text);
  if (!parsed.ok()) return platform::make_err(RegexBackedError::regex(regex::syntax::display(parsed.error())));

  hir::Translator translator;
  bool case_insensitive = config.case_insensitive;
  if (!case_insensitive && config.case_smart) {
    const AstCaseScan scan = scan_ast_for_case(parsed.value());
    case_insensitive = scan.any_literal && !scan.any_uppercase;
  }
  if (case_insensitive) translator.flags.case_insensitive = true;
  translator.flags.multi_line = true;
  if (config.dot_matches_new_line) translator.flags.dot_matches_new_line = true;
  if (!config.unicode) translator.flags.unicode = false;
  if (config.crlf) translator.flags.crlf = true;
  // The dot and the line anchors keep the newline as their terminator even
  // with a NUL line terminator; patterns may match invalid UTF-8.
  translator.line_terminator = '\n';
  translator.utf8 = false;
  Result<hir::Hir, hir::HirError> translated = translator.translate(joined, parsed.value());
  if (!translated.ok()) {
    return platform::make_err(RegexBackedError::regex(regex::syntax::display(translated.error())));
  }
  hir::Hir expression = std::move(translated).value();
  if (config.ban) {
    Result<void, RegexBackedError> banned = find_banned_byte(expression, *config.ban);
    if (!banned.ok()) return std::move(banned).take_error();
  }
  if (config.line_terminator) return strip_line_terminator_from_hir(expression, *config.line_terminator);
  return expression;
}

}  // namespace

Result<MatcherHir, RegexBackedError> RegexBackedMatcherBuilder::build_hir(const RegexBackedConfig& config,
                                                                          std::span<const std::string> patterns) {
  MatcherHir out{hir::Hir::empty(), takes_plain_literals(config, patterns)};
  if (out.plain_literals) {
    out.hir = plain_literal_alternation(patterns);
    // A plain literal holding the banned byte could never match under
    // binary detection: refuse it as the parsed path does.
    if (config.ban) {
      Result<void, RegexBackedError> banned = find_banned_byte(out.hir, *config.ban);
      if (!banned.ok()) return std::move(banned).take_error();
    }
  } else {
    Result<hir::Hir, RegexBackedError> parsed = parsed_hir(config, patterns);
    if (!parsed.ok()) return std::move(parsed).take_error();
    out.hir = std::move(parsed).value();
  }
  if (config.whole_line) {
    out.hir = wrap_hir_whole_line(std::move(out.hir), config.crlf);
  } else if (config.word) {
    out.hir = wrap_hir_word_boundaries(std::move(out.hir), config.unicode);
  }
  return out;
}

Result<RegexBackedMatcher, RegexBackedError> RegexBackedMatcherBuilder::build(const RegexBackedConfig& config,
                                                                              std::span<const std::string> patterns) {
  Result<MatcherHir, RegexBackedError> built_hir = build_hir(config, patterns);
  if (!built_hir.ok()) return std::move(built_hir).take_error();
  const hir::Hir& expression = built_hir.value().hir;

  Result<regex::meta::Regex, RegexBackedError> regex = build_meta_regex_from_hir(expression, config);
  if (!regex.ok()) return std::move(regex).take_error();
  matcher::ByteSet never = non_matching_bytes(expression);
  Result<std::optional<regex::meta::Regex>, RegexBackedError> fast =
      build_fast_line_regex(inner_literals_for_line_search(expression, config, regex.value()));
  if (!fast.ok()) return std::move(fast).take_error();

  RegexBackedConfig stored = config;
  const hir::LookSet looks = expression.properties().look_set();
  if (looks.contains(hir::Look::Start) || looks.contains(hir::Look::End)) {
    // A haystack anchor must see each line as a haystack of its own, so the
    // searcher must not hand over whole buffers: besides dropping the
    // terminator, the terminator's byte may no longer count as never
    // matched (the anchors clear only the newline, which leaves a NUL
    // terminator's byte set).
    if (stored.line_terminator) never.remove(stored.line_terminator->as_byte());
    stored.line_terminator.reset();
  }
  return RegexBackedMatcher(std::move(stored), std::move(regex).value(), std::move(fast).value(), never);
}

}  // namespace zk::regexmatcher
