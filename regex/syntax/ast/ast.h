// The abstract syntax tree of a pattern.
//
// The tree stays close to the text: every node carries the span of the text
// it came from, literals remember how they were written, flag directives,
// non-capturing groups and empty pieces are nodes of their own, and comments
// written in ignore-whitespace mode are kept beside the tree by the parser.
// Nothing here interprets a pattern.
//
// An `Ast` is a kind together with an owning pointer to that kind's record,
// two words whatever its kind. Every record owns its children; no node is
// shared. Trees may nest far deeper than a call stack allows (the nesting
// limit is checked only after the whole tree exists), so destroying an `Ast`
// or a `ClassSetExpr` never recurses once per level: deep content is moved
// onto a heap stack and released node by node.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zk::regex::syntax::ast {

// A place in the pattern text: byte offset from 0, line from 1 (raised after
// each line feed), column from 1 counted in characters (reset after a line
// feed).
struct Position {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  friend bool operator==(const Position&, const Position&) = default;
};

// A stretch of pattern text; `end` is just after the last character covered.
struct Span {
  Position start;
  Position end;

  // The zero-width span at `at`.
  static Span at(Position at) { return Span{at, at}; }
  bool is_empty() const { return start.offset == end.offset; }
  Span with_start(Position p) const { return Span{p, end}; }
  Span with_end(Position p) const { return Span{start, p}; }

  friend bool operator==(const Span&, const Span&) = default;
};

// "Position(o: 3, l: 1, c: 4)" and "Span(Position(...), Position(...))".
std::string debug(const Position& position);
std::string debug(const Span& span);
std::ostream& operator<<(std::ostream& out, const Position& position);
std::ostream& operator<<(std::ostream& out, const Span& span);

// ---------------------------------------------------------------------------
// Flags.

enum class AstFlag : std::uint8_t {
  CaseInsensitive,    // i
  MultiLine,          // m
  DotMatchesNewLine,  // s
  SwapGreed,          // U
  Unicode,            // u
  Crlf,               // R
  IgnoreWhitespace,   // x
};

// Either the negation "-" or one flag letter.
struct AstFlagItemKind {
  enum Tag : std::uint8_t { Negation, Flag };
  Tag tag = Negation;
  AstFlag flag = AstFlag::CaseInsensitive;  // meaningful for Flag only

  static AstFlagItemKind negation() { return AstFlagItemKind{Negation, AstFlag::CaseInsensitive}; }
  static AstFlagItemKind of(AstFlag f) { return AstFlagItemKind{Flag, f}; }
  friend bool operator==(const AstFlagItemKind&, const AstFlagItemKind&) = default;
};

struct AstFlagItem {
  Span span;  // the one character
  AstFlagItemKind kind;
};

struct AstFlags {
  Span span;  // the flag letters
  std::vector<AstFlagItem> items;

  // Adds `item` unless an item of the same kind is already there; then gives
  // that earlier item's position and leaves the list unchanged.
  std::optional<std::size_t> push_unique(AstFlagItem item);

  // On or off for `flag` by its first occurrence (off after a negation);
  // none when the flag is absent.
  std::optional<bool> state_of(AstFlag flag) const;
};

struct AstFlagsDirective {
  Span span;  // from the "(" to just after the ")"
  AstFlags flags;
};

// ---------------------------------------------------------------------------
// Literals and simple atoms.

enum class AstHexKind : std::uint8_t { HexX, HexLowerU, HexUpperU };

enum class AstSpecialKind : std::uint8_t {
  Bell,
  FormFeed,
  Tab,
  LineFeed,
  CarriageReturn,
  VerticalTab,
};

// How a literal was written.
struct AstLiteralKind {
  enum Tag : std::uint8_t {
    Plain,          // the character itself
    MetaEscape,     // a backslash before a metacharacter
    OtherEscape,    // a backslash before another escapable character
    Octal,          // an octal escape
    HexFixedWidth,  // \xNN, \uNNNN, \UNNNNNNNN
    HexBraced,      // \x{...}, \u{...}, \U{...}
    Special,        // a named control escape
  };
  Tag tag = Plain;
  AstHexKind hex = AstHexKind::HexX;              // HexFixedWidth, HexBraced
  AstSpecialKind special = AstSpecialKind::Bell;  // Special

