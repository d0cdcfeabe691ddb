// Interval sets of bytes and scalar values: every set operation against
// std::set, surrogate trimming, and case folding against a per-character
// walk, including huge ranges.
#include "regex/syntax/hir/interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {
namespace {

using B = ClassBytesRange;
using U = ClassUnicodeRange;

// Both helpers go through the constructor, so operands listed out of order or overlapping are
// canonical before a test touches them.
ClassBytesSet bytes(std::vector<B> ranges) { return ClassBytesSet(std::move(ranges)); }
ClassUnicodeSet scalars(std::vector<U> ranges) { return ClassUnicodeSet(std::move(ranges)); }

// Bytes are written raw, one-byte ranges without a dash, ranges parted by one space: {a-b, x}
// reads "a-b x" and the empty set reads "". Expected texts therefore depend on canonical order as
// well as on the values.
std::string text(const ClassBytesSet& set) {
  std::string out;
  for (const B& r : set.ranges()) {
    if (!out.empty()) out += ' ';
    out += r.start == r.end ? std::string(1, static_cast<char>(r.start))
                            : std::string(1, static_cast<char>(r.start)) + "-" + static_cast<char>(r.end);
  }
  return out;
}

// Values are upper-case hexadecimal without a prefix. The longest piece for scalar values, "
// 10FFFF-10FFFF", needs 15 bytes with its terminator, so the buffer has room to spare.
std::string text(const ClassUnicodeSet& set) {
  std::string out;
  char buf[32];
  for (const U& r : set.ranges()) {
    if (r.start == r.end) {
      std::snprintf(buf, sizeof buf, "%s%X", out.empty() ? "" : " ", static_cast<unsigned>(r.start));
    } else {
      std::snprintf(buf, sizeof buf, "%s%X-%X", out.empty() ? "" : " ", static_cast<unsigned>(r.start),
                    static_cast<unsigned>(r.end));
    }
    out += buf;
  }
  return out;
}

// Each row builds fresh sets, applies one operation and compares the text of the result, so rows
// cannot influence one another and the name tells which one failed.
TEST(IntervalSetTest, ByteOperations) {
  enum Op { kNew, kNegate, kUnion, kIntersect, kDifference, kSymmetric, kFold, kInsert };
  struct Case {
    const char* name;
    Op op;
    std::vector<B> a;
    std::vector<B> b;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"adjacent ranges merge", kNew, {{'c', 'e'}, {'a', 'b'}}, {}, "a-e"},
      {"gap keeps two ranges", kNew, {{'a', 'b'}, {'d', 'e'}}, {}, "a-b d-e"},
      {"overlaps merge", kNew, {{'d', 'k'}, {'a', 'e'}, {'x', 'x'}, {'b', 'c'}}, {}, "a-k x"},
      {"negate everything", kNegate, {{0, 0xFF}}, {}, ""},
      {"difference splits", kDifference, {{'a', 'z'}}, {{'c', 'e'}}, "a-b f-z"},
      {"difference of many", kDifference, {{'a', 'z'}}, {{'b', 'c'}, {'e', 'f'}, {'x', 'z'}}, "a d g-w"},
      {"difference removes all", kDifference, {{'a', 'c'}}, {{'a', 'z'}}, ""},
      {"difference across ranges", kDifference, {{'a', 'c'}, {'e', 'g'}, {'i', 'k'}}, {{'b', 'j'}}, "a k"},
      {"intersection", kIntersect, {{'a', 'm'}}, {{'h', 'z'}}, "h-m"},
      {"intersection of many", kIntersect, {{'a', 'c'}, {'e', 'g'}, {'i', 'k'}}, {{'b', 'f'}, {'k', 'z'}}, "b-c e-f k"},
      {"symmetric difference", kSymmetric, {{'a', 'm'}}, {{'h', 'z'}}, "a-g n-z"},
      {"fold lower letters", kFold, {{'a', 'c'}}, {}, "A-C a-c"},
      {"fold between Z and a", kFold, {{0x5B, 0x60}}, {}, "[-`"},
      {"fold across letters", kFold, {{'X', 'b'}}, {}, "A-B X-b x-z"},
      {"insert bridges two", kInsert, {{'a', 'b'}, {'e', 'f'}}, {{'c', 'd'}}, "a-f"},
      {"insert inside", kInsert, {{'a', 'z'}}, {{'c', 'd'}}, "a-z"},
      {"insert apart", kInsert, {{'a', 'b'}, {'x', 'z'}}, {{'m', 'n'}}, "a-b m-n x-z"},
  };
  for (const Case& c : cases) {
    ClassBytesSet set = bytes(c.a);
    ClassBytesSet other = bytes(c.b);
    switch (c.op) {
      // Nothing is applied here, because the row is about what the constructor did with `a`.
      case kNew: break;
      case kNegate: set.negate(); break;
      case kUnion: set.union_(other); break;
      case kIntersect: set.intersect(other); break;
      case kDifference: set.difference(other); break;
      case kSymmetric: set.symmetric_difference(other); break;
      // Folding X-b (0x58 to 0x62) adds x-z for X-Z and A-B for a-b. The six bytes between 'Z' and
      // 'a' have no variants but stay inside the original range, giving "A-B X-b x-z".
      case kFold: set.fold_case(); break;
      // The raw range is passed, not the set `other`, so an insertion row needs at least one range
      // in `b`.
      case kInsert: set.insert_range(c.b[0]); break;
    }
    EXPECT_EQ(text(set), c.expected) << c.name;
  }
}

