// The generated Unicode tables through their accessors: counts, shapes,
// names, spot checks of content, and general categories against an
// independent reference (Python's unicodedata, version 14.0).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/syntax/unicode/ascii_class.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/unicode/tables.h"

namespace zk::regex::syntax::unicode {
namespace {

// Checks the generated tables by pinned counts and name lists, by shape, and by content: spot
// values, brute-force models and a second source of categories. Small helpers reduce a span of
// named sets to a run count, a list of names or one range table, and the tests build on them. The
// order checks carry weight beyond themselves, because contains, find_set and find_alias are
// binary searches whose answers mean nothing over unsorted data. The tests share only constant
// tables, so they can run in whatever order. The last one checks the ASCII classes against plain
// comparisons.
std::size_t total_runs(std::span<const NamedRangeTable> sets) {
  std::size_t n = 0;
  for (const NamedRangeTable& set : sets) n += set.ranges.size();
  return n;
}

// Keeps the order of the table, so comparing the result with a literal list checks the order of
// the sets as well as their names. The views point at the tables' own strings.
std::vector<std::string_view> names_of(std::span<const NamedRangeTable> sets) {
  std::vector<std::string_view> names;
  for (const NamedRangeTable& set : sets) names.push_back(set.name);
  return names;
}

// An absent name gives an empty table, for which contains is false, so a wrong name shows up in
// rows that expect membership. Not for the Age sets, whose version order find_set cannot search.
RangeTable set_or_empty(std::span<const NamedRangeTable> sets, std::string_view name) {
  return find_set(sets, name).value_or(RangeTable{});
}

// Ascending maximal runs: first <= last, and a gap of at least one code point
// between neighbours.
::testing::AssertionResult is_range_table(RangeTable table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].first > table[i].last || table[i].last > 0x10FFFF) {
      return ::testing::AssertionFailure() << "run " << i << " is malformed";
    }
    // The + 1 rejects runs that touch as well as runs that overlap: after {5, 7} a run starting at
    // 8 fails, since the two should have been one, and 9 is the first start allowed. It cannot
    // overflow, because the previous run's last was already held to 0x10FFFF.
    if (i > 0 && table[i].first <= table[i - 1].last + 1) {
      return ::testing::AssertionFailure()
             << "run " << i << " (0x" << std::hex << table[i].first
             << ") overlaps or touches the one before";
    }
  }
  return ::testing::AssertionSuccess();
}

// One named table and what is expected of it. `runs_expected` is the sum over all its sets, and
// `sorted_by_name` is false only for the Age sets, which turns off the checks that need name
// order.
struct NamedTableCase {
  const char* what;
  std::span<const NamedRangeTable> sets;
  std::size_t sets_expected;
  std::size_t runs_expected;
  bool sorted_by_name;
};

TEST(UnicodeTables, NamedSetCountsAndShapes) {
  // The counts are tied to the generated data: a run lost from one set or split in two changes the
  // total, so the rows have to be updated together with the tables.
  const NamedTableCase cases[] = {
      {"General_Category", general_category_sets(), 37, 6563, true},
      {"Script", script_sets(), 170, 979, true},
      {"Script_Extensions", script_extensions_sets(), 170, 1338, true},
      {"Age", age_sets(), 27, 1740, false},
      {"Grapheme_Cluster_Break", grapheme_cluster_break_sets(), 13, 1376, true},
      {"Word_Break", word_break_sets(), 18, 1085, true},
      {"Sentence_Break", sentence_break_sets(), 14, 2474, true},
      {"boolean", boolean_property_sets(), 64, 11455, true},
  };
  for (const NamedTableCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.sets.size(), c.sets_expected);
    EXPECT_EQ(total_runs(c.sets), c.runs_expected);
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      SCOPED_TRACE(std::string(c.sets[i].name));
      EXPECT_FALSE(c.sets[i].ranges.empty());
      EXPECT_TRUE(is_range_table(c.sets[i].ranges));
      if (c.sorted_by_name && i > 0) {
        // Strictly less, so duplicate names are rejected along with wrong order; find_set could
        // return only one of two equal names.
        EXPECT_LT(c.sets[i - 1].name, c.sets[i].name);
      }
      if (c.sorted_by_name) {
        // Equal data pointers show that the search returned this very set and not another one that
        // happens to have the same runs.
        EXPECT_EQ(find_set(c.sets, c.sets[i].name)->data(), c.sets[i].ranges.data());
      }
    }
    EXPECT_FALSE(find_set(c.sets, "").has_value());
    // Sorts after names that begin with a capital, so the search runs off the end and find_set has
    // to notice that before it reads a name.
    EXPECT_FALSE(find_set(c.sets, "zzzzzz").has_value());
  }
}

TEST(UnicodeTables, PerlClassCounts) {
  // These are numbers of runs, not of code points: the 10 runs of perl_space hold 25 code points.
  EXPECT_EQ(perl_word().size(), 796u);
  EXPECT_EQ(perl_digit().size(), 71u);
  EXPECT_EQ(perl_space().size(), 10u);
  for (RangeTable t : {perl_word(), perl_digit(), perl_space()}) EXPECT_TRUE(is_range_table(t));
}