  static AstLiteralKind plain() { return {}; }
  static AstLiteralKind of(Tag tag) { return AstLiteralKind{tag, AstHexKind::HexX, AstSpecialKind::Bell}; }
  static AstLiteralKind hex_fixed(AstHexKind kind) { return AstLiteralKind{HexFixedWidth, kind, AstSpecialKind::Bell}; }
  static AstLiteralKind hex_braced(AstHexKind kind) { return AstLiteralKind{HexBraced, kind, AstSpecialKind::Bell}; }
  static AstLiteralKind special_of(AstSpecialKind kind) { return AstLiteralKind{Special, AstHexKind::HexX, kind}; }
  friend bool operator==(const AstLiteralKind&, const AstLiteralKind&) = default;
};

struct AstLiteral {
  Span span;
  AstLiteralKind kind;
  char32_t ch = 0;  // a Unicode scalar value
};

enum class AstAssertionKind : std::uint8_t {
  LineStart,        // ^
  LineEnd,          // $
  TextStart,        // \A
  TextEnd,          // \z
  WordBoundary,     // \b
  NotWordBoundary,  // \B
  WordStart,        // \b{start}
  WordEnd,          // \b{end}
  WordStartAngle,   // \<
  WordEndAngle,     // \>
  WordStartHalf,    // \b{start-half}
  WordEndHalf,      // \b{end-half}
};

struct AstAssertion {
  Span span;
  AstAssertionKind kind = AstAssertionKind::LineStart;
};

enum class AstUnicodeOp : std::uint8_t { Equals, Colon, NotEquals };

struct AstUnicodeClassKind {
  enum Tag : std::uint8_t { Letter, Name, NameValue };
  Tag tag = Letter;
  char32_t letter = 0;                    // Letter: \pL
  AstUnicodeOp op = AstUnicodeOp::Equals;  // NameValue
  std::string name;                       // Name and NameValue
  std::string value;                      // NameValue

  static AstUnicodeClassKind of_letter(char32_t c);
  static AstUnicodeClassKind of_name(std::string name);
  static AstUnicodeClassKind of_name_value(AstUnicodeOp op, std::string name, std::string value);
  friend bool operator==(const AstUnicodeClassKind&, const AstUnicodeClassKind&) = default;
};

// \p and \P classes. The class stands for the complement of the named set
// when exactly one of `negated` and a NotEquals operator holds.
struct AstUnicodeClass {
  Span span;
  bool negated = false;  // written with \P
  AstUnicodeClassKind kind;

  bool is_negated() const;
};

enum class AstPerlKind : std::uint8_t { Digit, Space, Word };

struct AstPerlClass {
  Span span;
  AstPerlKind kind = AstPerlKind::Digit;
  bool negated = false;  // the upper-case letter
};

enum class AstAsciiKind : std::uint8_t {
  Alnum,
  Alpha,
  Ascii,
  Blank,
  Cntrl,
  Digit,
  Graph,
  Lower,
  Print,
  Punct,
  Space,
  Upper,
  Word,
  Xdigit,
};

// The kind whose lower-case name equals `name` exactly, or none.
std::optional<AstAsciiKind> ascii_kind_by_name(std::string_view name);

struct AstAsciiClass {
  Span span;
  AstAsciiKind kind = AstAsciiKind::Alnum;
  bool negated = false;  // "^" after the opening "[:"
};

// ---------------------------------------------------------------------------
// Bracketed classes.

struct AstBracketedClass;
class AstClassItem;
class ClassSetExpr;

struct AstClassRange {
  Span span;
  AstLiteral start;
  AstLiteral end;
};

// Items written one after another inside brackets.
struct AstClassUnion {
  Span span;
  std::vector<AstClassItem> items;

  // Appends `item`; the first item moves the span's start to its own, and
  // every item moves the span's end to its own.
  void push(AstClassItem item);

  // An Empty item with the union's span when there are no items, the single
  // item when there is one, otherwise a Union item.
  AstClassItem into_item() &&;
};

enum class AstClassItemKind : std::uint8_t {
  Empty,
  Literal,
  Range,
  Ascii,
  Unicode,
  Perl,
  Bracketed,
  Union,
};

// One item of a bracketed class.
class AstClassItem {
 public:
  using Storage = std::variant<Span, AstLiteral, AstClassRange, AstAsciiClass, AstUnicodeClass,
                               AstPerlClass, std::unique_ptr<AstBracketedClass>, AstClassUnion>;