// The flag may be true only when folding again would add nothing. These steps check that each
// operation clears it when that is no longer certain and keeps it in the cases where it must
// survive.
TEST(IntervalSetTest, FoldedFlag) {
  ClassBytesSet empty;
  EXPECT_TRUE(empty.folded());
  empty.negate();
  EXPECT_EQ(empty.ranges(), std::vector<B>{B(0, 0xFF)});
  EXPECT_TRUE(empty.folded());

  ClassBytesSet set = bytes({{'a', 'c'}});
  EXPECT_FALSE(set.folded());
  // An empty result is closed under folding whatever the operands were, so the flag comes back
  // although a-c was never folded.
  set.intersect(ClassBytesSet());
  EXPECT_TRUE(set.is_empty());
  EXPECT_TRUE(set.folded());

  // Folding a set already marked folded changes nothing.
  ClassBytesSet marked = bytes({{'a', 'c'}});
  marked.fold_case();
  // Removing A-C from the folded set leaves a-c without its upper-case partners. A flag left at
  // true would make a later fold skip adding them back.
  marked.difference(bytes({{'A', 'C'}}));
  EXPECT_EQ(text(marked), "a-c");
  EXPECT_FALSE(marked.folded());
  ClassBytesSet folded_lower = bytes({{'a', 'c'}});
  folded_lower.fold_case();
  folded_lower.fold_case();
  EXPECT_EQ(text(folded_lower), "A-C a-c");

  // Inserting a range already present keeps the flag; anything else clears it.
  ClassBytesSet present = bytes({{'a', 'b'}});
  present.fold_case();
  // After folding, the set holds A-B and a-b as separate ranges, so this argument equals a stored
  // range exactly.
  present.insert_range(B('a', 'b'));
  EXPECT_TRUE(present.folded());
  ClassBytesSet inside = bytes({{'a', 'z'}});
  inside.fold_case();
  // c-d lies within the stored a-z without equalling it. The values do not change, yet the flag is
  // cleared, which is allowed because false promises nothing.
  inside.insert_range(B('c', 'd'));
  EXPECT_EQ(text(inside), "A-Z a-z");
  EXPECT_FALSE(inside.folded());

  // Uniting with a copy of itself changes nothing, not even the flag.
  ClassBytesSet self = bytes({{'a', 'b'}});
  self.fold_case();
  ClassBytesSet copy = self;
  self.union_(copy);
  EXPECT_TRUE(self.folded());
  ClassBytesSet unfolded = bytes({{'x', 'y'}});
  // x-y arrives without X-Y, so the union is no longer closed under folding even though the left
  // side was.
  self.union_(unfolded);
  EXPECT_FALSE(self.folded());

  // Difference with an empty set changes nothing, not even the flag.
  ClassBytesSet d = bytes({{'a', 'b'}});
  d.fold_case();
  // Taking 'a' out of A-B a-b leaves 'A' behind without its partner.
  d.difference(bytes({{'a', 'a'}}));
  EXPECT_FALSE(d.folded());
}

