// The high-level intermediate representation of a pattern.
//
// A `Hir` is a tree of empty expressions, literals, classes, look-around
// assertions, repetitions, capture groups, concatenations and alternations.
// It is only built through the constructors of `Hir`, which simplify as
// they build: no empty literals, no nested concatenations or alternations,
// adjacent literals merged, alternations of single characters or of classes
// turned into one class, and common leading literals, classes and
// assertions of concatenated alternatives factored out. Every node carries
// its `Properties` (match lengths, look-around sets, UTF-8 safety, capture
// counts, literal-ness), computed once from its own data and its children's
// records, so that any question about a tree is answered in constant time.
//
// A `Hir` is immutable once built and exclusively owns its children and its
// properties record (a separate allocation, so that a node stays small).
// Nothing here recurses on the depth of a tree: release, copy, equality and
// the debug text all walk with explicit stacks on the heap, so a tree nested
// a hundred thousand levels deep is as safe as a flat one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "regex/syntax/hir/interval.h"

namespace zk::regex::syntax::hir {

class Hir;
struct ClassBytes;

// A class of Unicode scalar values.
struct ClassUnicode {
  ClassUnicodeSet set;

  // The empty class (folded).
  ClassUnicode() = default;
  explicit ClassUnicode(std::vector<ClassUnicodeRange> ranges) : set(std::move(ranges)) {}
  explicit ClassUnicode(ClassUnicodeSet s) : set(std::move(s)) {}
  static ClassUnicode empty() { return ClassUnicode(); }

  const std::vector<ClassUnicodeRange>& ranges() const { return set.ranges(); }
  bool is_empty() const { return set.is_empty(); }
  void insert_range(ClassUnicodeRange range) { set.insert_range(range); }
  void union_(const ClassUnicode& other) { set.union_(other.set); }
  void intersect(const ClassUnicode& other) { set.intersect(other.set); }
  void difference(const ClassUnicode& other) { set.difference(other.set); }
  void symmetric_difference(const ClassUnicode& other) { set.symmetric_difference(other.set); }
  void negate() { set.negate(); }
  void fold_case() { set.fold_case(); }

  // Whether every value is at most U+007F (true for the empty class).
  bool is_ascii() const { return set.is_empty() || set.ranges().back().end <= 0x7F; }
  // For a class of exactly one character, its UTF-8 encoding.
  std::optional<std::vector<std::uint8_t>> literal() const;
  // The same values as a byte class, when the class is ASCII.
  std::optional<ClassBytes> to_byte_class() const;
  // The UTF-8 length of the first range's start and of the last range's
  // end; nothing for the empty class.
  std::optional<std::uint64_t> minimum_len() const;
  std::optional<std::uint64_t> maximum_len() const;

  bool operator==(const ClassUnicode& other) const { return set == other.set; }
};

// A class of bytes.
struct ClassBytes {
  ClassBytesSet set;

  // The empty class (folded).
  ClassBytes() = default;
  explicit ClassBytes(std::vector<ClassBytesRange> ranges) : set(std::move(ranges)) {}
  explicit ClassBytes(ClassBytesSet s) : set(std::move(s)) {}
  static ClassBytes empty() { return ClassBytes(); }

  const std::vector<ClassBytesRange>& ranges() const { return set.ranges(); }
  bool is_empty() const { return set.is_empty(); }
  void insert_range(ClassBytesRange range) { set.insert_range(range); }
  void union_(const ClassBytes& other) { set.union_(other.set); }
  void intersect(const ClassBytes& other) { set.intersect(other.set); }
  void difference(const ClassBytes& other) { set.difference(other.set); }
  void symmetric_difference(const ClassBytes& other) { set.symmetric_difference(other.set); }
  void negate() { set.negate(); }
  void fold_case() { set.fold_case(); }

  // Whether every byte is at most 0x7F (true for the empty class).
  bool is_ascii() const { return set.is_empty() || set.ranges().back().end <= 0x7F; }
  // For a class of exactly one byte, that byte.
  std::optional<std::vector<std::uint8_t>> literal() const;
  // The same values as a Unicode class, when the class is ASCII.
  std::optional<ClassUnicode> to_unicode_class() const;

  bool operator==(const ClassBytes& other) const { return set == other.set; }
};

// A character class: Unicode or bytes.
class Class {
 public:
  Class(ClassUnicode c) : value_(std::move(c)) {}
  Class(ClassBytes c) : value_(std::move(c)) {}

  bool is_unicode() const { return value_.index() == 0; }
  // The held class of either kind, or null for the other kind.
  const ClassUnicode* unicode() const { return std::get_if<ClassUnicode>(&value_); }
  const ClassBytes* bytes() const { return std::get_if<ClassBytes>(&value_); }
  ClassUnicode* unicode() { return std::get_if<ClassUnicode>(&value_); }
  ClassBytes* bytes() { return std::get_if<ClassBytes>(&value_); }
  const std::variant<ClassUnicode, ClassBytes>& value() const { return value_; }

