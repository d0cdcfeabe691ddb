// Test support: a brute-force matcher that evaluates HIRs directly, for the
// differential tests and fuzz targets of the NFA engines.
//
// It backtracks over the expression tree itself (no NFA), exploring paths in
// the preference order of leftmost-first engines: patterns in order,
// alternatives in order, greedy repetitions longest first, lazy ones
// shortest first. Every capture slot is recorded, in the layout of the
// engines (implicit groups first, then each pattern's explicit groups), as
// offset + 1 with 0 meaning absent. Assertions are evaluated by the plain
// look-around rules of regex/util/look_reference.h, bytes outside the span
// included; no match reaches past the span's end.
//
// Empty iterations follow the automaton the compiler builds: an unbounded
// repetition with threshold t = max(min, 1) loops on its t-th copy, so a
// round after the t-th that matches nothing is a dead path, and after an
// empty t-th round no further round starts. Bounded optional copies and
// `x?` have no loop and accept empty rounds.
//
// The answers of the engines' search modes are derived from the list of
// every match of every start (leftmost-first, the PikeVM's `earliest` and
// `All` answers, which-patterns-match), and the UTF-8 split retry is the
// same procedure the engines follow. It recurses on the pattern and the
// haystack and enumerates paths exhaustively: small inputs only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/util/input.h"
#include "regex/util/look_reference.h"

namespace zk::regex::nfa::testing {

namespace hir = syntax::hir;

// One match: the pattern, its end and every capture slot.
struct ReferenceMatch {
  std::size_t pattern = 0;
  std::size_t end = 0;
  std::vector<std::size_t> slots;

  bool operator==(const ReferenceMatch&) const = default;
};

// What to search: the span, how it is anchored (`anchored_pattern` set means
// anchored to that pattern), `earliest`, the match kind, and whether the
// UTF-8 split retry applies (the NFA is UTF-8 and can match empty).
struct ReferenceQuery {
  std::span<const std::uint8_t> haystack;
  std::size_t start = 0;
  std::size_t end = 0;
  bool anchored = false;
  std::optional<std::size_t> anchored_pattern;
  bool earliest = false;
  bool all = false;
  bool utf8_retry = false;
};

// The query of the search request `input`: its haystack, span, anchoring
// and `earliest`; `all` and `utf8_retry` are the caller's to set.
inline ReferenceQuery query_of(const util::SearchInput& input) {
  ReferenceQuery q;
  q.haystack = input.haystack();
  q.start = input.start();
  q.end = input.end();
  q.anchored = input.anchored().is_anchored();
  if (const auto p = input.anchored().pattern_id()) q.anchored_pattern = p->as_usize();
  q.earliest = input.earliest();
  return q;
}

class Reference {
 public:
  Reference(std::vector<hir::Hir> patterns, std::uint8_t line_terminator = '\n')
      : patterns_(std::move(patterns)), terminator_(line_terminator) {
    std::size_t next = 2 * patterns_.size();
    for (const hir::Hir& p : patterns_) {
      explicit_base_.push_back(next);
      next += 2 * max_capture_index(p);
    }
    slot_len_ = next;
  }

  std::size_t slot_len() const { return slot_len_; }
  std::size_t pattern_len() const { return patterns_.size(); }

  // Limits the steps of the searches from now on; once spent, every search
  // stops at once and `over_budget` tells that its answer means nothing.
  void set_budget(std::size_t steps) {
    budget_ = steps;
    steps_ = 0;
  }
  bool over_budget() const { return steps_ > budget_; }

  // Every match of pattern `p` starting at `start` and ending by `limit`, in
  // preference order; `visit` returns true to stop.
  void each_match(std::span<const std::uint8_t> haystack, std::size_t limit, std::size_t p, std::size_t start,
                  const std::function<bool(std::size_t end, const std::vector<std::size_t>& slots)>& visit) {
    haystack_ = haystack;
    limit_ = limit;
    pattern_ = p;
    slots_.assign(slot_len_, 0);
    slots_[2 * p] = start + 1;
    match(patterns_[p], start, [&](std::size_t end) {
      slots_[2 * p + 1] = end + 1;
      return visit(end, slots_);
    });
  }

  // The answer of a slot search (the PikeVM's, and the backtracker's when
  // neither `earliest` nor `all` is set).
  std::optional<ReferenceMatch> find(ReferenceQuery q) {
    std::optional<ReferenceMatch> first = find_once(q);
    if (!q.utf8_retry || !first) return first;
    if (q.anchored) return is_boundary(q.haystack, first->end) ? first : std::nullopt;
    while (first && !is_boundary(q.haystack, first->end)) {
      q.start += 1;
      first = find_once(q);
    }
    return first;
  }

