// Literal extraction: the byte strings every match of an expression starts
// with (prefix direction) or ends with (suffix direction).
//
// `LiteralExtractor::extract` walks a `Hir` and computes a `LiteralSeq`: a
// finite list of `ExtractedLiteral`s in leftmost-first preference order, or
// infinite when no useful finite set exists. Concatenations cross the
// sequences of their children, alternations unite them, classes expand into
// one literal per element and repetitions unroll. Four limits keep it cheap
// and small: classes of more than `limit_class` elements, repetitions beyond
// `limit_repeat` rounds, literals longer than `limit_literal_len` bytes and
// sequences of more than `limit_total` literals are never built; what cannot
// be bounded becomes infinite or inexact. The walk uses a heap stack, so a
// deeply nested expression costs no call depth.
//
// `LiteralSeq::optimize` then shrinks a sequence for use as a prefilter: to
// one rare leading byte, to a common prefix or suffix, or to a few short
// literals, guided by the byte frequency ranks of the substring searcher.
//
// Sequences are plain values; every operation consumes or changes its
// operands as documented. An extractor is a small immutable settings value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "regex/syntax/hir/hir.h"

namespace zk::regex::syntax::hir {

enum class ExtractDirection { Prefix, Suffix };

// One extracted literal.
//
// `exact` says that a match may consist of exactly these bytes; an inexact
// literal is only a prefix (or suffix) of matches. Look-around assertions
// extract as exact empty literals, so \bfoo\b gives the exact literal
// "foo": exactness stands for a whole match only when the expression has no
// look-around (an empty `look_set`). Whoever answers searches from exact
// literals alone must check that first.
struct ExtractedLiteral {
  std::vector<std::uint8_t> bytes;
  bool exact = true;

  static ExtractedLiteral exact_of(std::vector<std::uint8_t> bytes) { return {std::move(bytes), true}; }
  static ExtractedLiteral inexact_of(std::vector<std::uint8_t> bytes) { return {std::move(bytes), false}; }
  // The exact one-byte literal of `b`.
  static ExtractedLiteral exact_byte(std::uint8_t b) { return {{b}, true}; }

  std::size_t len() const { return bytes.size(); }
  bool is_exact() const { return exact; }
  void make_inexact() { exact = false; }
  // Cuts the literal to its first (last) n bytes when longer; a cut
  // literal becomes inexact.
  void keep_first_bytes(std::size_t n);
  void keep_last_bytes(std::size_t n);
  // Empty, or a single byte so common that searching for it would stop at
  // nearly every position.
  bool is_poisonous() const;

  bool operator==(const ExtractedLiteral&) const = default;
};

// A finite, ordered list of literals, or infinite.
class LiteralSeq {
 public:
  using Literals = std::vector<ExtractedLiteral>;

  // The finite sequence with no literals: nothing can match.
  LiteralSeq() : literals_(Literals()) {}
  explicit LiteralSeq(Literals literals) : literals_(std::move(literals)) {}
  static LiteralSeq empty() { return LiteralSeq(); }
  static LiteralSeq infinite();
  static LiteralSeq singleton(ExtractedLiteral literal);

  // The literals; null when infinite.
  const Literals* literals() const { return literals_ ? &*literals_ : nullptr; }
  // The number of literals; nothing when infinite.
  std::optional<std::size_t> len() const;
  bool is_finite() const { return literals_.has_value(); }
  // Finite with no literals.
  bool is_empty() const { return literals_ && literals_->empty(); }
  // Finite and every literal exact (true for the empty sequence).
  bool is_exact() const;
  // Infinite, or every literal inexact (true for the empty sequence).
  bool is_inexact() const;
  // The length of the shortest / longest literal; nothing when infinite or
  // empty.
  std::optional<std::size_t> min_literal_len() const;
  std::optional<std::size_t> max_literal_len() const;
  // The bytes that every literal starts / ends with (the first literal's
  // bytes cut to them); nothing when infinite or empty.
  std::optional<std::span<const std::uint8_t>> longest_common_prefix() const;
  std::optional<std::span<const std::uint8_t>> longest_common_suffix() const;