// These cases watch the places where a cut or a complement steps over the surrogate block, where
// plain adding or subtracting of one would yield an end that is no scalar value.
TEST(IntervalSetTest, ScalarOperations) {
  ClassUnicodeSet set = scalars({{'a', 'z'}});
  set.negate();
  EXPECT_EQ(text(set), "0-60 7B-10FFFF");

  ClassUnicodeSet low = scalars({{0, 0xD7FF}});
  // The complement starts at the successor of U+D7FF, which is U+E000 and not U+D800.
  low.negate();
  EXPECT_EQ(text(low), "E000-10FFFF");

  ClassUnicodeSet both = scalars({{0, 0xD7FF}, {0xE000, 0x10FFFF}});
  EXPECT_EQ(text(both), "0-D7FF E000-10FFFF");  // not adjacent: two ranges
  // There is a numeric gap between the two ranges but no scalar value in it, so the complement
  // must not produce a range for it.
  both.negate();
  EXPECT_EQ(text(both), "");

  ClassUnicodeSet empty;
  empty.negate();
  EXPECT_EQ(text(empty), "0-10FFFF");
  EXPECT_TRUE(empty.folded());

  // Pieces cut next to the surrogate block end on scalar values.
  ClassUnicodeSet span = scalars({{0xD000, 0xE100}});
  // The lower piece ends at the predecessor of U+E000, which is U+D7FF; the upper piece starts at
  // U+E001.
  span.difference(scalars({{0xE000, 0xE000}}));
  EXPECT_EQ(text(span), "D000-D7FF E001-E100");
  ClassUnicodeSet cut = scalars({{0xD000, 0xE100}});
  cut.difference(scalars({{0xD000, 0xD7FF}}));
  EXPECT_EQ(text(cut), "E000-E100");
}

TEST(IntervalSetTest, RangeOperations) {
  EXPECT_EQ(B('z', 'a'), B('a', 'z'));
  // The count is wider than a bound, since 256 does not fit in a byte.
  EXPECT_EQ(B(0, 0xFF).len(), 256u);
  EXPECT_EQ(B('a', 'm').intersect(B('h', 'z')), B('h', 'm'));
  EXPECT_FALSE(B('a', 'c').intersect(B('d', 'z')).has_value());
  EXPECT_TRUE(B('c', 'd').is_subset(B('a', 'z')));
  auto [lower, upper] = B('a', 'z').difference(B('c', 'e'));
  EXPECT_EQ(lower, B('a', 'b'));
  EXPECT_EQ(upper, B('f', 'z'));
  // When the lower piece is empty, the upper one moves into the first slot, so a caller can stop
  // at the first missing piece.
  auto [only, none] = B('a', 'e').difference(B('a', 'c'));
  EXPECT_EQ(only, B('d', 'e'));
  EXPECT_FALSE(none.has_value());
  auto [gone, gone2] = B('b', 'c').difference(B('a', 'z'));
  EXPECT_FALSE(gone.has_value() || gone2.has_value());
  // Numerically this removes 0x802 code points, but only two of them are scalar values, U+D7FF and
  // U+E000. The remaining pieces end one step outside each.
  auto [below, above] = U(0xD000, 0xE100).difference(U(0xD7FF, 0xE000));
  EXPECT_EQ(below, U(0xD000, 0xD7FE));
  EXPECT_EQ(above, U(0xE001, 0xE100));
}

TEST(IntervalSetTest, SurrogateEndsAreTrimmed) {
  EXPECT_FALSE(U::scalar_range(0xD800, 0xDFFF).has_value());
  EXPECT_EQ(U::scalar_range(0xD900, 0xE005), U(0xE000, 0xE005));
  EXPECT_EQ(U::scalar_range(0x41, 0xDA00), U(0x41, 0xD7FF));
  EXPECT_EQ(U::scalar_range(0x10FFF0, 0x110005), U(0x10FFF0, 0x10FFFF));
  // The numeric span is 0x1101 code points; without the 0x800 surrogates, 0x901 scalar values are
  // left.
  EXPECT_EQ(U(0xD000, 0xE100).len(), 0xE100u - 0xD000u + 1 - 0x800);

  // The first range disappears entirely and the second has its start moved up to U+E000, so the
  // constructor must be able to drop ranges as well as trim them.
  ClassUnicodeSet set = scalars({{0xD800, 0xDFFF}, {0xDC00, 0xE010}, {'a', 'a'}});
  EXPECT_EQ(text(set), "61 E000-E010");
  // The two-argument constructor does not trim, so this range reaches the set with a surrogate
  // end. Insertion cuts it to U+D7FF and must then leave it apart from the range at U+E000.
  set.insert_range(U(0xD7F0, 0xDBFF));
  EXPECT_EQ(text(set), "61 D7F0-D7FF E000-E010");
}

