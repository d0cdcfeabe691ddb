// Building glob sets by routing each glob to its strategy's matcher, and
// matching one path candidate against every matcher.
//
// The matchers are made in a fixed order (extension map, file-name map,
// whole-path map, suffix automaton, prefix automaton, required-extension
// map, file-name regex set, whole-path regex set), each only when some glob
// went to it; a yes-or-no search tries them in that order and stops at the
// first hit.
#include "glob/multi_glob.h"

#include <algorithm>

#include "literal/aho_corasick/builder.h"
#include "platform/fatal.h"
#include "regex/meta/builder.h"
#include "regex/meta/config.h"

namespace zk::glob {

namespace {

namespace ac = literal::aho_corasick;
using detail::AffixMatcher;
using detail::ExtensionMatcher;
using detail::LiteralMatcher;
using detail::RegexSetMatcher;
using detail::RequiredExtensionMatcher;

// 10 * 2^20 = 10485760 bytes, used both as the NFA size limit and as the lazy DFA's cache
// capacity.
constexpr std::size_t kRegexSizeLimit = std::size_t{10} << 20;

// Holds the one syntax setup for globs, so a glob compiled alone and the same glob inside a set
// read their regex text alike. Only the match kind differs between the two uses.
regex::meta::Builder glob_regex_builder(bool all_matches) {
  regex::meta::SyntaxConfig syntax;
  syntax.nest_limit = 250;
  syntax.line_terminator = '\n';
  // A path may contain a newline, and "." has to match it like any other byte.
  syntax.dot_matches_new_line = true;
  // Paths are plain bytes and need not be valid UTF-8; this and set_utf8_empty(false) below let
  // matches fall on any byte.
  syntax.utf8 = false;
  syntax.unicode = true;
  regex::meta::Config config;
  config.set_utf8_empty(false).set_nfa_size_limit(kRegexSizeLimit).set_hybrid_cache_capacity(kRegexSizeLimit);
  // A set must report each pattern that matches. Under the default leftmost-first rule, one
  // pattern's match could hide another's.
  if (all_matches) config.set_match_kind(regex::util::MatchKind::All);
  regex::meta::Builder builder;
  builder.configure(config).set_syntax(syntax);
  return builder;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A cheap filter before hashing: bit n stands for the key lengths equal to n modulo 64. A clear
// bit proves that no key has this length; a set bit proves nothing, as lengths 6 and 70 share bit
// 6.
bool length_in_mask(std::uint64_t mask, std::size_t len) { return ((mask >> (len % 64)) & 1) != 0; }

// The key a literal map looks up for `candidate`, or none.
std::optional<std::string_view> literal_key(const LiteralMatcher& m, const PathCandidate& candidate) {
  const std::string_view key = m.file_name ? candidate.file_name() : candidate.path();
  // An empty file name means there is none (see split()), so file-name literals cannot match. An
  // empty whole path is not stopped here; bit 0 of the mask decides about it.
  if (m.file_name && key.empty()) return std::nullopt;
  if (!length_in_mask(m.length_mask, key.size())) return std::nullopt;
  return key;
}

// The part of the path an affix automaton searches.
std::string_view affix_haystack(const AffixMatcher& m, std::string_view path) {
  // A text that touches the edge cannot reach further than the longest text, so the rest of the
  // path need not be scanned. With longest = 4, a suffix search of "src/main.rs" sees just "n.rs".
  // The min keeps shorter paths whole.
  const std::size_t len = std::min(path.size(), m.longest);
  return m.suffix ? path.substr(path.size() - len) : path.substr(0, len);
}

// Calls `hit(pattern)` for each overlapping match that starts the haystack
// (prefix) or ends it (suffix), until `hit` returns true.
template <class Hit>
void for_each_affix_hit(const AffixMatcher& m, std::string_view haystack, Hit hit) {
  // The search has to be overlapping: with the prefixes "a" and "ab", a path "abc" must report
  // both, while a plain search would step past one of them. build_affix picks the match and start
  // kinds this search needs, so an error here is a broken internal rule and not bad input.
  auto found = m.automaton.try_find_overlapping_iter(ac::Input(haystack));
  if (!found.ok()) platform::fatal_internal_error("AhoCorasick::try_find_overlapping_iter is not expected to fail");
  ac::FindOverlappingIter& matches = found.value();
  while (std::optional<ac::Match> match = matches.next()) {
    // The window can also hold matches away from the edge. For the suffix ".rs" in "x.rs.bak" the
    // match ends at 4, not at 8, and is skipped.
    const bool at_edge = m.suffix ? match->end == haystack.size() : match->start == 0;
    if (at_edge && hit(match->pattern)) return;
  }
}

// What a regex set searches: the path, or the file name (".." for a path
// ending in "..", whose file name is empty).
std::string_view regex_set_haystack(const RegexSetMatcher& m, const PathCandidate& candidate) {
  if (!m.file_name_only) return candidate.path();
  const std::string_view path = candidate.path();
  // Only a last component that is exactly ".." gets here: "a.." has a file name and is searched as
  // it stands. A path ending in "/" goes on with an empty haystack.
  if (candidate.file_name().empty() && path.size() >= 2 && path.ends_with("..")) return "..";
  return candidate.file_name();
}

// The is_match overloads, one per matcher type, are chosen by std::visit in is_match_candidate.
// Each must agree with the collect overload of its type: true exactly when collect would append
// something.
bool is_match(const LiteralMatcher& m, const PathCandidate& candidate) {
  const std::optional<std::string_view> key = literal_key(m, candidate);
  return key && !m.map.find(*key).empty();
}

bool is_match(const ExtensionMatcher& m, const PathCandidate& candidate) {
  return !candidate.extension().empty() && !m.map.find(candidate.extension()).empty();
}

bool is_match(const AffixMatcher& m, const PathCandidate& candidate) {
  bool matched = false;
  // The lambda returns the value it assigns, true, so the search stops at the first hit on the
  // edge.
  for_each_affix_hit(m, affix_haystack(m, candidate.path()), [&](std::size_t) { return matched = true; });
  return matched;
}

bool is_match(const RequiredExtensionMatcher& m, const PathCandidate& candidate) {
  if (candidate.extension().empty()) return false;
  // The map's values are positions in m.entries, not glob indices. A shared extension is necessary
  // but not sufficient, so each entry's regex still has to match the whole path.
  for (const std::size_t entry : m.map.find(candidate.extension())) {
    if (m.entries[entry].regex->is_match_for_globset(bytes_of(candidate.path()))) return true;
  }
  return false;
}

bool is_match(const RegexSetMatcher& m, const PathCandidate& candidate) {
  return m.shared->regex.is_match_for_globset(bytes_of(regex_set_haystack(m, candidate)));
}

// The collect overloads only append glob indices, in whatever order their matcher yields them;
// matches_into clears the vector before and sorts it after.
void collect(const LiteralMatcher& m, const PathCandidate& candidate, std::vector<std::size_t>& into) {
  if (const std::optional<std::string_view> key = literal_key(m, candidate)) {
    const std::span<const std::size_t> globs = m.map.find(*key);
    into.insert(into.end(), globs.begin(), globs.end());
  }
}

void collect(const ExtensionMatcher& m, const PathCandidate& candidate, std::vector<std::size_t>& into) {
  if (candidate.extension().empty()) return;
  const std::span<const std::size_t> globs = m.map.find(candidate.extension());
  into.insert(into.end(), globs.begin(), globs.end());
}

void collect(const AffixMatcher& m, const PathCandidate& candidate, std::vector<std::size_t>& into) {
  // The automaton numbers its texts by their position in the list it was built from, and
  // glob_of_pattern turns that number into the glob's index. Returning false keeps the search
  // going, since all hits are wanted.
  for_each_affix_hit(m, affix_haystack(m, candidate.path()), [&](std::size_t pattern) {
    into.push_back(m.glob_of_pattern[pattern]);
    return false;
  });
}

void collect(const RequiredExtensionMatcher& m, const PathCandidate& candidate, std::vector<std::size_t>& into) {
  if (candidate.extension().empty()) return;
  for (const std::size_t entry : m.map.find(candidate.extension())) {
    const RequiredExtensionMatcher::Entry& e = m.entries[entry];
    if (e.regex->is_match_for_globset(bytes_of(candidate.path()))) into.push_back(e.glob);
  }
}

void collect(const RegexSetMatcher& m, const PathCandidate& candidate, std::vector<std::size_t>& into) {
  const RegexSetMatcher::Shared& shared = *m.shared;
  auto set = shared.regex.which_patterns_match_for_globset(bytes_of(regex_set_haystack(m, candidate)), shared.sets);
  // Pattern ids count positions in the list of texts given to build_regex_set, so they need the
  // same translation into glob indices.
  for (const regex::util::PatternID pattern : set->iter()) into.push_back(shared.glob_of_pattern[pattern.as_usize()]);
}

// Texts routed to one automaton, with the glob of each.
struct AffixList {
  // texts[i] belongs to globs[i]; the two must grow together, because the position is the pattern
  // number the automaton reports.
  std::vector<std::string> texts;
  std::vector<std::size_t> globs;
  std::size_t longest = 0;

  void add(std::string text, std::size_t glob) {
    // The length must be read before the next line moves the text away. `longest` later sets the
    // width of the window in affix_haystack, and too small a value would lose matches.
    longest = std::max(longest, text.size());
    texts.push_back(std::move(text));
    globs.push_back(glob);
  }
};

// Standard match kind is what an overlapping search requires. The start is unanchored because a
// suffix may begin anywhere in the window; for_each_affix_hit checks the edge itself.
platform::Result<AffixMatcher, GlobError> build_affix(AffixList list, bool suffix) {
  auto built = ac::AhoCorasickBuilder()
                   .match_kind(ac::MatchKind::Standard)
                   .start_kind(ac::StartKind::Unanchored)
                   .prefilter(true)
                   .kind(std::nullopt)
                   .build(list.texts);
  // The automaton is built from all texts at once, so the error names no single glob.
  if (!built.ok()) return platform::make_err(GlobError(std::nullopt, GlobErrorKind::regex(built.error().debug())));
  return AffixMatcher{std::move(built).value(), std::move(list.globs), list.longest, suffix};
}

// Regex texts routed to one regex set, with the glob of each.
struct RegexList {
  std::vector<std::string> texts;
  std::vector<std::size_t> globs;
};

// Compiles all texts into one regex with the match kind All, then places it behind a shared
// pointer to const, so copies of the matcher share one compiled regex.
platform::Result<RegexSetMatcher, GlobError> build_regex_set(RegexList list, bool file_name_only) {
  auto built = glob_regex_builder(true).build_many_for_glob_set(list.texts);
  if (!built.ok()) return platform::make_err(GlobError(std::nullopt, GlobErrorKind::regex(built.error().display())));
  auto shared = std::make_shared<const RegexSetMatcher::Shared>(std::move(built).value(), std::move(list.globs));
  return RegexSetMatcher{std::move(shared), file_name_only};
}

}  // namespace

// Uses the many-pattern build with a list of one, under the same syntax and limits as the sets. An
// error is returned in the regex builder's own type; build() wraps it in a GlobError.
platform::Result<regex::meta::Regex, regex::meta::BuildError> compile_glob_regex(std::string_view regex_text) {
  return glob_regex_builder(false).build_many_from_strings(std::vector<std::string>{std::string(regex_text)});
}

PathCandidate PathCandidate::new_(std::string_view path) {
  PathCandidate candidate;
  candidate.path_ = path;
  candidate.split();
  return candidate;
}

PathCandidate PathCandidate::new_owned(std::string path) {
  PathCandidate candidate;
  candidate.owned_ = true;
  candidate.owned_path_ = std::move(path);
  // split() reads the text back through path(), so the flag and the string must be in place first.
  candidate.split();
  return candidate;
}

// Finds the file name and extension once, so that the matchers need not search for them again.
// Both are kept as offsets and lengths. The extension includes its dot: in "src/main.rs" the name
// starts at 4 with length 7, and the extension ".rs" starts at 8 with length 3.
void PathCandidate::split() {
  const std::string_view p = path();
  const std::size_t slash = p.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = p.substr(start);
  // Covers the empty path, paths ending in "/" and a last component "..". The offsets are set to
  // the path's end, so they stay in range with length 0. The name "." does not count here and is
  // its own extension.
  if (name.empty() || name == "..") {
    file_name_start_ = p.size();
    file_name_len_ = 0;
    extension_start_ = p.size();
    extension_len_ = 0;
    return;
  }
  file_name_start_ = start;
  file_name_len_ = name.size();
  // The last dot decides, so "a.tar.gz" gives ".gz". A leading dot counts as well: for
  // ".gitignore" the extension is the whole name.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    extension_start_ = p.size();
    extension_len_ = 0;
  } else {
    extension_start_ = start + dot;
    extension_len_ = name.size() - dot;
  }
}

// Must give the same answer as asking whether matches_into finds anything. A set without globs has
// no matchers and answers false.
bool MultiGlob::is_match_candidate(const PathCandidate& candidate) const {
  for (const detail::StrategyMatcher& matcher : matchers_) {
    if (std::visit([&](const auto& m) { return is_match(m, candidate); }, matcher)) return true;
  }
  return false;
}

void MultiGlob::matches_into(const PathCandidate& candidate, std::vector<std::size_t>& into) const {
  // Clearing comes before the early return, so an empty set does not leave the results of an
  // earlier path in a reused vector.
  into.clear();
  if (matchers_.empty()) return;
  for (const detail::StrategyMatcher& matcher : matchers_) {
    std::visit([&](const auto& m) { collect(m, candidate, into); }, matcher);
  }
  // Matchers append in their own order: if glob 1 sits in the extension map and glob 0 in the
  // prefix automaton, the vector holds 1, 0. Callers get ascending indices without repeats, and
  // std::unique drops only neighbours, so the sort must come first.
  std::sort(into.begin(), into.end());
  into.erase(std::unique(into.begin(), into.end()), into.end());
}

std::vector<std::size_t> MultiGlob::matches(const PathCandidate& candidate) const {
  std::vector<std::size_t> into;
  matches_into(candidate, into);
  return into;
}

// Writes one line per matcher, in search order. The numbers need not add up to the glob count:
// maps count distinct keys, and a component suffix is counted in two matchers.
std::string MultiGlob::debug() const {
  struct Describe {
    std::string operator()(const LiteralMatcher& m) const {
      return std::string(m.file_name ? "file-name map: " : "whole-literal map: ") + std::to_string(m.map.len()) +
             " keys";
    }
    std::string operator()(const ExtensionMatcher& m) const {
      return "extension map: " + std::to_string(m.map.len()) + " keys";
    }
    std::string operator()(const AffixMatcher& m) const {
      return std::string(m.suffix ? "suffix automaton: " : "prefix automaton: ") +
             std::to_string(m.glob_of_pattern.size()) + " texts";
    }
    std::string operator()(const RequiredExtensionMatcher& m) const {
      return "required-extension map: " + std::to_string(m.entries.size()) + " regexes";
    }
    std::string operator()(const RegexSetMatcher& m) const {
      return std::string(m.file_name_only ? "file-name regex set: " : "full regex set: ") +
             std::to_string(m.shared->glob_of_pattern.size()) + " patterns";
    }
  };
  std::string out;
  for (const detail::StrategyMatcher& matcher : matchers_) {
    out += std::visit(Describe{}, matcher);
    out += '\n';
  }
  return out;
}

// Works in two passes: the first sorts the globs into lists by strategy, the second turns each
// non-empty list into a matcher. The first failure ends the build and its error is returned
// instead of a set. The builder is const here, so its globs stay as they are.
platform::Result<MultiGlob, GlobError> MultiGlobBuilder::build() const {
  MultiGlob set;
  set.glob_count_ = globs_.size();
  if (globs_.empty()) return set;

  LiteralMapBuilder whole, file_name, extension, required_extension;
  std::uint64_t whole_mask = 0, file_name_mask = 0;
  AffixList prefixes, suffixes;
  // (glob index, regex text) per required-extension glob, in adding order.
  std::vector<std::pair<std::size_t, const std::string*>> required;
  RegexList file_name_regexes, full_regexes;

  for (std::size_t index = 0; index < globs_.size(); ++index) {
    const GlobPattern& glob = globs_[index];
    GlobStrategyKind kind = glob.classify();
    switch (kind.tag) {
      case GlobStrategyTag::WholeLiteral:
        // Each key added to the map must also set its length bit, with the same modulo as
        // length_in_mask; otherwise literal_key would reject the path before any lookup.
        whole_mask |= std::uint64_t{1} << (kind.text.size() % 64);
        whole.add(kind.text, index);
        break;
      case GlobStrategyTag::FileNameLiteral:
        file_name_mask |= std::uint64_t{1} << (kind.text.size() % 64);
        file_name.add(kind.text, index);
        break;
      case GlobStrategyTag::Extension: extension.add(kind.text, index); break;
      case GlobStrategyTag::Prefix: prefixes.add(std::move(kind.text), index); break;
      case GlobStrategyTag::Suffix:
        if (kind.component) {
          // "**/foo/bar" also matches the path "foo/bar" itself.
          const std::string_view bare = std::string_view(kind.text).substr(1);
          // The text starts with "/", which the suffix automaton needs but a bare path lacks.
          // "/foo/bar" has 8 bytes and "foo/bar" 7, so bit 7 is set and the glob is entered in
          // both matchers.
          whole_mask |= std::uint64_t{1} << (bare.size() % 64);
          whole.add(bare, index);
        }
        // The move comes last because `bare` above is a view into this text.
        suffixes.add(std::move(kind.text), index);
        break;
      case GlobStrategyTag::RequiredExtension:
        // Stores the position the next line is about to fill, not the glob index. The entries are
        // later built in the same order, so the position stays valid for them.
        required_extension.add(kind.text, required.size());
        required.emplace_back(index, &glob.regex());
        break;
      case GlobStrategyTag::FileNameRegex:
        // This regex text comes from the classification because it is run on the file name alone.
        // The full-regex case below takes the glob's own regex, which is run on the whole path.
        file_name_regexes.texts.push_back(std::move(kind.text));
        file_name_regexes.globs.push_back(index);
        break;
      case GlobStrategyTag::FullRegex:
        full_regexes.texts.push_back(glob.regex());
        full_regexes.globs.push_back(index);
        break;
    }
  }

  if (!extension.is_empty()) set.matchers_.emplace_back(ExtensionMatcher{extension.build()});
  if (!file_name.is_empty()) set.matchers_.emplace_back(LiteralMatcher{file_name.build(), file_name_mask, true});
  if (!whole.is_empty()) set.matchers_.emplace_back(LiteralMatcher{whole.build(), whole_mask, false});
  if (!suffixes.texts.empty()) {
    auto built = build_affix(std::move(suffixes), true);
    if (!built.ok()) return std::move(built).take_error();
    set.matchers_.emplace_back(std::move(built).value());
  }
  if (!prefixes.texts.empty()) {
    auto built = build_affix(std::move(prefixes), false);
    if (!built.ok()) return std::move(built).take_error();
    set.matchers_.emplace_back(std::move(built).value());
  }
  if (!required.empty()) {
    RequiredExtensionMatcher matcher{required_extension.build(), {}};
    // Must keep the order of `required`, because the map's values are positions in
    // matcher.entries. The text pointers lead into globs_, which this const method leaves
    // unchanged.
    for (const auto& [index, regex_text] : required) {
      auto built = compile_glob_regex(*regex_text);
      // Each regex is compiled alone here, so the error can carry the failing text, unlike the
      // errors of the automata and regex sets.
      if (!built.ok()) return platform::make_err(GlobError(*regex_text, GlobErrorKind::regex(built.error().display())));
      matcher.entries.push_back(
          RequiredExtensionMatcher::Entry{index, std::make_shared<const regex::meta::Regex>(std::move(built).value())});
    }
    set.matchers_.emplace_back(std::move(matcher));
  }
  if (!file_name_regexes.texts.empty()) {
    // The flag selects what regex_set_haystack searches: true for the file name, false for the
    // whole path. It has to fit the list of texts passed with it.
    auto built = build_regex_set(std::move(file_name_regexes), true);
    if (!built.ok()) return std::move(built).take_error();
    set.matchers_.emplace_back(std::move(built).value());
  }
  if (!full_regexes.texts.empty()) {
    auto built = build_regex_set(std::move(full_regexes), false);
    if (!built.ok()) return std::move(built).take_error();
    set.matchers_.emplace_back(std::move(built).value());
  }
  return set;
}

}  // namespace zk::glob
