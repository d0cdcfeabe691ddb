// Literal extraction, sequence algebra, optimisation and the preference
// trie.

// g++ 12 at -O2 reports the extraction walk's std::optional<LiteralSeq> as
// maybe uninitialised where it is only read after being engaged; a false
// positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "regex/syntax/hir/literal.h"

#include <algorithm>
#include <limits>

#include "literal/util/byte_frequencies.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {

namespace {

// A higher rank means a more common byte: is_poisonous rejects single bytes from 250 up, and
// optimize counts a leading byte below 200 as rare.
std::uint8_t rank(std::uint8_t b) { return literal::util::BYTE_FREQUENCY_RANKS[b]; }

// Clamps to the maximum instead of wrapping, so that cross cannot take a huge product for a small
// one: 2^32 times 2^32 would wrap to 0 and pass the limit test.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

}  // namespace

// Literals.

void ExtractedLiteral::keep_first_bytes(std::size_t n) {
  // A literal of exactly n bytes is not cut and keeps its exactness: with n = 3 "abc" stays exact,
  // with n = 2 it becomes the inexact "ab".
  if (bytes.size() <= n) return;
  bytes.resize(n);
  exact = false;
}

void ExtractedLiteral::keep_last_bytes(std::size_t n) {
  if (bytes.size() <= n) return;
  bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(n));
  exact = false;
}

bool ExtractedLiteral::is_poisonous() const { return bytes.empty() || (bytes.size() == 1 && rank(bytes[0]) >= 250); }

// Sequences.

LiteralSeq LiteralSeq::infinite() {
  LiteralSeq seq;
  // A default sequence holds an engaged, empty list, which means that nothing can match. Dropping
  // the list turns it into the opposite, no known bound on the literals.
  seq.literals_.reset();
  return seq;
}

LiteralSeq LiteralSeq::singleton(ExtractedLiteral literal) { return LiteralSeq(Literals{std::move(literal)}); }

std::optional<std::size_t> LiteralSeq::len() const {
  if (!literals_) return std::nullopt;
  return literals_->size();
}

bool LiteralSeq::is_exact() const {
  return literals_ && std::all_of(literals_->begin(), literals_->end(), [](const auto& l) { return l.exact; });
}

// Infinite counts as inexact here, which lets extraction use this one test to stop crossing when
// further children or rounds cannot help.
bool LiteralSeq::is_inexact() const {
  return !literals_ || std::none_of(literals_->begin(), literals_->end(), [](const auto& l) { return l.exact; });
}

std::optional<std::size_t> LiteralSeq::min_literal_len() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  std::size_t n = std::numeric_limits<std::size_t>::max();
  for (const ExtractedLiteral& l : *literals_) n = std::min(n, l.len());
  return n;
}

std::optional<std::size_t> LiteralSeq::max_literal_len() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  std::size_t n = 0;
  for (const ExtractedLiteral& l : *literals_) n = std::max(n, l.len());
  return n;
}

// Shrinks the length literal by literal: "foobar", "foobaz", "foo" give 6, 5, then 3. The span
// points into the first literal, so it is good only until the sequence changes.
std::optional<std::span<const std::uint8_t>> LiteralSeq::longest_common_prefix() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  const std::vector<std::uint8_t>& first = (*literals_)[0].bytes;
  std::size_t len = first.size();
  for (const ExtractedLiteral& l : *literals_) {
    std::size_t same = 0;
    while (same < len && same < l.len() && l.bytes[same] == first[same]) ++same;
    len = same;
  }
  return std::span<const std::uint8_t>(first.data(), len);
}

// Compares backwards from the end of each literal: for "sing" and "ring" the bytes g, n, i agree
// and s differs from r, so the length is 3 and the span starts at offset 4 - 3 = 1 of "sing".
std::optional<std::span<const std::uint8_t>> LiteralSeq::longest_common_suffix() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  const std::vector<std::uint8_t>& first = (*literals_)[0].bytes;
  std::size_t len = first.size();
  for (const ExtractedLiteral& l : *literals_) {
    std::size_t same = 0;
    while (same < len && same < l.len() && l.bytes[l.len() - 1 - same] == first[first.size() - 1 - same]) ++same;
    len = same;
  }
  return std::span<const std::uint8_t>(first.data() + first.size() - len, len);
}

