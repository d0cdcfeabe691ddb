// Loose matching of property names and values, their resolution to a
// canonical form through the alias tables, and the word-character test.

#include "regex/syntax/unicode/property.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "regex/syntax/unicode/lookup.h"

namespace zk::regex::syntax::unicode {
namespace {

using Query = UnicodePropertyQuery;

TEST(LooseMatching, Normalizes) {
  // "Is_C" loses its prefix and separator, and the "c" that is left is turned back into "isc". In
  // the row for the accented spelling both bytes of the non-ASCII letter vanish, leaving "grek";
  // its literal is split so that the hex escape does not take in the "e" after it.
  const std::pair<const char*, const char*> rows[] = {
      {"Greek", "greek"},   {"Is_Greek", "greek"}, {"IS-greek", "greek"},
      {"iS greek", "greek"}, {"Script_Extensions", "scriptextensions"},
      {"1.1", "1.1"},       {"isc", "isc"},       {"Is_C", "isc"},
      {"is", ""},           {"i", "i"},           {"Gr\xC3\xAB" "ek", "grek"},
      {"", ""},             {"V3_0", "v30"},      {"Lu", "lu"},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(normalize_property_name(text), expected) << text;
}

TEST(Resolve, CanonicalForms) {
  using R = ResolvedProperty;
  struct Row {
    Query query;
    R expected;
  };
  // Several rows cover short names with two meanings: a bare "sc" is Currency_Symbol, but before a
  // value it is the property Script. The letter L and the name "L" enter resolve_property by
  // different cases and must end in the same form.
  const Row rows[] = {
      {Query::of_name("Greek"), {R::Script, {}, "Greek"}},
      {Query::of_name("Is_Greek"), {R::Script, {}, "Greek"}},
      {Query::of_name("Grek"), {R::Script, {}, "Greek"}},
      {Query::of_name_value("sc", "Greek"), {R::Script, {}, "Greek"}},
      {Query::of_name_value("Script", "grek"), {R::Script, {}, "Greek"}},
      {Query::of_name_value("scx", "Greek"), {R::Valued, "Script_Extensions", "Greek"}},
      {Query::of_letter('L'), {R::Category, {}, "Letter"}},
      {Query::of_name("L"), {R::Category, {}, "Letter"}},
      {Query::of_name("Lu"), {R::Category, {}, "Uppercase_Letter"}},
      {Query::of_name("sc"), {R::Category, {}, "Currency_Symbol"}},
      {Query::of_name("cf"), {R::Category, {}, "Format"}},
      {Query::of_name("LC"), {R::Category, {}, "Cased_Letter"}},
      {Query::of_name("Script"), {R::Boolean, "Script", {}}},
      {Query::of_name("space"), {R::Boolean, "White_Space", {}}},
      {Query::of_name("gc=any"), {R::Category, {}, "Any"}},  // "=" is an ASCII byte kept by loose matching
      {Query::of_name_value("gc", "any"), {R::Category, {}, "Any"}},
      {Query::of_name("Assigned"), {R::Category, {}, "Assigned"}},
      {Query::of_name_value("age", "3.0"), {R::Valued, "Age", "V3_0"}},
      {Query::of_name_value("Age", "V3_0"), {R::Valued, "Age", "V3_0"}},
      {Query::of_name_value("wb", "ALetter"), {R::Valued, "Word_Break", "ALetter"}},
  };
  for (const Row& row : rows) {
    LookupResult<ResolvedProperty> got = resolve_property(row.query);
    // This row is picked out by its text and its expected form is not compared. The continue keeps
    // it from the checks below, which want a success.
    if (row.query.name == "gc=any") {
      // A bare name with an "=" is not a name/value request; it names nothing.
      ASSERT_FALSE(got.ok()) << row.query.name;
      EXPECT_EQ(got.error(), UnicodeLookupFailure::NoSuchProperty);
      continue;
    }
    // A fatal assertion, because value() on the next line needs a successful result.
    ASSERT_TRUE(got.ok()) << row.query.name << "=" << row.query.value;
    EXPECT_EQ(got.value(), row.expected) << row.query.name << "=" << row.query.value;
  }
}

TEST(WordChar, Cases) {
  // The first four are answered from the ASCII bit mask, the rest from the table: two letters, an
  // Arabic digit and the zero-width joiner, which counts through Join_Control.
  for (char32_t c : {U'_', U'a', U'Z', U'7', char32_t{0xE9}, char32_t{0xAA}, char32_t{0x660}, char32_t{0x200D}}) {
    EXPECT_TRUE(is_word_char(c)) << static_cast<std::uint32_t>(c);
  }
  // The hyphen and the space exercise the mask, the middle dot and the right single quotation mark
  // the table.
  for (char32_t c : {U'-', U' ', char32_t{0xB7}, char32_t{0x2019}}) {
    EXPECT_FALSE(is_word_char(c)) << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
