// Helpers shared by the syntax-tree tests: parsing with options, a compact
// text form of trees for table-driven expectations, and span builders.
//
// The text form (only for the small trees of tests; it recurses):
//   Empty  Dot  Lit(a) Lit(a:meta) Lit(A:hexX) Lit(A:{hexU}) Lit(U+0009:tab)
//   ^ $ \A \z \b \B \b{start} ...   Flags(i-x)   \d \W   \pL \P{Greek} \p{sc!=Greek}
//   Cat(a,b)  Alt(a|b)  Group1(a)  Named2<n>(a)  NamedP2<n>(a)  NonCap(i)(a)
//   Rep*(a) Rep+?(a) Rep{2,5}(a) Rep{2,}(a) Rep{2}(a)
//   [a b-c [:alpha:] [^...] U(a,b) E (x&&y) (x--y) (x~~y)]
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "regex/syntax/ast/ast.h"
#include "regex/syntax/ast/error.h"
#include "regex/syntax/ast/parser.h"

namespace zk::regex::syntax::ast::testing {

// Turns patterns into parse results, and results into short strings that a test can compare with
// one expected text. parse_pattern copies the options into a new Parser, and outcome_text passes a
// successful tree to tree_text or formats the error. tree_text recurses through the nodes and
// leaves literals, flags and classes to the smaller helpers. Many of these look up their text in a
// table indexed by an enum's value, so each table must keep the order of its enumerators.
struct Options {
  bool octal = false;
  bool ignore_whitespace = false;
  bool empty_min_allowed = false;
  std::uint32_t nest_limit = 250;
};

// Each call builds its own parser, so no option or parser state carries over from one pattern to
// the next.
inline platform::Result<Ast, AstError> parse_pattern(std::string_view pattern, Options options = {}) {
  Parser parser;
  parser.octal = options.octal;
  parser.ignore_whitespace = options.ignore_whitespace;
  parser.empty_min_allowed = options.empty_min_allowed;
  parser.nest_limit = options.nest_limit;
  // The optional is dereferenced without a test, so the pattern must be valid UTF-8. A test of
  // malformed bytes has to call PatternText::from_utf8 itself.
  return parser.parse(*PatternText::from_utf8(pattern));
}

// A span on the first line of an ASCII pattern, by byte offsets.
inline Span span_of(std::uint64_t start, std::uint64_t end) {
  // The column is the offset plus one, which holds only while every character is one byte:
  // span_of(2, 5) runs from column 3 to column 6.
  return Span{Position{start, 1, start + 1}, Position{end, 1, end + 1}};
}

inline std::string char_text(char32_t c) {
  // Only visible ASCII is printed as itself. Space (0x20) and DEL (0x7F) lie just outside the
  // range and come out as U+0020 and U+007F, so they can't be missed in an expected text.
  if (c >= 0x21 && c < 0x7F) return std::string(1, static_cast<char>(c));
  char buffer[16];
  // %04X pads to four digits but doesn't cut longer values, so a tab gives U+0009 and 0x1F600
  // gives U+1F600. Even eight digits with the prefix and the final null take 11 of the 16 bytes.
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

inline std::string literal_text(const AstLiteral& literal) {
  static const char* const kHex[] = {"X", "u", "U"};
  static const char* const kSpecial[] = {"bell", "ff", "tab", "lf", "cr", "vt"};
  std::string out = "Lit(" + char_text(literal.ch);
  switch (literal.kind.tag) {
    case AstLiteralKind::Plain:
      break;
    case AstLiteralKind::MetaEscape:
      out += ":meta";
      break;
    case AstLiteralKind::OtherEscape:
      out += ":other";
      break;
    case AstLiteralKind::Octal:
      out += ":octal";
      break;
    case AstLiteralKind::HexFixedWidth:
      // The hex field is read only for the two hex kinds, and the special field only for Special.
      // The std::string is needed because two C strings can't be joined with +.
      out += std::string(":hex") + kHex[static_cast<int>(literal.kind.hex)];
      break;
    case AstLiteralKind::HexBraced:
      out += std::string(":{hex") + kHex[static_cast<int>(literal.kind.hex)] + "}";
      break;
    case AstLiteralKind::Special:
      out += std::string(":") + kSpecial[static_cast<int>(literal.kind.special)];
      break;
  }
  return out + ")";
}

inline std::string assertion_text(AstAssertionKind kind) {
  static const char* const kNames[] = {"^",         "$",       "\\A", "\\z", "\\b", "\\B", "\\b{start}",
                                       "\\b{end}", "\\<",     "\\>", "\\b{start-half}", "\\b{end-half}"};
  return kNames[static_cast<int>(kind)];
}

inline std::string flags_text(const AstFlags& flags) {
  static const char kLetters[] = {'i', 'm', 's', 'U', 'u', 'R', 'x'};
  std::string out;
  for (const AstFlagItem& item : flags.items) {
    // A negation is an item of its own in the list and has no letter, so it is tested before the
    // table is read. The flags i-x are three items: i, the negation and x.
    out += item.kind.tag == AstFlagItemKind::Negation ? '-' : kLetters[static_cast<int>(item.kind.flag)];
  }
  return out;
}

inline std::string perl_text(const AstPerlClass& perl) {
  static const char kLetters[] = {'d', 's', 'w'};
  char letter = kLetters[static_cast<int>(perl.kind)];
  // Moves the letter to upper case by its distance from 'a': 'd' is 3 past 'a' and becomes 'D', 3
  // past 'A'.
  if (perl.negated) letter = static_cast<char>(letter - 'a' + 'A');
  return std::string("\\") + letter;
}

inline std::string unicode_text(const AstUnicodeClass& unicode) {
  // The prefix shows only the negated field. A != operator is written inside the braces instead,
  // so \p{sc!=Greek} and \P{sc=Greek} stay different texts though both exclude something.
  std::string out = unicode.negated ? "\\P" : "\\p";
  switch (unicode.kind.tag) {
    case AstUnicodeClassKind::Letter:
      return out + char_text(unicode.kind.letter);
    case AstUnicodeClassKind::Name:
      return out + "{" + unicode.kind.name + "}";
    case AstUnicodeClassKind::NameValue: {
      static const char* const kOps[] = {"=", ":", "!="};
      return out + "{" + unicode.kind.name + kOps[static_cast<int>(unicode.kind.op)] + unicode.kind.value + "}";
    }
  }
  return out;
}

// Declared ahead because the two functions call each other: an item may be a nested class, whose
// contents are again an expression.
inline std::string class_expr_text(const ClassSetExpr& expr);

inline std::string class_item_text(const AstClassItem& item) {
  static const char* const kAscii[] = {"alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
                                       "lower", "print", "punct", "space", "upper", "word",  "xdigit"};
  switch (item.kind()) {
    case AstClassItemKind::Empty:
      return "E";
    case AstClassItemKind::Literal:
      return literal_text(*item.as_literal());
    case AstClassItemKind::Range:
      return literal_text(item.as_range()->start) + "-" + literal_text(item.as_range()->end);
    case AstClassItemKind::Ascii:
      // The caret of a negated class goes inside the colons, as in [:^alpha:], unlike that of a
      // bracketed class, which follows the opening bracket.
      return std::string("[:") + (item.as_ascii()->negated ? "^" : "") +
             kAscii[static_cast<int>(item.as_ascii()->kind)] + ":]";
    case AstClassItemKind::Unicode:
      return unicode_text(*item.as_unicode());
    case AstClassItemKind::Perl:
      return perl_text(*item.as_perl());
    case AstClassItemKind::Bracketed: {
      const AstBracketedClass& nested = *item.as_bracketed();
      return std::string("[") + (nested.negated ? "^" : "") + class_expr_text(nested.kind) + "]";
    }
    case AstClassItemKind::Union: {
      std::string out = "U(";
      const auto& items = item.as_union()->items;
      // The separator goes before every item but the first, so no comma trails. The items a and b
      // give U(Lit(a),Lit(b)), and an empty union gives U().
      for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + class_item_text(items[i]);
      return out + ")";
    }
  }
  return "?";
}

inline std::string class_expr_text(const ClassSetExpr& expr) {
  // An expression is either an item or an operation, so once as_item gives null the operation can
  // be dereferenced.
  if (const AstClassItem* item = expr.as_item()) return class_item_text(*item);
  static const char* const kOps[] = {"&&", "--", "~~"};
  const AstClassSetOp& op = *expr.as_operation();
  // The parentheses are written for every operation, so the text shows how operands were grouped:
  // a&&b--c grouped from the left gives ((Lit(a)&&Lit(b))--Lit(c)).
  return "(" + class_expr_text(*op.lhs) + kOps[static_cast<int>(op.kind)] + class_expr_text(*op.rhs) + ")";
}

inline std::string tree_text(const Ast& ast) {
  switch (ast.kind()) {
    case AstKind::Empty:
      return "Empty";
    case AstKind::FlagsDirective:
      return "Flags(" + flags_text(ast.as_flags_directive()->flags) + ")";
    case AstKind::Literal:
      return literal_text(*ast.as_literal());
    case AstKind::Dot:
      return "Dot";
    case AstKind::Assertion:
      return assertion_text(ast.as_assertion()->kind);
    case AstKind::UnicodeClass:
      return unicode_text(*ast.as_unicode_class());
    case AstKind::PerlClass:
      return perl_text(*ast.as_perl_class());
    case AstKind::BracketedClass: {
      const AstBracketedClass& set = *ast.as_bracketed_class();
      return std::string("[") + (set.negated ? "^" : "") + class_expr_text(set.kind) + "]";
    }
    case AstKind::Repetition: {
      const AstRepetition& rep = *ast.as_repetition();
      std::string op;
      switch (rep.op.kind.tag) {
        case AstRepetitionKind::Optional:
          op = "?";
          break;
        case AstRepetitionKind::Star:
          op = "*";
          break;
        case AstRepetitionKind::Plus:
          op = "+";
          break;
        case AstRepetitionKind::Counted: {
          const AstRepetitionRange& range = rep.op.kind.range;
          // The start is common to all counted forms, and the range kind decides what follows:
          // nothing for {2}, a comma for {2,}, a comma and the end for {2,5}. The end is read only
          // for Between.
          op = "{" + std::to_string(range.start);
          if (range.kind == AstRepetitionRangeKind::Minimum) op += ",";
          if (range.kind == AstRepetitionRangeKind::Between) op += "," + std::to_string(range.end);
          op += "}";
          break;
        }
      }
      return "Rep" + op + (rep.greedy ? "" : "?") + "(" + tree_text(rep.ast) + ")";
    }
    case AstKind::Group: {
      const AstGroup& group = *ast.as_group();
      std::string head;
      switch (group.kind.tag) {
        case AstGroupKind::Numbered:
          head = "Group" + std::to_string(group.kind.index);
          break;
        case AstGroupKind::Named:
          // Named groups show their capture index as well as their name, so a test also sees how
          // they were numbered among the plain groups.
          head = std::string(group.kind.p_prefix ? "NamedP" : "Named") + std::to_string(group.kind.name.index) +
                 "<" + group.kind.name.name + ">";
          break;
        case AstGroupKind::Uncaptured:
          // The flags keep their own parentheses even when there are none, so (?:a) gives
          // NonCap()(Lit(a)) and (?i:a) gives NonCap(i)(Lit(a)).
          head = "NonCap(" + flags_text(group.kind.flags) + ")";
          break;
      }
      return head + "(" + tree_text(group.ast) + ")";
    }
    case AstKind::Alternation: {
      std::string out = "Alt(";
      const auto& asts = ast.as_alternation()->asts;
      for (std::size_t i = 0; i < asts.size(); ++i) out += (i ? "|" : "") + tree_text(asts[i]);
      return out + ")";
    }
    case AstKind::Concat: {
      std::string out = "Cat(";
      const auto& asts = ast.as_concat()->asts;
      for (std::size_t i = 0; i < asts.size(); ++i) out += (i ? "," : "") + tree_text(asts[i]);
      return out + ")";
    }
  }
  return "?";
}

// The tree text of a successful parse, or "error: <kind> at [start,end)".
inline std::string outcome_text(const platform::Result<Ast, AstError>& result) {
  if (result.ok()) return tree_text(result.value());
  const AstError& error = result.error();
  // Only the byte offsets of the span are printed; a test that cares about line or column has to
  // compare the span itself.
  return "error: " + std::string(error.kind.name()) + " at [" + std::to_string(error.span.start.offset) + "," +
         std::to_string(error.span.end.offset) + ")";
}

}  // namespace zk::regex::syntax::ast::testing