  // Appends `literal` unless it equals the last literal. Does nothing to an
  // infinite sequence, as do all the operations below unless they say
  // otherwise.
  void push(ExtractedLiteral literal);
  void make_inexact();
  // Drops every literal; the sequence becomes infinite.
  void make_infinite();
  void keep_first_bytes(std::size_t n);
  void keep_last_bytes(std::size_t n);
  // Removes each literal whose bytes equal the previous one's; when the two
  // differed in exactness the one kept becomes inexact.
  void dedup();
  // Moves other's literals behind these and deduplicates; an infinite
  // operand makes the result infinite. `other` is left empty.
  void union_(LiteralSeq& other);
  // The first step of a cross product with `other`. When other is
  // infinite, this sequence becomes infinite if it holds an empty literal
  // and inexact otherwise; when this sequence is infinite, other is
  // emptied. Only when both are finite does it give both literal vectors,
  // for the caller's own product.
  std::optional<std::pair<Literals*, Literals*>> prepare_cross(LiteralSeq& other);
  // Every exact literal followed by each of other's literals (exact when
  // that one is); inexact literals stay as they are. `other` is left empty.
  void cross_forward(LiteralSeq& other);
  // Each of other's literals followed by every exact literal (exact when
  // other's is); inexact literals are kept once, and only when other holds
  // any. `other` is left empty.
  void cross_reverse(LiteralSeq& other);
  // Removes every literal that an earlier kept literal is a prefix of
  // (equal ones included); order and exactness of the rest are kept.
  void minimize_by_preference();
  // Shrinks the sequence for use as a prefilter in the given direction.
  void optimize(ExtractDirection direction);
  // Stable sort by bytes (a proper prefix before the longer literal), an
  // inexact literal before an exact one with the same bytes: the order for
  // searches that report every match.
  void sort();

  bool operator==(const LiteralSeq&) const = default;

 private:
  std::optional<Literals> literals_;
};

// A byte trie that keeps a literal only when no earlier literal is a
// prefix of it. Lives for one minimisation.
class PreferenceTrie {
 public:
  // Removes from `literals` every literal whose insertion fails.
  static void minimize(std::vector<ExtractedLiteral>& literals);

  // Inserts `bytes`; false when an earlier literal is a prefix of it.
  bool insert(std::span<const std::uint8_t> bytes);

 private:
  struct State {
    std::vector<std::pair<std::uint8_t, std::size_t>> transitions;  // sorted by byte
  };
  std::vector<State> states_;
  std::vector<std::size_t> matches_;  // literal number ending at each state, 0 for none
  std::size_t next_literal_ = 1;
};

// Extraction settings.
class LiteralExtractor {
 public:
  // Prefix direction; limits class 10, repetition 10, literal length 100,
  // total 250.
  LiteralExtractor() = default;

  LiteralExtractor& direction(ExtractDirection d) {
    direction_ = d;
    return *this;
  }
  LiteralExtractor& limit_class(std::uint64_t n) {
    limit_class_ = n;
    return *this;
  }
  LiteralExtractor& limit_repeat(std::uint64_t n) {
    limit_repeat_ = n;
    return *this;
  }
  LiteralExtractor& limit_literal_len(std::uint64_t n) {
    limit_literal_len_ = n;
    return *this;
  }
  LiteralExtractor& limit_total(std::uint64_t n) {
    limit_total_ = n;
    return *this;
  }
  ExtractDirection direction() const { return direction_; }
  std::uint64_t limit_class() const { return limit_class_; }
  std::uint64_t limit_repeat() const { return limit_repeat_; }
  std::uint64_t limit_literal_len() const { return limit_literal_len_; }
  std::uint64_t limit_total() const { return limit_total_; }

  // The literal sequence of `hir` in the configured direction. Never fails.
  LiteralSeq extract(const Hir& hir) const;

  // The cross product and the union of two sequences within the limits;
  // both leave `seq2` consumed and give the result in `seq1`.
  void cross(LiteralSeq& seq1, LiteralSeq& seq2) const;
  void union_(LiteralSeq& seq1, LiteralSeq& seq2) const;

 private:
  LiteralSeq extract_leaf(const Hir& hir) const;
  LiteralSeq extract_class(const Class& cls) const;
  LiteralSeq finish_repetition(const Repetition& rep, LiteralSeq sub) const;
  void enforce_literal_len(LiteralSeq& seq) const;
  void check_total(const LiteralSeq& seq) const;

  ExtractDirection direction_ = ExtractDirection::Prefix;
  std::uint64_t limit_class_ = 10;
  std::uint64_t limit_repeat_ = 10;
  std::uint64_t limit_literal_len_ = 100;
  std::uint64_t limit_total_ = 250;
};

// Debug texts: E("foo") for an exact literal, I("fo") for an inexact one,
// Seq[...] or Seq[inf] for a sequence.
std::string debug(const ExtractedLiteral& literal);
std::string debug(const LiteralSeq& seq);

}  // namespace zk::regex::syntax::hir
