// Property requests resolved by loose matching over the alias tables, and the
// classes they name.

#include "regex/syntax/unicode/unicode.h"

#include <optional>
#include <span>
#include <vector>

#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8.h"

namespace zk::regex::syntax::unicode {

namespace {

using hir::ClassBytes;
using hir::ClassBytesRange;
using hir::ClassUnicode;
using hir::ClassUnicodeRange;

// The value alias list of a property the generator always indexes.
std::span<const AliasPair> required_values(std::string_view property) {
  // A missing list is a defect in the built-in tables, not bad user input, so it ends in a fatal
  // error instead of a lookup failure. The dereference below relies on that call not returning.
  std::optional<std::span<const AliasPair>> list = value_aliases_of(property);
  if (!list) hir::fatal_internal_error("built-in value alias list missing: " + std::string(property));
  return *list;
}

// Takes text already passed through normalize_property_name and gives the canonical spelling, such
// as "General_Category", that later steps compare exactly.
std::optional<std::string_view> resolve_property_name(std::string_view normalized) {
  return find_alias(property_aliases(), normalized);
}

// These three names are answered before the alias table, and general_category_class builds their
// classes separately. The comparison is with normalized text, so "Is_Any" gets here as "any".
std::optional<std::string_view> resolve_general_category(std::string_view normalized) {
  if (normalized == "any") return "Any";
  if (normalized == "assigned") return "Assigned";
  if (normalized == "ascii") return "ASCII";
  return find_alias(required_values("General_Category"), normalized);
}

std::optional<std::string_view> resolve_script_value(std::string_view normalized) {
  return find_alias(required_values("Script"), normalized);
}

// A bare name (\pL, \p{Greek}): a property, else a category, else a script.
LookupResult<ResolvedProperty> resolve_name(std::string_view name) {
  const std::string n = normalize_property_name(name);
  // In a bare name these stand for the categories Format, Currency_Symbol
  // and Cased_Letter, not for the properties they also abbreviate.
  if (n != "cf" && n != "sc" && n != "lc") {
    // The first match wins, so a property hides a category or script of the same normalized name.
    // Any property found is marked Boolean, even one that takes values; class_of then reports
    // NoSuchProperty unless boolean_property_sets has a set of that name.
    if (std::optional<std::string_view> property = resolve_property_name(n)) {
      return ResolvedProperty{ResolvedProperty::Boolean, *property, {}};
    }
  }
  if (std::optional<std::string_view> category = resolve_general_category(n)) {
    return ResolvedProperty{ResolvedProperty::Category, {}, *category};
  }
  if (std::optional<std::string_view> script = resolve_script_value(n)) {
    return ResolvedProperty{ResolvedProperty::Script, {}, *script};
  }
  return UnicodeLookupFailure::NoSuchProperty;
}

// The two failures tell the caller which half was wrong: NoSuchProperty for an unknown name,
// NoSuchValue for a known property whose value does not resolve.
LookupResult<ResolvedProperty> resolve_name_value(std::string_view name, std::string_view value) {
  const std::string p = normalize_property_name(name);
  const std::string v = normalize_property_name(value);
  std::optional<std::string_view> property = resolve_property_name(p);
  if (!property) return UnicodeLookupFailure::NoSuchProperty;
  // General_Category has its own branch so that "any", "assigned" and "ascii" also work as values,
  // and so that the result has the same Category kind as a bare name.
  if (*property == "General_Category") {
    if (std::optional<std::string_view> category = resolve_general_category(v)) {
      return ResolvedProperty{ResolvedProperty::Category, {}, *category};
    }
    return UnicodeLookupFailure::NoSuchValue;
  }
  if (*property == "Script") {
    if (std::optional<std::string_view> script = resolve_script_value(v)) {
      return ResolvedProperty{ResolvedProperty::Script, {}, *script};
    }
    return UnicodeLookupFailure::NoSuchValue;
  }
  std::optional<std::span<const AliasPair>> values = value_aliases_of(*property);
  if (!values) return UnicodeLookupFailure::NoSuchValue;
  std::optional<std::string_view> canonical = find_alias(*values, v);
  if (!canonical) return UnicodeLookupFailure::NoSuchValue;
  return ResolvedProperty{ResolvedProperty::Valued, *property, *canonical};
}

// The caller picks `absent` because a missing set means an unknown property for boolean sets but
// an unknown value for the others.
LookupResult<ClassUnicode> table_class(std::span<const NamedRangeTable> sets, std::string_view name,
                                       UnicodeLookupFailure absent) {
  std::optional<RangeTable> table = find_set(sets, name);
  if (!table) return absent;
  return class_from_table(*table);
}

LookupResult<ClassUnicode> general_category_class(std::string_view category) {
  // Decimal digits come from the same table as perl_unicode_class uses for Digit, so the two
  // classes cannot drift apart.
  if (category == "Decimal_Number") return class_from_table(perl_digit());
  if (category == "ASCII") return ClassUnicode({ClassUnicodeRange(0x00, 0x7F)});
  if (category == "Any") return ClassUnicode({ClassUnicodeRange(0x00, 0x10FFFF)});
  // Assigned is the complement of Unassigned. The recursion is one level deep, since "Unassigned"
  // matches none of the special names, and a failed lookup is returned without being negated.
  if (category == "Assigned") {
    LookupResult<ClassUnicode> unassigned = general_category_class("Unassigned");
    if (ClassUnicode* cls = std::get_if<ClassUnicode>(&unassigned)) cls->negate();
    return unassigned;
  }
  return table_class(general_category_sets(), category, UnicodeLookupFailure::NoSuchValue);
}

// Assigned in version `version` or earlier: the union of the Age sets up to
// and including it, in version order.
LookupResult<ClassUnicode> age_sets_through(std::string_view version) {
  std::span<const NamedRangeTable> ages = age_sets();
  // With sets A, B, C and a request for B, the search stops at 1 and the loop merges sets 0 and 1.
  // The result is right only while age_sets() is ordered from oldest to newest.
  std::size_t last = 0;
  while (last < ages.size() && ages[last].name != version) ++last;
  // This check must come before the loop, whose inclusive bound would otherwise read one past the
  // end.
  if (last == ages.size()) return UnicodeLookupFailure::NoSuchValue;
  ClassUnicode result;
  for (std::size_t i = 0; i <= last; ++i) result.union_(class_from_table(ages[i].ranges));
  return result;
}

// An empty span means that the property is not one of the three break properties; class_of tests
// for that.
std::span<const NamedRangeTable> break_sets(std::string_view property) {
  if (property == "Grapheme_Cluster_Break") return grapheme_cluster_break_sets();
  if (property == "Word_Break") return word_break_sets();
  if (property == "Sentence_Break") return sentence_break_sets();
  return {};
}

}  // namespace

// Makes names comparable by dropping one leading "is", spaces, hyphens, underscores and non-ASCII
// bytes, and lowercasing the rest: "Is_White-Space" becomes "whitespace". The prefix is tested
// first, so "_isGreek" keeps it and gives "isgreek".
std::string normalize_property_name(std::string_view text) {
  bool skipped = false;
  if (text.size() >= 2 && (text[0] == 'i' || text[0] == 'I') && (text[1] == 's' || text[1] == 'S')) {
    text.remove_prefix(2);
    skipped = true;
  }
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed, in which case the test against 0x80 would never hold without this
    // cast.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == ' ' || byte == '-' || byte == '_' || byte >= 0x80) continue;
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 0x20) : ch);
  }
  // "isc" (ISO_Comment) must not collapse into "c" (Other).
  if (skipped && out == "c") return "isc";
  return out;
}

