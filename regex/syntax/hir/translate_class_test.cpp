// Bracketed classes against a brute-force reference: random classes of
// literals, ranges, ASCII and Perl classes, nested (negated) brackets and set
// operations, translated with and without Unicode and case insensitivity,
// must hold exactly the ASCII characters that evaluating the class directly,
// set by set over 0..127, gives.
//
// Restricted to ASCII the two modes agree: every class is folded at its own
// end, so the sets combined are closed under case, and closure under simple
// case folding restricted to ASCII is closure under ASCII case folding.

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::syntax::hir {
namespace {

using Set = std::bitset<128>;

Set range_set(int lo, int hi) {
  Set s;
  for (int c = lo; c <= hi; ++c) s.set(static_cast<std::size_t>(c));
  return s;
}

Set fold(const Set& s) {
  Set out = s;
  for (int c = 'a'; c <= 'z'; ++c) {
    if (s.test(static_cast<std::size_t>(c)) || s.test(static_cast<std::size_t>(c - 32))) {
      out.set(static_cast<std::size_t>(c));
      out.set(static_cast<std::size_t>(c - 32));
    }
  }
  return out;
}

struct NamedSet {
  const char* syntax;
  Set set;  // before negation
  bool negated;
  bool perl;  // Perl classes are never folded
};

std::vector<NamedSet> leaf_classes() {
  const Set alpha = range_set('A', 'Z') | range_set('a', 'z');
  const Set digit = range_set('0', '9');
  const Set space = range_set(9, 13) | range_set(' ', ' ');
  const Set word = alpha | digit | range_set('_', '_');
  const Set punct = range_set(0x21, 0x2F) | range_set(0x3A, 0x40) | range_set(0x5B, 0x60) | range_set(0x7B, 0x7E);
  return {
      {"[:alpha:]", alpha, false, false},  {"[:^alpha:]", alpha, true, false},
      {"[:digit:]", digit, false, false},  {"[:upper:]", range_set('A', 'Z'), false, false},
      {"[:^upper:]", range_set('A', 'Z'), true, false},
      {"[:^lower:]", range_set('a', 'z'), true, false},
      {"[:punct:]", punct, false, false},  {"\\d", digit, false, true},
      {"\\D", digit, true, true},          {"\\s", space, false, true},
      {"\\W", word, true, true},           {"\\w", word, false, true},
  };
}

// A random class as text and as the set it must hold.
class ClassGenerator {
 public:
  ClassGenerator(std::uint32_t seed, bool case_insensitive) : rng_(seed), ci_(case_insensitive) {}

  // A whole bracketed class.
  std::pair<std::string, Set> bracket(int depth) {
    const bool negated = pick(3) == 0;
    auto [text, set] = contents(depth);
    if (ci_) set = fold(set);
    if (negated) set = ~set;
    return {"[" + std::string(negated ? "^" : "") + text + "]", set};
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Either a union or one set operation between two unions.
  std::pair<std::string, Set> contents(int depth) {
    if (pick(3) != 0) return union_of(depth);
    static const char* const kOps[] = {"&&", "--", "~~"};
    const int op = pick(3);
    auto [lhs_text, lhs] = union_of(depth);
    auto [rhs_text, rhs] = union_of(depth);
    if (ci_) {
      lhs = fold(lhs);
      rhs = fold(rhs);
    }
    Set result = op == 0 ? (lhs & rhs) : op == 1 ? (lhs & ~rhs) : (lhs ^ rhs);
    return {lhs_text + kOps[op] + rhs_text, result};
  }

  std::pair<std::string, Set> union_of(int depth) {
    std::string text;
    Set set;
    const int items = 1 + pick(3);
    for (int i = 0; i < items; ++i) {
      auto [item_text, item_set] = item(depth);
      text += item_text;
      set |= item_set;
    }
    return {text, set};
  }

  std::pair<std::string, Set> item(int depth) {
    static const std::string kAlphabet = "09AKMZ_abkmsxz";
    switch (pick(depth > 0 ? 4 : 3)) {
      case 0: {
        const char c = kAlphabet[static_cast<std::size_t>(pick(static_cast<int>(kAlphabet.size())))];
        return {std::string(1, c), range_set(c, c)};
      }
      case 1: {
        char lo = kAlphabet[static_cast<std::size_t>(pick(static_cast<int>(kAlphabet.size())))];
        char hi = kAlphabet[static_cast<std::size_t>(pick(static_cast<int>(kAlphabet.size())))];
        if (lo > hi) std::swap(lo, hi);
        return {std::string(1, lo) + "-" + hi, range_set(lo, hi)};
      }
      case 2: {
        const std::vector<NamedSet> leaves = leaf_classes();
        const NamedSet& leaf = leaves[static_cast<std::size_t>(pick(static_cast<int>(leaves.size())))];
        const std::string syntax = leaf.syntax;
        const bool ascii_class = syntax[0] == '[';
        // Folded first, then negated: (?i)[[:^upper:]] leaves out a to z too.
        Set set = leaf.set;
        if (ci_ && !leaf.perl) set = fold(set);
        if (leaf.negated) set = ~set;
        return {ascii_class ? "[" + syntax + "]" : syntax, set};
      }
      default:
        return bracket(depth - 1);
    }
  }

  std::mt19937 rng_;
  bool ci_;
};

// The ASCII characters a translated class matches.
Set ascii_members(const Hir& hir) {
  Set out;
  if (const Literal* lit = hir.get<Literal>()) {
    if (lit->bytes.size() == 1 && lit->bytes[0] < 0x80) out.set(lit->bytes[0]);
    return out;
  }
  const Class* cls = hir.get<Class>();
  EXPECT_NE(cls, nullptr) << debug(hir);
  if (cls == nullptr) return out;
  for (int c = 0; c < 128; ++c) {
    bool in = false;
    if (const ClassUnicode* u = cls->unicode()) {
      for (const ClassUnicodeRange& r : u->ranges()) in = in || (r.start <= char32_t(c) && char32_t(c) <= r.end);
    } else {
      for (const ClassBytesRange& r : cls->bytes()->ranges()) in = in || (r.start <= c && c <= r.end);
    }
    if (in) out.set(static_cast<std::size_t>(c));
  }
  return out;
}

TEST(TranslateClasses, AgreeWithBruteForceOverAscii) {
  int checked = 0;
  for (int mode = 0; mode < 4; ++mode) {
    const bool unicode = (mode & 1) != 0;
    const bool case_insensitive = (mode & 2) != 0;
    ClassGenerator generator(1234u + static_cast<std::uint32_t>(mode), case_insensitive);
    // Folding a class near the whole code space walks every character, so
    // the Unicode case-insensitive mode gets fewer rounds.
    const int rounds = unicode && case_insensitive ? 40 : 300;
    for (int i = 0; i < rounds; ++i) {
      auto [text, expected] = generator.bracket(2);
      ast::Parser parser;
      platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*ast::PatternText::from_utf8(text));
      ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
      Translator translator;
      translator.utf8 = false;
      translator.flags.unicode = unicode;
      translator.flags.case_insensitive = case_insensitive;
      platform::Result<Hir, HirError> got = translator.translate(text, parsed.value());
      ASSERT_TRUE(got.ok()) << text << ": " << got.error();
      EXPECT_EQ(ascii_members(got.value()), expected)
          << text << " unicode=" << unicode << " case_insensitive=" << case_insensitive;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 940);
}

}  // namespace
}  // namespace zk::regex::syntax::hir