TEST(UnicodeTables, PropertyAliases) {
  std::span<const AliasPair> aliases = property_aliases();
  EXPECT_EQ(aliases.size(), 271u);
  // Collects distinct canonical names. Several aliases lead to one property, as "space" and
  // "wspace" both do to White_Space, which is why 271 aliases come down to 142 properties.
  std::set<std::string_view> properties;
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    properties.insert(aliases[i].canonical);
    if (i > 0) {
      // The strict order is what find_alias searches by, and it also means that an alias has a
      // single canonical name.
      EXPECT_LT(aliases[i - 1].alias, aliases[i].alias);
    }
  }
  // The properties PropertyAliases lists (see generate.py on the count).
  EXPECT_EQ(properties.size(), 142u);
  // The keys are in normalised form, since find_alias does no loose matching of its own.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"gc", "General_Category"},     {"generalcategory", "General_Category"},
      {"sc", "Script"},               {"scx", "Script_Extensions"},
      {"scriptextensions", "Script_Extensions"},
      {"space", "White_Space"},       {"wspace", "White_Space"},
      {"isc", "ISO_Comment"},         {"cf", "Case_Folding"},
      {"lc", "Lowercase_Mapping"},    {"sfc", "Simple_Case_Folding"},
      {"urs", "kRSUnicode"},          {"unicoderadicalstroke", "kRSUnicode"},
      {"age", "Age"},                 {"blk", "Block"},
      {"alpha", "Alphabetic"},        {"joinc", "Join_Control"},
  };
  for (const auto& [alias, canonical] : cases) {
    EXPECT_EQ(find_alias(aliases, alias), std::optional<std::string_view>(canonical)) << alias;
  }
  // "Alpha" fails for its capital letter; the last two are one letter short of and one letter
  // beyond a real alias, so a match on a prefix would be caught.
  for (std::string_view absent : {"", "Alpha", "foo", "generalcategor", "generalcategoryx"}) {
    EXPECT_FALSE(find_alias(aliases, absent).has_value()) << absent;
  }
}

TEST(UnicodeTables, ValueAliasIndexAndLists) {
  // The rows stand in byte order of the property names, the order value_aliases_of searches by, so
  // comparing position by position also checks that the index is sorted.
  const std::pair<std::string_view, std::size_t> expected[] = {
      {"Age", 56},    {"General_Category", 80},  {"Grapheme_Cluster_Break", 28},
      {"Script", 338}, {"Script_Extensions", 338}, {"Sentence_Break", 27},
      {"Word_Break", 41},
  };
  std::span<const ValueAliasList> index = value_alias_index();
  // Fatal, because the loop uses positions of the index to read `expected`.
  ASSERT_EQ(index.size(), std::size(expected));
  for (std::size_t i = 0; i < index.size(); ++i) {
    SCOPED_TRACE(std::string(expected[i].first));
    EXPECT_EQ(index[i].property, expected[i].first);
    EXPECT_EQ(index[i].aliases.size(), expected[i].second);
    for (std::size_t j = 1; j < index[i].aliases.size(); ++j) {
      EXPECT_LT(index[i].aliases[j - 1].alias, index[i].aliases[j].alias);
    }
  }
  // Equal pointers mean that the two properties share one list instead of having a copy each.
  EXPECT_EQ(value_aliases_of("Script_Extensions")->data(), value_aliases_of("Script")->data());
  EXPECT_FALSE(value_aliases_of("Bidi_Class").has_value());
  EXPECT_FALSE(value_aliases_of("Line_Break").has_value());

  struct Case {
    std::string_view property, alias, canonical;
  };
  // Aliases are written as normalisation leaves them: "V1_1" becomes "v11", while "1.1" passes
  // unchanged because loose matching keeps the dot. Both have to lead to V1_1.
  const Case cases[] = {
      {"Age", "1.1", "V1_1"},
      {"Age", "v11", "V1_1"},
      {"Age", "3.0", "V3_0"},
      {"Age", "16.0", "V16_0"},
      {"Age", "v160", "V16_0"},
      {"Age", "na", "Unassigned"},
      {"Age", "unassigned", "Unassigned"},
      {"General_Category", "lu", "Uppercase_Letter"},
      {"General_Category", "lc", "Cased_Letter"},
      {"General_Category", "l", "Letter"},
      {"General_Category", "digit", "Decimal_Number"},
      {"General_Category", "combiningmark", "Mark"},
      {"General_Category", "punct", "Punctuation"},
      {"General_Category", "cntrl", "Control"},
      {"General_Category", "cs", "Surrogate"},
      {"General_Category", "cf", "Format"},
      {"Script", "greek", "Greek"},
      {"Script", "grek", "Greek"},
      {"Script", "qaac", "Coptic"},
      {"Script", "zinh", "Inherited"},
      {"Script", "zzzz", "Unknown"},
      {"Script", "hrkt", "Katakana_Or_Hiragana"},
      {"Grapheme_Cluster_Break", "xx", "Other"},
      {"Grapheme_Cluster_Break", "zwj", "ZWJ"},
      {"Word_Break", "wsegspace", "WSegSpace"},
      {"Sentence_Break", "sp", "Sp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_alias(*value_aliases_of(c.property), c.alias),
              std::optional<std::string_view>(c.canonical))
        << c.property << " " << c.alias;
  }
  EXPECT_FALSE(find_alias(*value_aliases_of("Age"), "V3_0").has_value());  // not normalised
  EXPECT_FALSE(find_alias(*value_aliases_of("Script"), "gree").has_value());
}