LookupResult<ResolvedProperty> resolve_property(const UnicodePropertyQuery& query) {
  switch (query.kind) {
    case UnicodePropertyQuery::Letter: {
      // A letter is a one-character name. The parser only gives scalar values.
      std::uint8_t bytes[4];
      // A non-ASCII letter encodes only to bytes of 0x80 and above, which normalization drops, so
      // the name looked up is then empty.
      const std::size_t n = encode_utf8(query.letter, bytes);
      return resolve_name(std::string_view(reinterpret_cast<const char*>(bytes), n));
    }
    case UnicodePropertyQuery::Name:
      return resolve_name(query.name);
    case UnicodePropertyQuery::NameValue:
      return resolve_name_value(query.name, query.value);
  }
  return UnicodeLookupFailure::NoSuchProperty;
}

// Names are compared exactly, so `resolved` should hold the canonical spellings that
// resolve_property produces, not user text.
LookupResult<ClassUnicode> class_of(const ResolvedProperty& resolved) {
  switch (resolved.kind) {
    case ResolvedProperty::Boolean:
      return table_class(boolean_property_sets(), resolved.property, UnicodeLookupFailure::NoSuchProperty);
    case ResolvedProperty::Category:
      return general_category_class(resolved.value);
    case ResolvedProperty::Script:
      return table_class(script_sets(), resolved.value, UnicodeLookupFailure::NoSuchValue);
    case ResolvedProperty::Valued:
      // Age is cumulative, unlike the other valued properties, where one value selects one set.
      if (resolved.property == "Age") return age_sets_through(resolved.value);
      if (resolved.property == "Script_Extensions") {
        return table_class(script_extensions_sets(), resolved.value, UnicodeLookupFailure::NoSuchValue);
      }
      if (std::span<const NamedRangeTable> sets = break_sets(resolved.property); !sets.empty()) {
        return table_class(sets, resolved.value, UnicodeLookupFailure::NoSuchValue);
      }
      // A property can have value aliases and still have no sets here; it resolves but is reported
      // as NoSuchProperty.
      return UnicodeLookupFailure::NoSuchProperty;
  }
  return UnicodeLookupFailure::NoSuchProperty;
}