  // The patterns that a which-patterns-match search of the `All` kind
  // reports; with `split_guard`, a match ending inside an encoded code point
  // does not count.
  std::set<std::size_t> which(const ReferenceQuery& q, bool split_guard) {
    std::vector<ReferenceMatch> all = every_match(q);
    std::erase_if(all, [&](const ReferenceMatch& m) { return split_guard && !is_boundary(q.haystack, m.end); });
    std::set<std::size_t> out;
    if (all.empty()) return out;
    std::size_t first_end = all.front().end;
    for (const ReferenceMatch& m : all) first_end = std::min(first_end, m.end);
    for (const ReferenceMatch& m : all) {
      if (!q.earliest || m.end == first_end) out.insert(m.pattern);
    }
    return out;
  }

  static bool is_boundary(std::span<const std::uint8_t> h, std::size_t at) {
    if (at >= h.size()) return at == h.size();
    return (h[at] & 0xC0) != 0x80;
  }

 private:
  using Next = std::function<bool(std::size_t)>;

  // The starts and patterns the query allows, in priority order.
  std::vector<std::pair<std::size_t, std::size_t>> starts(const ReferenceQuery& q) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (q.start > q.end) return out;
    const std::size_t last = q.anchored ? q.start : q.end;
    for (std::size_t s = q.start; s <= last; ++s) {
      for (std::size_t p = 0; p < patterns_.size(); ++p) {
        if (q.anchored_pattern && *q.anchored_pattern != p) continue;
        out.emplace_back(s, p);
      }
    }
    return out;
  }

  // Every match of the query in preference order: earlier starts first,
  // then patterns in order, then paths in order.
  std::vector<ReferenceMatch> every_match(const ReferenceQuery& q) {
    std::vector<ReferenceMatch> out;
    for (const auto& start : starts(q)) {
      const std::size_t p = start.second;
      each_match(q.haystack, q.end, p, start.first, [&](std::size_t end, const std::vector<std::size_t>& slots) {
        out.push_back(ReferenceMatch{p, end, slots});
        return false;
      });
    }
    return out;
  }

  std::optional<ReferenceMatch> find_once(const ReferenceQuery& q) {
    if (q.start > q.end) return std::nullopt;
    if (!q.all && !q.earliest) {
      std::optional<ReferenceMatch> found;
      for (const auto& start : starts(q)) {
        const std::size_t p = start.second;
        each_match(q.haystack, q.end, p, start.first, [&](std::size_t end, const std::vector<std::size_t>& slots) {
          found = ReferenceMatch{p, end, slots};
          return true;
        });
        if (found) return found;
      }
      return std::nullopt;
    }
    std::vector<ReferenceMatch> all = every_match(q);
    if (all.empty()) return std::nullopt;
    // The end the engine stops at: the smallest with `earliest`, else (All)
    // the largest.
    std::size_t at = all.front().end;
    for (const ReferenceMatch& m : all) at = q.earliest ? std::min(at, m.end) : std::max(at, m.end);
    if (!q.all) {
      for (const ReferenceMatch& m : all) {
        if (m.end == at) return m;
      }
    }
    // All: the matching threads at `at` in priority order, one per pattern
    // (the first path to reach a match state keeps it); the last one wins.
    std::vector<ReferenceMatch> threads;
    for (const ReferenceMatch& m : all) {
      if (m.end != at) continue;
      bool seen = false;
      for (const ReferenceMatch& t : threads) seen = seen || t.pattern == m.pattern;
      if (!seen) threads.push_back(m);
    }
    return threads.back();
  }

  static std::size_t max_capture_index(const hir::Hir& root) {
    std::size_t most = 0;
    std::vector<const hir::Hir*> stack{&root};
    while (!stack.empty()) {
      const hir::Hir* h = stack.back();
      stack.pop_back();
      if (const auto* c = h->get<hir::Capture>()) {
        most = std::max<std::size_t>(most, c->index);
        stack.push_back(c->sub.get());
      } else if (const auto* r = h->get<hir::Repetition>()) {
        stack.push_back(r->sub.get());
      } else if (const auto* c = h->get<hir::Concat>()) {
        for (const hir::Hir& s : c->subs) stack.push_back(&s);
      } else if (const auto* a = h->get<hir::Alternation>()) {
        for (const hir::Hir& s : a->subs) stack.push_back(&s);
      }
    }
    return most;
  }