TEST(UnicodeTables, SetNames) {
  using Names = std::vector<std::string_view>;
  // The comparison is element by element, so order counts. In byte order capitals come before
  // small letters, which puts "CR" ahead of "Control". "Other" is missing on purpose of the data:
  // it has a value alias but no set.
  EXPECT_EQ(names_of(grapheme_cluster_break_sets()),
            (Names{"CR", "Control", "Extend", "L", "LF", "LV", "LVT", "Prepend",
                   "Regional_Indicator", "SpacingMark", "T", "V", "ZWJ"}));
  EXPECT_EQ(names_of(word_break_sets()),
            (Names{"ALetter", "CR", "Double_Quote", "Extend", "ExtendNumLet", "Format",
                   "Hebrew_Letter", "Katakana", "LF", "MidLetter", "MidNum", "MidNumLet",
                   "Newline", "Numeric", "Regional_Indicator", "Single_Quote", "WSegSpace",
                   "ZWJ"}));
  EXPECT_EQ(names_of(sentence_break_sets()),
            (Names{"ATerm", "CR", "Close", "Extend", "Format", "LF", "Lower", "Numeric",
                   "OLetter", "SContinue", "STerm", "Sep", "Sp", "Upper"}));
  EXPECT_EQ(names_of(indic_conjunct_break_sets()), (Names{"Consonant", "Extend", "Linker"}));
  // The indic table has no row in the test of counts and shapes, so the shape of its runs is
  // checked here.
  for (const NamedRangeTable& set : indic_conjunct_break_sets()) {
    EXPECT_TRUE(is_range_table(set.ranges)) << set.name;
  }
  // Version order, not byte order: V10_0 comes after V9_0 here, though as a string it sorts before
  // V2_0. A binary search by name would miss sets, which is why find_age_set scans.
  EXPECT_EQ(names_of(age_sets()),
            (Names{"V1_1",  "V2_0",  "V2_1",  "V3_0",  "V3_1",  "V3_2",  "V4_0",
                   "V4_1",  "V5_0",  "V5_1",  "V5_2",  "V6_0",  "V6_1",  "V6_2",
                   "V6_3",  "V7_0",  "V8_0",  "V9_0",  "V10_0", "V11_0", "V12_0",
                   "V12_1", "V13_0", "V14_0", "V15_0", "V15_1", "V16_0"}));
  // Byte order again decides the less obvious places: "ASCII_Hex_Digit" precedes "Alphabetic", and
  // the "IDS_" names precede the "ID_" ones because "S" is less than "_".
  EXPECT_EQ(names_of(boolean_property_sets()),
            (Names{"ASCII_Hex_Digit",
                   "Alphabetic",
                   "Bidi_Control",
                   "Bidi_Mirrored",
                   "Case_Ignorable",
                   "Cased",
                   "Changes_When_Casefolded",
                   "Changes_When_Casemapped",
                   "Changes_When_Lowercased",
                   "Changes_When_Titlecased",
                   "Changes_When_Uppercased",
                   "Dash",
                   "Default_Ignorable_Code_Point",
                   "Deprecated",
                   "Diacritic",
                   "Emoji",
                   "Emoji_Component",
                   "Emoji_Modifier",
                   "Emoji_Modifier_Base",
                   "Emoji_Presentation",
                   "Extended_Pictographic",
                   "Extender",
                   "Grapheme_Base",
                   "Grapheme_Extend",
                   "Grapheme_Link",
                   "Hex_Digit",
                   "Hyphen",
                   "IDS_Binary_Operator",
                   "IDS_Trinary_Operator",
                   "IDS_Unary_Operator",
                   "ID_Compat_Math_Continue",
                   "ID_Compat_Math_Start",
                   "ID_Continue",
                   "ID_Start",
                   "Ideographic",
                   "Join_Control",
                   "Logical_Order_Exception",
                   "Lowercase",
                   "Math",
                   "Modifier_Combining_Mark",
                   "Noncharacter_Code_Point",
                   "Other_Alphabetic",
                   "Other_Default_Ignorable_Code_Point",
                   "Other_Grapheme_Extend",
                   "Other_ID_Continue",
                   "Other_ID_Start",
                   "Other_Lowercase",
                   "Other_Math",
                   "Other_Uppercase",
                   "Pattern_Syntax",
                   "Pattern_White_Space",
                   "Prepended_Concatenation_Mark",
                   "Quotation_Mark",
                   "Radical",
                   "Regional_Indicator",
                   "Sentence_Terminal",
                   "Soft_Dotted",
                   "Terminal_Punctuation",
                   "Unified_Ideograph",
                   "Uppercase",
                   "Variation_Selector",
                   "White_Space",
                   "XID_Continue",
                   "XID_Start"}));
  Names gc = names_of(general_category_sets());
  // Eight of these names are unions of smaller categories. Unassigned is a category of its own,
  // and the tests of the Age sets and of the partition depend on its having a set.
  for (std::string_view group : {"Cased_Letter", "Letter", "Mark", "Number", "Other",
                                 "Punctuation", "Separator", "Symbol", "Unassigned"}) {
    EXPECT_NE(std::find(gc.begin(), gc.end(), group), gc.end()) << group;
  }
  // Surrogate resolves as a value alias but has no set; its code points are found through Other.
  EXPECT_EQ(std::find(gc.begin(), gc.end(), "Surrogate"), gc.end());
  Names scripts = names_of(script_sets());
  EXPECT_EQ(scripts, names_of(script_extensions_sets()));
  // The alias list does know these two, as "zzzz" and "hrkt", so a script name that resolves need
  // not have a set behind it.
  for (std::string_view absent : {"Unknown", "Katakana_Or_Hiragana"}) {
    EXPECT_EQ(std::find(scripts.begin(), scripts.end(), absent), scripts.end()) << absent;
  }
  // Every set name is the long name of a value alias of its property.
  const std::pair<std::string_view, std::span<const NamedRangeTable>> tables[] = {
      {"General_Category", general_category_sets()}, {"Script", script_sets()},
      {"Age", age_sets()}, {"Grapheme_Cluster_Break", grapheme_cluster_break_sets()},
      {"Word_Break", word_break_sets()}, {"Sentence_Break", sentence_break_sets()},
  };
  // Goes only from sets to aliases. The converse does not hold: Surrogate, the script Unknown and
  // the Age value Unassigned are canonical names without a set.
  for (const auto& [property, sets] : tables) {
    std::span<const AliasPair> values = *value_aliases_of(property);
    for (const NamedRangeTable& set : sets) {
      EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                              [&](const AliasPair& p) { return p.canonical == set.name; }))
          << property << " " << set.name;
    }
  }
}

