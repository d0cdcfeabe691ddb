// Unicode property requests and the Unicode and ASCII forms of the Perl and
// POSIX-style classes, as character classes.
//
// A property request (\pL, \p{Greek}, \p{sc=Greek}) is resolved in two
// steps. First its texts are loosely matched: an "is" prefix, spaces, "-",
// "_" and non-ASCII bytes are dropped and letters lower-cased, so that
// "Is_Greek", "greek" and "Grëek" name the same thing. Then the normalised
// names are looked up in the alias tables, which give a canonical form: a
// boolean property, a general category (or one of Any, ASCII, Assigned), a
// script, or a property with a value. The canonical form selects the range
// tables whose union is the class.
//
// Tables may hold runs that start or end inside the surrogate block (the
// category Other crosses it); such ends are moved to the nearest scalar
// value when a table becomes a class, and a run of nothing but surrogates is
// dropped, so no class endpoint is ever a surrogate.
//
// Everything here reads constant tables; a call allocates only the
// normalised copies of its texts and the class it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/unicode/ascii_class.h"
#include "regex/syntax/unicode/tables.h"

namespace zk::regex::syntax::unicode {

// What a \p or \P asks for. The separator and the negation are not part of
// it: the caller applies negation afterwards.
struct UnicodePropertyQuery {
  enum Kind : std::uint8_t { Letter, Name, NameValue };
  Kind kind = Letter;
  char32_t letter = 0;     // Letter: \pL
  std::string_view name;   // Name, and the property of NameValue
  std::string_view value;  // NameValue

  static UnicodePropertyQuery of_letter(char32_t c) { return {Letter, c, {}, {}}; }
  static UnicodePropertyQuery of_name(std::string_view name) { return {Name, 0, name, {}}; }
  static UnicodePropertyQuery of_name_value(std::string_view name, std::string_view value) {
    return {NameValue, 0, name, value};
  }
};

// The canonical form of a query. Names are views of static storage.
struct ResolvedProperty {
  enum Kind : std::uint8_t {
    Boolean,   // `property`: a long property name
    Category,  // `value`: a long General_Category value, or Any, ASCII, Assigned
    Script,    // `value`: a long script name
    Valued,    // `property` and `value`: long property and value names
  };
  Kind kind = Boolean;
  std::string_view property;
  std::string_view value;

  friend bool operator==(const ResolvedProperty&, const ResolvedProperty&) = default;
};

enum class UnicodeLookupFailure : std::uint8_t { NoSuchProperty, NoSuchValue, NoSuchPerlClass };

// The kinds of the Perl classes \d, \s and \w.
enum class PerlClassKind : std::uint8_t { Digit, Space, Word };

// Either a value or the failure of a lookup.
template <typename T>
using LookupResult = std::variant<T, UnicodeLookupFailure>;

// Loose matching of a property name or value: a leading "is" (any case) is
// skipped, spaces, "-" and "_" are dropped, ASCII upper case becomes lower
// case, bytes of 0x80 and above are dropped; "isc" stays "isc".
std::string normalize_property_name(std::string_view text);

// The canonical form of `query`, or NoSuchProperty / NoSuchValue.
LookupResult<ResolvedProperty> resolve_property(const UnicodePropertyQuery& query);

// The class that `query` names, or NoSuchProperty / NoSuchValue.
LookupResult<hir::ClassUnicode> unicode_class(const UnicodePropertyQuery& query);

// The class of a resolved property, or NoSuchProperty / NoSuchValue when no
// table holds it (a property without a boolean set, Surrogate, Unknown...).
LookupResult<hir::ClassUnicode> class_of(const ResolvedProperty& resolved);

// The Unicode \d, \s or \w.
hir::ClassUnicode perl_unicode_class(PerlClassKind kind);

// The ASCII rows: \d, \s, \w without Unicode (digit, space, word rows).
hir::ClassBytes perl_ascii_class(PerlClassKind kind);

// An ASCII class (ascii_class.h) as bytes, or as the same scalar values.
hir::ClassBytes ascii_class_bytes(const AsciiClass& row);
hir::ClassUnicode ascii_class_unicode(const AsciiClass& row);

// A range table as a class: each run becomes one range with surrogate ends
// moved out of the block (a start up to U+E000, an end down to U+D7FF), runs
// left empty by that dropped.
hir::ClassUnicode class_from_table(RangeTable table);

}  // namespace zk::regex::syntax::unicode