void LiteralSeq::push(ExtractedLiteral literal) {
  if (!literals_) return;
  // Equality covers bytes and exactness, so an exact "a" after an inexact "a" is still appended.
  // Only the last literal is looked at; earlier duplicates stay.
  if (!literals_->empty() && literals_->back() == literal) return;
  literals_->push_back(std::move(literal));
}

void LiteralSeq::make_inexact() {
  if (!literals_) return;
  for (ExtractedLiteral& l : *literals_) l.make_inexact();
}

void LiteralSeq::make_infinite() { literals_.reset(); }

void LiteralSeq::keep_first_bytes(std::size_t n) {
  if (!literals_) return;
  for (ExtractedLiteral& l : *literals_) l.keep_first_bytes(n);
}

void LiteralSeq::keep_last_bytes(std::size_t n) {
  if (!literals_) return;
  for (ExtractedLiteral& l : *literals_) l.keep_last_bytes(n);
}

// Compacts in place, with `kept` the index of the last survivor. Only neighbours are compared, so
// a, a, b, a becomes a, b, a.
void LiteralSeq::dedup() {
  if (!literals_ || literals_->empty()) return;
  Literals& lits = *literals_;
  std::size_t kept = 0;
  for (std::size_t i = 1; i < lits.size(); ++i) {
    if (lits[i].bytes == lits[kept].bytes) {
      // The inexact reading is the weaker claim and holds for both literals; keeping the exact one
      // would promise too much.
      if (lits[i].exact != lits[kept].exact) lits[kept].make_inexact();
      continue;
    }
    ++kept;
    // The index test avoids moving a literal onto itself, which could lose its bytes.
    if (kept != i) lits[kept] = std::move(lits[i]);
  }
  lits.resize(kept + 1);
}

void LiteralSeq::union_(LiteralSeq& other) {
  // An infinite `other` decides the result even when this sequence is infinite too; `other` itself
  // stays infinite on this path.
  if (!other.literals_) {
    make_infinite();
    return;
  }
  if (!literals_) {
    other.literals_->clear();
    return;
  }
  // Appending behind the present literals keeps their higher preference. `other` must be a
  // different object, since the loop grows one vector while iterating over the other.
  for (ExtractedLiteral& l : *other.literals_) literals_->push_back(std::move(l));
  other.literals_->clear();
  dedup();
}

std::optional<std::pair<LiteralSeq::Literals*, LiteralSeq::Literals*>> LiteralSeq::prepare_cross(LiteralSeq& other) {
  if (!other.literals_) {
    if (literals_) {
      // Known bytes next to unknown ones still bound the match, so "foo" merely turns inexact; an
      // empty literal next to unknown bytes says nothing at all. A sequence without literals has
      // no minimum length, takes the other branch and stays empty.
      if (min_literal_len() == 0u) {
        make_infinite();
      } else {
        make_inexact();
      }
    }
    return std::nullopt;
  }
  if (!literals_) {
    other.literals_->clear();
    return std::nullopt;
  }
  return std::pair(&*literals_, &*other.literals_);
}

namespace {

ExtractedLiteral joined(const ExtractedLiteral& first, const ExtractedLiteral& second, bool exact) {
  ExtractedLiteral out{first.bytes, exact};
  out.bytes.insert(out.bytes.end(), second.bytes.begin(), second.bytes.end());
  return out;
}

}  // namespace

void LiteralSeq::cross_forward(LiteralSeq& other) {
  auto both = prepare_cross(other);
  if (!both) return;
  auto [mine, theirs] = *both;
  Literals result;
  for (ExtractedLiteral& l : *mine) {
    // More bytes may lie between an inexact literal and what follows, so nothing can be appended
    // to it. For example, E("a"), I("b") crossed with E("x"), I("y") gives E("ax"), I("ay"),
    // I("b").
    if (!l.exact) {
      result.push_back(std::move(l));
      continue;
    }
    for (const ExtractedLiteral& o : *theirs) result.push_back(joined(l, o, o.exact));
  }
  theirs->clear();
  *mine = std::move(result);
  dedup();
}