// Expected texts cover a class of three members, characters without variants, ranges over the
// surrogates, and every single key of the table.
TEST(IntervalSetTest, ScalarCaseFolding) {
  ClassUnicodeSet k = scalars({{'k', 'k'}});
  k.fold_case();
  EXPECT_EQ(text(k), "4B 6B 212A");
  EXPECT_TRUE(k.folded());

  ClassUnicodeSet digits = scalars({{'0', '9'}});
  digits.fold_case();
  EXPECT_EQ(text(digits), "30-39");

  // Folding a range spanning the surrogate block walks past it.
  ClassUnicodeSet wide = scalars({{0xD7FF, 0xFF21}});
  wide.fold_case();
  // Of all the keys in this range, only U+FF21 has a partner outside it, U+FF41, which is not
  // adjacent and so becomes a range of its own.
  EXPECT_EQ(text(wide), "D7FF-FF21 FF41");

  // A walk over nearly every scalar value keeps step with the table.
  ClassUnicodeSet huge = scalars({{0x20, 0x10FFFF}});
  huge.fold_case();
  EXPECT_EQ(text(huge), "20-10FFFF");

  // Every key of the table folds to its members and back.
  for (const unicode::CaseFoldingEntry& entry : unicode::simple_case_folding()) {
    ClassUnicodeSet one = scalars({{entry.key, entry.key}});
    one.fold_case();
    ClassUnicodeSet expected = scalars({{entry.key, entry.key}});
    // One level of equivalents is enough for the expected set, because an entry lists all other
    // members of its class. Folding need not be repeated on what it adds.
    for (std::uint32_t m : entry.equivalents()) expected.insert_range(U(m, m));
    ASSERT_EQ(one, expected) << std::hex << entry.key;
  }
}

// One folder serves the first five queries, which works only because they ascend: 0x41, 0x6B,
// 0x7E, 0x130, 0x3C3.
TEST(UnicodeCaseFolderTest, Equivalents) {
  UnicodeCaseFolder folder;
  std::span<const std::uint32_t> a = folder.equivalents('A');
  EXPECT_EQ(std::vector<std::uint32_t>(a.begin(), a.end()), std::vector<std::uint32_t>{'a'});
  std::span<const std::uint32_t> k = folder.equivalents('k');
  EXPECT_EQ(std::vector<std::uint32_t>(k.begin(), k.end()), (std::vector<std::uint32_t>{'K', 0x212A}));
  EXPECT_TRUE(folder.equivalents('~').empty());
  EXPECT_TRUE(folder.equivalents(0x130).empty());
  std::span<const std::uint32_t> sigma = folder.equivalents(0x3C3);
  EXPECT_EQ(std::vector<std::uint32_t>(sigma.begin(), sigma.end()), (std::vector<std::uint32_t>{0x3A3, 0x3C2}));
  // U+00DF lies below the last query, so a new folder is needed. The span is read after that
  // temporary is gone, so it has to refer to the table's data and not to the folder.
  std::span<const std::uint32_t> sharp = UnicodeCaseFolder().equivalents(0xDF);
  EXPECT_EQ(std::vector<std::uint32_t>(sharp.begin(), sharp.end()), std::vector<std::uint32_t>{0x1E9E});
  EXPECT_TRUE(UnicodeCaseFolder().equivalents('%').empty());
}

