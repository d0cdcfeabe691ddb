// The construction steps of the regex-backed matcher over syntax trees and
// expressions. The walks keep explicit heap stacks; the strip rebuilds the
// expression bottom up with the simplifying constructors of `Hir`.
#include "regexmatcher/hir_steps.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/fatal.h"
#include "regex/meta/builder.h"
#include "regex/meta/config.h"
#include "regex/syntax/ast/walk.h"
#include "regex/syntax/unicode/escape.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regexmatcher {

namespace hir = regex::syntax::hir;
namespace ast = regex::syntax::ast;
using platform::Result;

// Looks for the raw byte in the pattern's text: a real newline is found, the two characters \n of
// an escape are not. Under CRLF either byte is enough, even without the other.
bool pattern_contains_line_terminator(matcher::LineTerminator terminator, std::string_view pattern) {
  if (terminator.is_crlf()) return pattern.find_first_of("\r\n") != std::string_view::npos;
  return pattern.find(static_cast<char>(terminator.as_byte())) != std::string_view::npos;
}

bool pattern_has_no_meta_characters(std::string_view pattern) {
  // The meta characters are ASCII, so a byte test over the UTF-8 text is a
  // character test.
  for (const char c : pattern) {
    if (regex::syntax::unicode::is_escaped_meta(c)) return false;
  }
  return true;
}

// Smart-case scan.

namespace {

// ASCII is answered without a table lookup. Nothing from U+0080 to U+00BF is an uppercase letter,
// so the lookup starts at U+00C0.
bool is_uppercase_char(char32_t c) {
  if (c >= U'A' && c <= U'Z') return true;
  return c >= 0xC0 && regex::syntax::unicode::is_uppercase(c);
}

// Walks the tree; the error is the signal that both answers are known.
class CaseScanVisitor {
 public:
  // Not a failure: returned as the error because that is what makes the walk stop.
  struct Done {};
  using Output = AstCaseScan;
  using Error = Done;

  // Only literals count. A class such as \W or \pL is another kind of node, so its capital letter
  // does not turn smart case off.
  Result<void, Done> before_node(const ast::Ast& node) {
    if (const ast::AstLiteral* literal = node.as_literal()) return literal_char(literal->ch);
    return {};
  }
  Result<void, Done> after_node(const ast::Ast&) { return {}; }
  Result<void, Done> between_alternatives() { return {}; }
  Result<void, Done> before_class_item(const ast::AstClassItem& item) {
    if (const ast::AstLiteral* literal = item.as_literal()) return literal_char(literal->ch);
    // A range is judged by its two ends alone: [A-Z] counts as uppercase, while [ -~] does not,
    // although capitals lie between its ends.
    if (const ast::AstClassRange* range = item.as_range()) {
      scan_.any_literal = true;
      if (is_uppercase_char(range->start.ch) || is_uppercase_char(range->end.ch)) scan_.any_uppercase = true;
      return check_done();
    }
    return {};
  }
  Result<void, Done> after_class_item(const ast::AstClassItem&) { return {}; }
  Result<void, Done> before_class_op(const ast::AstClassSetOp&) { return {}; }
  Result<void, Done> between_class_operands(const ast::AstClassSetOp&) { return {}; }
  Result<void, Done> after_class_op(const ast::AstClassSetOp&) { return {}; }
  Result<AstCaseScan, Done> finish_traversal() && { return scan_; }

  const AstCaseScan& scan() const { return scan_; }

 private:
  Result<void, Done> literal_char(char32_t c) {
    scan_.any_literal = true;
    if (is_uppercase_char(c)) scan_.any_uppercase = true;
    return check_done();
  }
  // Both flags go from false to true and never back, so once both are set no later node can change
  // the result.
  Result<void, Done> check_done() const {
    if (scan_.any_literal && scan_.any_uppercase) return platform::make_err(Done{});
    return {};
  }

  AstCaseScan scan_;
};

}  // namespace

// For foo\d the whole tree is walked and the result is a literal without uppercase; for Foo\d the
// walk ends at the F; \d+ has neither.
AstCaseScan scan_ast_for_case(const ast::Ast& tree) {
  Result<AstCaseScan, CaseScanVisitor::Done> scanned = ast::walk_ast(tree, CaseScanVisitor());
  // The walk stops early only once both answers are yes.
  if (!scanned.ok()) return AstCaseScan{true, true};
  return scanned.value();
}

// Banned bytes.

