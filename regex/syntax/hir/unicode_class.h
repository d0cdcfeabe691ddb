// Unicode property requests and the Unicode and ASCII forms of the Perl and
// POSIX-style classes, as character classes of the intermediate
// representation.
//
// A request is first resolved to its canonical form (unicode/property.h);
// the canonical form selects the range tables whose union is the class.
//
// Tables may hold runs that start or end inside the surrogate block (the
// category Other crosses it); such ends are moved to the nearest scalar
// value when a table becomes a class, and a run of nothing but surrogates is
// dropped, so no class endpoint is ever a surrogate.
//
// Everything here reads constant tables; a call allocates only the
// normalised copies of its texts and the class it returns.
#pragma once

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/unicode/ascii_class.h"
#include "regex/syntax/unicode/property.h"
#include "regex/syntax/unicode/tables.h"

namespace zk::regex::syntax::hir {

// The class that `query` names, or NoSuchProperty / NoSuchValue.
unicode::LookupResult<ClassUnicode> unicode_class(const unicode::UnicodePropertyQuery& query);

// The class of a resolved property, or NoSuchProperty / NoSuchValue when no
// table holds it (a property without a boolean set, Surrogate, Unknown...).
unicode::LookupResult<ClassUnicode> class_of(const unicode::ResolvedProperty& resolved);

// The Unicode \d, \s or \w.
ClassUnicode perl_unicode_class(unicode::PerlClassKind kind);

// The ASCII rows: \d, \s, \w without Unicode (digit, space, word rows).
ClassBytes perl_ascii_class(unicode::PerlClassKind kind);

// An ASCII class (unicode/ascii_class.h) as bytes, or as the same scalar values.
ClassBytes ascii_class_bytes(const unicode::AsciiClass& row);
ClassUnicode ascii_class_unicode(const unicode::AsciiClass& row);

// A range table as a class: each run becomes one range with surrogate ends
// moved out of the block (a start up to U+E000, an end down to U+D7FF), runs
// left empty by that dropped.
ClassUnicode class_from_table(unicode::RangeTable table);

}  // namespace zk::regex::syntax::hir
