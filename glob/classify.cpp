// Classification of a glob into the cheapest way a glob set can match it:
// the first of the literal, extension, prefix, suffix and required-extension
// forms that the glob's top-level tokens fit, else a regex over the file
// name or over the whole path. Case-insensitive globs only get regexes.
#include "glob/pattern.h"

namespace zk::glob {

namespace {

bool is_literal(const GlobToken& token) { return token.kind == GlobTokenKind::Literal; }
bool is_literal_other_than(const GlobToken& token, char32_t c) { return is_literal(token) && token.ch != c; }

// Whether a class can match '/': negated, or a range holds '/', but not both.
bool class_matches_slash(const GlobToken& token) {
  // Both ends of a range count as inside it. A class holding the range '+' to '9' spans '/', so it
  // matches a slash as written and does not when negated; a negated class of just 'a' does match
  // one.
  bool in_range = false;
  for (const CharRange& range : token.ranges) {
    if (range.start <= '/' && '/' <= range.end) in_range = true;
  }
  return token.negated != in_range;
}

// Whether the glob is "**/" followed by tokens that never match '/' (the
// file-name tokens, tokens[1..]).
bool has_file_name_tokens(const GlobTokens& tokens, const GlobParseOptions& options) {
  if (tokens.size() < 2 || tokens[0].kind != GlobTokenKind::LeadingAnyDirs) return false;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const GlobToken& token = tokens[i];
    // The two wildcards fit only under literal_separator, because otherwise they can match '/' and
    // reach past the file name.
    const bool fits = is_literal_other_than(token, '/') ||
                      (token.kind == GlobTokenKind::CharClass && !class_matches_slash(token)) ||
                      (options.literal_separator &&
                       (token.kind == GlobTokenKind::AnyChar || token.kind == GlobTokenKind::AnyRun));
    if (!fits) return false;
  }
  return true;
}

// The bytes of tokens[from, to), when all are literals.
bool literal_text(const GlobTokens& tokens, std::size_t from, std::size_t to, std::string& out) {
  // Bytes are appended as the loop goes, so a false result can leave part of the text in `out`;
  // callers must clear it before the next attempt. An empty span succeeds and adds nothing.
  for (std::size_t i = from; i < to; ++i) {
    if (!is_literal(tokens[i])) return false;
    append_glob_char(tokens[i].ch, out);
  }
  return true;
}

GlobStrategyKind strategy(GlobStrategyTag tag, std::string text, bool component = false) {
  return GlobStrategyKind{tag, std::move(text), component};
}

// Fits an any-run token, a dot and then literals without a dot or slash, with or without a leading
// any-dirs token: "*.rs" gives ".rs". A second dot is refused, so "*.tar.gz" goes on to the later
// forms.
bool extension(const GlobTokens& tokens, const GlobParseOptions& options, std::string& text) {
  const std::size_t s = !tokens.empty() && tokens[0].kind == GlobTokenKind::LeadingAnyDirs ? 1 : 0;
  if (tokens.size() < s + 2) return false;
  // Under literal_separator a bare "*" stays within one path component, so "*.rs" must not match
  // "a/b.rs"; after a leading any-dirs token the file may lie at any depth and the form holds
  // again.
  if (tokens[s].kind != GlobTokenKind::AnyRun || (s == 0 && options.literal_separator)) return false;
  if (!is_literal(tokens[s + 1]) || tokens[s + 1].ch != '.') return false;
  text = ".";
  for (std::size_t i = s + 2; i < tokens.size(); ++i) {
    if (!is_literal_other_than(tokens[i], '.') || tokens[i].ch == '/') return false;
    append_glob_char(tokens[i].ch, text);
  }
  return true;
}

bool prefix(const GlobTokens& tokens, const GlobParseOptions& options, std::string& text) {
  if (tokens.empty()) return false;
  const GlobTokenKind last = tokens.back().kind;
  // A plain prefix test would accept "foo/bar" for "foo*", which is wrong when "*" cannot cross a
  // slash.
  if (last == GlobTokenKind::AnyRun && options.literal_separator) return false;
  const bool drop_last = last == GlobTokenKind::AnyRun || last == GlobTokenKind::TrailingAnyDirs;
  if (!literal_text(tokens, 0, tokens.size() - (drop_last ? 1 : 0), text)) return false;
  if (last == GlobTokenKind::TrailingAnyDirs) text += '/';
  return !text.empty();
}

bool suffix(const GlobTokens& tokens, const GlobParseOptions& options, std::string& text, bool& component) {
  std::size_t at = 0;
  component = false;
  if (!tokens.empty() && tokens[0].kind == GlobTokenKind::LeadingAnyDirs) {
    at = 1;
    if (tokens.size() > 1 && is_literal(tokens[1])) {
      text = "/";
      component = true;
    }
  }
  if (at >= tokens.size()) return false;
  if (tokens[at].kind == GlobTokenKind::AnyRun) {
    if (options.literal_separator) return false;
    ++at;
  }
  if (!literal_text(tokens, at, tokens.size(), text)) return false;
  return !text.empty() && text != "/";
}

// Scans back from the end to the last dot, giving up at a slash or a token that is not a literal.
// "foo*.rs" gives ".rs", which a matching path must end with but which does not prove a match,
// since the tokens before the dot are left out.
bool required_extension(const GlobTokens& tokens, std::string& text) {
  std::size_t i = tokens.size();
  while (i > 0) {
    --i;
    if (!is_literal_other_than(tokens[i], '/')) return false;
    if (tokens[i].ch == '.') {
      // The result can be ignored because the loop has already found each token from here to the
      // end to be a literal.
      literal_text(tokens, i, tokens.size(), text);
      return true;
    }
  }
  return false;
}

}  // namespace