// The death message is matched as a regular expression, hence the escaped plus signs.
TEST(UnicodeCaseFolderTest, QueryBelowThePreviousStops) {
  EXPECT_DEATH(
      {
        UnicodeCaseFolder folder;
        (void)folder.equivalents('b');
        (void)folder.equivalents('a');
      },
      "got codepoint U\\+61 which occurs before last codepoint U\\+62");
  // Repeating a query is refused too: the order must be strictly ascending.
  EXPECT_DEATH(
      {
        UnicodeCaseFolder folder;
        (void)folder.equivalents(0x212A);
        (void)folder.equivalents(0x212A);
      },
      "got codepoint U\\+212A which occurs before last codepoint U\\+212A");
}

// A walk over any ascending sample of characters answers as a fresh binary
// search would, on a small table with gaps and on the real one.
TEST(UnicodeCaseFolderTest, CursorAgreesWithLookup) {
  const unicode::CaseFoldingEntry tiny[] = {
      {0x41, 1, {0x61}}, {0x42, 1, {0x62}}, {0x61, 1, {0x41}}, {0x62, 1, {0x42}}, {0x3A3, 2, {0x3C2, 0x3C3}},
  };
  // A linear scan without any state serves as the reference, so it cannot share a mistake with the
  // cursor.
  auto lookup = [](UnicodeCaseFolder::Table table, char32_t c) {
    for (const auto& e : table) {
      if (e.key == c) return std::vector<std::uint32_t>(e.equivalents().begin(), e.equivalents().end());
    }
    return std::vector<std::uint32_t>();
  };
  std::mt19937 rng(3);
  for (UnicodeCaseFolder::Table table : {UnicodeCaseFolder::Table(tiny), unicode::simple_case_folding()}) {
    for (int round = 0; round < 50; ++round) {
      UnicodeCaseFolder folder(table);
      char32_t c = rng() % 0x50;
      while (c < 0x1F000) {
        std::span<const std::uint32_t> got = folder.equivalents(c);
        ASSERT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), lookup(table, c)) << std::hex << unsigned(c);
        // The step is at least 1, which keeps the queries ascending. Three times in four it is 1
        // to 3, to hit neighbouring keys; otherwise it is up to 3000, to force a search after a
        // gap.
        c += 1 + (rng() % 4 == 0 ? rng() % 3000 : rng() % 3);
      }
    }
    UnicodeCaseFolder folder(table);
    // In the small table the only key in this range is its upper end, so the end has to count as
    // inside.
    EXPECT_TRUE(folder.has_keys_in(0x3A0, 0x3A3));
    EXPECT_FALSE(folder.has_keys_in(0x30, 0x39));
  }
}

// The keys of a folding table by character, for lookups in constant time:
// the index of the key's entry, or -1.
std::vector<int> key_index(UnicodeCaseFolder::Table table) {
  // One slot per code point, surrogates included, so any value up to 0x10FFFF can be an index
  // without a check.
  std::vector<int> index(0x110000, -1);
  for (std::size_t i = 0; i < table.size(); ++i) index[table[i].key] = static_cast<int>(i);
  return index;
}

// Simple case folding by asking for every scalar value of every range: the
// plain walk the folder's key-to-key jumps must agree with.
ClassUnicodeSet reference_fold(const ClassUnicodeSet& set) {
  // Built on the first call and kept, since the index has over a million slots and this function
  // runs for hundreds of sets.
  static const std::vector<int> index = key_index(unicode::simple_case_folding());
  const UnicodeCaseFolder::Table table = unicode::simple_case_folding();
  std::vector<U> ranges = set.ranges();
  // The loop reads the ranges of `set` and appends to the copy; appending to the vector being
  // walked could invalidate the iteration.
  for (const U& r : set.ranges()) {
    for (char32_t c = r.start;; c = U::increment(c)) {
      if (index[c] >= 0) {
        for (std::uint32_t m : table[static_cast<std::size_t>(index[c])].equivalents()) ranges.emplace_back(m, m);
      }
      // The test comes before the increment, so a range ending at U+10FFFF stops there. Since
      // increment jumps from U+D7FF to U+E000, surrogates are never looked up.
      if (c == r.end) break;
    }
  }
  // The appended members are unsorted and may repeat; the constructor puts them in canonical form.
  return ClassUnicodeSet(std::move(ranges));
}

