// The steps that turn the user's patterns into the expression the matcher
// compiles: the plain-literal test, the smart-case scan of the syntax tree,
// the banned-byte test, the removal of the line terminator from every class
// (a literal terminator is an error), the word and whole-line wrappers, the
// compilation into a meta regex, and the set of bytes no match can contain.
//
// Every walk over a tree keeps its path on a heap stack, so a pattern nested
// as deeply as the parser allows costs no call depth. Nothing here keeps
// state between calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "matcher/byte_set.h"
#include "matcher/line_terminator.h"
#include "platform/result.h"
#include "regex/meta/regex.h"
#include "regex/syntax/ast/ast.h"
#include "regex/syntax/hir/hir.h"
#include "regexmatcher/config.h"
#include "regexmatcher/error.h"

namespace zk::regexmatcher {

// What the smart-case scan found in a syntax tree.
struct AstCaseScan {
  // Some literal character (or class range end) is uppercase.
  bool any_uppercase = false;
  // Some literal character (or class range) appears.
  bool any_literal = false;

  friend bool operator==(const AstCaseScan&, const AstCaseScan&) = default;
};

// Whether `pattern` holds the terminator: under CRLF any CR or LF byte,
// otherwise the terminator byte.
bool pattern_contains_line_terminator(matcher::LineTerminator terminator, std::string_view pattern);

// Whether the 18 regex meta characters \ . + * ? ( ) | [ ] { } ^ $ # & - ~
// are absent from `pattern`.
bool pattern_has_no_meta_characters(std::string_view pattern);

// Scans literal characters and bracketed-class literals and ranges (nested
// classes and both sides of set operations included); a character is
// uppercase when it is A to Z, or at least U+00C0 with the Unicode
// Uppercase property. A range counts as uppercase by either end. Stops as
// soon as both answers are yes.
AstCaseScan scan_ast_for_case(const regex::syntax::ast::Ast& ast);

// `Banned` (byte) for the first place, depth first, that can only match
// `byte`: a literal holding it, or a class of exactly that one byte or
// character. Repetitions (even those that may match nothing) and captures
// count through their sub-expression. `byte` must be ASCII: anything else
// stops with "ban byte must be ASCII".
platform::Result<void, RegexBackedError> find_banned_byte(const regex::syntax::hir::Hir& hir, std::uint8_t byte);

// `hir` with the terminator (under CRLF first CR, then LF) removed from
// every class. A literal holding it, or a class of nothing else, ends with
// `NotAllowed`; a terminator byte that is not ASCII ends with
// `InvalidLineTerminator`.
platform::Result<regex::syntax::hir::Hir, RegexBackedError> strip_line_terminator_from_hir(
    const regex::syntax::hir::Hir& hir, matcher::LineTerminator terminator);
// The same, taking the expression over: when no literal or class holds a
// byte to strip, the expression is handed back as it is instead of being
// rebuilt node by node (the rebuild would give an expression that matches
// the same texts with the same preferences).
platform::Result<regex::syntax::hir::Hir, RegexBackedError> strip_line_terminator_from_hir(
    regex::syntax::hir::Hir&& hir, matcher::LineTerminator terminator);

// `hir` between a line start and a line end assertion, the CRLF-aware ones
// when `crlf` is set.
regex::syntax::hir::Hir wrap_hir_whole_line(regex::syntax::hir::Hir hir, bool crlf);

// `hir` between a half word-start and a half word-end assertion, the
// Unicode ones when `unicode` is set.
regex::syntax::hir::Hir wrap_hir_word_boundaries(regex::syntax::hir::Hir hir, bool unicode);

// The meta regex of `hir` under the matcher's limits: empty matches may
// split UTF-8, the NFA limited to `size_limit`, the lazy DFA's cache to
// `dfa_size_limit`, the one-pass DFA to 10 MiB, a full DFA to 1 MiB and
// 1000 states. A build error becomes `RegexBackedError::from_build_error`.
platform::Result<regex::meta::Regex, RegexBackedError> build_meta_regex_from_hir(const regex::syntax::hir::Hir& hir,
                                                                                 const RegexBackedConfig& config);

// The bytes no match of `hir` can contain: every byte but those of its
// literals and classes (a Unicode class by the bytes of its UTF-8
// encodings), and but the newline for the haystack and LF anchors and CR and
// LF for the CRLF anchors. Word boundaries clear nothing.
matcher::ByteSet non_matching_bytes(const regex::syntax::hir::Hir& hir);

}  // namespace zk::regexmatcher
