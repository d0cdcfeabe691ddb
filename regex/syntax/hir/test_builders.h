// Short builders of HIRs for the tests of this folder.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/syntax/hir/hir.h"

namespace zk::regex::syntax::hir::builders {

// Shortens the writing of HIRs in tests by forwarding to the Hir constructors, so any
// simplification those constructors do applies here too. cat and alt gather their arguments
// through list, in the order written, which for alt is also the order of preference.
inline Hir lit(std::string_view s) { return Hir::literal(s); }
inline Hir byte(std::uint8_t b) { return Hir::literal(std::vector<std::uint8_t>{b}); }
inline Hir uclass(std::vector<ClassUnicodeRange> ranges) { return Hir::class_(ClassUnicode(std::move(ranges))); }
inline Hir bclass(std::vector<ClassBytesRange> ranges) { return Hir::class_(ClassBytes(std::move(ranges))); }
inline Hir look(Look kind) { return Hir::look(kind); }
inline Hir rep(Hir sub, std::uint32_t min, std::optional<std::uint32_t> max, bool greedy = true) {
  return Hir::repetition(Repetition(min, max, greedy, std::move(sub)));
}
inline Hir cap(std::uint32_t index, Hir sub) { return Hir::capture(Capture(index, std::nullopt, std::move(sub))); }

template <typename... T>
std::vector<Hir> list(T... items) {
  // Items are moved in one by one, because a braced initialiser list would copy each subtree. The
  // comma fold runs left to right, which preserves argument order.
  std::vector<Hir> out;
  (out.push_back(std::move(items)), ...);
  return out;
}
template <typename... T>
Hir cat(T... items) {
  return Hir::concat(list(std::move(items)...));
}
template <typename... T>
Hir alt(T... items) {
  return Hir::alternation(list(std::move(items)...));
}

// \d and \w over ASCII, as Unicode classes.
inline Hir digit() { return uclass({{'0', '9'}}); }
inline Hir word() { return uclass({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}); }

}  // namespace zk::regex::syntax::hir::builders
