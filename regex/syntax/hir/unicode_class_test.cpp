// Property requests as classes, the Perl and ASCII classes, and the trimming
// of surrogate ends when tables become classes.

#include "regex/syntax/hir/unicode_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/syntax/unicode/lookup.h"

namespace zk::regex::syntax::hir {
namespace {

using namespace unicode;
using Query = UnicodePropertyQuery;

// Wraps unicode_class for queries that must succeed. ADD_FAILURE records a failed lookup without
// ending the test, so an empty class comes back and the caller's comparison still runs. The value
// is moved out only once ok() has been seen to hold.
ClassUnicode must_class(const Query& query) {
  LookupResult<ClassUnicode> result = unicode_class(query);
  if (!result.ok()) {
    ADD_FAILURE() << "lookup failed: " << static_cast<int>(result.error()) << " for " << query.name << "="
                  << query.value;
    return ClassUnicode();
  }
  return std::move(result).value();
}

// Builds an expected class straight from a table, without going through unicode_class, so that
// comparing the two tests the resolution of the query rather than the table against itself. A
// missing set is recorded as a failure and gives an empty class.
ClassUnicode named(std::span<const NamedRangeTable> sets, std::string_view name) {
  std::optional<RangeTable> table = find_set(sets, name);
  EXPECT_TRUE(table.has_value()) << name;
  return table ? class_from_table(*table) : ClassUnicode();
}

// Both ends of a range are inclusive, so a range of one character holds that character. An empty
// class holds nothing.
bool holds(const ClassUnicode& cls, char32_t c) {
  for (const ClassUnicodeRange& r : cls.ranges()) {
    if (r.start <= c && c <= r.end) return true;
  }
  return false;
}

// Looks at the ends alone. A range that spans the whole surrogate block, such as 0 to U+10FFFF,
// passes, because both of its ends are scalar values.
bool no_surrogate_end(const ClassUnicode& cls) {
  for (const ClassUnicodeRange& r : cls.ranges()) {
    if ((r.start >= 0xD800 && r.start <= 0xDFFF) || (r.end >= 0xD800 && r.end <= 0xDFFF)) return false;
  }
  return true;
}

TEST(UnicodeClass, Failures) {
  struct Row {
    Query query;
    UnicodeLookupFailure expected;
  };
  const auto P = UnicodeLookupFailure::NoSuchProperty;
  const auto V = UnicodeLookupFailure::NoSuchValue;
  // The expected error tells which half of the request failed. Foo=Bar has two bad halves and
  // reports the property, while sc=Foo names a real property and reports the value. Cs and
  // gc=Surrogate also count as value failures, since the name is known but no table holds it.
  const Row rows[] = {
      {Query::of_letter('X'), P},
      {Query::of_letter(0xE9), P},
      {Query::of_name("Script"), P},
      {Query::of_name("Line_Break"), P},
      {Query::of_name("Block"), P},
      {Query::of_name("isc"), P},
      {Query::of_name(""), P},
      {Query::of_name("Foo"), P},
      {Query::of_name_value("Foo", "Bar"), P},
      {Query::of_name_value("Bidi_Class", "L"), V},
      {Query::of_name_value("sc", "Foo"), V},
      {Query::of_name("Cs"), V},
      {Query::of_name_value("gc", "Surrogate"), V},
      {Query::of_name("Unknown"), V},
      {Query::of_name("Zzzz"), V},
      {Query::of_name("Hrkt"), V},
      {Query::of_name_value("age", "na"), V},
      {Query::of_name_value("wb", "Other"), V},
      {Query::of_name_value("gcb", "E_Base"), V},
  };
  for (const Row& row : rows) {
    LookupResult<ClassUnicode> got = unicode_class(row.query);
    // Must be fatal: the next line reads error(), which has a meaning only when the lookup failed.
    ASSERT_FALSE(got.ok()) << row.query.name << "=" << row.query.value;
    EXPECT_EQ(got.error(), row.expected) << row.query.name << "=" << row.query.value;
  }
}

TEST(UnicodeClass, GreekByEveryRoute) {
  const ClassUnicode greek = named(script_sets(), "Greek");
  // The routes are a bare name, a different case, an Is_ prefix, the short alias and two
  // property=value forms. The last one has a two-byte non-ASCII character in the middle, which
  // matching has to ignore. Its literal is split because the "e" that follows would otherwise be
  // read as another digit of the hexadecimal escape.
  for (const Query& q : {Query::of_name("Greek"), Query::of_name("greek"), Query::of_name("Is_Greek"),
                         Query::of_name("Grek"), Query::of_name_value("sc", "Greek"),
                         Query::of_name_value("Script", "grek"), Query::of_name("Gr\xC3\xAB" "ek")}) {
    EXPECT_EQ(must_class(q), greek) << q.name << "=" << q.value;
  }
  ClassUnicode extended = must_class(Query::of_name_value("scx", "Greek"));
  EXPECT_NE(extended, greek);
  // A subset test: what remains of Greek after taking the extended set away must be nothing. It
  // works on a copy because difference changes the class in place. With the inequality above, the
  // extended set is shown to be strictly larger.
  ClassUnicode missing = greek;
  missing.difference(extended);
  EXPECT_TRUE(missing.is_empty()) << "Script_Extensions=Greek holds all of Script=Greek";
}

TEST(UnicodeClass, SpecialCategories) {
  EXPECT_EQ(must_class(Query::of_name("Any")), ClassUnicode({ClassUnicodeRange(0, 0x10FFFF)}));
  EXPECT_EQ(must_class(Query::of_name_value("gc", "any")), ClassUnicode({ClassUnicodeRange(0, 0x10FFFF)}));
  EXPECT_EQ(must_class(Query::of_name("ASCII")), ClassUnicode({ClassUnicodeRange(0, 0x7F)}));
  ClassUnicode assigned = must_class(Query::of_name("Assigned"));
  // Assigned is expected to be the exact complement of the Unassigned category, so the table's
  // class is negated in place before the comparison.
  ClassUnicode expected = named(general_category_sets(), "Unassigned");
  expected.negate();
  EXPECT_EQ(assigned, expected);
  EXPECT_TRUE(holds(assigned, 'a'));
  // U+0378 is an unassigned code point inside the Greek block, so this catches a class that fills
  // small gaps.
  EXPECT_FALSE(holds(assigned, 0x378));
  EXPECT_EQ(must_class(Query::of_name("Nd")), class_from_table(perl_digit()));
  EXPECT_EQ(must_class(Query::of_letter('L')), must_class(Query::of_name("Letter")));
}

TEST(UnicodeClass, AgeIsAUnionUpToTheVersion) {
  ClassUnicode expected;
  // The request for 3.0 must equal the union of these four sets, not the V3_0 set alone. The keys
  // are the canonical spellings, while the queries below also use 3.0 and v30.
  for (const char* v : {"V1_1", "V2_0", "V2_1", "V3_0"}) {
    std::optional<RangeTable> table = find_age_set(v);
    ASSERT_TRUE(table.has_value()) << v;
    expected.union_(class_from_table(*table));
  }
  for (const Query& q : {Query::of_name_value("age", "3.0"), Query::of_name_value("age", "V3_0"),
                         Query::of_name_value("Age", "3.0"), Query::of_name_value("age", "v30")}) {
    EXPECT_EQ(must_class(q), expected) << q.name << "=" << q.value;
  }
  // Every assigned character has an age (noncharacters have one too, though
  // their category is Unassigned).
  ClassUnicode missing = must_class(Query::of_name("Assigned"));
  // The difference is taken in one direction only, because the two classes are not equal: the
  // noncharacters would be left over the other way round.
  missing.difference(must_class(Query::of_name_value("age", "16.0")));
  EXPECT_TRUE(missing.is_empty());
}

TEST(UnicodeClass, WhiteSpaceNames) {
  for (const char* name : {"space", "wspace", "White_Space"}) {
    ClassUnicode cls = must_class(Query::of_name(name));
    // The ten runs are U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028
    // to U+2029, U+202F, U+205F and U+3000. The bare name "space" therefore means the Unicode
    // property, not the two-run ASCII class.
    EXPECT_EQ(cls.ranges().size(), 10u) << name;
    EXPECT_EQ(cls, perl_unicode_class(PerlClassKind::Space)) << name;
  }
}

TEST(SurrogateTrim, TableRunsLoseTheirSurrogateEnds) {
  // The second run becomes start U+E000 and end U+D7FF, which is empty, so it is dropped. The
  // third starts inside the block and is cut to U+E000 to U+E005. The outer two are untouched.
  const CodepointRange table[] = {{0x41, 0x41}, {0xD800, 0xDFFF}, {0xDA00, 0xE005}, {0xF000, 0xF000}};
  EXPECT_EQ(class_from_table(table), ClassUnicode({ClassUnicodeRange(0x41, 0x41), ClassUnicodeRange(0xE000, 0xE005),
                                                   ClassUnicodeRange(0xF000, 0xF000)}));
  const CodepointRange ending_inside[] = {{0x100, 0xDA00}};
  EXPECT_EQ(class_from_table(ending_inside), ClassUnicode({ClassUnicodeRange(0x100, 0xD7FF)}));
  const CodepointRange only_surrogates[] = {{0xD800, 0xDFFF}};
  EXPECT_TRUE(class_from_table(only_surrogates).is_empty());
}

TEST(SurrogateTrim, RealTablesBuild) {
  for (const Query& q : {Query::of_name("C"), Query::of_name("Other"), Query::of_name_value("age", "2.0"),
                         Query::of_name_value("age", "16.0"), Query::of_name("Assigned"), Query::of_name("Any"),
                         Query::of_name("Cn")}) {
    ClassUnicode cls = must_class(q);
    EXPECT_TRUE(no_surrogate_end(cls)) << q.name << "=" << q.value;
    EXPECT_FALSE(cls.is_empty()) << q.name << "=" << q.value;
  }
  ClassUnicode other = must_class(Query::of_name("C"));
  // Trimming must keep the scalar values beside the block, so at least one of its two neighbours
  // has to remain in the category.
  EXPECT_TRUE(holds(other, 0xD7FF) || holds(other, 0xE000));
  ClassUnicode negated = other;
  // Negation makes new ends from the neighbours of old ones. A plain step up from U+D7FF would
  // land on U+D800, so the step has to jump over the block.
  negated.negate();
  EXPECT_TRUE(no_surrogate_end(negated));
}

// Every value alias of every indexed property, as property=value, builds a
// class unless the value names no set at all.
TEST(UnicodeClass, EveryValueAliasBuilds) {
  std::size_t built = 0;
  for (const ValueAliasList& list : value_alias_index()) {
    for (const AliasPair& pair : list.aliases) {
      LookupResult<ClassUnicode> got = unicode_class(Query::of_name_value(list.property, pair.alias));
      // Decided on the canonical name, so that every alias of a value gets the same verdict. The
      // list is shared by all properties, and some of its names do build under General_Category.
      const bool has_no_set = pair.canonical == "Surrogate" || pair.canonical == "Unknown" ||
                              pair.canonical == "Katakana_Or_Hiragana" || pair.canonical == "Unassigned" ||
                              pair.canonical == "Other" || pair.canonical.starts_with("E_") ||
                              pair.canonical == "Glue_After_Zwj";
      if (got.ok()) {
        ++built;
        EXPECT_TRUE(no_surrogate_end(got.value())) << list.property << "=" << pair.alias;
        // Unassigned is a real category, but no Age set.
        if (list.property != "General_Category" || pair.canonical != "Unassigned") {
          // Outside General_Category a listed value must not build. Within it the check passes
          // either way, since Other is a real category there.
          EXPECT_FALSE(has_no_set && list.property != "General_Category")
              << list.property << "=" << pair.alias << " built";
        }
      } else {
        EXPECT_EQ(got.error(), UnicodeLookupFailure::NoSuchValue)
            << list.property << "=" << pair.alias;
        EXPECT_TRUE(has_no_set) << list.property << "=" << pair.alias << " failed";
      }
    }
  }
  // Keeps the test from passing on an empty or badly shortened index, where the loop would check
  // little or nothing.
  EXPECT_GT(built, 500u);
}

TEST(UnicodeClass, EveryBooleanPropertyBuildsByItsNames) {
  std::size_t booleans = 0;
  for (const AliasPair& pair : property_aliases()) {
    // The alias list covers non-boolean properties too; those have no set here and are passed
    // over.
    if (!find_set(boolean_property_sets(), pair.canonical)) continue;
    ++booleans;
    // These three are also short names of general categories (Format, Currency_Symbol and
    // Cased_Letter), so as bare names they cannot be relied on to mean a property.
    if (pair.alias == "cf" || pair.alias == "sc" || pair.alias == "lc") continue;
    LookupResult<ClassUnicode> got = unicode_class(Query::of_name(pair.alias));
    ASSERT_TRUE(got.ok()) << pair.alias;
    EXPECT_EQ(got.value(), named(boolean_property_sets(), pair.canonical)) << pair.alias;
  }
  // Counts aliases that lead to a boolean set, so a property with two names counts twice.
  EXPECT_GE(booleans, 64u);
}

TEST(PerlClasses, UnicodeAndAscii) {
  EXPECT_EQ(perl_unicode_class(PerlClassKind::Digit).ranges().size(), 71u);
  EXPECT_EQ(perl_unicode_class(PerlClassKind::Word), class_from_table(perl_word()));
  // U+200D, the zero-width joiner, is neither letter nor digit, but Unicode word characters
  // include the join controls.
  EXPECT_TRUE(holds(perl_unicode_class(PerlClassKind::Word), 0x200D));
  EXPECT_EQ(perl_ascii_class(PerlClassKind::Digit), ClassBytes({ClassBytesRange('0', '9')}));
  EXPECT_EQ(perl_ascii_class(PerlClassKind::Space),
            ClassBytes({ClassBytesRange(0x09, 0x0D), ClassBytesRange(' ', ' ')}));
  EXPECT_EQ(perl_ascii_class(PerlClassKind::Word),
            ClassBytes({ClassBytesRange('0', '9'), ClassBytesRange('A', 'Z'), ClassBytesRange('_', '_'),
                        ClassBytesRange('a', 'z')}));
  // Index 9 is the tenth row. Its four runs lie before the digits, between digits and upper case,
  // between the two cases, and after lower case.
  EXPECT_EQ(ascii_class_unicode(ASCII_CLASSES[9]).ranges().size(), 4u);  // punct
}

}  // namespace
}  // namespace zk::regex::syntax::hir
