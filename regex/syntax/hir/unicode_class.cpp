// The classes that resolved property requests name, and the Perl and ASCII
// classes, built from the Unicode range tables.
#include "regex/syntax/hir/unicode_class.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "regex/syntax/unicode/lookup.h"

namespace zk::regex::syntax::hir {

// The tables and their lookups.
using namespace unicode;

namespace {

// Turns a property request into a class of scalar values by finding the right range table and
// converting its runs. A request is first resolved to canonical names, then class_of picks the
// family of tables, and class_from_table builds the result. Lookups that find nothing return a
// failure, either a missing property or a missing value. The Perl and ASCII classes bypass
// resolution and come straight from their own tables, as scalars or as bytes.
LookupResult<ClassUnicode> table_class(std::span<const NamedRangeTable> sets, std::string_view name,
                                       UnicodeLookupFailure absent) {
  std::optional<RangeTable> table = find_set(sets, name);
  if (!table) return platform::make_err(absent);
  return class_from_table(*table);
}

// Four names are answered before the table is searched. Assigned calls this function once more
// with Unassigned, which falls through to the table, and then complements the result in place; a
// failure of that inner lookup is passed on unchanged.
LookupResult<ClassUnicode> general_category_class(std::string_view category) {
  if (category == "Decimal_Number") return class_from_table(perl_digit());
  if (category == "ASCII") return ClassUnicode({ClassUnicodeRange(0x00, 0x7F)});
  if (category == "Any") return ClassUnicode({ClassUnicodeRange(0x00, 0x10FFFF)});
  if (category == "Assigned") {
    LookupResult<ClassUnicode> unassigned = general_category_class("Unassigned");
    if (unassigned.ok()) unassigned.value().negate();
    return unassigned;
  }
  return table_class(general_category_sets(), category, UnicodeLookupFailure::NoSuchValue);
}

// Assigned in version `version` or earlier: the union of the Age sets up to
// and including it, in version order.
LookupResult<ClassUnicode> age_sets_through(std::string_view version) {
  // The union relies on the tables being stored in version order: a match at index 2 joins entries
  // 0, 1 and 2. A version that is not found is a missing value, not an empty class.
  std::span<const NamedRangeTable> ages = age_sets();
  std::size_t last = 0;
  while (last < ages.size() && ages[last].name != version) ++last;
  if (last == ages.size()) return platform::make_err(UnicodeLookupFailure::NoSuchValue);
  ClassUnicode result;
  for (std::size_t i = 0; i <= last; ++i) result.union_(class_from_table(ages[i].ranges));
  return result;
}

std::span<const NamedRangeTable> break_sets(std::string_view property) {
  if (property == "Grapheme_Cluster_Break") return grapheme_cluster_break_sets();
  if (property == "Word_Break") return word_break_sets();
  if (property == "Sentence_Break") return sentence_break_sets();
  // An empty span tells class_of that the property is none of the three, which it reports as a
  // missing property.
  return {};
}

}  // namespace

// Names are compared exactly, so they must already be in the canonical form that resolve_property
// produces. A boolean property has no value, so a failed lookup there means the property itself is
// missing; in the other families it is the value.
LookupResult<ClassUnicode> class_of(const ResolvedProperty& resolved) {
  switch (resolved.kind) {
    case ResolvedProperty::Boolean:
      return table_class(boolean_property_sets(), resolved.property, UnicodeLookupFailure::NoSuchProperty);
    case ResolvedProperty::Category:
      return general_category_class(resolved.value);
    case ResolvedProperty::Script:
      return table_class(script_sets(), resolved.value, UnicodeLookupFailure::NoSuchValue);
    case ResolvedProperty::Valued:
      if (resolved.property == "Age") return age_sets_through(resolved.value);
      if (resolved.property == "Script_Extensions") {
        return table_class(script_extensions_sets(), resolved.value, UnicodeLookupFailure::NoSuchValue);
      }
      if (std::span<const NamedRangeTable> sets = break_sets(resolved.property); !sets.empty()) {
        return table_class(sets, resolved.value, UnicodeLookupFailure::NoSuchValue);
      }
      return platform::make_err(UnicodeLookupFailure::NoSuchProperty);
  }
  // Reached only if the kind holds none of the listed enumerators, since each case above returns.
  return platform::make_err(UnicodeLookupFailure::NoSuchProperty);
}

LookupResult<ClassUnicode> unicode_class(const UnicodePropertyQuery& query) {
  LookupResult<ResolvedProperty> resolved = resolve_property(query);
  // Both steps fail with the same error type, so a resolution failure is handed on as it is.
  if (!resolved.ok()) return std::move(resolved).take_error();
  return class_of(resolved.value());
}

ClassUnicode perl_unicode_class(PerlClassKind kind) {
  switch (kind) {
    case PerlClassKind::Digit:
      return class_from_table(perl_digit());
    case PerlClassKind::Space:
      return class_from_table(perl_space());
    case PerlClassKind::Word:
      // Word leaves the switch for the final return, which also gives the function a result on
      // every path.
      break;
  }
  return class_from_table(perl_word());
}

// The table must hold rows named digit, space and word. A missing one is an internal error that
// ends in the fatal call, not a failure the caller could handle.
ClassBytes perl_ascii_class(PerlClassKind kind) {
  std::string_view row = "word";
  if (kind == PerlClassKind::Digit) row = "digit";
  if (kind == PerlClassKind::Space) row = "space";
  for (const AsciiClass& c : ASCII_CLASSES) {
    if (c.name == row) return ascii_class_bytes(c);
  }
  platform::fatal_internal_error("ASCII class row missing: " + std::string(row));
}

ClassBytes ascii_class_bytes(const AsciiClass& row) {
  std::vector<ClassBytesRange> ranges;
  ranges.reserve(row.ranges.size());
  for (const ByteRange& r : row.ranges) ranges.emplace_back(r.first, r.last);
  return ClassBytes(std::move(ranges));
}

ClassUnicode ascii_class_unicode(const AsciiClass& row) {
  std::vector<ClassUnicodeRange> ranges;
  ranges.reserve(row.ranges.size());
  // Each byte bound widens to the scalar value of the same number, which is right because ASCII
  // characters have equal byte and code point values. Both ends are inclusive.
  for (const ByteRange& r : row.ranges) ranges.emplace_back(r.first, r.last);
  return ClassUnicode(std::move(ranges));
}

ClassUnicode class_from_table(RangeTable table) {
  std::vector<ClassUnicodeRange> ranges;
  // The table's size is an upper limit, because runs may be dropped below.
  ranges.reserve(table.size());
  for (const CodepointRange& run : table) {
    // A run for which scalar_range gives no range is skipped, so a class can have fewer ranges
    // than its table has runs.
    if (std::optional<ClassUnicodeRange> r = ClassUnicodeRange::scalar_range(run.first, run.last)) {
      ranges.push_back(*r);
    }
  }
  return ClassUnicode(std::move(ranges));
}

}  // namespace zk::regex::syntax::hir
