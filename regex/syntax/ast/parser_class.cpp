// The parser's bracketed classes and their stack.
//
// A bracketed class is read in one loop without recursion. The items read
// at the current bracket level form a union; each nested class that opens,
// and each set operation ("&&", "--", "~~") whose right-hand side is still
// to come, waits on `class_stack_`. An operator turns the union so far,
// combined with the level's pending operation, into the left-hand side of
// the next one, so the three operations share one precedence and group from
// the left, a union binds tighter than any of them, and a nested class is
// one item of its enclosing level. "]" closes the innermost class and makes
// it an item of the level around it.

#include <string>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/parser_state.h"

namespace zk::regex::syntax::ast {

namespace {

AstLiteral plain_literal(Span span, char32_t c) { return AstLiteral{span, AstLiteralKind::plain(), c}; }

}  // namespace

platform::Result<AstBracketedClass, AstError> Parser::read_bracketed_class() {
  // The parent of the outermost class; discarded when that class closes.
  AstClassUnion current{here(), {}};
  // The class stack is empty on entry, so the first round sees "[" and pushes the outermost
  // bracket. The loop ends when that bracket closes or an error is returned.
  for (;;) {
    skip_space();
    if (at_end()) return platform::make_err(unclosed_bracket_error());
    const char32_t c = current_char();
    if (c == '[') {
      // Named ASCII classes are recognised inside brackets alone. A pattern that starts with
      // "[:alpha:]" therefore opens an ordinary class whose items are those characters.
      if (!class_stack_.empty()) {
        if (auto ascii = try_ascii_class()) {
          current.push(AstClassItem::ascii(*ascii));
          continue;
        }
      }
      ZK_TRY_ASSIGN(current, open_nested_class(std::move(current)));
    } else if (c == ']') {
      auto closed = close_class(std::move(current));
      if (auto* finished = std::get_if<AstBracketedClass>(&closed)) return std::move(*finished);
      current = std::get<AstClassUnion>(std::move(closed));
    } else if ((c == '&' || c == '-' || c == '~') && peek_char() == c) {
      const AstClassSetOpKind kind = c == '&'   ? AstClassSetOpKind::Intersection
                                     : c == '-' ? AstClassSetOpKind::Difference
                                                : AstClassSetOpKind::SymmetricDifference;
      advance();
      advance();
      current = begin_class_set_op(kind, std::move(current));
    } else {
      auto item = read_class_range();
      if (!item.ok()) return std::move(item).take_error();
      current.push(std::move(item).value());
    }
  }
}

// Reads "[", an optional "^" and the leading characters that count as literals only in this
// position, and returns the unfinished class with the union holding those literals. It leaves the
// stack alone.
platform::Result<Parser::OpenedClass, AstError> Parser::open_bracketed_class() {
  if (current_char() != '[') fatal_internal_error("class opening reader entered at a character other than [");
  const Position start = pos_;
  if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::ClassUnclosed, Span{start, pos_}));
  bool negated = false;
  if (current_char() == '^') {
    negated = true;
    if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::ClassUnclosed, Span{start, pos_}));
  }
  AstClassUnion items{here(), {}};
  // Dashes at the front are literals, so "[--a]" holds dashes and an a, not a difference with an
  // empty left side.
  while (current_char() == '-') {
    items.push(AstClassItem::literal(plain_literal(char_span(), '-')));
    if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::ClassUnclosed, Span::at(start)));
  }
  // A "]" in first place is a literal, so "[]a]" and "[^]a]" contain it. After a leading dash it
  // closes the class: "[-]" holds just the dash.
  if (items.items.empty() && current_char() == ']') {
    items.push(AstClassItem::literal(plain_literal(char_span(), ']')));
    if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::ClassUnclosed, Span{start, pos_}));
  }
  // The contents are a placeholder until the class closes.
  ClassSetExpr placeholder(AstClassItem::union_of(AstClassUnion{Span::at(items.span.start), {}}));
  // The span stops at the contents for now. It serves the unclosed-class error until close_class
  // sets the real end.
  return OpenedClass{AstBracketedClass{Span{start, pos_}, negated, std::move(placeholder)}, std::move(items)};
}

