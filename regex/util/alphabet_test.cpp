// The byte alphabet: boundaries to classes, the alphabet length with its
// end-of-input unit, class iteration, and the fixed texts.
#include "regex/util/alphabet.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zk::regex::util {
namespace {

// A class boundary is stored as the last byte of a class, so splitting out 'a' needs two of them:
// 0x60 ends the class before it and 0x61 ends the class holding it. The byte 'b' is not marked,
// because it stays in one class with the bytes after it.
TEST(ByteClassSet, RangeMarksBoundaryBeforeAndAtItsEnd) {
  ByteClassSet set;
  set.set_range('a', 'a');
  EXPECT_TRUE(set.contains('a' - 1));
  EXPECT_TRUE(set.contains('a'));
  EXPECT_FALSE(set.contains('b'));
  ByteClassSet low;
  low.set_range(0, 9);  // no boundary below 0
  EXPECT_TRUE(low.contains(9));
  EXPECT_EQ(low.debug(), "ByteClassSet { bits: {9} }");
}

// The copy adds a range of its own, and the source must not see it.
TEST(ByteClassSet, CopyIsIndependent) {
  ByteClassSet nfa;
  nfa.set_range('\n', '\n');
  ByteClassSet dfa = nfa;
  dfa.set_range(0xFF, 0xFF);
  EXPECT_FALSE(nfa.contains(0xFE));
  EXPECT_TRUE(dfa.contains(0xFE));
  // Boundaries 0x09 and 0x0A cut the bytes into 0x00-0x09, 0x0A and 0x0B-0xFF; the end-of-input
  // unit makes four.
  EXPECT_EQ(nfa.byte_classes().alphabet_len(), 4u);
  // The extra boundary at 0xFE splits off 0xFF, which gives four byte classes plus end of input.
  EXPECT_EQ(dfa.byte_classes().alphabet_len(), 5u);
}

TEST(ByteClasses, DerivedFromBoundaries) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ranges;
    std::size_t alphabet_len;
    std::size_t stride2;
    const char* text;
  };
  // In these cases stride2 is the smallest power of two exponent whose value holds the alphabet:
  // length 3 or 4 gives 2, and length 6 gives 3. In the last case the boundaries are 0x1F, 0x20,
  // 0x21 and 0x22, so '!' between the two ranges gets a class of its own though no range named it.
  const std::vector<Case> cases = {
      {"empty set: one class", {}, 2, 1, "ByteClasses(0 => [\\x00-\\xFF], 1 => [EOI])"},
      {"newline", {{'\n', '\n'}}, 4, 2, "ByteClasses(0 => [\\x00-\\t], 1 => [\\n], 2 => [\\x0B-\\xFF], 3 => [EOI])"},
      {"letter a", {{'a', 'a'}}, 4, 2, "ByteClasses(0 => [\\x00-`], 1 => [a], 2 => [b-\\xFF], 3 => [EOI])"},
      {"last byte", {{0xFF, 0xFF}}, 3, 2, "ByteClasses(0 => [\\x00-\\xFE], 1 => [\\xFF], 2 => [EOI])"},
      {"space and quote", {{' ', ' '}, {'"', '"'}}, 6, 3,
       "ByteClasses(0 => [\\x00-\\x1F], 1 => [' '], 2 => [!], 3 => [\\\"], 4 => [#-\\xFF], 5 => [EOI])"},
  };
  for (const Case& c : cases) {
    ByteClassSet set;
    for (auto [start, end] : c.ranges) set.set_range(start, end);
    ByteClasses classes = set.byte_classes();
    EXPECT_EQ(classes.alphabet_len(), c.alphabet_len) << c.name;
    EXPECT_EQ(classes.stride2(), c.stride2) << c.name;
    EXPECT_EQ(classes.debug(), c.text) << c.name;
    EXPECT_FALSE(classes.is_singleton()) << c.name;
  }
}

