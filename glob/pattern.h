// One glob: its text parsed into tokens, translated into the text of a
// byte regex that matches exactly the paths the glob matches, and
// classified into the cheapest way a glob set can match it.
//
// A glob text is a byte string. It is read one character at a time: a valid
// UTF-8 sequence is one Unicode scalar value, and any other byte is a
// character of its own, kept as the "raw byte" value kRawByteBase + byte
// (a surrogate code point, which no valid sequence decodes to), and
// translates back to the one byte. A class range compares its two ends by
// their bytes (for scalar values the same as by value), so a range that
// parses is a valid byte range in the regex text.
//
// Both '/' and '\' count as separators when "**" is read, but the regex text
// speaks of '/' only: paths are matched as byte strings whose only separator
// is '/'. Alternations nest at most kMaxAlternationDepth deep, so building,
// translating, copying and releasing a token tree never goes deeper than
// that; translation and classification use an explicit stack.
//
// No matching happens here: the regex text is compiled by a glob set
// (multi_glob.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "glob/error.h"
#include "platform/result.h"

namespace zk::glob {

// The deepest nesting of alternations a glob may have: the regex nest
// limit, which a deeper glob's regex would exceed anyway.
inline constexpr std::size_t kMaxAlternationDepth = 250;

// A byte b (0x80 to 0xFF) that is not part of a valid UTF-8 sequence is the
// glob character kRawByteBase + b.
inline constexpr char32_t kRawByteBase = 0xDC00;

// Whether `c` is a raw byte rather than a Unicode scalar value.
constexpr bool is_raw_byte(char32_t c) { return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF; }

// Appends the bytes of glob character `c`: its UTF-8 encoding, or the raw
// byte itself.
void append_glob_char(char32_t c, std::string& out);

// The five parse switches, in their fixed order; all off by default.
struct GlobParseOptions {
  // The regex text carries "(?i)"; only regex strategies are offered.
  bool case_insensitive = false;
  // '?' and '*' do not match '/'.
  bool literal_separator = false;
  // '\' makes the next character literal; when off, '\' is a literal '/'.
  bool backslash_escape = false;
  // Empty branches of an alternation stay as empty alternatives.
  bool empty_alternates = false;
  // A '[' without a closing ']' is a literal '[' instead of an error.
  bool allow_unclosed_class = false;

  friend bool operator==(const GlobParseOptions&, const GlobParseOptions&) = default;
};

// The kinds of tokens, in their fixed order.
enum class GlobTokenKind : std::uint8_t {
  Literal,
  AnyChar,
  AnyRun,
  LeadingAnyDirs,
  TrailingAnyDirs,
  InnerAnyDirs,
  CharClass,
  Alternation,
};

// An inclusive range of glob characters of a class, start <= end.
struct CharRange {
  char32_t start = 0;
  char32_t end = 0;
  friend bool operator==(const CharRange&, const CharRange&) = default;
};

struct GlobToken;
using GlobTokens = std::vector<GlobToken>;

// One element of a parsed glob. `ch` is the character of a `Literal`;
// `negated` and `ranges` (in the order written) belong to a `CharClass`;
// `branches` to an `Alternation`, each branch its own token list.
struct GlobToken {
  GlobTokenKind kind = GlobTokenKind::Literal;
  char32_t ch = 0;
  bool negated = false;
  std::vector<CharRange> ranges;
  std::vector<GlobTokens> branches;

  // A token of the given kind with its payload and nothing else.
  static GlobToken literal(char32_t c) { return GlobToken{GlobTokenKind::Literal, c, false, {}, {}}; }
  static GlobToken of(GlobTokenKind kind) { return GlobToken{kind, 0, false, {}, {}}; }
  static GlobToken char_class(bool negated, std::vector<CharRange> ranges) {
    return GlobToken{GlobTokenKind::CharClass, 0, negated, std::move(ranges), {}};
  }
  static GlobToken alternation(std::vector<GlobTokens> branches) {
    return GlobToken{GlobTokenKind::Alternation, 0, false, {}, std::move(branches)};
  }