void LiteralSeq::cross_reverse(LiteralSeq& other) {
  auto both = prepare_cross(other);
  if (!both) return;
  auto [mine, theirs] = *both;
  Literals result;
  // The literals of `other` stand earlier in the text, so their preference ranks first and they
  // drive the outer loop: a, b crossed with x, y gives xa, xb, ya, yb.
  for (std::size_t i = 0; i < theirs->size(); ++i) {
    const ExtractedLiteral& o = (*theirs)[i];
    for (const ExtractedLiteral& l : *mine) {
      if (l.exact) {
        result.push_back(joined(o, l, o.exact));
      } else if (i == 0) {
        result.push_back(l);
      }
    }
  }
  theirs->clear();
  *mine = std::move(result);
  dedup();
}

void LiteralSeq::minimize_by_preference() {
  if (literals_) PreferenceTrie::minimize(*literals_);
}

// Equal bytes end up next to each other, as dedup needs, but the preference order is lost.
void LiteralSeq::sort() {
  if (!literals_) return;
  std::stable_sort(literals_->begin(), literals_->end(), [](const ExtractedLiteral& a, const ExtractedLiteral& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    return !a.exact && b.exact;
  });
}

void LiteralSeq::optimize(ExtractDirection direction) {
  const bool prefix = direction == ExtractDirection::Prefix;
  if (!literals_) return;
  // Counted before minimising, so "foo", "foobar" still counts as two literals for the rare byte
  // test below, although only "foo" survives.
  const std::size_t starting_len = literals_->size();
  // An empty literal is found at every position, so no prefilter can come of it. This returns
  // before the exact copy is made, so the result stays infinite.
  if (min_literal_len() == 0u) {
    make_infinite();
    return;
  }
  // The trie drops literals by their prefixes, which tells nothing about which suffixes are
  // redundant.
  if (prefix) minimize_by_preference();
  auto keep = [&](std::size_t n) {
    if (prefix) {
      keep_first_bytes(n);
    } else {
      keep_last_bytes(n);
    }
  };
  if (auto common = prefix ? longest_common_prefix() : longest_common_suffix()) {
    std::vector<std::uint8_t> f(common->begin(), common->end());
    // A rare leading byte alone is a better prefilter than a few longer
    // literals.
    if (prefix && starting_len > 1 && !f.empty() && f.size() <= 3 && rank(f[0]) < 200) {
      keep_first_bytes(1);
      dedup();
      return;
    }
    // A small exact set is worth keeping whole. With a common part "ab", three exact literals stay
    // as they are while twenty are cut to "ab"; a common part of five bytes or more is used in
    // either case.
    const bool fast = is_exact() && literals_->size() <= 16;
    if (f.size() > 4 || (f.size() > 1 && !fast)) {
      keep(f.size());
      dedup();
      // After the cut all literals have the same bytes, so dedup must leave one.
      if (literals_->size() != 1) fatal_internal_error("cutting to the common part left more than one literal");
    }
  }
  // Saved before the lossy cuts below, so that an exact set can be restored if they end in
  // something worse.
  std::optional<LiteralSeq> exact_copy;
  if (is_exact()) exact_copy = *this;
  // Pairs of a length to cut to and the count that makes the cut unnecessary. Thirty literals that
  // stay distinct are cut to 5 bytes, then to 4, and stop there because 30 is within 64.
  const std::pair<std::size_t, std::size_t> steps[] = {{5, 10}, {4, 10}, {3, 64}, {2, 64}, {1, 10}};
  for (auto [keep_len, limit] : steps) {
    if (literals_->size() <= limit) break;
    keep(keep_len);
    // Cutting creates duplicates; in the suffix direction nothing else
    // removes them, and the count could never come down.
    if (prefix) {
      minimize_by_preference();
    } else {
      dedup();
    }
  }
  // One such literal spoils the whole sequence, since a search for the set would stop wherever
  // that literal occurs.
  if (std::any_of(literals_->begin(), literals_->end(), [](const auto& l) { return l.is_poisonous(); })) {
    make_infinite();
  }
  // Falls back to the exact literals when the cuts left nothing finite, a literal of two bytes or
  // fewer, or more than 64 literals. The copy is taken even if it holds a poisonous literal
  // itself. The test for infinite must come first, as the size is read last.
  if (exact_copy && (!literals_ || min_literal_len().value_or(0) <= 2 || literals_->size() > 64)) {
    *this = std::move(*exact_copy);
  }
}