  bool is_empty() const;
  // For a class of exactly one element, its bytes (one byte, or the UTF-8
  // encoding of one character); nothing otherwise.
  std::optional<std::vector<std::uint8_t>> literal() const;
  // Every match is valid UTF-8: a Unicode class, or an ASCII byte class.
  bool is_utf8() const;

  // Equal when of the same kind with the same ranges (`folded` ignored).
  bool operator==(const Class& other) const { return value_ == other.value_; }

 private:
  std::variant<ClassUnicode, ClassBytes> value_;
};

// One look-around assertion; the value is its bit in a `LookSet`.
enum class Look : std::uint32_t {
  Start = 1u << 0,
  End = 1u << 1,
  StartLF = 1u << 2,
  EndLF = 1u << 3,
  StartCRLF = 1u << 4,
  EndCRLF = 1u << 5,
  WordAscii = 1u << 6,
  WordAsciiNegate = 1u << 7,
  WordUnicode = 1u << 8,
  WordUnicodeNegate = 1u << 9,
  WordStartAscii = 1u << 10,
  WordEndAscii = 1u << 11,
  WordStartUnicode = 1u << 12,
  WordEndUnicode = 1u << 13,
  WordStartHalfAscii = 1u << 14,
  WordEndHalfAscii = 1u << 15,
  WordStartHalfUnicode = 1u << 16,
  WordEndHalfUnicode = 1u << 17,
};

// The name of a look kind ("Start", "WordAscii", ...).
const char* look_name(Look look);
// The one-character symbol of a look kind in `LookSet` debug texts, UTF-8.
const char* look_symbol(Look look);

// A set of look kinds as a 32-bit mask (bit i is the kind of bit i).
class LookSet {
 public:
  static constexpr std::uint32_t kAllBits = (1u << 18) - 1;

  constexpr LookSet() = default;
  constexpr explicit LookSet(std::uint32_t bits) : bits_(bits & kAllBits) {}
  static constexpr LookSet empty() { return LookSet(); }
  static constexpr LookSet full() { return LookSet(kAllBits); }
  static constexpr LookSet singleton(Look look) { return LookSet(static_cast<std::uint32_t>(look)); }

  constexpr std::uint32_t bits() const { return bits_; }
  constexpr bool is_empty() const { return bits_ == 0; }
  constexpr std::size_t len() const { return static_cast<std::size_t>(__builtin_popcount(bits_)); }
  constexpr bool contains(Look look) const { return (bits_ & static_cast<std::uint32_t>(look)) != 0; }

  constexpr LookSet insert(Look look) const { return LookSet(bits_ | static_cast<std::uint32_t>(look)); }
  constexpr LookSet remove(Look look) const { return LookSet(bits_ & ~static_cast<std::uint32_t>(look)); }
  constexpr void set_insert(Look look) { bits_ |= static_cast<std::uint32_t>(look); }
  constexpr LookSet union_(LookSet other) const { return LookSet(bits_ | other.bits_); }
  constexpr LookSet intersect(LookSet other) const { return LookSet(bits_ & other.bits_); }
  constexpr LookSet subtract(LookSet other) const { return LookSet(bits_ & ~other.bits_); }

  // Group tests.
  constexpr bool contains_anchor() const { return (bits_ & 0x3F) != 0; }
  constexpr bool contains_anchor_haystack() const { return (bits_ & 0x3) != 0; }
  constexpr bool contains_anchor_line() const { return (bits_ & 0x3C) != 0; }
  constexpr bool contains_anchor_lf() const { return (bits_ & 0xC) != 0; }
  constexpr bool contains_anchor_crlf() const { return (bits_ & 0x30) != 0; }
  constexpr bool contains_word() const { return (bits_ & 0x3FFC0) != 0; }
  constexpr bool contains_word_unicode() const { return (bits_ & 0x33300) != 0; }
  constexpr bool contains_word_ascii() const { return (bits_ & 0x0CCC0) != 0; }

  // The members in ascending bit order.
  class Iterator {
   public:
    explicit constexpr Iterator(std::uint32_t rest) : rest_(rest) {}
    constexpr Look operator*() const { return static_cast<Look>(rest_ & (~rest_ + 1)); }
    constexpr Iterator& operator++() {
      rest_ &= rest_ - 1;
      return *this;
    }
    constexpr bool operator==(const Iterator&) const = default;

   private:
    std::uint32_t rest_;
  };
  constexpr Iterator begin() const { return Iterator(bits_); }
  constexpr Iterator end() const { return Iterator(0); }

