// Lookups over the generated Unicode tables (tables.h): sets by canonical
// name, aliases by normalised name, membership of a code point, and the
// character tests that the pattern parser and the word-boundary assertions
// need.
//
// Every name lookup is a binary search comparing names as byte strings (a
// proper prefix sorts first), except the Age sets, which are scanned in
// version order. Membership is one binary search over a range table. Nothing
// here allocates; everything may be called from any thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "regex/syntax/unicode/tables.h"

namespace zk::regex::syntax::unicode {

// Whether some run of `table` holds `c`.
bool contains(RangeTable table, char32_t c);

// The range table named `name` in a named set table sorted by name; none when
// absent. Not for age_sets(), which is in version order.
std::optional<RangeTable> find_set(std::span<const NamedRangeTable> sets, std::string_view name);

// The set `name` of a table the generator always emits; a missing one is a
// broken build and stops with a fatal internal error.
RangeTable required_set(std::span<const NamedRangeTable> sets, std::string_view name);

// The Age set named `name` (V1_1 ... V16_0); none when absent.
std::optional<RangeTable> find_age_set(std::string_view name);

// The canonical name that the already normalised `alias` stands for in an
// alias table; none when absent.
std::optional<std::string_view> find_alias(std::span<const AliasPair> aliases,
                                           std::string_view alias);

// The value alias list of the property with the long name `property`; none
// for a property outside the value alias index.
std::optional<std::span<const AliasPair>> value_aliases_of(std::string_view property);

// The Unicode word-character test (\w): true for "_", ASCII letters and
// digits without touching the table, otherwise one binary search over
// perl_word().
bool is_word_char(char32_t c);

// The White_Space property.
bool is_white_space(char32_t c);

// The Alphabetic property.
bool is_alphabetic(char32_t c);

// The Uppercase property.
bool is_uppercase(char32_t c);

// General_Category Number: Decimal_Number, Letter_Number or Other_Number
// (Nd, Nl, No).
bool is_number(char32_t c);

}  // namespace zk::regex::syntax::unicode