GlobStrategyKind GlobPattern::classify() const {
  const GlobTokens& tokens = tokens_;
  const bool file_name = has_file_name_tokens(tokens, options_);
  // Call only when `file_name` is true: that guarantees a leading any-dirs token to drop and at
  // least one token after it.
  const auto file_name_regex = [&] {
    const GlobTokens rest(tokens.begin() + 1, tokens.end());
    return strategy(GlobStrategyTag::FileNameRegex, translate_tokens(rest, options_));
  };
  if (options_.case_insensitive) {
    return file_name ? file_name_regex() : strategy(GlobStrategyTag::FullRegex, "");
  }
  std::string text;
  if (file_name && literal_text(tokens, 1, tokens.size(), text)) {
    return strategy(GlobStrategyTag::FileNameLiteral, std::move(text));
  }
  text.clear();
  // Without the emptiness check a glob with no tokens would count as all literals.
  if (!tokens.empty() && literal_text(tokens, 0, tokens.size(), text)) {
    return strategy(GlobStrategyTag::WholeLiteral, std::move(text));
  }
  text.clear();
  if (extension(tokens, options_, text)) return strategy(GlobStrategyTag::Extension, std::move(text));
  text.clear();
  if (prefix(tokens, options_, text)) return strategy(GlobStrategyTag::Prefix, std::move(text));
  text.clear();
  bool component = false;
  if (suffix(tokens, options_, text, component)) {
    return strategy(GlobStrategyTag::Suffix, std::move(text), component);
  }
  text.clear();
  if (required_extension(tokens, text)) return strategy(GlobStrategyTag::RequiredExtension, std::move(text));
  if (file_name) return file_name_regex();
  return strategy(GlobStrategyTag::FullRegex, "");
}

// The text is inserted between the quotes as it is, without escaping, and FullRegex shows none
// because classify() leaves it empty.
std::string GlobStrategyKind::debug() const {
  switch (tag) {
    case GlobStrategyTag::WholeLiteral: return "WholeLiteral(\"" + text + "\")";
    case GlobStrategyTag::FileNameLiteral: return "FileNameLiteral(\"" + text + "\")";
    case GlobStrategyTag::Extension: return "Extension(\"" + text + "\")";
    case GlobStrategyTag::Prefix: return "Prefix(\"" + text + "\")";
    case GlobStrategyTag::Suffix: return "Suffix(\"" + text + "\"" + (component ? ", component)" : ")");
    case GlobStrategyTag::RequiredExtension: return "RequiredExtension(\"" + text + "\")";
    case GlobStrategyTag::FileNameRegex: return "FileNameRegex(\"" + text + "\")";
    case GlobStrategyTag::FullRegex: return "FullRegex";
  }
  return "?";
}

}  // namespace zk::glob