// The preference trie.

void PreferenceTrie::minimize(std::vector<ExtractedLiteral>& literals) {
  PreferenceTrie trie;
  // Literals are inserted in preference order, so an earlier one shadows later ones: "foo",
  // "foobar", "bar", "foo" leaves "foo", "bar". The trie is captured by reference so that copies
  // of the predicate share it.
  std::erase_if(literals, [&](const ExtractedLiteral& l) { return !trie.insert(l.bytes); });
}

// Only an earlier prefix blocks a literal: "foobar" followed by "foo" keeps both. `states_` and
// `matches_` grow together and share indices. A failed insertion adds no transitions, because it
// ends on a path that already exists.
bool PreferenceTrie::insert(std::span<const std::uint8_t> bytes) {
  if (states_.empty()) {
    states_.emplace_back();
    matches_.push_back(0);
  }
  // The loop tests only the states it enters, so the root needs its own test: once the empty
  // literal is in, every later insertion fails.
  if (matches_[0] != 0) return false;
  std::size_t current = 0;
  for (std::uint8_t b : bytes) {
    auto& transitions = states_[current].transitions;
    auto it = std::lower_bound(transitions.begin(), transitions.end(), b,
                               [](const std::pair<std::uint8_t, std::size_t>& t, std::uint8_t v) { return t.first < v; });
    if (it != transitions.end() && it->first == b) {
      current = it->second;
      if (matches_[current] != 0) return false;
      continue;
    }
    std::size_t next = states_.size();
    // Must come before `states_` grows: that may reallocate it and leave `transitions` and `it`
    // dangling. Inserting at the lower bound keeps the bytes sorted for the next binary search.
    transitions.insert(it, {b, next});
    states_.emplace_back();
    matches_.push_back(0);
    current = next;
  }
  matches_[current] = next_literal_++;
  return true;
}

// Extraction.

void LiteralExtractor::enforce_literal_len(LiteralSeq& seq) const {
  // Clamped before the cast, which could otherwise cut a large limit to a small one where size_t
  // is narrower than 64 bits.
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(limit_literal_len_, std::numeric_limits<std::size_t>::max()));
  if (direction_ == ExtractDirection::Prefix) {
    seq.keep_first_bytes(n);
  } else {
    seq.keep_last_bytes(n);
  }
}

void LiteralExtractor::check_total(const LiteralSeq& seq) const {
  if (seq.is_finite() && *seq.len() > limit_total_) fatal_internal_error("literal sequence exceeds its total limit");
}

void LiteralExtractor::cross(LiteralSeq& seq1, LiteralSeq& seq2) const {
  // The product is an upper bound, as inexact literals do not multiply. With a limit of 250, 20 by
  // 20 gives 400, so seq2 is given up: seq1 keeps its 20 literals as inexact ones, or becomes
  // infinite if one of them is empty.
  if (seq1.is_finite() && seq2.is_finite() && saturating_mul(*seq1.len(), *seq2.len()) > limit_total_) {
    seq2.make_infinite();
  }
  if (direction_ == ExtractDirection::Suffix) {
    seq1.cross_reverse(seq2);
  } else {
    seq1.cross_forward(seq2);
  }
  check_total(seq1);
  enforce_literal_len(seq1);
}

