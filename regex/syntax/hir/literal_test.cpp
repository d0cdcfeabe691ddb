// Literal extraction: extracted sequences per pattern shape, crossing with the
// empty string, cutting unions before giving up, sequence optimisation, deep
// trees without recursion, and literals checked against actual matches.
#include "regex/syntax/hir/literal.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "regex/syntax/hir/test_backtracker.h"
#include "regex/syntax/hir/test_builders.h"

namespace zk::regex::syntax::hir {
namespace {

using namespace builders;
using namespace oracle;

ExtractedLiteral E(std::string_view s) { return ExtractedLiteral::exact_of({s.begin(), s.end()}); }
ExtractedLiteral I(std::string_view s) { return ExtractedLiteral::inexact_of({s.begin(), s.end()}); }
LiteralSeq seq(std::vector<ExtractedLiteral> literals) { return LiteralSeq(std::move(literals)); }

LiteralSeq prefixes(const Hir& hir) { return LiteralExtractor().extract(hir); }
LiteralSeq suffixes(const Hir& hir) { return LiteralExtractor().direction(ExtractDirection::Suffix).extract(hir); }

TEST(LiteralExtractorTest, Extraction) {
  const std::string a150(150, 'a');
  const std::string a100(100, 'a');
  struct Case {
    const char* name;
    // Holding a callable delays extraction until the loop runs the case, so a failure inside it
    // happens while that case is current.
    std::function<LiteralSeq()> run;
    LiteralSeq expected;
  };
  // Expected sequences are in preference order, so greedy a* lists "a" before the empty string and
  // lazy a*? reverses them. Inexact literals stop growing: in ab*c, crossing "a" with {I("b"),
  // E("")} gives I("ab") and E("a"), and the final "c" extends just the exact one, giving I("ab")
  // and E("ac"). The limits show as cuts: 150 bytes become 100, twenty copies become ten, and a
  // class of eleven values becomes infinite.
  const std::vector<Case> cases = {
      {"literal", [] { return prefixes(lit("abc")); }, seq({E("abc")})},
      {"long literal", [&] { return prefixes(lit(a150)); }, seq({I(a100)})},
      {"long literal, suffix", [&] { return suffixes(cat(lit("b"), lit(a150))); }, seq({I(a100)})},
      {"class then literal", [] { return prefixes(cat(uclass({{'a', 'c'}}), lit("x"))); }, seq({E("ax"), E("bx"), E("cx")})},
      {"ten-element class", [] { return prefixes(uclass({{'a', 'j'}})); },
       seq({E("a"), E("b"), E("c"), E("d"), E("e"), E("f"), E("g"), E("h"), E("i"), E("j")})},
      {"eleven-element class", [] { return prefixes(uclass({{'a', 'k'}})); }, LiteralSeq::infinite()},
      {"byte class", [] { return prefixes(bclass({{0xFE, 0xFF}, {'a', 'a'}})); },
       seq({E("a"), ExtractedLiteral::exact_byte(0xFE), ExtractedLiteral::exact_byte(0xFF)})},
      {"class across surrogates", [] { return prefixes(uclass({{0xD7FE, 0xE001}})); },
       seq({E("\xED\x9F\xBE"), E("\xED\x9F\xBF"), E("\xEE\x80\x80"), E("\xEE\x80\x81")})},
      {"a*", [] { return prefixes(rep(lit("a"), 0, {})); }, seq({I("a"), E("")})},
      {"a*?", [] { return prefixes(rep(lit("a"), 0, {}, false)); }, seq({E(""), I("a")})},
      {"a?", [] { return prefixes(rep(lit("a"), 0, 1)); }, seq({E("a"), E("")})},
      {"a{3}", [] { return prefixes(rep(lit("a"), 3, 3)); }, seq({E("aaa")})},
      {"a{2,}", [] { return prefixes(rep(lit("a"), 2, {})); }, seq({I("aa")})},
      {"a{2,3}", [] { return prefixes(rep(lit("a"), 2, 3)); }, seq({I("aa")})},
      {"a{20}", [] { return prefixes(rep(lit("a"), 20, 20)); }, seq({I("aaaaaaaaaa")})},
      {"(a|b)(c|d)", [] { return prefixes(cat(cap(1, alt(lit("a"), lit("b"))), cap(2, alt(lit("c"), lit("d"))))); },
       seq({E("ac"), E("ad"), E("bc"), E("bd")})},
      {"ab*c", [] { return prefixes(cat(lit("a"), rep(lit("b"), 0, {}), lit("c"))); }, seq({I("ab"), E("ac")})},
      {"ab*c, suffix", [] { return suffixes(cat(lit("a"), rep(lit("b"), 0, {}), lit("c"))); }, seq({I("bc"), E("ac")})},
      {"wide class then more", [] { return prefixes(cat(uclass({{'0', '9'}, {'A', 'Z'}, {0x100, 0x2000}}), lit("x"))); },
       LiteralSeq::infinite()},
      {"literal then wide class", [] { return prefixes(cat(lit("ab"), word())); }, seq({I("ab")})},
      {"word boundaries are exact empties", [] { return prefixes(cat(look(Look::WordAscii), lit("foo"), look(Look::WordAscii))); },
       seq({E("foo")})},
      {"word boundaries, suffix", [] { return suffixes(cat(look(Look::WordAscii), lit("foo"), look(Look::WordAscii))); },
       seq({E("foo")})},
      {"never match", [] { return prefixes(Hir::never_match()); }, seq({})},
      {"never match in a concat", [] { return prefixes(cat(lit("a"), Hir::never_match(), lit("b"))); }, seq({})},
      {"alternation", [] { return prefixes(alt(lit("foo"), cat(lit("ba"), rep(lit("r"), 1, {})))); },
       seq({E("foo"), I("bar")})},
      {"alternation stops at infinite", [] { return prefixes(alt(lit("foo"), word(), lit("bar"))); }, LiteralSeq::infinite()},
      {"capture passes through", [] { return prefixes(cap(1, cap(2, lit("xy")))); }, seq({E("xy")})},
      {"empty", [] { return prefixes(Hir::empty()); }, seq({E("")})},
      {"suffix order of a concat of classes",
       [] { return suffixes(cat(uclass({{'a', 'b'}}), uclass({{'x', 'y'}}))); },
       seq({E("ax"), E("ay"), E("bx"), E("by")})},
  };
  for (const Case& c : cases) {
    LiteralSeq got = c.run();
    EXPECT_EQ(got, c.expected) << c.name << ": got " << debug(got) << ", expected " << debug(c.expected);
  }
}

TEST(LiteralExtractorTest, CrossWithEmpty) {
  // A default-built sequence is finite and holds no literals. Crossing I("a") with it depends on
  // direction: forward leaves the inexact literal in place, while reverse empties the sequence.
  LiteralSeq forward = seq({I("a")});
  LiteralSeq nothing;
  forward.cross_forward(nothing);
  EXPECT_EQ(forward, seq({I("a")}));
  LiteralSeq reverse = seq({I("a")});
  LiteralSeq nothing2;
  reverse.cross_reverse(nothing2);
  EXPECT_EQ(reverse, seq({}));

  // An empty literal followed by an unknown continuation says nothing about how a match begins, so
  // the whole sequence turns infinite.
  LiteralSeq with_empty = seq({E(""), E("a")});
  LiteralSeq inf = LiteralSeq::infinite();
  with_empty.cross_forward(inf);
  EXPECT_FALSE(with_empty.is_finite());
  // Without an empty literal the known beginnings stay useful; they merely lose exactness, because
  // unknown text follows them.
  LiteralSeq plain = seq({E("a"), E("b")});
  LiteralSeq inf2 = LiteralSeq::infinite();
  plain.cross_forward(inf2);
  EXPECT_EQ(plain, seq({I("a"), I("b")}));
  // An infinite left side stays infinite, yet the crossing still drains the other sequence, so
  // callers cannot reuse that argument's contents.
  LiteralSeq inf3 = LiteralSeq::infinite();
  LiteralSeq other = seq({E("x")});
  inf3.cross_forward(other);
  EXPECT_FALSE(inf3.is_finite());
  EXPECT_TRUE(other.is_empty());
}

TEST(LiteralExtractorTest, UnionCutsBeforeGivingUp) {
  // 300 alternatives sharing their first four bytes stay finite.
  std::vector<Hir> alts;
  // The loops make 26 * 12 = 312 alternatives, and the ten digits after each would give 3120
  // literals, far over the 250 checked below. Cutting to the shared "abcd" is what lets the union
  // stay finite.
  for (char x = 'a'; x <= 'z'; ++x) {
    for (char y = 'a'; y <= 'l'; ++y) alts.push_back(cat(lit(std::string("abcd") + x + y), digit()));
  }
  LiteralSeq got = prefixes(Hir::alternation(std::move(alts)));
  // This must be a fatal assertion, because the lines below dereference the length and the literal
  // list, which an infinite sequence lacks.
  ASSERT_TRUE(got.is_finite());
  EXPECT_LE(*got.len(), 250u);
  for (const ExtractedLiteral& l : *got.literals()) EXPECT_EQ(std::string(l.bytes.begin(), l.bytes.begin() + 4), "abcd");

  // Distinct first four bytes cannot collapse: the union becomes infinite.
  std::vector<Hir> distinct;
  // Here the varying letters come first, so cutting to four bytes still leaves 312 different
  // literals, such as "aacd" and "abcd".
  for (char x = 'a'; x <= 'z'; ++x) {
    for (char y = 'a'; y <= 'l'; ++y) distinct.push_back(cat(lit(std::string(1, x) + y + "cdef"), digit()));
  }
  EXPECT_FALSE(prefixes(Hir::alternation(std::move(distinct))).is_finite());
}

TEST(LiteralSeqTest, Optimize) {
  struct Case {
    const char* name;
    LiteralSeq input;
    ExtractDirection direction;
    LiteralSeq expected;
  };
  const auto P = ExtractDirection::Prefix;
  const auto S = ExtractDirection::Suffix;
  std::vector<ExtractedLiteral> twelve;
  // Makes "A1234xz" to "F1234xz" and "G1234yz" to "L1234yz". Their last five bytes are "234xz" six
  // times and then "234yz" six times, so equal literals are adjacent after the cut.
  for (int i = 0; i < 12; ++i) twelve.push_back(E(std::string(1, static_cast<char>('A' + i)) + "1234" + (i < 6 ? "x" : "y") + "z"));
  // No common prefix; cutting to five bytes makes pairs that minimisation
  // merges, cutting to four brings the count under 64.
  std::vector<ExtractedLiteral> many_prefix;
  std::vector<ExtractedLiteral> cut_prefix;
  // Builds 24 six-byte literals, two per head letter. "Axyzw1" and "Axyzw2" both shorten to
  // "Axyz", so twelve inexact literals are expected, still in head order.
  for (int i = 0; i < 12; ++i) {
    std::string head(1, static_cast<char>('A' + i));
    many_prefix.push_back(E(head + "xyzw1"));
    many_prefix.push_back(E(head + "xyzw2"));
    cut_prefix.push_back(I(head + "xyz"));
  }
  // The rows pair a rule with its exception: a lone "e" is dropped when inexact but kept when
  // exact, and a shared prefix replaces the literals when it is "foobar" but not when it is "foo".
  // In the minimised row "foobar" goes because the earlier "foo" already matches wherever it does,
  // while "fo" stays because it comes after the longer literal.
  const std::vector<Case> cases = {
      {"rare common byte", seq({E("zap"), E("zip")}), P, seq({I("z")})},
      {"fast and short common prefix", seq({E("foo1"), E("foo2")}), P, seq({E("foo1"), E("foo2")})},
      {"poisonous inexact byte", seq({I("e")}), P, LiteralSeq::infinite()},
      {"exact byte comes back", seq({E("e")}), P, seq({E("e")})},
      {"empty literal", seq({E("abc"), E("")}), P, LiteralSeq::infinite()},
      {"empty literal, suffix", seq({I(""), E("abc")}), S, LiteralSeq::infinite()},
      {"infinite stays", LiteralSeq::infinite(), P, LiteralSeq::infinite()},
      {"long common prefix", seq({E("foobar1"), I("foobar2"), E("foobar3")}), P, seq({I("foobar")})},
      {"long common suffix", seq({E("1foobar"), E("2foobar")}), S, seq({I("foobar")})},
      {"minimised first", seq({E("foo"), E("foobar"), E("fo")}), P, seq({E("foo"), E("fo")})},
      // Cutting to the last five bytes makes runs of equal literals; they
      // are merged, so the count falls under the limit at once.
      {"suffix cut deduplicates", seq(twelve), S, seq({I("234xz"), I("234yz")})},
      {"prefix cut minimises", seq(many_prefix), P, seq(cut_prefix)},
  };
  for (const Case& c : cases) {
    // optimize changes the sequence in place, so it works on a copy and the case keeps its input.
    LiteralSeq got = c.input;
    got.optimize(c.direction);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << debug(got) << ", expected " << debug(c.expected);
  }
}

TEST(LiteralSeqTest, Building) {
  LiteralSeq s = seq({E("a")});
  // Pushing a literal equal to the last one has no effect. Equality includes exactness, so I("a")
  // is still added after E("a").
  s.push(E("a"));
  s.push(I("a"));
  EXPECT_EQ(s, seq({E("a"), I("a")}));
  // dedup compares bytes alone; when exactness differs, the surviving literal is inexact, the
  // weaker claim of the two.
  s.dedup();
  EXPECT_EQ(s, seq({I("a")}));
  LiteralSeq inf = LiteralSeq::infinite();
  LiteralSeq other = seq({E("x")});
  inf.union_(other);
  EXPECT_FALSE(inf.is_finite());
  EXPECT_TRUE(other.is_empty());
  // With no literals both properties hold vacuously, so neither is the negation of the other.
  EXPECT_TRUE(LiteralSeq().is_exact());
  EXPECT_TRUE(LiteralSeq().is_inexact());
  EXPECT_EQ(seq({E("abcd"), E("abxd"), I("ab")}).longest_common_prefix()->size(), 2u);
  EXPECT_EQ(seq({E("xcd"), E("abcd")}).longest_common_suffix()->size(), 2u);
  EXPECT_FALSE(LiteralSeq().longest_common_prefix().has_value());
  EXPECT_EQ(seq({E("ab"), E("")}).min_literal_len(), 0u);

  // Order is by bytes, with the inexact literal first when the bytes are equal, and a prefix such
  // as "a" before the longer "ab".
  LiteralSeq unsorted = seq({E("b"), E("a"), I("a"), E("ab")});
  unsorted.sort();
  EXPECT_EQ(unsorted, seq({I("a"), E("a"), E("ab"), E("b")}));

  // A literal is dropped when an earlier one is a prefix of it or equal to it: "foo" removes
  // "foobar", and the first "fo" removes the second. The reverse order removes nothing, so "foo"
  // survives before "fo".
  std::vector<ExtractedLiteral> lits = {E("foo"), E("foobar"), E("fo"), E("x"), E("fo")};
  PreferenceTrie::minimize(lits);
  EXPECT_EQ(lits, (std::vector<ExtractedLiteral>{E("foo"), E("fo"), E("x")}));
  // The empty literal is a prefix of anything, so nothing after it can be preferred; "a" comes
  // earlier and stays.
  std::vector<ExtractedLiteral> with_empty = {E("a"), E(""), E("b")};
  PreferenceTrie::minimize(with_empty);
  EXPECT_EQ(with_empty, (std::vector<ExtractedLiteral>{E("a"), E("")}));
}

TEST(LiteralExtractorTest, DeepTreeNeedsNoRecursion) {
  // Each level takes the inner pattern first in its direction of extraction.
  Hir forward = lit("a");
  Hir backward = lit("a");
  // Each round wraps the pattern in a repetition, a concatenation and a capture, so a recursive
  // walk would need several hundred thousand calls in depth. The count of literals grows from 20
  // to 210 in two rounds and would then pass the limit with an empty literal present, hence the
  // infinite results.
  for (int i = 0; i < 100000; ++i) {
    forward = cap(1, cat(rep(std::move(forward), 0, 1), digit()));
    backward = cap(1, cat(digit(), rep(std::move(backward), 0, 1)));
  }
  EXPECT_FALSE(prefixes(forward).is_finite());
  EXPECT_FALSE(suffixes(backward).is_finite());
}

// The size test comes first because std::equal reads as many bytes of s as p has. An empty p is
// accepted for any s.
bool starts_with(const std::string& s, const std::vector<std::uint8_t>& p) {
  return s.size() >= p.size() && std::equal(p.begin(), p.end(), s.begin());
}
bool ends_with(const std::string& s, const std::vector<std::uint8_t>& p) {
  return s.size() >= p.size() && std::equal(p.begin(), p.end(), s.end() - static_cast<std::ptrdiff_t>(p.size()));
}

// Every leftmost-first match begins (prefix) or ends (suffix) with a
// literal of the sequence, and equals one of them when the sequence is
// exact; before and after optimisation, with the default limits and with
// small ones that force cutting.
TEST(LiteralExtractorTest, MatchesAgreeWithLiterals) {
  // A fixed seed gives the same patterns and haystacks on each run, so a failing round can be
  // repeated.
  std::mt19937 rng(17);
  const LiteralExtractor small = LiteralExtractor().limit_class(2).limit_repeat(2).limit_literal_len(3).limit_total(6);
  for (int round = 0; round < 1500; ++round) {
    Hir hir = random_hir(rng, 1 + static_cast<int>(rng() % 4));
    // The backtracker has no case for assertions: it treats an unrecognised node as a repetition,
    // and so would dereference null.
    ASSERT_TRUE(hir.properties().look_set().is_empty());
    std::vector<std::string> haystacks;
    for (int h = 0; h < 12; ++h) {
      std::string s;
      // Haystacks have 0 to 8 letters from a to d. The letter d is rare in the generated patterns,
      // so it breaks up matches.
      for (std::size_t n = rng() % 9; n > 0; --n) s += static_cast<char>('a' + rng() % 4);
      haystacks.push_back(s);
    }
    for (const LiteralExtractor& base : {LiteralExtractor(), small}) {
      for (ExtractDirection direction : {ExtractDirection::Prefix, ExtractDirection::Suffix}) {
        LiteralExtractor extractor = base;
        extractor.direction(direction);
        LiteralSeq raw = extractor.extract(hir);
        LiteralSeq optimized = raw;
        optimized.optimize(direction);
        for (const LiteralSeq* literals : {&raw, &optimized}) {
          // An infinite sequence makes no promise about matches, so there is nothing to check.
          if (!literals->is_finite()) continue;
          for (const std::string& haystack : haystacks) {
            Backtracker matcher(haystack);
            // The end position is tried too, since a pattern may match the empty string there.
            for (std::size_t start = 0; start <= haystack.size(); ++start) {
              std::optional<std::size_t> end = matcher.match_at(hir, start);
              if (!end) continue;
              const std::string found = haystack.substr(start, *end - start);
              // Both stay false for a finite sequence without literals, so such a sequence fails
              // as soon as the pattern matches anything: it claims that no match exists.
              bool covered = false;
              bool equal = false;
              for (const ExtractedLiteral& l : *literals->literals()) {
                covered = covered || (direction == ExtractDirection::Prefix ? starts_with(found, l.bytes) : ends_with(found, l.bytes));
                equal = equal || std::string(l.bytes.begin(), l.bytes.end()) == found;
              }
              ASSERT_TRUE(covered) << debug(hir) << " matched \"" << found << "\" in \"" << haystack
                                   << "\", literals " << debug(*literals);
              if (literals->is_exact()) {
                ASSERT_TRUE(equal) << debug(hir) << " matched \"" << found << "\" in \"" << haystack
                                   << "\", exact literals " << debug(*literals);
              }
              // Stops at the first start that matches, which makes this the leftmost match; later
              // starts are not examined.
              break;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::regex::syntax::hir