// A walk mixing `equivalents` and `next_key_in` answers as fresh lookups
// would: the keys found are exactly those of the asked range, and no key
// is skipped or reported twice.
TEST(UnicodeCaseFolderTest, NextKeyAgreesWithLookup) {
  const unicode::CaseFoldingEntry tiny[] = {
      {0x41, 1, {0x61}}, {0x42, 1, {0x62}}, {0x61, 1, {0x41}}, {0x62, 1, {0x42}}, {0x3A3, 2, {0x3C2, 0x3C3}},
  };
  std::mt19937 rng(11);
  for (UnicodeCaseFolder::Table table : {UnicodeCaseFolder::Table(tiny), unicode::simple_case_folding()}) {
    const std::vector<int> index = key_index(table);
    for (int round = 0; round < 200; ++round) {
      UnicodeCaseFolder folder(table);
      std::uint32_t c = rng() % 0x50;
      while (c <= 0x10FFFF) {
        if (rng() % 3 == 0) {
          std::span<const std::uint32_t> got = folder.equivalents(c);
          const std::size_t want = index[c] < 0 ? 0 : table[static_cast<std::size_t>(index[c])].count;
          ASSERT_EQ(got.size(), want) << std::hex << c;
          c += 1;
        } else {
          const std::uint32_t end = std::min<std::uint32_t>(0x10FFFF, c + (rng() % 2 ? rng() % 4 : rng() % 5000));
          std::uint32_t want = c;
          while (want <= end && index[want] < 0) ++want;
          const unicode::CaseFoldingEntry* got = folder.next_key_in(c, end);
          if (want > end) {
            ASSERT_EQ(got, nullptr) << std::hex << c << ".." << end;
            // A failed search uses up the whole range, so the next query must lie beyond `end`.
            c = end + 1;
          } else {
            ASSERT_NE(got, nullptr) << std::hex << c << ".." << end;
            // Comparing addresses shows that the folder returned the table's own entry, not merely
            // one with equal contents.
            ASSERT_EQ(got, &table[static_cast<std::size_t>(index[want])]) << std::hex << c << ".." << end;
            // A successful search moves the cursor only to the key found, so the rest of the asked
            // range may still be queried.
            c = want + 1;
          }
        }
        c += rng() % 8 == 0 ? rng() % 20000 : 0;
      }
    }
  }
  // 'a' is itself a key, so the first call stops there and the message names U+61, not the range
  // end U+7A.
  EXPECT_DEATH(
      {
        UnicodeCaseFolder folder;
        (void)folder.next_key_in('a', 'z');
        (void)folder.next_key_in('a', 'z');
      },
      "got codepoint U\\+61 which occurs before last codepoint U\\+61");
  // No digit is a key, so the first call leaves U+39 as the last query and 0x35 is refused
  // although it was never asked for singly.
  EXPECT_DEATH(
      {
        UnicodeCaseFolder folder;
        (void)folder.next_key_in(0x30, 0x39);
        (void)folder.equivalents(0x35);
      },
      "got codepoint U\\+35 which occurs before last codepoint U\\+39");
}

// Folding random sets gives what the walk over every character gives, with
// range ends drawn around the first and last keys of the table, the
// surrogate block and the highest scalar value.
TEST(IntervalSetTest, ScalarCaseFoldingAgreesWithPlainWalk) {
  const UnicodeCaseFolder::Table table = unicode::simple_case_folding();
  const std::uint32_t first_key = table.front().key;
  const std::uint32_t last_key = table.back().key;
  const std::vector<std::uint32_t> edges = {
      0,        1,        first_key - 1, first_key, first_key + 1, last_key - 1, last_key, last_key + 1,
      0xD7FE,   0xD7FF,   0xE000,        0xE001,    0x10FFFE,      0x10FFFF,     'K',      'k',
      0x212A,   0x3A3,    0x3C2,         0xDF,      0x1E9E,        0x130,
  };
  std::mt19937 rng(5);
  // The four sources aim at chosen edges, at a key or one of its direct neighbours, at any code
  // point including surrogates, and at the low values below 0x600.
  auto endpoint = [&]() -> std::uint32_t {
    switch (rng() % 4) {
      case 0: return edges[rng() % edges.size()];
      case 1: return table[rng() % table.size()].key + (rng() % 3) - 1;
      case 2: return rng() % 0x110000;
      default: return rng() % 0x600;
    }
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<U> ranges;
    const int count = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i) {
      std::uint32_t a = endpoint();
      // Mostly short ranges, so that many gaps between keys start or end
      // inside a range.
      std::uint32_t b = rng() % 3 == 0 ? endpoint() : a + rng() % 64;
      if (a > b) std::swap(a, b);
      // The ends may be surrogates or lie past U+10FFFF, so they are trimmed first; a range of
      // surrogates alone is left out, and the set may even end up empty.
      if (std::optional<U> r = U::scalar_range(a, b)) ranges.push_back(*r);
    }
    ClassUnicodeSet set(ranges);
    const ClassUnicodeSet want = reference_fold(set);
    set.fold_case();
    ASSERT_EQ(text(set), text(want)) << "of " << text(ClassUnicodeSet(ranges));
    EXPECT_TRUE(set.folded());
  }
}