  constexpr bool operator==(const LookSet&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

// The kinds of `HirKind`.
struct Empty {
  bool operator==(const Empty&) const = default;
};

// A non-empty byte string.
struct Literal {
  std::vector<std::uint8_t> bytes;
  bool operator==(const Literal&) const = default;
};

// A repetition of `sub` between `min` and `max` times (unbounded when
// `max` is absent), greedy or lazy.
struct Repetition {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;
  bool greedy = true;
  std::unique_ptr<Hir> sub;

  Repetition(std::uint32_t min, std::optional<std::uint32_t> max, bool greedy, Hir sub);
  Repetition(const Repetition& other);
  Repetition& operator=(const Repetition& other);
  Repetition(Repetition&&) noexcept = default;
  Repetition& operator=(Repetition&&) noexcept = default;
  ~Repetition();

  // The same bounds and greediness around another sub-expression.
  Repetition with_sub(Hir sub) const;

  bool operator==(const Repetition& other) const;
};

// Capture group number `index` (optionally named) around `sub`.
struct Capture {
  std::uint32_t index = 0;
  std::optional<std::string> name;
  std::unique_ptr<Hir> sub;

  Capture(std::uint32_t index, std::optional<std::string> name, Hir sub);
  Capture(const Capture& other);
  Capture& operator=(const Capture& other);
  Capture(Capture&&) noexcept = default;
  Capture& operator=(Capture&&) noexcept = default;
  ~Capture();

  bool operator==(const Capture& other) const;
};

// Two or more children, none a `Concat` or `Empty`, no two adjacent
// children both `Literal`.
struct Concat {
  std::vector<Hir> subs;
  bool operator==(const Concat& other) const;
};

// Two or more children, none an `Alternation`.
struct Alternation {
  std::vector<Hir> subs;
  bool operator==(const Alternation& other) const;
};

// What a node is; the alternatives in this order.
using HirKind = std::variant<Empty, Literal, Class, Look, Repetition, Capture, Concat, Alternation>;

// The facts about an expression.
struct PropertiesI {
  // Bytes of the shortest match; absent when the expression cannot match.
  std::optional<std::uint64_t> minimum_len;
  // Bytes of the longest match; absent when unbounded, too large, or the
  // expression cannot match.
  std::optional<std::uint64_t> maximum_len;
  // Every look kind anywhere in the expression.
  LookSet look_set;
  // Kinds every match must satisfy at its start / at its end.
  LookSet look_set_prefix;
  LookSet look_set_suffix;
  // Kinds that may be tested at the start / at the end of a match.
  LookSet look_set_prefix_any;
  LookSet look_set_suffix_any;
  // Every match is valid UTF-8 and starts and ends on UTF-8 boundaries.
  bool utf8 = true;
  // Capture groups in the expression.
  std::uint64_t explicit_captures_len = 0;
  // Capture groups taking part in every match; absent when it varies.
  std::optional<std::uint64_t> static_explicit_captures_len;
  // A literal (or a concatenation of nothing but literals).
  bool literal = false;
  // A literal or an alternation of literals.
  bool alternation_literal = false;

  bool operator==(const PropertiesI&) const = default;
};

// The properties record of a node, a separate allocation owned by it.
class Properties {
 public:
  // The properties of each kind of node.
  static Properties empty();
  static Properties literal(std::span<const std::uint8_t> bytes);
  static Properties class_(const Class& cls);
  static Properties look(Look look);
  static Properties repetition(const Repetition& rep);
  static Properties capture(const Capture& cap);
  static Properties concat(std::span<const Hir> subs);
  // The combined properties of alternatives (an alternation), or of
  // several patterns.
  static Properties union_(std::span<const Hir> alternatives);
  static Properties union_(std::span<const Properties> members);

  explicit Properties(PropertiesI record) : record_(std::make_unique<PropertiesI>(std::move(record))) {}
  Properties(const Properties& other) : Properties(*other.record_) {}
  Properties& operator=(const Properties& other) {
    record_ = std::make_unique<PropertiesI>(*other.record_);
    return *this;
  }
  Properties(Properties&&) noexcept = default;
  Properties& operator=(Properties&&) noexcept = default;

  const PropertiesI& record() const { return *record_; }
  std::optional<std::uint64_t> minimum_len() const { return record_->minimum_len; }
  std::optional<std::uint64_t> maximum_len() const { return record_->maximum_len; }
  LookSet look_set() const { return record_->look_set; }
  LookSet look_set_prefix() const { return record_->look_set_prefix; }
  LookSet look_set_suffix() const { return record_->look_set_suffix; }
  LookSet look_set_prefix_any() const { return record_->look_set_prefix_any; }
  LookSet look_set_suffix_any() const { return record_->look_set_suffix_any; }
  bool is_utf8() const { return record_->utf8; }
  std::uint64_t explicit_captures_len() const { return record_->explicit_captures_len; }
  std::optional<std::uint64_t> static_explicit_captures_len() const { return record_->static_explicit_captures_len; }
  bool is_literal() const { return record_->literal; }
  bool is_alternation_literal() const { return record_->alternation_literal; }

  bool operator==(const Properties& other) const { return *record_ == *other.record_; }

 private:
  std::unique_ptr<PropertiesI> record_;
};

// An expression: its kind and its properties.
class Hir {
 public:
  // Matches the empty string.
  static Hir empty();
  // Never matches: the empty byte class.
  static Hir never_match();
  // The literal of `bytes`; `empty()` for no bytes.
  static Hir literal(std::vector<std::uint8_t> bytes);
  static Hir literal(std::string_view bytes);
  // An empty class gives `never_match()`, a one-element class the literal
  // of its bytes, any other class a `Class` node.
  static Hir class_(Class cls);
  static Hir look(Look look);
  // Bounds {1,1} give the sub-expression, {0,0} `empty()`; a sub-expression
  // that matches only the empty string is repeated at most once.
  static Hir repetition(Repetition rep);
  static Hir capture(Capture cap);
  // Flattens nested concatenations, drops `Empty`, merges adjacent
  // literals; no children give `empty()`, one child that child.
  static Hir concat(std::vector<Hir> subs);
  // Flattens nested alternations; single characters, single bytes and
  // classes merge into one class; common leading literals, classes and
  // assertions of concatenations are factored out; no alternatives give
  // `never_match()`, one alternative that alternative.
  static Hir alternation(std::vector<Hir> subs);
  // A copy of `root` in which every capture group's index is `offset`
  // higher; everything else, properties included, is copied unchanged. The
  // caller keeps the raised indices in range.
  static Hir with_capture_offset(const Hir& root, std::uint32_t offset);

  Hir(const Hir& other);
  Hir& operator=(const Hir& other);
  Hir(Hir&&) noexcept = default;
  Hir& operator=(Hir&&) noexcept = default;
  ~Hir();

  const HirKind& kind() const { return kind_; }
  const Properties& properties() const { return props_; }
  // The node of kind T, or null.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&kind_);
  }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(kind_);
  }

