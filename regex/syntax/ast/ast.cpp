// Constructors, queries and the bounded-depth destruction of the syntax tree.

#include "regex/syntax/ast/ast.h"

#include <array>
#include <ostream>
#include <utility>

namespace zk::regex::syntax::ast {

std::string debug(const Position& position) {
  return "Position(o: " + std::to_string(position.offset) + ", l: " + std::to_string(position.line) +
         ", c: " + std::to_string(position.column) + ")";
}

std::string debug(const Span& span) {
  return "Span(" + debug(span.start) + ", " + debug(span.end) + ")";
}

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << debug(position);
}

std::ostream& operator<<(std::ostream& out, const Span& span) { return out << debug(span); }

// ---------------------------------------------------------------------------
// Flags.

std::optional<std::size_t> AstFlags::push_unique(AstFlagItem item) {
  // Items are compared by kind alone. On a duplicate the list stays unchanged and the index of the
  // earlier item is returned, so a caller can point at it; an empty result means the item was
  // added.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == item.kind) return i;
  }
  items.push_back(item);
  return std::nullopt;
}

// The negation item applies to the flags after it, and the first mention of a flag decides. For
// the items i, negation, s, the answer is true for i, false for s and empty for a flag that is not
// listed.
std::optional<bool> AstFlags::state_of(AstFlag flag) const {
  bool negated = false;
  for (const AstFlagItem& item : items) {
    if (item.kind.tag == AstFlagItemKind::Negation) {
      negated = true;
    } else if (item.kind.flag == flag) {
      return !negated;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Unicode and ASCII classes.

AstUnicodeClassKind AstUnicodeClassKind::of_letter(char32_t c) {
  AstUnicodeClassKind kind;
  // Only the fields that belong to the tag are set, here and in the two factories below, so
  // readers must check the tag before using the others.
  kind.tag = Letter;
  kind.letter = c;
  return kind;
}

AstUnicodeClassKind AstUnicodeClassKind::of_name(std::string name) {
  AstUnicodeClassKind kind;
  kind.tag = Name;
  kind.name = std::move(name);
  return kind;
}

AstUnicodeClassKind AstUnicodeClassKind::of_name_value(AstUnicodeOp op, std::string name,
                                                       std::string value) {
  AstUnicodeClassKind kind;
  kind.tag = NameValue;
  kind.op = op;
  kind.name = std::move(name);
  kind.value = std::move(value);
  return kind;
}

bool AstUnicodeClass::is_negated() const {
  const bool not_equals = kind.tag == AstUnicodeClassKind::NameValue && kind.op == AstUnicodeOp::NotEquals;
  // The two negations cancel out: a negated class with a not-equals operator gives true != true,
  // which is false, while either one alone gives true.
  return negated != not_equals;
}

std::optional<AstAsciiKind> ascii_kind_by_name(std::string_view name) {
  // The position in this table is cast to the enumerator, so the order must match `AstAsciiKind`;
  // "digit", for example, yields value 5. Names match exactly, including case.
  static constexpr std::array<std::string_view, 14> kNames = {
      "alnum", "alpha", "ascii", "blank", "cntrl", "digit", "graph",
      "lower", "print", "punct", "space", "upper", "word",  "xdigit"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<AstAsciiKind>(i);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Class items and unions.

AstClassItem AstClassItem::empty(Span span) { return AstClassItem(Storage(std::in_place_index<0>, span)); }
AstClassItem AstClassItem::literal(AstLiteral literal) { return AstClassItem(Storage(std::move(literal))); }
AstClassItem AstClassItem::range(AstClassRange range) { return AstClassItem(Storage(std::move(range))); }
AstClassItem AstClassItem::ascii(AstAsciiClass ascii) { return AstClassItem(Storage(ascii)); }
AstClassItem AstClassItem::unicode(AstUnicodeClass unicode) {
  return AstClassItem(Storage(std::move(unicode)));
}
AstClassItem AstClassItem::perl(AstPerlClass perl) { return AstClassItem(Storage(perl)); }
AstClassItem AstClassItem::bracketed(AstBracketedClass bracketed) {
  // The class is boxed because its contents can hold items again, and a type cannot contain itself
  // by value.
  return AstClassItem(Storage(std::make_unique<AstBracketedClass>(std::move(bracketed))));
}
AstClassItem AstClassItem::union_of(AstClassUnion items) { return AstClassItem(Storage(std::move(items))); }

// Null means either another kind of item or a bracketed item whose box was moved away, so a
// Bracketed kind alone does not promise a non-null result.
const AstBracketedClass* AstClassItem::as_bracketed() const {
  const auto* boxed = std::get_if<std::unique_ptr<AstBracketedClass>>(&storage_);
  return boxed ? boxed->get() : nullptr;
}

AstBracketedClass* AstClassItem::as_bracketed() {
  auto* boxed = std::get_if<std::unique_ptr<AstBracketedClass>>(&storage_);
  return boxed ? boxed->get() : nullptr;
}

Span AstClassItem::span() const {
  switch (kind()) {
    case AstClassItemKind::Empty:
      return std::get<Span>(storage_);
    case AstClassItemKind::Literal:
      return as_literal()->span;
    case AstClassItemKind::Range:
      return as_range()->span;
    case AstClassItemKind::Ascii:
      return as_ascii()->span;
    case AstClassItemKind::Unicode:
      return as_unicode()->span;
    case AstClassItemKind::Perl:
      return as_perl()->span;
    case AstClassItemKind::Bracketed:
      // Moving an item leaves its alternative in place with a null box, so this case needs a check
      // that the others do not.
      return as_bracketed() ? as_bracketed()->span : Span{};
    case AstClassItemKind::Union:
      return as_union()->span;
  }
  return Span{};
}

void AstClassUnion::push(AstClassItem item) {
  // The span is read before the item is moved into the list. The first item sets the start and
  // each later one extends the end: items at offsets 1-2 and 2-5 give 1-5.
  const Span item_span = item.span();
  if (items.empty()) span.start = item_span.start;
  span.end = item_span.end;
  items.push_back(std::move(item));
}

// Consumes the union and returns the simplest equivalent: an Empty item carrying the union's span
// for no items, the item itself with its own span for one, and a Union item for two or more.
AstClassItem AstClassUnion::into_item() && {
  if (items.empty()) return AstClassItem::empty(span);
  if (items.size() == 1) {
    AstClassItem only = std::move(items.front());
    items.clear();
    return only;
  }
  return AstClassItem::union_of(std::move(*this));
}

// ---------------------------------------------------------------------------
// Class contents and their destruction.

ClassSetExpr::ClassSetExpr(AstClassItem item) : storage_(std::in_place_index<0>, std::move(item)) {}

ClassSetExpr::ClassSetExpr(AstClassSetOp operation)
    : storage_(std::in_place_index<1>, std::move(operation)) {}

ClassSetExpr::ClassSetExpr(ClassSetExpr&& other) noexcept : storage_(std::move(other.storage_)) {}

// The old contents go through `drop_deep` first, because plain assignment to the storage would
// destroy them recursively, one set of call frames per nesting level.
ClassSetExpr& ClassSetExpr::operator=(ClassSetExpr&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this value: take it out before releasing.
    ClassSetExpr taken(std::move(other));
    drop_deep();
    storage_ = std::move(taken.storage_);
  }
  return *this;
}

// The members are destroyed after this body, and by then `drop_deep` has left a value whose
// destruction does not go deep.
ClassSetExpr::~ClassSetExpr() { drop_deep(); }

Span ClassSetExpr::span() const {
  if (const AstClassItem* item = as_item()) return item->span();
  // The storage has two alternatives, so a value that is not an item is an operation.
  return as_operation()->span;
}

namespace {

// A null side counts as empty, since `drop_deep` resets both sides after taking their contents.
bool is_empty_item(const std::unique_ptr<ClassSetExpr>& side) {
  if (!side) return true;
  const AstClassItem* item = side->as_item();
  return item != nullptr && item->kind() == AstClassItemKind::Empty;
}

// Whether member-wise destruction of `expr` stays shallow.
bool is_shallow(const ClassSetExpr& expr) {
  if (const AstClassSetOp* op = expr.as_operation()) {
    return is_empty_item(op->lhs) && is_empty_item(op->rhs);
  }
  const AstClassItem& item = *expr.as_item();
  switch (item.kind()) {
    case AstClassItemKind::Bracketed: {
      const AstBracketedClass* nested = item.as_bracketed();
      // A null box is what a move leaves behind, and there is nothing below it to destroy.
      if (nested == nullptr) return true;
      const AstClassItem* contents = nested->kind.as_item();
      // Null contents mean that the brackets hold a set operation, which may nest further, so this
      // is not shallow.
      return contents != nullptr && contents->kind() == AstClassItemKind::Empty;
    }
    case AstClassItemKind::Union:
      return item.as_union()->items.empty();
    default:
      return true;
  }
}

}  // namespace

void ClassSetExpr::drop_deep() noexcept {
  // Besides being the fast path, this return ends the recursion: the values destroyed in the loop
  // below call `drop_deep` again through their destructors and must stop here.
  if (is_shallow(*this)) return;
  // Each popped value gives its children to the stack before it is
  // destroyed, so every destructor that runs here finds a shallow value.
  std::vector<ClassSetExpr> stack;
  stack.push_back(std::move(*this));
  // Nesting costs entries on this heap stack instead of call frames. With brackets nested directly
  // in brackets, each round takes one value off and puts its contents back, so the stack stays at
  // one entry however deep the nesting is.
  while (!stack.empty()) {
    // The value is moved out before the pop and before any push, as a reference into the vector
    // would not survive either.
    ClassSetExpr node = std::move(stack.back());
    stack.pop_back();
    if (AstClassSetOp* op = node.as_operation()) {
      if (op->lhs) stack.push_back(std::move(*op->lhs));
      if (op->rhs) stack.push_back(std::move(*op->rhs));
      // The sides are now moved-from shells; resetting the pointers makes the operation pass
      // `is_shallow`.
      op->lhs.reset();
      op->rhs.reset();
    } else if (AstBracketedClass* nested = node.as_item()->as_bracketed()) {
      stack.push_back(std::move(nested->kind));
      // A moved-from value keeps its alternative, so a shell that held a literal would still fail
      // the Empty test in `is_shallow`. Storing an Empty item makes the enclosing `node` shallow.
      nested->kind.storage_.emplace<0>(AstClassItem::empty(nested->span));
    } else if (AstClassUnion* items = node.as_item()->as_union()) {
      // Each item is wrapped in a `ClassSetExpr` of its own, so that one stack can hold items and
      // operations alike.
      for (AstClassItem& item : items->items) stack.emplace_back(std::move(item));
      items->items.clear();
    }
  }
  // `*this` was moved from; leave it a valid empty item.
  storage_.emplace<0>(AstClassItem::empty(Span{}));
}

// ---------------------------------------------------------------------------
// The tree and its destruction.

Ast Ast::empty(Span span) { return Ast(AstKind::Empty, new Span(span)); }
// `record_` carries no type of its own. The kind given here must match the allocated record,
// because the accessors, `span` and `delete_record` cast by the kind alone.
Ast Ast::flags_directive(AstFlagsDirective record) {
  return Ast(AstKind::FlagsDirective, new AstFlagsDirective(std::move(record)));
}
Ast Ast::literal(AstLiteral record) { return Ast(AstKind::Literal, new AstLiteral(record)); }
Ast Ast::dot(Span span) { return Ast(AstKind::Dot, new Span(span)); }
Ast Ast::assertion(AstAssertion record) { return Ast(AstKind::Assertion, new AstAssertion(record)); }
Ast Ast::unicode_class(AstUnicodeClass record) {
  return Ast(AstKind::UnicodeClass, new AstUnicodeClass(std::move(record)));
}
Ast Ast::perl_class(AstPerlClass record) { return Ast(AstKind::PerlClass, new AstPerlClass(record)); }
Ast Ast::bracketed_class(AstBracketedClass record) {
  return Ast(AstKind::BracketedClass, new AstBracketedClass(std::move(record)));
}
Ast Ast::repetition(AstRepetition record) {
  return Ast(AstKind::Repetition, new AstRepetition(std::move(record)));
}
Ast Ast::group(AstGroup record) { return Ast(AstKind::Group, new AstGroup(std::move(record))); }
Ast Ast::alternation(AstAlternation record) {
  return Ast(AstKind::Alternation, new AstAlternation(std::move(record)));
}
Ast Ast::concat(AstConcat record) { return Ast(AstKind::Concat, new AstConcat(std::move(record))); }

// A moved-from node is an Empty node without a record: shallow to destroy.
Ast::Ast(Ast&& other) noexcept
    : kind_(std::exchange(other.kind_, AstKind::Empty)), record_(std::exchange(other.record_, nullptr)) {}

Ast& Ast::operator=(Ast&& other) noexcept {
  if (this != &other) {
    // `other` may live inside this tree: take it out before releasing.
    Ast taken(std::move(other));
    // This makes it possible to replace a group by its own child: the child is already in `taken`,
    // and the group being released holds only an Empty node in its place. Afterwards `record_` is
    // null, so the assignments below leak nothing.
    release();
    kind_ = std::exchange(taken.kind_, AstKind::Empty);
    record_ = std::exchange(taken.record_, nullptr);
  }
  return *this;
}

Ast::~Ast() { release(); }

Span Ast::span() const {
  // A moved-from node is Empty with a null record, which the Empty case below would dereference.
  if (record_ == nullptr) return Span{};
  switch (kind_) {
    case AstKind::Empty:
    case AstKind::Dot:
      return *static_cast<const Span*>(record_);
    case AstKind::FlagsDirective:
      return as_flags_directive()->span;
    case AstKind::Literal:
      return as_literal()->span;
    case AstKind::Assertion:
      return as_assertion()->span;
    case AstKind::UnicodeClass:
      return as_unicode_class()->span;
    case AstKind::PerlClass:
      return as_perl_class()->span;
    case AstKind::BracketedClass:
      return as_bracketed_class()->span;
    case AstKind::Repetition:
      return as_repetition()->span;
    case AstKind::Group:
      return as_group()->span;
    case AstKind::Alternation:
      return as_alternation()->span;
    case AstKind::Concat:
      return as_concat()->span;
  }
  return Span{};
}

// The generated accessors return null for any other kind. A moved-from node is Empty, for which
// there is no accessor, so it gives null for all of them.
#define ZK_AST_ACCESSOR(method, Kind, Record)                                          \
  const Record* Ast::method() const {                                                  \
    return kind_ == AstKind::Kind ? static_cast<const Record*>(record_) : nullptr;     \
  }
ZK_AST_ACCESSOR(as_flags_directive, FlagsDirective, AstFlagsDirective)
ZK_AST_ACCESSOR(as_literal, Literal, AstLiteral)
ZK_AST_ACCESSOR(as_assertion, Assertion, AstAssertion)
ZK_AST_ACCESSOR(as_unicode_class, UnicodeClass, AstUnicodeClass)
ZK_AST_ACCESSOR(as_perl_class, PerlClass, AstPerlClass)
ZK_AST_ACCESSOR(as_bracketed_class, BracketedClass, AstBracketedClass)
ZK_AST_ACCESSOR(as_repetition, Repetition, AstRepetition)
ZK_AST_ACCESSOR(as_group, Group, AstGroup)
ZK_AST_ACCESSOR(as_alternation, Alternation, AstAlternation)
ZK_AST_ACCESSOR(as_concat, Concat, AstConcat)
#undef ZK_AST_ACCESSOR

AstRepetition* Ast::as_repetition() {
  // The mutable overloads let `release` move children out of their parents.
  return kind_ == AstKind::Repetition ? static_cast<AstRepetition*>(record_) : nullptr;
}
AstGroup* Ast::as_group() { return kind_ == AstKind::Group ? static_cast<AstGroup*>(record_) : nullptr; }
AstAlternation* Ast::as_alternation() {
  return kind_ == AstKind::Alternation ? static_cast<AstAlternation*>(record_) : nullptr;
}
AstConcat* Ast::as_concat() { return kind_ == AstKind::Concat ? static_cast<AstConcat*>(record_) : nullptr; }

namespace {

// This relies on the order of the enumerators. A kind that holds child nodes must come after
// `PerlClass`; placed before it, it would count as a leaf and its children would be destroyed
// recursively.
bool is_leaf_kind(const Ast& node) { return node.kind() <= AstKind::PerlClass; }

// Whether member-wise destruction of `node` stays shallow: leaves and
// classes (whose contents have their own rule), wrappers of a leaf, and
// empty lists. A moved-from child is an Empty node, so a leaf.
bool is_shallow(const Ast& node) {
  switch (node.kind()) {
    case AstKind::Repetition:
      // Only the direct child is examined: a repeated literal is shallow, while a repeated group
      // is not, even if that group holds just a literal.
      return is_leaf_kind(node.as_repetition()->ast);
    case AstKind::Group:
      return is_leaf_kind(node.as_group()->ast);
    case AstKind::Alternation:
      // A list with any element takes the long way through the stack, even if all its elements are
      // leaves.
      return node.as_alternation()->asts.empty();
    case AstKind::Concat:
      return node.as_concat()->asts.empty();
    default:
      return true;
  }
}

}  // namespace

void Ast::release() noexcept {
  if (record_ == nullptr) return;
  // Nodes that die in the loop below return to this function through their destructor and end
  // here, which bounds the call depth.
  if (is_shallow(*this)) {
    delete_record();
    return;
  }
  // Each popped node gives its children to the stack before it is
  // destroyed, so every destructor that runs here finds a shallow node.
  std::vector<Ast> stack;
  // The move leaves this node Empty with a null record, so nothing remains to be done for it after
  // the loop; its former record is deleted when the local `node` goes out of scope.
  stack.push_back(std::move(*this));
  while (!stack.empty()) {
    // Example with two groups around a literal: the outer group is popped and pushes the inner
    // one, then dies holding an Empty child; the inner group does the same with the literal, which
    // is then deleted as a leaf.
    Ast node = std::move(stack.back());
    stack.pop_back();
    if (AstRepetition* repetition = node.as_repetition()) {
      // The moved-from child is already an Empty leaf, so the wrapper is shallow without any
      // further reset.
      stack.push_back(std::move(repetition->ast));
    } else if (AstGroup* group = node.as_group()) {
      stack.push_back(std::move(group->ast));
    } else if (AstAlternation* alternation = node.as_alternation()) {
      for (Ast& child : alternation->asts) stack.push_back(std::move(child));
      // The moved-from children still count as elements. Without the clear the list would not be
      // empty, `is_shallow` would return false, and the destructor of `node` would enter this loop
      // again without end.
      alternation->asts.clear();
    } else if (AstConcat* concat = node.as_concat()) {
      for (Ast& child : concat->asts) stack.push_back(std::move(child));
      concat->asts.clear();
    }
  }
}

// Each cast restores the type the factory allocated, so that the right destructor runs. Call this
// only on a shallow node, since that destructor also destroys the children.
void Ast::delete_record() noexcept {
  switch (kind_) {
    case AstKind::Empty:
    case AstKind::Dot:
      delete static_cast<Span*>(record_);
      break;
    case AstKind::FlagsDirective:
      delete static_cast<AstFlagsDirective*>(record_);
      break;
    case AstKind::Literal:
      delete static_cast<AstLiteral*>(record_);
      break;
    case AstKind::Assertion:
      delete static_cast<AstAssertion*>(record_);
      break;
    case AstKind::UnicodeClass:
      delete static_cast<AstUnicodeClass*>(record_);
      break;
    case AstKind::PerlClass:
      delete static_cast<AstPerlClass*>(record_);
      break;
    case AstKind::BracketedClass:
      delete static_cast<AstBracketedClass*>(record_);
      break;
    case AstKind::Repetition:
      delete static_cast<AstRepetition*>(record_);
      break;
    case AstKind::Group:
      delete static_cast<AstGroup*>(record_);
      break;
    case AstKind::Alternation:
      delete static_cast<AstAlternation*>(record_);
      break;
    case AstKind::Concat:
      delete static_cast<AstConcat*>(record_);
      break;
  }
  // A later `release`, such as the one in the destructor, sees the null and returns at once.
  record_ = nullptr;
}

// ---------------------------------------------------------------------------
// Groups, alternations and sequences.

AstGroupKind AstGroupKind::numbered(std::uint32_t index) {
  AstGroupKind kind;
  kind.tag = Numbered;
  kind.index = index;
  return kind;
}

AstGroupKind AstGroupKind::named(bool p_prefix, AstCaptureName name) {
  AstGroupKind kind;
  kind.tag = Named;
  kind.p_prefix = p_prefix;
  kind.name = std::move(name);
  return kind;
}

AstGroupKind AstGroupKind::uncaptured(AstFlags flags) {
  AstGroupKind kind;
  kind.tag = Uncaptured;
  kind.flags = std::move(flags);
  return kind;
}

// A numbered group keeps its index in the kind and a named group keeps it in the name. The empty
// result marks a group that captures nothing, which differs from an index of 0.
std::optional<std::uint32_t> AstGroup::capture_index() const {
  switch (kind.tag) {
    case AstGroupKind::Numbered:
      return kind.index;
    case AstGroupKind::Named:
      return kind.name.index;
    case AstGroupKind::Uncaptured:
      break;
  }
  return std::nullopt;
}

// A single branch is returned as it is, with its own span, so an Alternation built here has at
// least two branches. With none, the Empty node takes over the span of the alternation.
Ast AstAlternation::into_ast() && {
  if (asts.empty()) return Ast::empty(span);
  if (asts.size() == 1) {
    Ast only = std::move(asts.front());
    asts.clear();
    return only;
  }
  return Ast::alternation(std::move(*this));
}

// Follows the same rule for sequences: two literals become a Concat, one stays a bare literal, and
// none gives Empty. Combined with the alternation above, one branch holding one literal collapses
// to just that literal.
Ast AstConcat::into_ast() && {
  if (asts.empty()) return Ast::empty(span);
  if (asts.size() == 1) {
    Ast only = std::move(asts.front());
    asts.clear();
    return only;
  }
  return Ast::concat(std::move(*this));
}

}  // namespace zk::regex::syntax::ast