platform::Result<AstClassUnion, AstError> Parser::open_nested_class(AstClassUnion parent_union) {
  if (current_char() != '[') fatal_internal_error("nested class opened at a character other than [");
  auto opened = open_bracketed_class();
  if (!opened.ok()) return std::move(opened).take_error();
  OpenedClass& value = opened.value();
  // The enclosing union waits in the entry together with its bracket, so close_class can add the
  // finished class to it and resume there.
  class_stack_.push_back(ClassState{ClassBracket{std::move(parent_union), std::move(value.set)}});
  return std::move(value.union_items);
}

// Folds to the left. In "[a&&b--c]" the first operator stores a; the second combines a and b and
// stores the result; "]" then combines that with c. A level thus has at most one pending operation
// above its bracket.
AstClassUnion Parser::begin_class_set_op(AstClassSetOpKind kind, AstClassUnion current_union) {
  ClassSetExpr lhs = apply_pending_class_op(ClassSetExpr(std::move(current_union).into_item()));
  class_stack_.push_back(ClassState{ClassPendingOp{kind, std::move(lhs)}});
  return AstClassUnion{here(), {}};
}

std::variant<AstClassUnion, AstBracketedClass> Parser::close_class(AstClassUnion current_union) {
  using Closed = std::variant<AstClassUnion, AstBracketedClass>;
  if (current_char() != ']') fatal_internal_error("class closed at a character other than ]");
  // The pending operation has to be folded in first, since it lies above the bracket that is
  // popped next.
  ClassSetExpr contents = apply_pending_class_op(ClassSetExpr(std::move(current_union).into_item()));
  if (class_stack_.empty()) fatal_internal_error("unexpected empty character class stack");
  if (!std::holds_alternative<ClassBracket>(class_stack_.back().state)) fatal_internal_error("unexpected ClassState::Op");
  ClassBracket bracket = std::get<ClassBracket>(std::move(class_stack_.back().state));
  class_stack_.pop_back();
  advance();
  bracket.set.span.end = pos_;
  bracket.set.kind = std::move(contents);
  // An empty stack means the outermost class has closed. Its parent union is dropped and the class
  // itself returned, which is how the reading loop knows it is done.
  if (class_stack_.empty()) return Closed(std::move(bracket.set));
  bracket.union_items.push(AstClassItem::bracketed(std::move(bracket.set)));
  return Closed(std::move(bracket.union_items));
}

// Needs an open bracket somewhere below. With a bracket on top there is nothing to combine and the
// operand comes back unchanged; otherwise the operation is popped and completed.
ClassSetExpr Parser::apply_pending_class_op(ClassSetExpr rhs) {
  if (class_stack_.empty()) fatal_internal_error("unexpected empty character class stack");
  auto* pending = std::get_if<ClassPendingOp>(&class_stack_.back().state);
  if (pending == nullptr) return rhs;
  ClassPendingOp op = std::move(*pending);
  class_stack_.pop_back();
  // Computed before both operands are moved into the new node. It runs from the left operand's
  // start to the right one's end, so it includes the operator.
  const Span span{op.lhs.span().start, rhs.span().end};
  return ClassSetExpr(AstClassSetOp{span, op.kind, std::make_unique<ClassSetExpr>(std::move(op.lhs)),
                                    std::make_unique<ClassSetExpr>(std::move(rhs))});
}

AstError Parser::unclosed_bracket_error() const {
  // Searches from the top past pending operations, so the innermost open bracket is blamed: for
  // "[a[b" that is the second one.
  for (auto entry = class_stack_.rbegin(); entry != class_stack_.rend(); ++entry) {
    if (const auto* bracket = std::get_if<ClassBracket>(&entry->state)) {
      return make_error(AstErrorKind::ClassUnclosed, bracket->set.span);
    }
  }
  fatal_internal_error("no open character class found");
}

// The backslash alone is special here. Characters such as "." and "$", which parse_atom turns into
// a dot or an assertion, are plain literals in a class.
platform::Result<Atom, AstError> Parser::parse_class_atom() {
  if (current_char() == '\\') return read_escape();
  const Span span = char_span();
  const char32_t c = current_char();
  advance();
  return Atom{plain_literal(span, c)};
}

