// The glob parser: one pass over the glob's characters with one character
// of look-ahead.
//
// Tokens are appended to the last of a stack of branch lists; '{' pushes a
// branch (and remembers where its alternation starts), ',' inside an
// alternation pushes the next branch, '}' folds the alternation's branches
// into one token of the list below them. "**" becomes a recursive-directory
// token only as a whole path component; elsewhere it is two '*'. A class
// without its ']' is, when allowed, a literal '[' after which every '[' of
// the glob is literal, so the parse stays linear.
#include <optional>
#include <string>
#include <span>

#include "glob/pattern.h"
#include "platform/fatal.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::glob {

namespace {

using Error = platform::Err<GlobError>;

// The glob's characters: scalar values, and raw bytes for the bytes of no
// valid UTF-8 sequence.
std::vector<char32_t> decode_glob(std::string_view glob) {
  std::vector<char32_t> chars;
  chars.reserve(glob.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(glob.data());
  std::size_t at = 0;
  while (at < glob.size()) {
    const std::optional<regex::syntax::utf8::DecodedChar> c =
        regex::syntax::utf8::decode_utf8(std::span<const std::uint8_t>(bytes + at, glob.size() - at));
    if (c) {
      chars.push_back(c->value);
      at += c->len;
    } else {
      chars.push_back(kRawByteBase + bytes[at]);
      at += 1;
    }
  }
  return chars;
}

constexpr bool is_separator(char32_t c) { return c == '/' || c == '\\'; }

// Whether range end `end` sorts below `start`, comparing their bytes. Under
// "(?-u)" the regex range runs from the start's last byte to the end's
// first; in byte order that is never backwards, also when a raw byte meets
// a multi-byte character ("[\xc3\xa9-\x80]" would not compile).
bool end_below_start(char32_t start, char32_t end) {
  std::string start_bytes, end_bytes;
  append_glob_char(start, start_bytes);
  append_glob_char(end, end_bytes);
  return end_bytes < start_bytes;
}

class Parser {
 public:
  Parser(std::string_view glob, const GlobParseOptions& options)
      : glob_(glob), options_(options), chars_(decode_glob(glob)) {
    branches_.emplace_back();
  }

  platform::Result<GlobTokens, GlobError> parse() {
    while (at_ < chars_.size()) {
      const char32_t c = chars_[at_++];
      const std::optional<char32_t> before = prev_;
      prev_ = c;
      switch (c) {
        case '?': push(GlobToken::of(GlobTokenKind::AnyChar)); break;
        case '*': read_star(before); break;
        case '[':
          if (unclosed_class_) {
            push(GlobToken::literal('['));
          } else if (auto failed = read_class(); !failed.ok()) {
            return std::move(failed).take_error();
          }
          break;
        case '\\':
          if (!options_.backslash_escape) {
            push(GlobToken::literal('/'));
          } else if (at_ == chars_.size()) {
            return fail(GlobErrorKind::of(GlobErrorTag::DanglingEscape));
          } else {
            const char32_t escaped = chars_[at_++];
            prev_ = escaped;
            push(GlobToken::literal(escaped));
          }
          break;
        case '{':
          if (alternation_starts_.size() == kMaxAlternationDepth) {
            return fail(GlobErrorKind::of(GlobErrorTag::NestedAlternates));
          }
          alternation_starts_.push_back(branches_.size());
          branches_.emplace_back();
          break;
        case '}': {
          if (alternation_starts_.empty()) return fail(GlobErrorKind::of(GlobErrorTag::UnopenedAlternates));
          const std::size_t start = alternation_starts_.back();
          alternation_starts_.pop_back();
          if (start == 0 || start > branches_.size()) {
            platform::fatal_internal_error("glob alternation starts beyond the branch stack");
          }
          std::vector<GlobTokens> alternatives(std::make_move_iterator(branches_.begin() + start),
                                               std::make_move_iterator(branches_.end()));
          branches_.resize(start);
          push(GlobToken::alternation(std::move(alternatives)));
          break;
        }
        case ',':
          if (alternation_starts_.empty()) {
            push(GlobToken::literal(','));
          } else {
            branches_.emplace_back();
          }
          break;
        default: push(GlobToken::literal(c)); break;
      }
    }
    if (branches_.size() != 1) return fail(GlobErrorKind::of(GlobErrorTag::UnclosedAlternates));
    return std::move(branches_.front());
  }

 private:
  Error fail(GlobErrorKind kind) const { return platform::make_err(GlobError(std::string(glob_), std::move(kind))); }

  void push(GlobToken token) { branches_.back().push_back(std::move(token)); }
  bool inside_alternation() const { return branches_.size() > 1; }

  // After a '*'; `before_star` is the character read before it (for an
  // escape, the escaped character).
  void read_star(std::optional<char32_t> before_star) {
    if (at_ == chars_.size() || chars_[at_] != '*') {
      push(GlobToken::of(GlobTokenKind::AnyRun));
      return;
    }
    ++at_;  // the second '*'
    GlobTokens& branch = branches_.back();
    const bool at_end = at_ == chars_.size();
    if (branch.empty()) {
      if (at_end || is_separator(chars_[at_])) {
        if (!at_end) prev_ = chars_[at_++];
        push(GlobToken::of(GlobTokenKind::LeadingAnyDirs));
      } else {
        push_two_any_runs();
      }
      return;
    }
    const bool after_separator =
        before_star && (is_separator(*before_star) ||
                        (inside_alternation() && (*before_star == ',' || *before_star == '{')));
    if (!after_separator) {
      push_two_any_runs();
      return;
    }
    bool trailing;
    if (at_end || (inside_alternation() && (chars_[at_] == ',' || chars_[at_] == '}'))) {
      trailing = true;
    } else if (is_separator(chars_[at_])) {
      prev_ = chars_[at_++];
      trailing = false;
    } else {
      push_two_any_runs();
      return;
    }
    const GlobTokenKind removed = branch.back().kind;
    branch.pop_back();
    GlobTokenKind replacement;
    if (removed == GlobTokenKind::LeadingAnyDirs || removed == GlobTokenKind::TrailingAnyDirs) {
      replacement = removed;
    } else {
      replacement = trailing ? GlobTokenKind::TrailingAnyDirs : GlobTokenKind::InnerAnyDirs;
    }
    push(GlobToken::of(replacement));
  }

  void push_two_any_runs() {
    push(GlobToken::of(GlobTokenKind::AnyRun));
    push(GlobToken::of(GlobTokenKind::AnyRun));
  }

  // After a '[' that opens a class.
  platform::Result<void, GlobError> read_class() {
    const std::size_t after_open = at_;
    bool negated = false;
    if (at_ < chars_.size() && (chars_[at_] == '!' || chars_[at_] == '^')) {
      negated = true;
      ++at_;
    }
    std::vector<CharRange> ranges;
    bool first = true;
    bool in_range = false;
    while (true) {
      if (at_ == chars_.size()) {
        if (!options_.allow_unclosed_class) return fail(GlobErrorKind::of(GlobErrorTag::UnclosedClass));
        at_ = after_open;
        prev_ = '[';
        unclosed_class_ = true;
        push(GlobToken::literal('['));
        return {};
      }
      const char32_t c = chars_[at_++];
      prev_ = c;
      if (c == ']' && !first) break;
      if (c == '-' && !first && !in_range) {
        in_range = true;
      } else if (in_range) {
        CharRange& last = ranges.back();
        last.end = c;
        in_range = false;
        if (end_below_start(last.start, last.end)) return fail(GlobErrorKind::invalid_range(last.start, last.end));
      } else {
        ranges.push_back(CharRange{c, c});
      }
      first = false;
    }
    if (in_range) ranges.push_back(CharRange{'-', '-'});
    push(GlobToken::char_class(negated, std::move(ranges)));
    return {};
  }

  std::string_view glob_;
  GlobParseOptions options_;
  std::vector<char32_t> chars_;
  std::size_t at_ = 0;
  std::vector<GlobTokens> branches_;
  std::vector<std::size_t> alternation_starts_;
  std::optional<char32_t> prev_;
  bool unclosed_class_ = false;
};

}  // namespace

platform::Result<GlobPattern, GlobError> GlobPatternBuilder::build() const {
  Parser parser(glob_, options_);
  platform::Result<GlobTokens, GlobError> tokens = parser.parse();
  if (!tokens.ok()) return std::move(tokens).take_error();
  std::string regex = translate_tokens(tokens.value(), options_);
  return GlobPattern(glob_, std::move(regex), options_, std::move(tokens).value());
}

platform::Result<GlobPattern, GlobError> GlobPattern::new_(std::string_view glob) {
  return GlobPatternBuilder(glob).build();
}

}  // namespace zk::glob
