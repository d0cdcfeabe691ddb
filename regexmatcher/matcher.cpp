// The regex-backed matcher's construction and searches.
#include "regexmatcher/matcher.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "platform/fatal.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/pattern_text.h"
#include "regex/syntax/ast/walk.h"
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

// The capture groups of one parsed pattern: how many indices the parser
// gave out (groups a repetition of zero drops still count, as they do in
// the numbering), every named group's name, and the first group whose
// index would pass the largest capture index once raised by the patterns
// before it.
class GroupScan {
 public:
  struct Unused {};
  using Output = GroupScan;
  using Error = Unused;

  explicit GroupScan(std::uint32_t room) : room_(room) {}

  Result<void, Unused> before_node(const ast::Ast& node) {
    const ast::AstGroup* group = node.as_group();
    if (group == nullptr) return {};
    const std::optional<std::uint32_t> index = group->capture_index();
    if (!index) return {};
    count = std::max(count, *index);
    if (*index > room_ && !beyond_room) beyond_room = group->span;
    if (group->kind.tag == ast::AstGroupKind::Named) names.push_back(&group->kind.name);
    return {};
  }
  Result<void, Unused> after_node(const ast::Ast&) { return {}; }
  Result<void, Unused> between_alternatives() { return {}; }
  Result<void, Unused> before_class_item(const ast::AstClassItem&) { return {}; }
  Result<void, Unused> after_class_item(const ast::AstClassItem&) { return {}; }
  Result<void, Unused> before_class_op(const ast::AstClassSetOp&) { return {}; }
  Result<void, Unused> between_class_operands(const ast::AstClassSetOp&) { return {}; }
  Result<void, Unused> after_class_op(const ast::AstClassSetOp&) { return {}; }
  Result<GroupScan, Unused> finish_traversal() && { return std::move(*this); }

  std::uint32_t count = 0;
  std::vector<const ast::AstCaptureName*> names;
  std::optional<ast::Span> beyond_room;

 private:
  std::uint32_t room_;
};

// The "regex parse error:" block of `kind` at `span` of `pattern`.
RegexBackedError pattern_error(std::string_view pattern, ast::AstErrorKind kind, ast::Span span,
                               std::size_t index) {
  std::string text;
  regex::syntax::SyntaxErrorFormatter{pattern, kind.text(), span, std::nullopt}.fmt_display(text);
  return RegexBackedError::regex(std::move(text)).in_pattern(index);
}

// Every pattern parsed on its own, with the offset its capture indices
// take so that groups count on across the list as if the patterns were
// one alternation.
struct ParsedPatterns {
  std::vector<std::string> escaped;     // the texts under fixed strings
  std::vector<std::string_view> texts;  // what each tree was parsed from
  std::vector<ast::Ast> trees;
  std::vector<std::uint32_t> capture_offsets;
};

// Parses each pattern (escaped under fixed strings) with a fresh parser.
// The first parse error ends the reading, as does a group name an earlier
// pattern already gave or a capture index beyond the largest.
Result<ParsedPatterns, RegexBackedError> parse_patterns(const RegexBackedConfig& config,
                                                        std::span<const std::string> patterns) {
  ParsedPatterns parsed;
  if (config.fixed_strings) {
    parsed.escaped.reserve(patterns.size());
    for (const std::string& pattern : patterns) parsed.escaped.push_back(regex::syntax::unicode::escape(pattern));
    parsed.texts.assign(parsed.escaped.begin(), parsed.escaped.end());
  } else {
    parsed.texts.assign(patterns.begin(), patterns.end());
  }
  parsed.trees.reserve(patterns.size());
  parsed.capture_offsets.reserve(patterns.size());
  // Each name given so far, ordered by its bytes.
  std::set<std::string_view> names;
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < parsed.texts.size(); ++i) {
    const std::string_view text = parsed.texts[i];
    const std::optional<ast::PatternText> pattern_text = ast::PatternText::from_utf8(text);
    if (!pattern_text) platform::fatal_internal_error("matcher patterns must be valid UTF-8");
    ast::Parser parser;
    parser.nest_limit = config.nest_limit;
    parser.octal = config.octal;
    parser.ignore_whitespace = config.ignore_whitespace;
    Result<ast::Ast, ast::AstError> tree = parser.parse(*pattern_text);
    if (!tree.ok()) {
      return platform::make_err(RegexBackedError::regex(regex::syntax::display(tree.error())).in_pattern(i));
    }
    Result<GroupScan, GroupScan::Unused> groups =
        ast::walk_ast(tree.value(), GroupScan(std::numeric_limits<std::uint32_t>::max() - offset));
    if (groups.value().beyond_room) {
      return platform::make_err(
          pattern_error(text, ast::AstErrorKind::CaptureLimitExceeded, *groups.value().beyond_room, i));
    }
    for (const ast::AstCaptureName* name : groups.value().names) {
      if (names.contains(name->name)) {
        return platform::make_err(pattern_error(text, ast::AstErrorKind::GroupNameDuplicate, name->span, i));
      }
    }
    for (const ast::AstCaptureName* name : groups.value().names) names.insert(name->name);
    parsed.capture_offsets.push_back(offset);
    offset += groups.value().count;
    parsed.trees.push_back(std::move(tree).value());
  }
  return parsed;
}

// Smart case decides once for all patterns: insensitive when some pattern
// holds a literal and none an uppercase one.
bool translates_case_insensitive(const RegexBackedConfig& config, const ParsedPatterns& parsed) {
  if (config.case_insensitive) return true;
  if (!config.case_smart) return false;
  AstCaseScan all;
  for (const ast::Ast& tree : parsed.trees) {
    const AstCaseScan scan = scan_ast_for_case(tree);
    all.any_literal = all.any_literal || scan.any_literal;
    all.any_uppercase = all.any_uppercase || scan.any_uppercase;
    if (all.any_uppercase && all.any_literal) break;
  }
  return all.any_literal && !all.any_uppercase;
}