  friend bool operator==(const GlobToken&, const GlobToken&) = default;
};

// Appends the debug form of a token list: "[Literal('a'), AnyRun,
// CharClass(!['a'-'c']), Alternation([[Literal('x')], []])]", characters
// as UTF-8, raw bytes as '\xNN'.
void append_tokens_debug(const GlobTokens& tokens, std::string& out);
// The same debug form as a new string.
std::string tokens_debug(const GlobTokens& tokens);

// How a glob set matches one glob.
enum class GlobStrategyTag : std::uint8_t {
  // The whole path equals `text`.
  WholeLiteral,
  // The path's file name equals `text`.
  FileNameLiteral,
  // The path's extension equals `text` (which starts with '.').
  Extension,
  // The path starts with `text`.
  Prefix,
  // The path ends with `text`; with `component`, `text` starts with '/'
  // and the path may also equal `text` without it.
  Suffix,
  // The path's extension equals `text` and the glob's regex matches.
  RequiredExtension,
  // The regex `text` (of the file-name tokens) matches the file name.
  FileNameRegex,
  // The glob's own regex matches the whole path.
  FullRegex,
};

// A classification with its payload (bytes, or regex text for
// FileNameRegex).
struct GlobStrategyKind {
  GlobStrategyTag tag = GlobStrategyTag::FullRegex;
  std::string text;
  bool component = false;

  // "Extension(\".txt\")", "Suffix(\"/foo\", component)", "FullRegex".
  std::string debug() const;
  friend bool operator==(const GlobStrategyKind&, const GlobStrategyKind&) = default;
};

// One parsed glob. Immutable; copies are independent.
class GlobPattern {
 public:
  // The glob `glob` with every option off.
  static platform::Result<GlobPattern, GlobError> new_(std::string_view glob);

  // The glob text, unchanged.
  const std::string& glob() const { return glob_; }
  // The regex text matching the same paths (always ASCII).
  const std::string& regex() const { return regex_; }
  // The options the glob was parsed with.
  const GlobParseOptions& options() const { return options_; }
  // The parsed tokens, in the order written.
  const GlobTokens& tokens() const { return tokens_; }

  // The cheapest way of matching this glob inside a glob set.
  GlobStrategyKind classify() const;

 private:
  friend class GlobPatternBuilder;
  GlobPattern(std::string glob, std::string regex, GlobParseOptions options, GlobTokens tokens)
      : glob_(std::move(glob)), regex_(std::move(regex)), options_(options), tokens_(std::move(tokens)) {}

  std::string glob_;
  std::string regex_;
  GlobParseOptions options_;
  GlobTokens tokens_;
};

// The text and options of a glob to parse.
class GlobPatternBuilder {
 public:
  // The glob `glob` (copied) with every option off.
  explicit GlobPatternBuilder(std::string_view glob) : glob_(glob) {}

  // Sets all five options at once, or one at a time; each returns the
  // builder.
  GlobPatternBuilder& options(const GlobParseOptions& options) {
    options_ = options;
    return *this;
  }
  GlobPatternBuilder& case_insensitive(bool yes) {
    options_.case_insensitive = yes;
    return *this;
  }
  GlobPatternBuilder& literal_separator(bool yes) {
    options_.literal_separator = yes;
    return *this;
  }
  GlobPatternBuilder& backslash_escape(bool yes) {
    options_.backslash_escape = yes;
    return *this;
  }
  GlobPatternBuilder& empty_alternates(bool yes) {
    options_.empty_alternates = yes;
    return *this;
  }
  GlobPatternBuilder& allow_unclosed_class(bool yes) {
    options_.allow_unclosed_class = yes;
    return *this;
  }

  // The parsed glob, or the first error met reading it left to right (with
  // the whole glob text). A glob nested more than kMaxAlternationDepth
  // alternations deep is refused with NestedAlternates.
  platform::Result<GlobPattern, GlobError> build() const;

 private:
  std::string glob_;
  GlobParseOptions options_;
};

// The regex text of `tokens` under `options`: "(?-u)", "(?i)" when
// case-insensitive, "^", the tokens (".*" for exactly one LeadingAnyDirs),
// "$".
std::string translate_tokens(const GlobTokens& tokens, const GlobParseOptions& options);

}  // namespace zk::glob
