// An independent leftmost-first matcher for the tests of this folder, and a
// generator of small random expressions for it.
//
// The matcher backtracks over look-free HIRs whose classes hold ASCII
// values, in the preference order of leftmost-first engines: alternatives
// in order, greedy repetitions longest first, lazy ones shortest first. It
// recurses on the pattern and explores paths exhaustively, so it serves
// only small patterns and short haystacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/test_builders.h"

namespace zk::regex::syntax::hir::oracle {

class Backtracker {
 public:
  explicit Backtracker(const std::string& haystack) : haystack_(haystack) {}

  // The end of the preferred match of `hir` starting at `start`, if any.
  std::optional<std::size_t> match_at(const Hir& hir, std::size_t start) {
    return match(hir, start, accept());
  }
  // The same for the alternation, concatenation or repetition that these
  // parts make, taken as they are (no constructor simplifies them).
  std::optional<std::size_t> match_alternatives_at(const std::vector<Hir>& alternatives, std::size_t start) {
    for (const Hir& sub : alternatives) {
      if (auto end = match(sub, start, accept())) return end;
    }
    return std::nullopt;
  }
  std::optional<std::size_t> match_concat_at(const std::vector<Hir>& subs, std::size_t start) {
    return match_concat(subs, 0, start, accept());
  }
  std::optional<std::size_t> match_repetition_at(const Repetition& rep, std::size_t start) {
    return match_repetition(rep, 0, start, accept());
  }
  // The end of every match of `hir` starting at `start`.
  std::set<std::size_t> all_ends(const Hir& hir, std::size_t start) {
    std::set<std::size_t> ends;
    match(hir, start, [&](std::size_t end) -> std::optional<std::size_t> {
      ends.insert(end);
      return std::nullopt;
    });
    return ends;
  }

 private:
  using Next = std::function<std::optional<std::size_t>(std::size_t)>;

  static Next accept() {
    return [](std::size_t end) { return std::optional<std::size_t>(end); };
  }

  std::optional<std::size_t> match(const Hir& hir, std::size_t pos, const Next& next) {
    if (hir.is<Empty>()) return next(pos);
    if (const Literal* lit = hir.get<Literal>()) {
      const std::string bytes(lit->bytes.begin(), lit->bytes.end());
      if (haystack_.compare(pos, bytes.size(), bytes) != 0) return std::nullopt;
      return next(pos + bytes.size());
    }
    if (const Class* cls = hir.get<Class>()) {
      if (pos >= haystack_.size()) return std::nullopt;
      auto b = static_cast<std::uint8_t>(haystack_[pos]);
      bool in = false;
      if (const ClassUnicode* u = cls->unicode()) {
        for (const auto& r : u->ranges()) in = in || (r.start <= b && b <= r.end);
      } else {
        for (const auto& r : cls->bytes()->ranges()) in = in || (r.start <= b && b <= r.end);
      }
      return in ? next(pos + 1) : std::nullopt;
    }
    if (const Capture* cap = hir.get<Capture>()) return match(*cap->sub, pos, next);
    if (const Concat* concat = hir.get<Concat>()) return match_concat(concat->subs, 0, pos, next);
    if (const Alternation* alternation = hir.get<Alternation>()) {
      for (const Hir& sub : alternation->subs) {
        if (auto end = match(sub, pos, next)) return end;
      }
      return std::nullopt;
    }
    return match_repetition(*hir.get<Repetition>(), 0, pos, next);
  }

  std::optional<std::size_t> match_concat(const std::vector<Hir>& subs, std::size_t i, std::size_t pos, const Next& next) {
    if (i == subs.size()) return next(pos);
    return match(subs[i], pos, [&](std::size_t p) { return match_concat(subs, i + 1, p, next); });
  }

  std::optional<std::size_t> match_repetition(const Repetition& rep, std::uint32_t count, std::size_t pos, const Next& next) {
    auto more = [&]() -> std::optional<std::size_t> {
      if (rep.max && count >= *rep.max) return std::nullopt;
      return match(*rep.sub, pos, [&](std::size_t p) -> std::optional<std::size_t> {
        // An extra round that consumed nothing ends the loop.
        if (p == pos && count >= rep.min) return std::nullopt;
        return match_repetition(rep, count + 1, p, next);
      });
    };
    if (rep.greedy) {
      if (auto end = more()) return end;
      return count >= rep.min ? next(pos) : std::nullopt;
    }
    if (count >= rep.min) {
      if (auto end = next(pos)) return end;
    }
    return more();
  }

  const std::string& haystack_;
};

// A random look-free expression over the letters a to c of at most `depth`
// levels, built with the constructors.
inline Hir random_hir(std::mt19937& rng, int depth) {
  using namespace builders;
  const int kind = depth <= 0 ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 8);
  switch (kind) {
    case 0: {
      std::string s;
      for (std::size_t n = 1 + rng() % 3; n > 0; --n) s += static_cast<char>('a' + rng() % 3);
      return lit(s);
    }
    case 1: {
      const std::vector<std::vector<ClassUnicodeRange>> classes = {{{'a', 'b'}}, {{'b', 'c'}}, {{'a', 'a'}, {'c', 'c'}}, {{'a', 'c'}}};
      if (rng() % 4 == 0) return bclass({{'a', 'b'}, {'d', 'd'}});
      return uclass(classes[rng() % classes.size()]);
    }
    case 2: return rng() % 4 == 0 ? Hir::empty() : lit(std::string(1, static_cast<char>('a' + rng() % 3)));
    case 3:
    case 4: {
      std::uint32_t min = rng() % 3;
      std::optional<std::uint32_t> max;
      if (rng() % 2) max = min + rng() % 3;
      return rep(random_hir(rng, depth - 1), min, max, rng() % 3 != 0);
    }
    case 5: return cap(1, random_hir(rng, depth - 1));
    case 6: {
      std::vector<Hir> subs;
      for (std::size_t n = 2 + rng() % 2; n > 0; --n) subs.push_back(random_hir(rng, depth - 1));
      return Hir::concat(std::move(subs));
    }
    default: {
      std::vector<Hir> subs;
      for (std::size_t n = 2 + rng() % 2; n > 0; --n) subs.push_back(random_hir(rng, depth - 1));
      return Hir::alternation(std::move(subs));
    }
  }
}

// A random haystack of up to `max_len` letters a to d.
inline std::string random_haystack(std::mt19937& rng, std::size_t max_len) {
  std::string s;
  for (std::size_t n = rng() % (max_len + 1); n > 0; --n) s += static_cast<char>('a' + rng() % 4);
  return s;
}

}  // namespace zk::regex::syntax::hir::oracle