  static AstClassItem empty(Span span);
  static AstClassItem literal(AstLiteral literal);
  static AstClassItem range(AstClassRange range);
  static AstClassItem ascii(AstAsciiClass ascii);
  static AstClassItem unicode(AstUnicodeClass unicode);
  static AstClassItem perl(AstPerlClass perl);
  static AstClassItem bracketed(AstBracketedClass bracketed);
  static AstClassItem union_of(AstClassUnion items);

  AstClassItem(AstClassItem&&) noexcept = default;
  AstClassItem& operator=(AstClassItem&&) noexcept = default;
  ~AstClassItem() = default;

  AstClassItemKind kind() const { return static_cast<AstClassItemKind>(storage_.index()); }
  // The record's span (the nested class's span for Bracketed).
  Span span() const;

  // Typed access; nullptr when the item is of another kind.
  const AstLiteral* as_literal() const { return std::get_if<AstLiteral>(&storage_); }
  const AstClassRange* as_range() const { return std::get_if<AstClassRange>(&storage_); }
  const AstAsciiClass* as_ascii() const { return std::get_if<AstAsciiClass>(&storage_); }
  const AstUnicodeClass* as_unicode() const { return std::get_if<AstUnicodeClass>(&storage_); }
  const AstPerlClass* as_perl() const { return std::get_if<AstPerlClass>(&storage_); }
  const AstBracketedClass* as_bracketed() const;
  AstBracketedClass* as_bracketed();
  const AstClassUnion* as_union() const { return std::get_if<AstClassUnion>(&storage_); }
  AstClassUnion* as_union() { return std::get_if<AstClassUnion>(&storage_); }

 private:
  explicit AstClassItem(Storage storage) : storage_(std::move(storage)) {}
  Storage storage_;
};

enum class AstClassSetOpKind : std::uint8_t {
  Intersection,         // &&
  Difference,           // --
  SymmetricDifference,  // ~~
};

struct AstClassSetOp {
  Span span;  // from the start of the left side to the end of the right side
  AstClassSetOpKind kind = AstClassSetOpKind::Intersection;
  std::unique_ptr<ClassSetExpr> lhs;
  std::unique_ptr<ClassSetExpr> rhs;
};

// The contents of a bracketed class: one item or one set operation.
// Destruction keeps a bounded call depth however deeply classes nest.
class ClassSetExpr {
 public:
  explicit ClassSetExpr(AstClassItem item);
  explicit ClassSetExpr(AstClassSetOp operation);
  ClassSetExpr(ClassSetExpr&& other) noexcept;
  ClassSetExpr& operator=(ClassSetExpr&& other) noexcept;
  ~ClassSetExpr();

  bool is_item() const { return storage_.index() == 0; }
  const AstClassItem* as_item() const { return std::get_if<AstClassItem>(&storage_); }
  AstClassItem* as_item() { return std::get_if<AstClassItem>(&storage_); }
  const AstClassSetOp* as_operation() const { return std::get_if<AstClassSetOp>(&storage_); }
  AstClassSetOp* as_operation() { return std::get_if<AstClassSetOp>(&storage_); }
  Span span() const;

 private:
  // Releases deep contents iteratively; leaves a shallow value behind.
  void drop_deep() noexcept;

  std::variant<AstClassItem, AstClassSetOp> storage_;
};

struct AstBracketedClass {
  Span span;  // from "[" to just after the matching "]"
  bool negated = false;
  ClassSetExpr kind;
};

// ---------------------------------------------------------------------------
// The tree.

enum class AstKind : std::uint8_t {
  Empty,
  FlagsDirective,
  Literal,
  Dot,
  Assertion,
  UnicodeClass,
  PerlClass,
  BracketedClass,
  Repetition,
  Group,
  Alternation,
  Concat,
};

struct AstRepetition;
struct AstGroup;
struct AstAlternation;
struct AstConcat;

class Ast {
 public:
  static Ast empty(Span span);
  static Ast flags_directive(AstFlagsDirective record);
  static Ast literal(AstLiteral record);
  static Ast dot(Span span);
  static Ast assertion(AstAssertion record);
  static Ast unicode_class(AstUnicodeClass record);
  static Ast perl_class(AstPerlClass record);
  static Ast bracketed_class(AstBracketedClass record);
  static Ast repetition(AstRepetition record);
  static Ast group(AstGroup record);
  static Ast alternation(AstAlternation record);
  static Ast concat(AstConcat record);

  Ast(Ast&& other) noexcept;
  Ast& operator=(Ast&& other) noexcept;
  ~Ast();