  // Consumes the node; gives its kind (and properties).
  HirKind into_kind() &&;
  std::pair<HirKind, Properties> into_kind_and_properties() &&;

  // Equal kinds (see the kinds' equality) and equal properties.
  bool operator==(const Hir& other) const;

 private:
  Hir(HirKind kind, Properties props) : kind_(std::move(kind)), props_(std::move(props)) {}
  static Hir clone_tree(const Hir& root, std::uint32_t capture_offset);

  HirKind kind_;
  Properties props_;
};

// The direct children of `hir`, in order: the sub-expression of a
// repetition or a capture, the items of a concatenation or an alternation,
// else none.
std::span<const Hir> children_of(const Hir& hir);

// Rebuilds a tree bottom-up with a heap stack: `rebuild(node, copies)` is
// called once per node, children before parents, with the rebuilt copies
// of the node's children (which it may move from), and returns the node's
// copy. No call depth grows with the tree's depth.
template <class Rebuild>
Hir rebuild_post_order(const Hir& root, Rebuild&& rebuild) {
  struct Frame {
    const Hir* node;
    std::size_t next_child;
  };
  std::vector<Frame> stack{{&root, 0}};
  std::vector<Hir> built;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const std::span<const Hir> kids = children_of(*frame.node);
    if (frame.next_child < kids.size()) {
      const Hir* child = &kids[frame.next_child++];
      stack.push_back({child, 0});
      continue;
    }
    const Hir& node = *frame.node;
    stack.pop_back();
    const auto first = built.end() - static_cast<std::ptrdiff_t>(kids.size());
    Hir copy = rebuild(node, std::span<Hir>(first, built.end()));
    built.erase(first, built.end());
    built.push_back(std::move(copy));
  }
  return std::move(built.back());
}

// Debug texts (diagnostics only).
std::string debug(const Hir& hir);
// Bytes as a quoted string, printable ASCII as itself, other bytes escaped.
std::string quoted_bytes(std::span<const std::uint8_t> bytes);
std::string debug(const Class& cls);
std::string debug(const ClassUnicode& cls);
std::string debug(const ClassBytes& cls);
std::string debug(const Repetition& rep);
std::string debug(const Capture& cap);
std::string debug(Look look);
std::string debug(LookSet set);
std::string debug(const PropertiesI& props);

std::ostream& operator<<(std::ostream& out, const Hir& hir);
std::ostream& operator<<(std::ostream& out, const Class& cls);
std::ostream& operator<<(std::ostream& out, LookSet set);
std::ostream& operator<<(std::ostream& out, const PropertiesI& props);

}  // namespace zk::regex::syntax::hir