namespace {

// A class item from an atom; assertions have no place in a class.
platform::Result<AstClassItem, Span> atom_into_class_item(Atom atom) {
  switch (atom.value.index()) {
    case 0:
      return AstClassItem::literal(std::get<AstLiteral>(atom.value));
    case 3:
      return AstClassItem::perl(std::get<AstPerlClass>(atom.value));
    case 4:
      return AstClassItem::unicode(std::get<AstUnicodeClass>(std::move(atom.value)));
    // A dot or an assertion ends up here. Just the span is returned, and read_class_range builds
    // the full error from it.
    default:
      return platform::make_err(atom.span());
  }
}

}  // namespace

platform::Result<AstClassItem, AstError> Parser::read_class_range() {
  Atom first;
  ZK_TRY_ASSIGN(first, parse_class_atom());
  skip_space();
  if (at_end()) return platform::make_err(unclosed_bracket_error());
  // Looks past blanks and comments so that "a - ]" is judged like "a-]" in ignore-whitespace mode.
  const std::optional<char32_t> after_dash = peek_char_past_space();
  // A dash before "]" is a literal and one before another dash starts an operator, so in "[a-]"
  // and "[a--b]" the a stands alone and the dash is left for the next round.
  if (current_char() != '-' || after_dash == U']' || after_dash == U'-') {
    auto item = atom_into_class_item(std::move(first));
    if (!item.ok()) return platform::make_err(make_error(AstErrorKind::ClassEscapeInvalid, item.error()));
    return std::move(item).value();
  }
  // A dash as the last character of the text also gets this far, since the peek found nothing, and
  // fails here as an unclosed class.
  if (!advance_and_skip_space()) return platform::make_err(unclosed_bracket_error());
  Atom second;
  ZK_TRY_ASSIGN(second, parse_class_atom());
  const Span span{first.span().start, second.span().end};
  // Both ends must be single characters. If neither is, the first one is reported.
  const auto* start = std::get_if<AstLiteral>(&first.value);
  if (start == nullptr) return platform::make_err(make_error(AstErrorKind::ClassRangeLiteral, first.span()));
  const auto* end = std::get_if<AstLiteral>(&second.value);
  if (end == nullptr) return platform::make_err(make_error(AstErrorKind::ClassRangeLiteral, second.span()));
  // Compares code points. Equal ends are accepted, so "[a-a]" is a range of one character and
  // "[z-a]" an error.
  if (start->ch > end->ch) return platform::make_err(make_error(AstErrorKind::ClassRangeInvalid, span));
  return AstClassItem::range(AstClassRange{span, *start, *end});
}

// A tentative read: any mismatch puts the cursor back on "[", and the caller then opens a nested
// class. Blanks are not skipped, so a space in the spelling prevents a match even in
// ignore-whitespace mode.
std::optional<AstAsciiClass> Parser::try_ascii_class() {
  if (current_char() != '[') fatal_internal_error("ASCII class reader entered at a character other than [");
  const Position start = pos_;
  const auto none = [this, start]() -> std::optional<AstAsciiClass> {
    pos_ = start;
    return std::nullopt;
  };
  if (!advance() || current_char() != ':') return none();
  if (!advance()) return none();
  bool negated = false;
  if (current_char() == '^') {
    negated = true;
    if (!advance()) return none();
  }
  const std::uint64_t name_start = pos_.offset;
  // Runs to the next ":" whatever lies between; the name is judged afterwards.
  while (current_char() != ':') {
    if (!advance()) break;
  }
  if (at_end()) return none();
  const std::string_view name = pattern_.substr(name_start, pos_.offset - name_start);
  if (!advance_over(":]")) return none();
  const auto kind = ascii_kind_by_name(name);
  // An unknown name is no error. In "[[:foo:]]" the inner part is read again as a nested class of
  // literal characters.
  if (!kind) return none();
  return AstAsciiClass{Span{start, pos_}, *kind, negated};
}

}  // namespace zk::regex::syntax::ast