namespace {

// Pushes the children of `node` so that they pop in order.
void push_children(const hir::Hir& node, std::vector<const hir::Hir*>& stack) {
  if (const hir::Repetition* rep = node.get<hir::Repetition>()) {
    stack.push_back(rep->sub.get());
  } else if (const hir::Capture* cap = node.get<hir::Capture>()) {
    stack.push_back(cap->sub.get());
  } else if (const hir::Concat* concat = node.get<hir::Concat>()) {
    // Pushed last to first, so the first child is on top of the stack and is visited next. A leaf
    // pushes nothing.
    for (auto it = concat->subs.rbegin(); it != concat->subs.rend(); ++it) stack.push_back(&*it);
  } else if (const hir::Alternation* alt = node.get<hir::Alternation>()) {
    for (auto it = alt->subs.rbegin(); it != alt->subs.rend(); ++it) stack.push_back(&*it);
  }
}

// Whether the class holds exactly one byte or character, and that is `byte`.
bool class_is_only(const hir::Class& cls, std::uint8_t byte) {
  // A class is either of bytes or of characters, so a null here means that the other form is
  // present. The size test comes first and keeps an empty class from reading range 0. [a] is one
  // range with equal ends and passes for a; [ab] is one range from a to b and does not.
  if (const hir::ClassBytes* bytes = cls.bytes()) {
    return bytes->ranges().size() == 1 && bytes->ranges()[0].start == byte && bytes->ranges()[0].end == byte;
  }
  const hir::ClassUnicode& unicode = *cls.unicode();
  return unicode.ranges().size() == 1 && unicode.ranges()[0].start == byte && unicode.ranges()[0].end == byte;
}

// Whether some literal of the expression holds `byte` or some class passes
// `class_test`, depth first.
template <class ClassTest>
bool some_leaf_has(const hir::Hir& root, std::uint8_t byte, ClassTest class_test) {
  // The stack holds pointers into the tree, so the root must outlive the call. The heap stack
  // keeps deep nesting from using up the call stack. The search ends at the first leaf that
  // qualifies.
  std::vector<const hir::Hir*> stack{&root};
  while (!stack.empty()) {
    const hir::Hir& node = *stack.back();
    stack.pop_back();
    if (const hir::Literal* literal = node.get<hir::Literal>()) {
      for (const std::uint8_t b : literal->bytes) {
        if (b == byte) return true;
      }
    } else if (const hir::Class* cls = node.get<hir::Class>()) {
      if (class_test(*cls)) return true;
    } else {
      push_children(node, stack);
    }
  }
  return false;
}

}  // namespace

Result<void, RegexBackedError> find_banned_byte(const hir::Hir& root, std::uint8_t byte) {
  // ASCII is required because the leaves are compared byte for byte. From 0x80 up a byte can be
  // part of a longer UTF-8 encoding in a literal, and a character class would compare it with a
  // code point that is encoded in two bytes.
  if (byte >= 0x80) platform::fatal_internal_error("ban byte must be ASCII");
  // A literal fails if the byte occurs anywhere in it, a class only if it has nothing else to
  // match. With a banned, xa is an error and [ab] is accepted, so an accepted expression may still
  // be able to match the byte.
  if (some_leaf_has(root, byte, [byte](const hir::Class& cls) { return class_is_only(cls, byte); })) {
    return platform::make_err(RegexBackedError::banned(byte));
  }
  return {};
}

// Stripping the line terminator.