// Folding classes that span nearly all of Unicode: the full range, its
// negation, the negations of single characters and of every key, and the
// negation of a whole folding class, which folding leaves as it is.
TEST(IntervalSetTest, ScalarCaseFoldingOfHugeRanges) {
  std::vector<ClassUnicodeSet> sets;
  sets.push_back(scalars({{0, 0x10FFFF}}));
  ClassUnicodeSet nothing = scalars({{0, 0x10FFFF}});
  nothing.negate();
  sets.push_back(nothing);
  // The order matters: two sets are already stored, so the complement of 'a' lands at index 3,
  // which is used by number below.
  for (char32_t c : {U'\0', U'a', U'k', U'\x212A', U'\xD7FF', U'\xE000', U'\x10FFFF'}) {
    ClassUnicodeSet all_but = scalars({{c, c}});
    all_but.negate();
    sets.push_back(all_but);
  }
  std::vector<U> keys;
  for (const unicode::CaseFoldingEntry& entry : unicode::simple_case_folding()) keys.emplace_back(entry.key, entry.key);
  ClassUnicodeSet no_keys(keys);
  no_keys.negate();
  sets.push_back(no_keys);

  for (const ClassUnicodeSet& set : sets) {
    ClassUnicodeSet folded = set;
    folded.fold_case();
    ASSERT_EQ(text(folded), text(reference_fold(set))) << "of " << text(set);
  }
  // 'A' folds back to 'a', so only a whole folding class stays out.
  ClassUnicodeSet all_but_a = sets[3];
  all_but_a.fold_case();
  EXPECT_EQ(text(all_but_a), "0-10FFFF");
  // With all three members missing, no remaining character has a variant that would bring one of
  // them back.
  ClassUnicodeSet all_but_k_class = scalars({{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}});
  all_but_k_class.negate();
  all_but_k_class.fold_case();
  EXPECT_EQ(text(all_but_k_class), "0-4A 4C-6A 6C-2129 212B-10FFFF");
  EXPECT_TRUE(sets[1].is_empty());
}

// Set algebra against std::set over a universe of probe values.
template <typename Range>
struct Universe {
  std::vector<typename Range::Bound> probes;
  std::vector<typename Range::Bound> endpoints;
};

template <typename Range>
void check_canonical(const IntervalSet<Range>& set) {
  for (std::size_t i = 0; i < set.ranges().size(); ++i) {
    const Range& r = set.ranges()[i];
    ASSERT_LE(r.start, r.end);
    if constexpr (std::is_same_v<Range, U>) {
      ASSERT_TRUE(utf8::is_scalar_value(r.start) && utf8::is_scalar_value(r.end));
    }
    if (i > 0) {
      // Strictly more than the previous end plus one rules out overlap and adjacency alike. U+D7FF
      // followed by U+E000 passes, since 0xE000 exceeds 0xD800.
      ASSERT_GT(static_cast<std::uint32_t>(r.start), static_cast<std::uint32_t>(set.ranges()[i - 1].end) + 1);
    }
  }
}

template <typename Range>
std::set<std::uint32_t> members(const IntervalSet<Range>& set, const std::vector<typename Range::Bound>& probes) {
  std::set<std::uint32_t> out;
  for (auto v : probes) {
    for (const Range& r : set.ranges()) {
      if (r.start <= v && v <= r.end) out.insert(v);
    }
  }
  return out;
}