void LiteralExtractor::union_(LiteralSeq& seq1, LiteralSeq& seq2) const {
  if (seq1.is_finite() && seq2.is_finite() && *seq1.len() + *seq2.len() > limit_total_) {
    // Short literals collapse into fewer distinct ones; try that before
    // giving up on a finite result.
    for (LiteralSeq* seq : {&seq1, &seq2}) {
      if (direction_ == ExtractDirection::Prefix) {
        seq->keep_first_bytes(4);
      } else {
        seq->keep_last_bytes(4);
      }
      seq->dedup();
    }
    // Still too many, so the union below becomes infinite and the cuts no longer matter.
    if (*seq1.len() + *seq2.len() > limit_total_) seq2.make_infinite();
  }
  seq1.union_(seq2);
  check_total(seq1);
}

LiteralSeq LiteralExtractor::extract_class(const Class& cls) const {
  std::uint64_t count = 0;
  auto over_limit = [&](const auto& ranges) {
    for (const auto& r : ranges) {
      // Testing before each addition ends the count as soon as the limit is passed; the test after
      // the loop covers the last range. With a limit of 10, [0-9] expands into ten literals and
      // [a-z] is infinite.
      if (count > limit_class_) return true;
      count += r.len();
    }
    return count > limit_class_;
  };
  LiteralSeq seq;
  if (const ClassUnicode* u = cls.unicode()) {
    if (over_limit(u->ranges())) return LiteralSeq::infinite();
    for (const ClassUnicodeRange& r : u->ranges()) {
      // The end is inclusive and tested before stepping, so the loop never asks for the successor
      // of r.end, which may be the last code point.
      for (char32_t c = r.start;; c = ClassUnicodeRange::increment(c)) {
        std::vector<std::uint8_t> bytes;
        utf8::append_utf8(c, bytes);
        seq.push(ExtractedLiteral::exact_of(std::move(bytes)));
        if (c == r.end) break;
      }
    }
  } else {
    if (over_limit(cls.bytes()->ranges())) return LiteralSeq::infinite();
    for (const ClassBytesRange& r : cls.bytes()->ranges()) {
      // The counter is wider than a byte: an 8-bit one would wrap from 255 to 0 and never finish a
      // range that ends at 255.
      for (unsigned b = r.start; b <= r.end; ++b) seq.push(ExtractedLiteral::exact_byte(static_cast<std::uint8_t>(b)));
    }
  }
  enforce_literal_len(seq);
  return seq;
}

LiteralSeq LiteralExtractor::extract_leaf(const Hir& hir) const {
  if (const Literal* lit = hir.get<Literal>()) {
    LiteralSeq seq = LiteralSeq::singleton(ExtractedLiteral::exact_of(lit->bytes));
    enforce_literal_len(seq);
    return seq;
  }
  if (const Class* cls = hir.get<Class>()) return extract_class(*cls);
  // Empty and Look: an assertion consumes nothing, so it extracts as the
  // exact empty literal (see ExtractedLiteral on what exactness then means).
  return LiteralSeq::singleton(ExtractedLiteral::exact_of({}));
}

LiteralSeq LiteralExtractor::finish_repetition(const Repetition& rep, LiteralSeq sub) const {
  if (rep.min == 0) {
    // With a maximum of 1 a single copy is the whole repetition and may stay exact; otherwise more
    // copies can follow. So x? gives E("x"), E("") and x* gives I("x"), E("").
    if (rep.max != 1u) sub.make_inexact();
    LiteralSeq empty = LiteralSeq::singleton(ExtractedLiteral::exact_of({}));
    // A greedy repetition prefers another round over stopping, so its literals go before the empty
    // one; a lazy one has them the other way round.
    if (rep.greedy) {
      union_(sub, empty);
      return sub;
    }
    union_(empty, sub);
    return empty;
  }
  const std::uint64_t repeat_cap = std::min<std::uint64_t>(limit_repeat_, std::numeric_limits<std::uint32_t>::max());
  const std::uint64_t rounds = std::min<std::uint64_t>(rep.min, repeat_cap);
  LiteralSeq seq = LiteralSeq::singleton(ExtractedLiteral::exact_of({}));
  // Each round needs a fresh copy because cross consumes its second operand. The loop stops early
  // once no exact literal is left to extend.
  for (std::uint64_t i = 0; i < rounds && !seq.is_inexact(); ++i) {
    LiteralSeq copy = sub;
    cross(seq, copy);
  }
  // The literals cover the whole repetition only when the count is fixed and fully unrolled: a{3}
  // gives E("aaa"), a{3,5} gives I("aaa"), and a{12} with a limit of 10 gives ten inexact a's.
  if (rep.max != rep.min || rep.min > limit_repeat_) seq.make_inexact();
  return seq;
}