TEST(ByteClasses, Singletons) {
  ByteClasses classes = ByteClasses::singletons();
  EXPECT_TRUE(classes.is_singleton());
  EXPECT_EQ(classes.alphabet_len(), 257u);
  // 256 byte classes plus end of input make 257, one more than 2^8, so the stride needs nine bits.
  EXPECT_EQ(classes.stride2(), 9u);
  EXPECT_EQ(classes.get(200), 200);
  EXPECT_EQ(classes.get_by_unit(classes.eoi()), 256u);
  EXPECT_EQ(classes.debug(), "ByteClasses({singletons})");
  EXPECT_EQ(ByteClasses(), classes);
  // Every byte a boundary gives the same table.
  ByteClassSet all;
  // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the loop
  // would not end.
  for (unsigned b = 0; b < 256; ++b) all.set_range(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b));
  EXPECT_EQ(all.byte_classes(), classes);
}

// Range '0' to '9' yields three byte classes, and each representative is the lowest byte of its
// class: 0, '0' and ':' ('9' + 1).
TEST(ByteClasses, RepresentativesElementsAndRuns) {
  ByteClassSet set;
  set.set_range('0', '9');
  ByteClasses classes = set.byte_classes();
  std::vector<InputUnit> reps;
  for (InputUnit unit : classes.representatives()) reps.push_back(unit);
  // An assertion that stops the test is needed here, since the lines below index the vector.
  ASSERT_EQ(reps.size(), 4u);
  EXPECT_EQ(reps[0], InputUnit::from_u8(0));
  EXPECT_EQ(reps[1], InputUnit::from_u8('0'));
  EXPECT_EQ(reps[2], InputUnit::from_u8('9' + 1));
  EXPECT_TRUE(reps[3].is_eoi());
  // End of input takes the number after the last byte class: classes 0 to 2 hold bytes, so it is
  // 3.
  EXPECT_EQ(classes.get_by_unit(reps[3]), 3u);
  EXPECT_EQ(classes.elements(InputUnit::from_u8('5')).size(), 10u);
  EXPECT_EQ(classes.elements(InputUnit::from_u8('5')).front(), '0');
  EXPECT_TRUE(classes.elements(classes.eoi()).empty());
  using Run = std::pair<std::uint8_t, std::uint8_t>;
  // Byte 200 lies in the class after '9', whose consecutive bytes come back as one inclusive run.
  EXPECT_EQ(classes.element_ranges(InputUnit::from_u8(200)), (std::vector<Run>{{':', 0xFF}}));
}

TEST(InputUnit, TextsAndClasses) {
  EXPECT_EQ(InputUnit::from_u8('a').debug(), "a");
  EXPECT_EQ(InputUnit::from_u8(0x0B).debug(), "\\x0B");
  EXPECT_EQ(InputUnit::eoi(3).debug(), "EOI");
  EXPECT_EQ(InputUnit::eoi(256).as_usize(), 256u);
  EXPECT_EQ(InputUnit::from_u8(7).as_u8(), std::optional<std::uint8_t>(7));
  // An end-of-input unit carries a number, yet it must not be mistaken for the byte of the same
  // value.
  EXPECT_EQ(InputUnit::eoi(7).as_u8(), std::nullopt);
  EXPECT_TRUE(InputUnit::from_u8(7).is_byte(7));
  EXPECT_FALSE(InputUnit::eoi(7).is_byte(7));
}

// 256 is the highest accepted value, used when each byte has its own class; 257 ends the process,
// which the death test observes in a child process.
TEST(InputUnitDeathTest, TooManyClasses) {
  EXPECT_DEATH((void)InputUnit::eoi(257), "max number of byte-based equivalent classes is 256, but got 257");
}

// Here the members are the added bytes themselves, not class boundaries. They are added out of
// order to show that the text lists them in ascending order.
TEST(ByteSet, MembershipAndText) {
  ByteSet set;
  EXPECT_TRUE(set.is_empty());
  EXPECT_EQ(set.debug(), "ByteSet { bits: {} }");
  set.add(13);
  set.add(10);
  set.add(255);
  EXPECT_FALSE(set.is_empty());
  EXPECT_TRUE(set.contains(255));
  EXPECT_FALSE(set.contains(11));
  EXPECT_EQ(set.debug(), "ByteSet { bits: {10, 13, 255} }");
  ByteSet range;
  range.add_all(0x80, 0xFF);
  EXPECT_TRUE(range.contains(0x80));
  EXPECT_FALSE(range.contains(0x7F));
}

}  // namespace
}  // namespace zk::regex::util
