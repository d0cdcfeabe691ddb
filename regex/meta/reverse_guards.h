// The guards of the reverse strategies: build-time analyses of a pattern's
// HIR that decide whether a search which finds a literal first and then
// scans backwards from it to a match start stays correct and linear.
//
// The danger they rule out is a reverse scan that, started at a later
// literal occurrence, would cover bytes an earlier scan already read, or a
// literal that can also occur inside the part before it. A guard accepts
// when the part before the literal has a fixed length, cannot contain some
// byte of the literal, or is a concatenation whose edge item is a class
// sharing no character with the literals or the other items.
//
// Everything here is pure: nothing fails except by answering false (or an
// absent suffix removal), and every walk over the HIR uses an explicit heap
// stack, so a deeply nested pattern cannot exhaust the call stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/literal.h"

namespace zk::regex::meta {

// Whether byte `b` can occur in some match of `hir`: a conservative yes.
// Repetition bounds are not consulted; any byte of 0x80 or above may occur
// in a Unicode class.
bool hir_may_contain_byte(const syntax::hir::Hir& hir, std::uint8_t b);

// True when no character of `literal` belongs to `cls`: its bytes for a
// byte class, its UTF-8 characters for a Unicode class (false when the
// literal is not valid UTF-8). An empty literal gives true.
bool class_avoids_literal(const syntax::hir::Class& cls, std::span<const std::uint8_t> literal);

// True when `hir` can match no character of `cls`. A class of the other
// kind (bytes against Unicode) never avoids it.
bool hir_avoids_class(const syntax::hir::Hir& hir, const syntax::hir::Class& cls);

// Whether item `index` of a concatenation, without its capture groups, is a
// class (or a repetition of at least one of a class) that shares no
// character with any of `literals` nor with any other item. An index past
// the items is a broken invariant.
bool concat_item_is_isolated_class(std::span<const syntax::hir::Hir> items, std::size_t index,
                                   std::span<const syntax::hir::ExtractedLiteral> literals);

// Whether `hir`, without capture groups, is a concatenation of at least two
// items whose last (else first) item that is not zero-width is an isolated
// class in the sense above.
bool concat_edge_class_is_isolated(const syntax::hir::Hir& hir,
                                   std::span<const syntax::hir::ExtractedLiteral> literals);

// `hir` with the last `n` bytes of `suffix[0..n]` removed from its end,
// and the count of those bytes it did not cover (0 when all were removed);
// absent when the suffix cannot be removed structurally. Capture groups on
// the way are dropped. `n` must be at most the suffix length.
std::optional<std::pair<syntax::hir::Hir, std::size_t>> hir_without_suffix(const syntax::hir::Hir& hir,
                                                                           std::span<const std::uint8_t> suffix,
                                                                           std::size_t n);

// Whether the reverse-suffix strategy may be built for `hirs` (one per
// pattern) with the common suffix literal `suffix`: one pattern, a
// non-empty suffix that can be removed whole, and a remainder that has a
// fixed length, an isolated edge class, or cannot contain some suffix byte.
bool reverse_suffix_guard(std::span<const syntax::hir::Hir* const> hirs, std::span<const std::uint8_t> suffix);

// Whether the reverse-inner strategy may be built for the part `prefix` of
// the pattern before its inner `literals`: non-empty literals, and a single
// literal with a byte the prefix cannot contain, a prefix of fixed length,
// or a prefix with an isolated edge class.
bool reverse_inner_guard(const syntax::hir::Hir& prefix, std::span<const syntax::hir::ExtractedLiteral> literals);

}  // namespace zk::regex::meta