LiteralSeq LiteralExtractor::extract(const Hir& root) const {
  // Each frame is a node whose children are being extracted; a finished
  // child's sequence is handed up through `done`.
  struct Frame {
    const Hir* node;
    std::size_t next = 0;
    LiteralSeq acc;
  };
  auto has_frame = [](const Hir& h) {
    return h.is<Repetition>() || h.is<Capture>() || h.is<Concat>() || h.is<Alternation>();
  };
  if (!has_frame(root)) return extract_leaf(root);

  std::vector<Frame> stack;
  std::optional<LiteralSeq> done;
  // Either sets `done` at once for a leaf or pushes a frame. It must be called only while `done`
  // is empty, or the new frame would take an older result for that of its own child.
  auto enter = [&](const Hir& h) {
    if (!has_frame(h)) {
      done = extract_leaf(h);
      return;
    }
    Frame frame{&h, 0, LiteralSeq()};
    // The exact empty literal is neutral for a cross product, just as the empty sequence that an
    // alternation starts from is neutral for a union.
    if (h.is<Concat>()) frame.acc = LiteralSeq::singleton(ExtractedLiteral::exact_of({}));
    stack.push_back(std::move(frame));
  };
  enter(root);
  while (!stack.empty()) {
    // This reference dangles once `enter` pushes a frame, so no branch touches `frame` after
    // calling it.
    Frame& frame = stack.back();
    const Hir& node = *frame.node;
    if (const Repetition* rep = node.get<Repetition>()) {
      if (!done) {
        enter(*rep->sub);
        continue;
      }
      LiteralSeq result = finish_repetition(*rep, std::move(*done));
      stack.pop_back();
      done = std::move(result);
    } else if (const Capture* cap = node.get<Capture>()) {
      if (!done) {
        enter(*cap->sub);
        continue;
      }
      // A capture adds nothing of its own; `done` is left set and passes straight to the parent.
      stack.pop_back();
    } else if (const Concat* concat = node.get<Concat>()) {
      if (done) {
        cross(frame.acc, *done);
        done.reset();
      }
      // Nothing more can be learned once no literal is exact.
      if (frame.next == concat->subs.size() || frame.acc.is_inexact()) {
        done = std::move(frame.acc);
        stack.pop_back();
        continue;
      }
      std::size_t i = frame.next++;
      // Suffixes grow from the end, so the children are visited last to first: with three of them,
      // 0, 1, 2 becomes 2, 1, 0.
      if (direction_ == ExtractDirection::Suffix) i = concat->subs.size() - 1 - i;
      enter(concat->subs[i]);
    } else {
      const Alternation& alt = *node.get<Alternation>();
      if (done) {
        union_(frame.acc, *done);
        done.reset();
      }
      // A union with an infinite sequence stays infinite, so the remaining branches can be
      // skipped.
      if (frame.next == alt.subs.size() || !frame.acc.is_finite()) {
        done = std::move(frame.acc);
        stack.pop_back();
        continue;
      }
      enter(alt.subs[frame.next++]);
    }
  }
  // Always set here: a frame is popped only with its result in `done`, and the last pop ends the
  // loop.
  return std::move(*done);
}

// Debug texts.

std::string debug(const ExtractedLiteral& literal) {
  return (literal.exact ? "E(" : "I(") + quoted_bytes(literal.bytes) + ")";
}

std::string debug(const LiteralSeq& seq) {
  // Must be tested first, since `literals()` is null for an infinite sequence. A finite one
  // without literals prints as Seq[].
  if (!seq.is_finite()) return "Seq[inf]";
  std::string out = "Seq[";
  for (std::size_t i = 0; i < seq.literals()->size(); ++i) {
    if (i > 0) out += ", ";
    out += debug((*seq.literals())[i]);
  }
  return out + "]";
}

}  // namespace zk::regex::syntax::hir