// A translator with the matcher's flags.
hir::Translator configured_translator(const RegexBackedConfig& config, bool case_insensitive) {
  hir::Translator translator;
  if (case_insensitive) translator.flags.case_insensitive = true;
  translator.flags.multi_line = true;
  if (config.dot_matches_new_line) translator.flags.dot_matches_new_line = true;
  if (!config.unicode) translator.flags.unicode = false;
  if (config.crlf) translator.flags.crlf = true;
  // The dot and the line anchors keep the newline as their terminator
  // even with a NUL line terminator; patterns may match invalid UTF-8.
  translator.line_terminator = '\n';
  translator.utf8 = false;
  return translator;
}

// Bans the banned byte and strips the line terminator from the joined
// expression.
Result<hir::Hir, RegexBackedError> finish_parsed_hir(const RegexBackedConfig& config, hir::Hir expression) {
  if (config.ban) {
    Result<void, RegexBackedError> banned = find_banned_byte(expression, *config.ban);
    if (!banned.ok()) return std::move(banned).take_error();
  }
  if (config.line_terminator) return strip_line_terminator_from_hir(std::move(expression), *config.line_terminator);
  return expression;
}

// Whether every character of every pattern stands for itself (fixed
// strings, or no meta character), so that the patterns translate without
// being parsed: the parse of such a text cannot fail, holds no group, and
// smart case is not asked.
bool takes_literal_texts(const RegexBackedConfig& config, std::span<const std::string> patterns) {
  if (config.ignore_whitespace || config.nest_limit < 1) return false;
  if (config.case_smart && !config.case_insensitive) return false;
  if (config.fixed_strings) return true;
  return std::all_of(patterns.begin(), patterns.end(),
                     [](const std::string& pattern) { return pattern_has_no_meta_characters(pattern); });
}

// Whether the expression of literal texts may hold `byte`. An ASCII byte
// other than a letter stands only where a text holds it, since case folding
// brings in no such byte (it brings in letters: K for the Kelvin sign); any
// other byte is left to the walks over the expression.
bool literal_texts_may_hold(const RegexBackedConfig& config, std::span<const std::string> patterns,
                            std::uint8_t byte) {
  const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  if (byte >= 0x80 || (letter && config.case_insensitive)) return true;
  return std::any_of(patterns.begin(), patterns.end(), [byte](const std::string& pattern) {
    return pattern.find(static_cast<char>(byte)) != std::string::npos;
  });
}

// Each pattern translated from its text; the same expression as the parse
// and translation of `parsed_hir`. When no text holds the banned byte or a
// line terminator byte, there is nothing to refuse or strip, and the walks
// over a large expression are spared.
Result<hir::Hir, RegexBackedError> literal_text_hir(const RegexBackedConfig& config,
                                                     std::span<const std::string> patterns) {
  hir::Translator translator = configured_translator(config, config.case_insensitive);
  std::vector<hir::Hir> expressions;
  expressions.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    if (!ast::PatternText::from_utf8(pattern)) platform::fatal_internal_error("matcher patterns must be valid UTF-8");
    expressions.push_back(translator.translate_literal_text(pattern));
  }
  hir::Hir expression = hir::Hir::alternation(std::move(expressions));
  const auto may_hold = [&](std::uint8_t byte) { return literal_texts_may_hold(config, patterns, byte); };
  const bool banned = config.ban && may_hold(*config.ban);
  const std::string_view terminator = config.line_terminator ? config.line_terminator->as_bytes() : "";
  const bool stripped = std::any_of(terminator.begin(), terminator.end(),
                                    [&](char byte) { return may_hold(static_cast<std::uint8_t>(byte)); });
  if (!banned && !stripped) return expression;
  return finish_parsed_hir(config, std::move(expression));
}

// Parses and translates every pattern on its own, so that no pattern's
// syntax reaches into the next (patterns that are literal texts are
// translated without a parse), then joins the expressions into one
// alternation in pattern order, bans the banned byte and strips the line
// terminator from the whole.
Result<hir::Hir, RegexBackedError> parsed_hir(const RegexBackedConfig& config, std::span<const std::string> patterns) {
  if (takes_literal_texts(config, patterns)) return literal_text_hir(config, patterns);
  Result<ParsedPatterns, RegexBackedError> parsed = parse_patterns(config, patterns);
  if (!parsed.ok()) return std::move(parsed).take_error();
  const bool case_insensitive = translates_case_insensitive(config, parsed.value());

  std::vector<hir::Hir> expressions;
  expressions.reserve(parsed.value().trees.size());
  for (std::size_t i = 0; i < parsed.value().trees.size(); ++i) {
    hir::Translator translator = configured_translator(config, case_insensitive);
    Result<hir::Hir, hir::HirError> translated =
        translator.translate(parsed.value().texts[i], parsed.value().trees[i]);
    if (!translated.ok()) {
      return platform::make_err(RegexBackedError::regex(regex::syntax::display(translated.error())).in_pattern(i));
    }
    const std::uint32_t offset = parsed.value().capture_offsets[i];
    if (offset > 0 && translated.value().properties().explicit_captures_len() > 0) {
      expressions.push_back(hir::Hir::with_capture_offset(translated.value(), offset));
    } else {
      expressions.push_back(std::move(translated).value());
    }
  }

  return finish_parsed_hir(config, hir::Hir::alternation(std::move(expressions)));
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