  AstKind kind() const { return kind_; }
  // The span of the node's record (the held span for Empty and Dot).
  Span span() const;

  // Typed access; nullptr when the node is of another kind.
  const AstFlagsDirective* as_flags_directive() const;
  const AstLiteral* as_literal() const;
  const AstAssertion* as_assertion() const;
  const AstUnicodeClass* as_unicode_class() const;
  const AstPerlClass* as_perl_class() const;
  const AstBracketedClass* as_bracketed_class() const;
  const AstRepetition* as_repetition() const;
  AstRepetition* as_repetition();
  const AstGroup* as_group() const;
  AstGroup* as_group();
  const AstAlternation* as_alternation() const;
  AstAlternation* as_alternation();
  const AstConcat* as_concat() const;
  AstConcat* as_concat();

 private:
  Ast(AstKind kind, void* record) : kind_(kind), record_(record) {}
  // Releases deep children iteratively, then the record itself.
  void release() noexcept;
  // Deletes the record as its own type; children must already be shallow.
  void delete_record() noexcept;

  AstKind kind_;
  void* record_;  // owned; its type is given by kind_; null once moved from
};

enum class AstRepetitionRangeKind : std::uint8_t { Exact, Minimum, Between };

struct AstRepetitionRange {
  AstRepetitionRangeKind kind = AstRepetitionRangeKind::Exact;
  std::uint32_t start = 0;  // n of {n} and {n,}, m of {m,n}
  std::uint32_t end = 0;    // n of {m,n}

  static AstRepetitionRange exact(std::uint32_t n) { return {AstRepetitionRangeKind::Exact, n, 0}; }
  static AstRepetitionRange minimum(std::uint32_t n) { return {AstRepetitionRangeKind::Minimum, n, 0}; }
  static AstRepetitionRange between(std::uint32_t m, std::uint32_t n) {
    return {AstRepetitionRangeKind::Between, m, n};
  }
  friend bool operator==(const AstRepetitionRange&, const AstRepetitionRange&) = default;
};

struct AstRepetitionKind {
  enum Tag : std::uint8_t { Optional, Star, Plus, Counted };
  Tag tag = Optional;
  AstRepetitionRange range;  // Counted only

  static AstRepetitionKind of(Tag tag) { return AstRepetitionKind{tag, {}}; }
  static AstRepetitionKind counted(AstRepetitionRange range) { return AstRepetitionKind{Counted, range}; }
  friend bool operator==(const AstRepetitionKind&, const AstRepetitionKind&) = default;
};

struct AstRepetitionOp {
  Span span;  // the operator text, lazy marker included
  AstRepetitionKind kind;
};

struct AstRepetition {
  Span span;  // from the repeated expression's start to the operator's end
  AstRepetitionOp op;
  bool greedy = true;
  Ast ast;
};

struct AstCaptureName {
  Span span;  // the name only
  std::string name;
  std::uint32_t index = 0;

  friend bool operator==(const AstCaptureName&, const AstCaptureName&) = default;
};

struct AstGroupKind {
  enum Tag : std::uint8_t { Numbered, Named, Uncaptured };
  Tag tag = Numbered;
  std::uint32_t index = 0;  // Numbered: the capture index, from 1
  bool p_prefix = false;    // Named: opened with "?P<" rather than "?<"
  AstCaptureName name;      // Named
  AstFlags flags;           // Uncaptured

  static AstGroupKind numbered(std::uint32_t index);
  static AstGroupKind named(bool p_prefix, AstCaptureName name);
  static AstGroupKind uncaptured(AstFlags flags);
};

struct AstGroup {
  Span span;  // from the "(" to just after the matching ")"
  AstGroupKind kind;
  Ast ast;

  // The capture index of a Numbered or Named group.
  std::optional<std::uint32_t> capture_index() const;
};

struct AstAlternation {
  Span span;
  std::vector<Ast> asts;

  // An Empty node with the span when there are no alternatives, the single
  // alternative when there is one, otherwise an Alternation node.
  Ast into_ast() &&;
};

struct AstConcat {
  Span span;
  std::vector<Ast> asts;

  // An Empty node with the span when there are no items, the single item
  // when there is one, otherwise a Concat node.
  Ast into_ast() &&;
};

struct AstComment {
  Span span;         // from the "#" to just after its line feed (or the end)
  std::string text;  // the characters after "#", without the line feed
};

}  // namespace zk::regex::syntax::ast