namespace {

// A node being rebuilt and its children rebuilt so far.
struct StripFrame {
  // Borrowed from the tree being stripped. The size of `done` doubles as the index of the next
  // child to visit.
  const hir::Hir* node;
  std::vector<hir::Hir> done;
};

// Zero for leaves, but also for a concatenation or alternation without children, so a zero alone
// does not prove a leaf.
std::size_t child_count(const hir::Hir& node) {
  if (node.is<hir::Repetition>() || node.is<hir::Capture>()) return 1;
  if (const hir::Concat* concat = node.get<hir::Concat>()) return concat->subs.size();
  if (const hir::Alternation* alt = node.get<hir::Alternation>()) return alt->subs.size();
  return 0;
}

// Needs `i` below child_count(node). The last line takes the node to be an alternation, so a leaf
// must not be passed.
const hir::Hir& child_at(const hir::Hir& node, std::size_t i) {
  if (const hir::Repetition* rep = node.get<hir::Repetition>()) return *rep->sub;
  if (const hir::Capture* cap = node.get<hir::Capture>()) return *cap->sub;
  if (const hir::Concat* concat = node.get<hir::Concat>()) return concat->subs[i];
  return node.get<hir::Alternation>()->subs[i];
}

std::string one_char_text(std::uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

// A leaf (empty, literal, class, look) without `byte`.
Result<hir::Hir, RegexBackedError> strip_leaf(const hir::Hir& node, std::uint8_t byte) {
  if (const hir::Literal* literal = node.get<hir::Literal>()) {
    // A literal must match all its bytes, so taking one out would change what it matches; the
    // pattern is refused instead.
    for (const std::uint8_t b : literal->bytes) {
      if (b == byte) return platform::make_err(RegexBackedError::not_allowed(one_char_text(byte)));
    }
    return hir::Hir::literal(literal->bytes);
  }
  if (const hir::Class* cls = node.get<hir::Class>()) {
    // A class that is empty from the start never held the byte. Without this return the emptiness
    // test after the subtraction would report it as a forbidden literal.
    if (cls->is_empty()) return hir::Hir::class_(*cls);
    if (const hir::ClassBytes* bytes = cls->bytes()) {
      hir::ClassBytes rest = *bytes;
      // With a newline as the byte, [\na] becomes [a], while [\n] is left with nothing and becomes
      // an error, just like the literal.
      rest.difference(hir::ClassBytes({hir::ClassBytesRange(byte, byte)}));
      if (rest.is_empty()) return platform::make_err(RegexBackedError::not_allowed(one_char_text(byte)));
      return hir::Hir::class_(hir::Class(std::move(rest)));
    }
    hir::ClassUnicode rest = *cls->unicode();
    // The byte is ASCII here, so its value is also its code point.
    rest.difference(hir::ClassUnicode({hir::ClassUnicodeRange(byte, byte)}));
    if (rest.is_empty()) return platform::make_err(RegexBackedError::not_allowed(one_char_text(byte)));
    return hir::Hir::class_(hir::Class(std::move(rest)));
  }
  // Assertions consume no text and pass through unchanged.
  if (const hir::Look* look = node.get<hir::Look>()) return hir::Hir::look(*look);
  return hir::Hir::empty();
}

// `node` rebuilt over its stripped children.
hir::Hir rebuild(const hir::Hir& node, std::vector<hir::Hir> children) {
  if (const hir::Repetition* rep = node.get<hir::Repetition>()) {
    return hir::Hir::repetition(rep->with_sub(std::move(children[0])));
  }
  if (const hir::Capture* cap = node.get<hir::Capture>()) {
    // Index and name are carried over, so group numbers stay as the patterns gave them.
    return hir::Hir::capture(hir::Capture(cap->index, cap->name, std::move(children[0])));
  }
  if (node.is<hir::Concat>()) return hir::Hir::concat(std::move(children));
  // The children arrive in their original order, which must be kept: earlier alternatives are
  // preferred over later ones.
  return hir::Hir::alternation(std::move(children));
}

Result<hir::Hir, RegexBackedError> strip_byte_from_hir(const hir::Hir& root, std::uint8_t byte) {
  if (byte >= 0x80) return platform::make_err(RegexBackedError::invalid_line_terminator(byte));
  // A leaf as root is handled apart because the loop treats each frame as an inner node: with no
  // children to wait for, a leaf would go straight to `rebuild` and come out as an alternation. An
  // empty concatenation or alternation does belong in the loop and is rebuilt there.
  if (child_count(root) == 0 && !root.is<hir::Concat>() && !root.is<hir::Alternation>()) {
    return strip_leaf(root, byte);
  }
  std::vector<StripFrame> stack;
  stack.push_back(StripFrame{&root, {}});
  for (;;) {
    // This reference points into the vector, so a push or pop may invalidate it. Each branch that
    // changes the stack therefore continues or returns without using it again.
    StripFrame& top = stack.back();
    const std::size_t count = child_count(*top.node);
    // A node is rebuilt once all its children are done. For a capture around a literal and a
    // class, the concatenation's frame collects both leaves, reaches 2 of 2 and is rebuilt into
    // the capture's frame; that then has 1 of 1, is rebuilt in turn, and the empty stack ends the
    // loop.
    if (top.done.size() == count) {
      hir::Hir rebuilt = rebuild(*top.node, std::move(top.done));
      stack.pop_back();
      if (stack.empty()) return rebuilt;
      stack.back().done.push_back(std::move(rebuilt));
      continue;
    }
    // Refers into the original tree, not the stack, so it stays valid when the push below
    // reallocates.
    const hir::Hir& child = child_at(*top.node, top.done.size());
    if (child.is<hir::Repetition>() || child.is<hir::Capture>() || child.is<hir::Concat>() ||
        child.is<hir::Alternation>()) {
      stack.push_back(StripFrame{&child, {}});
      continue;
    }
    Result<hir::Hir, RegexBackedError> leaf = strip_leaf(child, byte);
    // The first leaf that cannot be stripped ends the walk, and the partly rebuilt children are
    // dropped with the stack.
    if (!leaf.ok()) return std::move(leaf).take_error();
    top.done.push_back(std::move(leaf).value());
  }
}

// Whether some literal or class of the expression holds `byte` (ASCII).
bool holds_byte(const hir::Hir& root, std::uint8_t byte) {
  // Wider than the banned-byte test: a class counts as soon as one of its ranges covers the byte,
  // so a newline (10) is found in a range from 0 to 127.
  return some_leaf_has(root, byte, [byte](const hir::Class& cls) {
    if (const hir::ClassBytes* bytes = cls.bytes()) {
      return std::any_of(bytes->ranges().begin(), bytes->ranges().end(),
                         [byte](const hir::ClassBytesRange& r) { return r.start <= byte && byte <= r.end; });
    }
    return std::any_of(cls.unicode()->ranges().begin(), cls.unicode()->ranges().end(),
                       [byte](const hir::ClassUnicodeRange& r) { return r.start <= byte && byte <= r.end; });
  });
}

// One byte stripped from an expression taken over.
Result<hir::Hir, RegexBackedError> strip_byte_from_owned(hir::Hir&& hir, std::uint8_t byte) {
  // When the byte is absent the tree is handed back as it is, without a rebuild. A byte from 0x80
  // up skips the search and goes on to the call below, which reports it as an invalid terminator.
  if (byte < 0x80 && !holds_byte(hir, byte)) return std::move(hir);
  return strip_byte_from_hir(hir, byte);
}

}  // namespace

Result<hir::Hir, RegexBackedError> strip_line_terminator_from_hir(const hir::Hir& hir,
                                                                  matcher::LineTerminator terminator) {
  if (!terminator.is_crlf()) return strip_byte_from_hir(hir, terminator.as_byte());
  // CR goes first, so a pattern holding both as literals is reported for CR. The second pass works
  // on the result of the first: [\r\n] shrinks to [\n], which then fails for the newline.
  Result<hir::Hir, RegexBackedError> without_cr = strip_byte_from_hir(hir, '\r');
  if (!without_cr.ok()) return without_cr;
  return strip_byte_from_hir(without_cr.value(), '\n');
}

Result<hir::Hir, RegexBackedError> strip_line_terminator_from_hir(hir::Hir&& hir,
                                                                  matcher::LineTerminator terminator) {
  if (!terminator.is_crlf()) return strip_byte_from_owned(std::move(hir), terminator.as_byte());
  Result<hir::Hir, RegexBackedError> without_cr = strip_byte_from_owned(std::move(hir), '\r');
  if (!without_cr.ok()) return without_cr;
  // Moves the first result on, so an expression with neither byte passes through both steps
  // without being rebuilt.
  return strip_byte_from_owned(std::move(without_cr).value(), '\n');
}

// Wrappers.

hir::Hir wrap_hir_whole_line(hir::Hir hir, bool crlf) {
  // The expression goes in as a single child, so the anchors hold for all of it: a|b becomes
  // ^(?:a|b)$ and not ^a|b$.
  std::vector<hir::Hir> parts;
  parts.push_back(hir::Hir::look(crlf ? hir::Look::StartCRLF : hir::Look::StartLF));
  parts.push_back(std::move(hir));
  parts.push_back(hir::Hir::look(crlf ? hir::Look::EndCRLF : hir::Look::EndLF));
  return hir::Hir::concat(std::move(parts));
}

hir::Hir wrap_hir_word_boundaries(hir::Hir hir, bool unicode) {
  std::vector<hir::Hir> parts;
  // Half boundaries look at one side only: no word character just before the match, none just
  // after. The match itself may then begin or end with a non-word character: -2 is found in "x
  // -2", where a full \b between the space and the hyphen would fail.
  parts.push_back(hir::Hir::look(unicode ? hir::Look::WordStartHalfUnicode : hir::Look::WordStartHalfAscii));
  parts.push_back(std::move(hir));
  parts.push_back(hir::Hir::look(unicode ? hir::Look::WordEndHalfUnicode : hir::Look::WordEndHalfAscii));
  return hir::Hir::concat(std::move(parts));
}

// The main regex.

Result<regex::meta::Regex, RegexBackedError> build_meta_regex_from_hir(const hir::Hir& hir,
                                                                       const RegexBackedConfig& config) {
  regex::meta::Config meta;
  // Empty matches may fall between the bytes of an encoded character, as a haystack need not be
  // valid UTF-8. The NFA limit and the lazy DFA's cache come from the options; the other limits
  // are fixed at 10 MiB, 1 MiB and 1000 states.
  meta.set_utf8_empty(false)
      .set_nfa_size_limit(config.size_limit)
      .set_hybrid_cache_capacity(config.dfa_size_limit)
      .set_onepass_size_limit(10 * (std::size_t{1} << 20))
      .set_dfa_size_limit(std::size_t{1} << 20)
      .set_dfa_state_limit(1000);
  regex::meta::Builder builder;
  builder.configure(meta);
  // The patterns are already joined into one expression, so the builder gets a list of one.
  Result<regex::meta::Regex, regex::meta::BuildError> built = builder.build_from_hirs(std::span(&hir, 1));
  if (!built.ok()) return platform::make_err(RegexBackedError::from_build_error(built.error()));
  return std::move(built).value();
}

// Bytes no match contains.

matcher::ByteSet non_matching_bytes(const hir::Hir& root) {
  // Starts with all 256 bytes and only ever removes, so a byte that remains occurs in no literal
  // and no class of the expression. A part that can never take part in a match still removes its
  // bytes, which merely makes the set smaller.
  matcher::ByteSet set = matcher::ByteSet::full();
  std::vector<const hir::Hir*> stack{&root};
  while (!stack.empty()) {
    const hir::Hir& node = *stack.back();
    stack.pop_back();
    if (const hir::Literal* literal = node.get<hir::Literal>()) {
      for (const std::uint8_t b : literal->bytes) set.remove(b);
    } else if (const hir::Class* cls = node.get<hir::Class>()) {
      if (const hir::ClassBytes* bytes = cls->bytes()) {
        for (const hir::ClassBytesRange& range : bytes->ranges()) {
          // The counter is wider than a byte on purpose: with a range ending at 255 an 8-bit
          // counter would wrap to 0 and never leave the loop.
          for (unsigned b = range.start; b <= range.end; ++b) set.remove(static_cast<std::uint8_t>(b));
        }
      } else {
        for (const hir::ClassUnicodeRange& range : cls->unicode()->ranges()) {
          if (range.end < 0x80) {
            // An ASCII range is its own one-byte encoding.
            for (unsigned b = range.start; b <= range.end; ++b) set.remove(static_cast<std::uint8_t>(b));
            continue;
          }
          // Splits the range into sequences of byte ranges, one per position of the encoding, and
          // removes the bytes of every position. U+00E9 is encoded as C3 A9, so both bytes go. A
          // range that starts in ASCII and ends beyond it is handled here as a whole.
          regex::syntax::utf8::Utf8Sequences sequences(range.start, range.end);
          while (std::optional<regex::syntax::utf8::Utf8Sequence> seq = sequences.next()) {
            for (const regex::syntax::utf8::Utf8Range& bytes : seq->ranges()) {
              for (unsigned b = bytes.start; b <= bytes.end; ++b) set.remove(static_cast<std::uint8_t>(b));
            }
          }
        }
      }
    } else if (const hir::Look* look = node.get<hir::Look>()) {
      // Line and text anchors consume nothing, yet they take out the line-end bytes: ^foo$ gives a
      // set without the newline although no literal or class holds it. The CRLF forms take out CR
      // as well, and word assertions leave the set alone.
      switch (*look) {
        case hir::Look::Start:
        case hir::Look::End:
        case hir::Look::StartLF:
        case hir::Look::EndLF:
          set.remove('\n');
          break;
        case hir::Look::StartCRLF:
        case hir::Look::EndCRLF:
          set.remove('\n');
          set.remove('\r');
          break;
        default:
          break;
      }
    } else {
      push_children(node, stack);
    }
  }
  return set;
}

}  // namespace zk::regexmatcher