// One question for contains: whether the set `name` in `sets` holds `c`. `what` only labels a
// failure.
struct MemberCase {
  const char* what;
  std::span<const NamedRangeTable> sets;
  std::string_view name;
  char32_t c;
  bool member;
};

TEST(UnicodeTables, Membership) {
  // Many rows come in pairs that mark a border. U+0342 is Greek by Script_Extensions but Inherited
  // by Script; U+060C is listed under Arabic by its extensions and so is not Common there. The
  // titlecase U+01C5 counts as a cased letter, the modifier letter U+02B0 does not.
  const MemberCase cases[] = {
      {"gc", general_category_sets(), "Uppercase_Letter", U'A', true},
      {"gc", general_category_sets(), "Uppercase_Letter", U'a', false},
      {"gc", general_category_sets(), "Letter", 0x4E00, true},
      {"gc", general_category_sets(), "Cased_Letter", 0x1C5, true},  // Lt
      {"gc", general_category_sets(), "Cased_Letter", 0x2B0, false},  // Lm
      {"gc", general_category_sets(), "Other", 0xD800, true},
      {"gc", general_category_sets(), "Other", 0x10FFFF, true},
      {"gc", general_category_sets(), "Unassigned", 0x378, true},
      {"gc", general_category_sets(), "Unassigned", 0xFFFF, true},
      {"gc", general_category_sets(), "Separator", 0x2028, true},
      {"gc", general_category_sets(), "Private_Use", 0xE000, true},
      {"gc", general_category_sets(), "Spacing_Mark", 0x1171E, true},  // Mn before 15.0
      {"sc", script_sets(), "Greek", 0x3B1, true},
      {"sc", script_sets(), "Greek", 0x342, false},  // Inherited
      {"sc", script_sets(), "Latin", U'a', true},
      {"sc", script_sets(), "Common", U' ', true},
      {"sc", script_sets(), "Inherited", 0x300, true},
      {"sc", script_sets(), "Garay", 0x10D40, true},  // new in 16.0
      {"scx", script_extensions_sets(), "Greek", 0x342, true},
      {"scx", script_extensions_sets(), "Greek", 0x3B1, true},
      {"scx", script_extensions_sets(), "Arabic", 0x60C, true},
      {"scx", script_extensions_sets(), "Common", 0x60C, false},
      {"scx", script_extensions_sets(), "Common", U' ', true},
      {"gcb", grapheme_cluster_break_sets(), "CR", 0xD, true},
      {"gcb", grapheme_cluster_break_sets(), "LF", 0xA, true},
      {"gcb", grapheme_cluster_break_sets(), "ZWJ", 0x200D, true},
      {"gcb", grapheme_cluster_break_sets(), "Regional_Indicator", 0x1F1E6, true},
      {"gcb", grapheme_cluster_break_sets(), "LV", 0xAC00, true},
      {"gcb", grapheme_cluster_break_sets(), "LVT", 0xAC01, true},
      {"wb", word_break_sets(), "Single_Quote", U'\'', true},
      {"wb", word_break_sets(), "ALetter", U'a', true},
      {"incb", indic_conjunct_break_sets(), "Linker", 0x94D, true},
      {"incb", indic_conjunct_break_sets(), "Consonant", 0x915, true},
      {"incb", indic_conjunct_break_sets(), "Consonant", U'a', false},
      {"incb", indic_conjunct_break_sets(), "Extend", 0x200D, true},
      {"sb", sentence_break_sets(), "Sp", U' ', true},
      {"sb", sentence_break_sets(), "ATerm", U'.', true},
      {"bool", boolean_property_sets(), "Join_Control", 0x200C, true},
      {"bool", boolean_property_sets(), "Emoji", 0x1F600, true},
      {"bool", boolean_property_sets(), "Noncharacter_Code_Point", 0xFFFE, true},
      {"bool", boolean_property_sets(), "Noncharacter_Code_Point", 0xFFFD, false},
      {"bool", boolean_property_sets(), "Bidi_Mirrored", U'(', true},
      {"bool", boolean_property_sets(), "ASCII_Hex_Digit", U'f', true},
      {"bool", boolean_property_sets(), "ASCII_Hex_Digit", U'g', false},
  };
  for (const MemberCase& c : cases) {
    EXPECT_EQ(contains(set_or_empty(c.sets, c.name), c.c), c.member)
        << c.what << " " << c.name << " U+" << std::hex << static_cast<std::uint32_t>(c.c);
  }
  const std::pair<char32_t, std::string_view> ages[] = {
      {U'A', "V1_1"}, {0xAC00, "V2_0"}, {0x20AC, "V2_1"}, {0x1F600, "V6_1"},
      {0xFDD0, "V3_1"}, {0x10D40, "V16_0"},
  };
  for (const auto& [c, version] : ages) {
    for (const NamedRangeTable& set : age_sets()) {
      // Asks every Age set, not just the expected one, so a code point that turned up under a
      // second version would fail too.
      EXPECT_EQ(contains(set.ranges, c), set.name == version)
          << set.name << " U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  // find_age_set compares exact canonical names. "3.0" has to be turned into "V3_0" through the
  // alias list first, and "Unassigned" is a value name without a set.
  EXPECT_TRUE(find_age_set("V3_0").has_value());
  EXPECT_FALSE(find_age_set("Unassigned").has_value());
  EXPECT_FALSE(find_age_set("3.0").has_value());
}

// Raw runs: Other crosses the surrogate block; no Age set holds a surrogate.
TEST(UnicodeTables, SurrogateBlock) {
  RangeTable other = set_or_empty(general_category_sets(), "Other");
  // A single run has to span the block, because the code points on both sides, unassigned just
  // below U+D800 and private use from U+E000, belong to Other as well and runs are maximal.
  EXPECT_TRUE(std::any_of(other.begin(), other.end(), [](const CodepointRange& r) {
    return r.first < 0xD800 && r.last > 0xDFFF;
  }));
  for (const NamedRangeTable& set : age_sets()) {
    for (const CodepointRange& r : set.ranges) {
      EXPECT_TRUE(r.last < 0xD800 || r.first > 0xDFFF) << set.name;
    }
  }
  // The Age sets hold exactly the designated code points other than surrogates:
  // everything but Unassigned, plus the noncharacters.
  RangeTable unassigned = set_or_empty(general_category_sets(), "Unassigned");
  RangeTable noncharacter = set_or_empty(boolean_property_sets(), "Noncharacter_Code_Point");
  // Counts instead of flags, so that a code point held by two Age sets shows as 2 and fails. The
  // code point is the index.
  std::vector<int> count(0x110000, 0);
  for (const NamedRangeTable& set : age_sets()) {
    for (const CodepointRange& r : set.ranges) {
      for (std::uint32_t c = r.first; c <= r.last; ++c) ++count[c];
    }
  }
  std::size_t wrong = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    // U+FFFF is in Unassigned but is a noncharacter, so it wants 1; U+0378 is unassigned and no
    // noncharacter, so it wants 0. Surrogates want 0 whatever the two tables say.
    int want = !surrogate && (!contains(unassigned, c) || contains(noncharacter, c)) ? 1 : 0;
    // The increment runs only on a mismatch, so `wrong` is the full number of failures while at
    // most five of them are printed.
    if (count[c] != want && ++wrong <= 5) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " is in " << count[c]
                    << " Age sets";
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(UnicodeTables, PerlClassContent) {
  const CodepointRange white_space[] = {{0x9, 0xD},       {0x20, 0x20},     {0x85, 0x85},
                                        {0xA0, 0xA0},     {0x1680, 0x1680}, {0x2000, 0x200A},
                                        {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                        {0x3000, 0x3000}};
  // Fatal, because the loop indexes both tables up to this length.
  ASSERT_EQ(perl_space().size(), std::size(white_space));
  for (std::size_t i = 0; i < std::size(white_space); ++i) {
    EXPECT_EQ(perl_space()[i].first, white_space[i].first);
    EXPECT_EQ(perl_space()[i].last, white_space[i].last);
  }
  // The form of std::equal with both ends given is false for tables of different length. Comparing
  // runs is enough to compare sets here, as a set has only one form as ascending maximal runs.
  auto same = [](RangeTable a, RangeTable b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const CodepointRange& x, const CodepointRange& y) {
                        return x.first == y.first && x.last == y.last;
                      });
  };
  EXPECT_TRUE(same(perl_space(), set_or_empty(boolean_property_sets(), "White_Space")));
  EXPECT_TRUE(same(perl_digit(), set_or_empty(general_category_sets(), "Decimal_Number")));

  // \w is the union of its five parts, code point by code point.
  RangeTable parts[] = {set_or_empty(boolean_property_sets(), "Alphabetic"),
                        set_or_empty(general_category_sets(), "Mark"),
                        set_or_empty(general_category_sets(), "Decimal_Number"),
                        set_or_empty(general_category_sets(), "Connector_Punctuation"),
                        set_or_empty(boolean_property_sets(), "Join_Control")};
  std::size_t wrong = 0;
  // Goes by code points and not by runs, because the parts overlap (U+0345 is both Alphabetic and
  // a Mark) and their runs need not line up with those of perl_word.
  for (char32_t c = 0; c < 0x110000; ++c) {
    bool want = std::any_of(std::begin(parts), std::end(parts),
                            [c](RangeTable t) { return contains(t, c); });
    if (contains(perl_word(), c) != want && ++wrong <= 5) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c);
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// contains() against a bitmap built from the runs, over the whole code space.
TEST(UnicodeTables, ContainsMatchesBruteForce) {
  // With one run the loop in contains is never entered. `edges` has an odd number of runs, a gap
  // of one code point at 2, and runs at both ends of the code space.
  const CodepointRange one[] = {{5, 5}};
  const CodepointRange all[] = {{0, 0x10FFFF}};
  const CodepointRange edges[] = {{0, 1}, {3, 3}, {0x10FFFE, 0x10FFFF}};
  const std::pair<const char*, RangeTable> tables[] = {
      {"empty", {}},
      {"one", one},
      {"all", all},
      {"edges", edges},
      {"word", perl_word()},
      {"space", perl_space()},
      {"Other", set_or_empty(general_category_sets(), "Other")},
      {"V2_0", find_age_set("V2_0").value_or(RangeTable{})},
  };
  for (const auto& [what, table] : tables) {
    // One entry more than there are code points, because the loop below also asks about 0x110000.
    // That value must be outside even a table whose last run ends at 0x10FFFF.
    std::vector<bool> member(0x110001, false);
    for (const CodepointRange& r : table) {
      for (std::uint32_t c = r.first; c <= r.last; ++c) member[c] = true;
    }
    std::size_t wrong = 0;
    for (char32_t c = 0; c <= 0x110000; ++c) {
      if (contains(table, c) != member[c] && ++wrong <= 5) {
        ADD_FAILURE() << what << " U+" << std::hex << static_cast<std::uint32_t>(c);
      }
    }
    EXPECT_EQ(wrong, 0u) << what;
  }
}

TEST(UnicodeTables, IsWordChar) {
  // Covers both paths of is_word_char. U+007F is the last value answered by the mask; U+0300,
  // U+203F and U+200C are in the table as a mark, a connector and a join control.
  const std::pair<char32_t, bool> cases[] = {
      {U'_', true},    {U'a', true},     {U'Z', true},     {U'0', true},   {0xE9, true},
      {0xAA, true},    {0x660, true},    {0x200C, true},   {0x200D, true}, {0x300, true},
      {0x203F, true},  {0x4E00, true},   {U'-', false},    {0xB7, false},  {0x2019, false},
      {U' ', false},   {0x0, false},     {0x7F, false},    {0xD800, false}, {0x10FFFF, false},
  };
  for (const auto& [c, want] : cases) {
    EXPECT_EQ(is_word_char(c), want) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  // The ASCII fast path agrees with the table.
  for (char32_t c = 0; c < 0x100; ++c) {
    // From 0x80 on, is_word_char itself reads perl_word, so it is the first 128 values that
    // compare two separate sources.
    EXPECT_EQ(is_word_char(c), contains(perl_word(), c)) << static_cast<std::uint32_t>(c);
  }
}

TEST(UnicodeTables, ParserCharacterTests) {
  // The rows choose characters where the properties part or meet. The Roman numeral U+2160 is both
  // alphabetic and a number, U+0345 is alphabetic although it is a combining mark, U+00B2 and
  // U+00BD are numbers but not decimal digits, and the zero-width space U+200B is not white space.
  const std::tuple<char32_t, bool, bool, bool> cases[] = {
      // c, White_Space, Alphabetic, Nd/Nl/No
      {U' ', true, false, false},     {0x9, true, false, false},     {0xD, true, false, false},
      {0x85, true, false, false},     {0x3000, true, false, false},  {0x200B, false, false, false},
      {U'a', false, true, false},     {0xE9, false, true, false},    {0x2160, false, true, true},
      {U'7', false, false, true},     {0x660, false, false, true},   {0xBD, false, false, true},
      {0xB2, false, false, true},     {U'_', false, false, false},   {0x345, false, true, false},
      {0x10FFFF, false, false, false},
  };
  for (const auto& [c, space, alpha, number] : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_EQ(is_white_space(c), space);
    EXPECT_EQ(is_alphabetic(c), alpha);
    EXPECT_EQ(is_number(c), number);
  }
}

TEST(UnicodeTables, UppercaseProperty) {
  // Lu letters and the Other_Uppercase additions (Roman numerals, circled
  // letters) are uppercase; lowercase, uncased and titlecase ones are not.
  const std::pair<char32_t, bool> cases[] = {
      {U'A', true},     {U'Z', true},     {U'a', false},     {U'0', false},    {0xC0, true},
      {0xC9, true},     {0xDE, true},     {0xDF, false},     {0xE9, false},    {0x3A9, true},
      {0x3C9, false},   {0x1C5, false},   {0x2160, true},    {0x2170, false},  {0x24B6, true},
      {0x1D400, true},  {0x4E00, false},  {0x10FFFF, false},
  };
  for (const auto& [c, upper] : cases) {
    EXPECT_EQ(is_uppercase(c), upper) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(UnicodeTables, SimpleCaseFolding) {
  std::span<const CaseFoldingEntry> table = simple_case_folding();
  ASSERT_EQ(table.size(), 2938u);
  // Finds the entry whose key is exactly c, or null. It relies on ascending keys, which the loop
  // below checks as it goes.
  auto find = [&](char32_t c) -> const CaseFoldingEntry* {
    auto it = std::partition_point(table.begin(), table.end(),
                                   [c](const CaseFoldingEntry& e) { return e.key < c; });
    return it != table.end() && it->key == c ? &*it : nullptr;
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CaseFoldingEntry& e = table[i];
    if (i > 0) {
      EXPECT_LT(table[i - 1].key, e.key);
    }
    // These bounds are fatal so that equivalents() is read only with a count in range. The key
    // itself is not counted, so a class has two to four members.
    ASSERT_GE(e.count, 1u);
    ASSERT_LE(e.count, 3u);
    // A class: each other member is a key whose list is this class without it.
    std::set<std::uint32_t> cls(e.equivalents().begin(), e.equivalents().end());
    cls.insert(e.key);
    // A list that repeated a member or held its own key would make the set smaller than count + 1.
    EXPECT_EQ(cls.size(), e.count + 1u) << e.key;
    EXPECT_TRUE(std::is_sorted(e.equivalents().begin(), e.equivalents().end()));
    // For K the class is K, k and U+212A. The entries for k and U+212A must exist, and each one's
    // list with its own key added must give the same three.
    for (std::uint32_t m : e.equivalents()) {
      const CaseFoldingEntry* other = find(m);
      ASSERT_NE(other, nullptr) << m;
      std::set<std::uint32_t> theirs(other->equivalents().begin(), other->equivalents().end());
      theirs.insert(m);
      EXPECT_EQ(theirs, cls) << e.key;
    }
  }
  using List = std::vector<std::uint32_t>;
  // The expected lists are in ascending order, as the table keeps them, since the comparison below
  // is by position.
  const std::pair<char32_t, List> cases[] = {
      {U'K', {U'k', 0x212A}},     {U'k', {U'K', 0x212A}},   {0x212A, {U'K', U'k'}},
      {0xDF, {0x1E9E}},           {0x3C3, {0x3A3, 0x3C2}},  {U'A', {U'a'}},
      {0x1E9E, {0xDF}},           {U's', {U'S', 0x17F}},
  };
  for (const auto& [c, want] : cases) {
    const CaseFoldingEntry* e = find(c);
    // Fatal, because the next line reads through the pointer.
    ASSERT_NE(e, nullptr) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(List(e->equivalents().begin(), e->equivalents().end()), want);
  }
  // A character without a simple case partner has no entry at all, not an entry with an empty
  // list. That holds for the dotted capital U+0130 and the dotless small U+0131 as well.
  for (char32_t absent : {char32_t{0x130}, char32_t{U'%'}, char32_t{U'0'}, char32_t{0x131}}) {
    EXPECT_EQ(find(absent), nullptr) << static_cast<std::uint32_t>(absent);
  }
}

// A run of code points, both ends included, that the reference puts in one category. `category` is
// looked up as a value alias once it has been lower-cased.
struct ReferenceRun {
  std::uint32_t first;
  std::uint32_t last;
  const char* category;
};

constexpr ReferenceRun kReference[] = {
#include "regex/syntax/unicode/reference_categories.inc"
};

// Code points whose category changed after Unicode 14.0, with the category
// they have now.
struct Recategorised {
  std::uint32_t c;
  std::string_view category;
};
// An entry takes precedence over the reference for its code point: the test then expects the set
// named here instead of the one the reference run gives.
constexpr Recategorised kChangedSince14[] = {
    {0x1171E, "Spacing_Mark"},  // AHOM CONSONANT SIGN MEDIAL RA, Mn in 14.0
};

TEST(UnicodeTables, GeneralCategoriesAgainstPythonUnicodedata) {
  std::span<const NamedRangeTable> gc = general_category_sets();
  std::span<const AliasPair> values = *value_aliases_of("General_Category");
  std::size_t checked = 0;
  std::size_t wrong = 0;
  for (const ReferenceRun& run : kReference) {
    std::string lower;
    // Setting bit 0x20 lower-cases an ASCII capital, "L" (0x4C) becoming "l" (0x6C), and leaves
    // small letters alone, so "Lu" turns into "lu", the form the alias list holds.
    for (const char* p = run.category; *p; ++p) lower += static_cast<char>(*p | 0x20);
    std::optional<std::string_view> name = find_alias(values, lower);
    ASSERT_TRUE(name.has_value()) << run.category;
    // Surrogate has no set of its own; its code points are in Other.
    RangeTable set = set_or_empty(gc, *name == "Surrogate" ? "Other" : *name);
    // set_or_empty hides a missing name, so an empty table here means that the category has no
    // set.
    ASSERT_FALSE(set.empty()) << *name;
    // `checked` advances with c, so it counts code points and not runs.
    for (std::uint32_t c = run.first; c <= run.last; ++c, ++checked) {
      auto changed = std::find_if(std::begin(kChangedSince14), std::end(kChangedSince14),
                                  [c](const Recategorised& r) { return r.c == c; });
      RangeTable want = changed == std::end(kChangedSince14)
                            ? set
                            : set_or_empty(gc, changed->category);
      // Shows only that c is in the set it should be in. That it is in no other category follows
      // from the partition test below.
      if (!contains(want, c) && ++wrong <= 10) {
        ADD_FAILURE() << "U+" << std::hex << c << " is not " << *name;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
  // Without a lower limit, an empty or shortened reference would pass with little or nothing
  // compared.
  EXPECT_GT(checked, 280000u);
}

// The 29 categories (and the surrogate block) partition the code space, so
// agreeing with the reference on each code point's category means agreeing
// on every set.
TEST(UnicodeTables, GeneralCategoriesPartitionTheCodeSpace) {
  std::vector<CodepointRange> all;
  for (const NamedRangeTable& set : general_category_sets()) {
    std::string_view n = set.name;
    bool group = n == "Cased_Letter" || n == "Letter" || n == "Mark" || n == "Number" ||
                 n == "Other" || n == "Punctuation" || n == "Separator" || n == "Symbol";
    // The groups repeat the code points of their members and would show up as overlaps, so only
    // the single categories are collected.
    if (!group) all.insert(all.end(), set.ranges.begin(), set.ranges.end());
  }
  // No set holds just the surrogates, so their block is added by hand; without it the walk would
  // stop at U+D800 with a gap.
  all.push_back({0xD800, 0xDFFF});
  std::sort(all.begin(), all.end(),
            [](const CodepointRange& a, const CodepointRange& b) { return a.first < b.first; });
  std::uint32_t next = 0;
  // In sorted order each run must begin right after the one before. A first above `next` is a gap
  // and one below it an overlap, and either way the assertion ends the test, as later positions
  // would be wrong too. Ending at 0x110000 shows that nothing is missing at the top.
  for (const CodepointRange& r : all) {
    ASSERT_EQ(r.first, next) << "gap or overlap at U+" << std::hex << next;
    next = r.last + 1;
  }
  EXPECT_EQ(next, 0x110000u);
}

TEST(AsciiClasses, Table) {
  // Fatal, because the loop below reads 14 entries by position.
  ASSERT_EQ(ASCII_CLASSES.size(), 14u);
  const char* order[] = {"alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
                         "lower", "print", "punct", "space", "upper", "word",  "xdigit"};
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(ASCII_CLASSES[i].name, order[i]);
  // Each class against its definition, byte by byte.
  auto member = [](std::string_view name, int b) -> bool {
    std::span<const ByteRange> ranges = ascii_class_ranges(name).value();
    for (const ByteRange& r : ranges) {
      if (b >= r.first && b <= r.last) return true;
    }
    return false;
  };
  // Covers all 256 byte values, and every expected expression is false from 0x80 on, so the
  // classes are shown to hold ASCII only. An int is needed, since an 8-bit counter would never
  // reach 256.
  for (int b = 0; b < 256; ++b) {
    bool ascii = b < 0x80;
    bool upper = b >= 'A' && b <= 'Z', lower = b >= 'a' && b <= 'z';
    bool digit = b >= '0' && b <= '9';
    bool graph = b >= 0x21 && b <= 0x7E;
    EXPECT_EQ(member("alnum", b), upper || lower || digit) << b;
    EXPECT_EQ(member("alpha", b), upper || lower) << b;
    EXPECT_EQ(member("ascii", b), ascii) << b;
    EXPECT_EQ(member("blank", b), b == '\t' || b == ' ') << b;
    EXPECT_EQ(member("cntrl", b), b < 0x20 || b == 0x7F) << b;
    EXPECT_EQ(member("digit", b), digit) << b;
    EXPECT_EQ(member("graph", b), graph) << b;
    EXPECT_EQ(member("lower", b), lower) << b;
    EXPECT_EQ(member("print", b), graph || b == ' ') << b;
    // What remains of graph without letters and digits, so "_" is in punct as well as in word.
    EXPECT_EQ(member("punct", b), graph && !upper && !lower && !digit) << b;
    EXPECT_EQ(member("space", b), (b >= 0x9 && b <= 0xD) || b == ' ') << b;
    EXPECT_EQ(member("upper", b), upper) << b;
    EXPECT_EQ(member("word", b), upper || lower || digit || b == '_') << b;
    EXPECT_EQ(member("xdigit", b),
              digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) << b;
  }
  // Names match exactly: neither a capital letter nor an extra letter at the end is forgiven.
  EXPECT_FALSE(ascii_class_ranges("Alpha").has_value());
  EXPECT_FALSE(ascii_class_ranges("alphab").has_value());
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