template <typename Range>
void differential(const Universe<Range>& universe, unsigned seed) {
  std::mt19937 rng(seed);
  auto random_set = [&] {
    std::vector<Range> ranges;
    std::size_t n = rng() % 6;
    for (std::size_t i = 0; i < n; ++i) {
      auto a = universe.endpoints[rng() % universe.endpoints.size()];
      auto b = universe.endpoints[rng() % universe.endpoints.size()];
      ranges.emplace_back(a, b);
    }
    return IntervalSet<Range>(std::move(ranges));
  };
  std::set<std::uint32_t> all(universe.probes.begin(), universe.probes.end());
  for (int round = 0; round < 2000; ++round) {
    IntervalSet<Range> a = random_set();
    IntervalSet<Range> b = random_set();
    std::set<std::uint32_t> ma = members(a, universe.probes);
    std::set<std::uint32_t> mb = members(b, universe.probes);
    std::set<std::uint32_t> expected;
    IntervalSet<Range> got = a;
    switch (round % 6) {
      case 0:
        got.union_(b);
        std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(expected, expected.end()));
        break;
      case 1:
        got.intersect(b);
        std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(expected, expected.end()));
        break;
      case 2:
        got.difference(b);
        std::set_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(expected, expected.end()));
        break;
      case 3:
        got.symmetric_difference(b);
        std::set_symmetric_difference(ma.begin(), ma.end(), mb.begin(), mb.end(),
                                      std::inserter(expected, expected.end()));
        break;
      case 4:
        got.negate();
        // The complement is taken within the probes, the only values at which the result is
        // examined.
        std::set_difference(all.begin(), all.end(), ma.begin(), ma.end(), std::inserter(expected, expected.end()));
        break;
      case 5:
        // Inserting the ranges one at a time must give the same values as a union, so both share
        // one expectation.
        for (const Range& r : b.ranges()) got.insert_range(r);
        std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(expected, expected.end()));
        break;
    }
    check_canonical(got);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(members(got, universe.probes), expected) << "round " << round;
  }
}

TEST(IntervalSetTest, BytesAgreeWithStdSet) {
  Universe<B> universe;
  // Every byte is a probe, so for bytes the comparison is exact.
  for (unsigned v = 0; v < 256; ++v) universe.probes.push_back(static_cast<std::uint8_t>(v));
  for (unsigned v : {0u, 1u, 2u, 0x40u, 0x41u, 0x42u, 0x43u, 0x60u, 0x61u, 0x62u, 0x7Fu, 0x80u, 0xFEu, 0xFFu}) {
    universe.endpoints.push_back(static_cast<std::uint8_t>(v));
  }
  // These add 0x07, 0x17 and so on up to 0xF7, spreading ends between the clustered ones above.
  for (unsigned v = 0; v < 16; ++v) universe.endpoints.push_back(static_cast<std::uint8_t>(v * 16 + 7));
  differential(universe, 11);
}

TEST(IntervalSetTest, ScalarsAgreeWithStdSet) {
  Universe<U> universe;
  const char32_t edges[] = {0, 1, 2, 0x60, 0x61, 0x62, 0x7F, 0x80, 0xD7FD, 0xD7FE, 0xD7FF, 0xE000,
                            0xE001, 0xE002, 0xFFFF, 0x10000, 0x10FFFD, 0x10FFFE, 0x10FFFF};
  for (char32_t v : edges) {
    universe.probes.push_back(v);
    universe.endpoints.push_back(v);
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 40; ++i) {
    char32_t v;
    // Redraws until the value is no surrogate, because the range constructor expects scalar values
    // and does not trim.
    do {
      v = rng() % 0x110000;
    } while (!utf8::is_scalar_value(v));
    universe.endpoints.push_back(v);
  }
  // Probe every endpoint and its scalar neighbours, so that every range
  // boundary of every result is observed.
  std::set<char32_t> probes;
  for (char32_t v : universe.endpoints) {
    probes.insert(v);
    // Zero has no predecessor and U+10FFFF no successor, so both are guarded; the neighbours of
    // U+D7FF and U+E000 are each other.
    if (v > 0) probes.insert(U::decrement(v));
    if (v < 0x10FFFF) probes.insert(U::increment(v));
  }
  universe.probes.assign(probes.begin(), probes.end());
  differential(universe, 13);
}

}  // namespace
}  // namespace zk::regex::syntax::hir