LookupResult<ClassUnicode> unicode_class(const UnicodePropertyQuery& query) {
  LookupResult<ResolvedProperty> resolved = resolve_property(query);
  // A failure to resolve is passed on unchanged, which leaves std::get below with the alternative
  // it asks for.
  if (const UnicodeLookupFailure* failure = std::get_if<UnicodeLookupFailure>(&resolved)) return *failure;
  return class_of(std::get<ResolvedProperty>(resolved));
}

ClassUnicode perl_unicode_class(PerlClassKind kind) {
  switch (kind) {
    case PerlClassKind::Digit:
      return class_from_table(perl_digit());
    case PerlClassKind::Space:
      return class_from_table(perl_space());
    case PerlClassKind::Word:
      // Word leaves the switch so that the function ends in a return whatever `kind` holds.
      break;
  }
  return class_from_table(perl_word());
}

ClassBytes perl_ascii_class(PerlClassKind kind) {
  std::string_view row = "word";
  if (kind == PerlClassKind::Digit) row = "digit";
  if (kind == PerlClassKind::Space) row = "space";
  // Rows are found by name, so the order of ASCII_CLASSES does not matter, but the rows "word",
  // "digit" and "space" must exist.
  for (const AsciiClass& c : ASCII_CLASSES) {
    if (c.name == row) return ascii_class_bytes(c);
  }
  hir::fatal_internal_error("ASCII class row missing: " + std::string(row));
}

ClassBytes ascii_class_bytes(const AsciiClass& row) {
  std::vector<ClassBytesRange> ranges;
  ranges.reserve(row.ranges.size());
  for (const ByteRange& r : row.ranges) ranges.emplace_back(r.first, r.last);
  return ClassBytes(std::move(ranges));
}

// ASCII bytes and code points share their numbers, so the bounds carry over unchanged, both ends
// included.
ClassUnicode ascii_class_unicode(const AsciiClass& row) {
  std::vector<ClassUnicodeRange> ranges;
  ranges.reserve(row.ranges.size());
  for (const ByteRange& r : row.ranges) ranges.emplace_back(r.first, r.last);
  return ClassUnicode(std::move(ranges));
}

ClassUnicode class_from_table(RangeTable table) {
  std::vector<ClassUnicodeRange> ranges;
  ranges.reserve(table.size());
  for (const CodepointRange& run : table) {
    // Runs for which scalar_range gives no range are left out, so the class may be built from
    // fewer ranges than the table has; the reserved size is an upper bound.
    if (std::optional<ClassUnicodeRange> r = ClassUnicodeRange::scalar_range(run.first, run.last)) {
      ranges.push_back(*r);
    }
  }
  return ClassUnicode(std::move(ranges));
}

}  // namespace zk::regex::syntax::unicode