  bool in_class(const hir::Class& cls, std::size_t pos, std::size_t& len) const {
    if (const hir::ClassUnicode* u = cls.unicode()) {
      const util::Utf8Decoded d = util::reference::decode_from(haystack_, pos, limit_);
      if (!d.is_char()) return false;
      for (const auto& r : u->ranges()) {
        if (r.start <= d.ch && d.ch <= r.end) {
          len = d.ch < 0x80 ? 1 : d.ch < 0x800 ? 2 : d.ch < 0x10000 ? 3 : 4;
          return true;
        }
      }
      return false;
    }
    if (pos >= limit_) return false;
    const std::uint8_t b = haystack_[pos];
    len = 1;
    for (const auto& r : cls.bytes()->ranges()) {
      if (r.start <= b && b <= r.end) return true;
    }
    return false;
  }

  bool match(const hir::Hir& h, std::size_t pos, const Next& next) {
    if (++steps_ > budget_) return true;
    if (h.is<hir::Empty>()) return next(pos);
    if (const auto* lit = h.get<hir::Literal>()) {
      const std::size_t n = lit->bytes.size();
      if (pos + n > limit_) return false;
      for (std::size_t i = 0; i < n; ++i) {
        if (haystack_[pos + i] != lit->bytes[i]) return false;
      }
      return next(pos + n);
    }
    if (const auto* cls = h.get<hir::Class>()) {
      std::size_t len = 0;
      return in_class(*cls, pos, len) && next(pos + len);
    }
    if (const auto* look = h.get<hir::Look>()) {
      return util::reference::holds(*look, terminator_, haystack_, pos) && next(pos);
    }
    if (const auto* c = h.get<hir::Capture>()) {
      const std::size_t slot = explicit_base_[pattern_] + 2 * (c->index - 1);
      const std::size_t old_start = slots_[slot];
      slots_[slot] = pos + 1;
      const bool stop = match(*c->sub, pos, [&](std::size_t p) {
        const std::size_t old_end = slots_[slot + 1];
        slots_[slot + 1] = p + 1;
        const bool r = next(p);
        slots_[slot + 1] = old_end;
        return r;
      });
      slots_[slot] = old_start;
      return stop;
    }
    if (const auto* c = h.get<hir::Concat>()) return concat(c->subs, 0, pos, next);
    if (const auto* a = h.get<hir::Alternation>()) {
      for (const hir::Hir& sub : a->subs) {
        if (match(sub, pos, next)) return true;
      }
      return false;
    }
    return repetition(*h.get<hir::Repetition>(), 0, pos, false, next);
  }

  bool concat(const std::vector<hir::Hir>& subs, std::size_t i, std::size_t pos, const Next& next) {
    if (i == subs.size()) return next(pos);
    return match(subs[i], pos, [&](std::size_t p) { return concat(subs, i + 1, p, next); });
  }

  // `count` rounds done; `last_empty` tells whether the last one matched
  // nothing.
  bool repetition(const hir::Repetition& rep, std::uint32_t count, std::size_t pos, bool last_empty,
                  const Next& next) {
    const bool unbounded = !rep.max;
    const std::uint32_t threshold = std::max<std::uint32_t>(rep.min, 1);
    bool can_more = unbounded || count < *rep.max;
    if (unbounded && count >= threshold && last_empty) can_more = false;
    const bool can_stop = count >= rep.min;
    auto more = [&]() {
      return match(*rep.sub, pos, [&](std::size_t p) {
        const bool empty = p == pos;
        if (unbounded && count + 1 > threshold && empty) return false;
        return repetition(rep, count + 1, p, empty, next);
      });
    };
    if (rep.greedy) {
      if (can_more && more()) return true;
      return can_stop && next(pos);
    }
    if (can_stop && next(pos)) return true;
    return can_more && more();
  }

  std::vector<hir::Hir> patterns_;
  std::uint8_t terminator_;
  std::vector<std::size_t> explicit_base_;
  std::size_t slot_len_ = 0;

  // The search under way.
  std::span<const std::uint8_t> haystack_;
  std::size_t limit_ = 0;
  std::size_t pattern_ = 0;
  std::vector<std::size_t> slots_;
  std::size_t budget_ = static_cast<std::size_t>(-1);
  std::size_t steps_ = 0;
};

}  // namespace zk::regex::nfa::testing
