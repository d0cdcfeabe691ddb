// The translator's visitor: flags, literals, the dot, assertions,
// repetitions, groups, sequences and alternations, and the classes (Perl,
// Unicode, ASCII and bracketed, with set operations, folding and negation).

#include "regex/syntax/hir/translate.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

#include "regex/syntax/ast/walk.h"
#include "regex/syntax/hir/unicode_class.h"
#include "regex/syntax/unicode/ascii_class.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {

using ast::Ast;
using ast::AstClassItem;
using ast::AstClassSetOp;
using ast::AstKind;
using ast::AstLiteral;
using ast::Span;

namespace {

// Turns a syntax tree into a HIR during a walk that calls the visitor before, between and after
// nodes. Compound nodes push a marker frame on the translator's work stack, children leave their
// results above it, and the closing call pops back to the marker and pushes one combined frame.
// Bracketed classes work alike, with an accumulator frame into which items are united. The flags
// in force are shared through the translator and restored when a group ends. Errors carry a copy
// of the pattern and the span at fault.
struct KindText {
  std::string_view name;
  std::string_view text;
};

// Rows are looked up by the numeric value of HirErrorKind, so their order must follow that
// enumeration, and a new kind needs its row at the same position.
constexpr std::array<KindText, 7> kKindTexts = {{
    {"UnicodeNotAllowed", "Unicode not allowed here"},
    {"InvalidUtf8", "pattern can match invalid UTF-8"},
    {"InvalidLineTerminator", "invalid line terminator, must be ASCII"},
    {"UnicodePropertyNotFound", "Unicode property not found"},
    {"UnicodePropertyValueNotFound", "Unicode property value not found"},
    {"UnicodePerlClassNotFound",
     "Unicode-aware Perl class not found (make sure the unicode-perl feature is enabled)"},
    {"UnicodeCaseUnavailable",
     "Unicode-aware case insensitivity matching is not available (make sure the unicode-case feature is "
     "enabled)"},
}};

// A literal's meaning: a character, or (in byte mode, from a two-digit \x
// escape of 0x80 or more) a raw byte.
struct LiteralValue {
  // Selects the field that counts: byte when true, ch when false. The other one is left at zero.
  bool is_byte = false;
  char32_t ch = 0;
  std::uint8_t byte = 0;
};

// Picks the HIR assertion for a syntax assertion under the current flags. Multi-line mode and CRLF
// affect the two line anchors alone, and the Unicode flag affects the word assertions alone; text
// anchors ignore the flags.
Look look_of(ast::AstAssertionKind kind, const Flags& flags) {
  using K = ast::AstAssertionKind;
  const bool unicode = flags.is_unicode();
  switch (kind) {
    case K::LineStart:
      // Without multi-line mode a line anchor means the edge of the whole text, so the CRLF flag
      // has no influence on it.
      if (!flags.is_multi_line()) return Look::Start;
      return flags.is_crlf() ? Look::StartCRLF : Look::StartLF;
    case K::LineEnd:
      if (!flags.is_multi_line()) return Look::End;
      return flags.is_crlf() ? Look::EndCRLF : Look::EndLF;
    case K::TextStart:
      return Look::Start;
    case K::TextEnd:
      return Look::End;
    case K::WordBoundary:
      return unicode ? Look::WordUnicode : Look::WordAscii;
    case K::NotWordBoundary:
      return unicode ? Look::WordUnicodeNegate : Look::WordAsciiNegate;
    case K::WordStart:
    case K::WordStartAngle:
      return unicode ? Look::WordStartUnicode : Look::WordStartAscii;
    case K::WordEnd:
    case K::WordEndAngle:
      return unicode ? Look::WordEndUnicode : Look::WordEndAscii;
    case K::WordStartHalf:
      return unicode ? Look::WordStartHalfUnicode : Look::WordStartHalfAscii;
    case K::WordEndHalf:
      return unicode ? Look::WordEndHalfUnicode : Look::WordEndHalfAscii;
  }
  fatal_internal_error("unknown assertion kind");
}

unicode::PerlClassKind perl_kind_of(ast::AstPerlKind kind) {
  switch (kind) {
    case ast::AstPerlKind::Digit:
      return unicode::PerlClassKind::Digit;
    case ast::AstPerlKind::Space:
      return unicode::PerlClassKind::Space;
    case ast::AstPerlKind::Word:
      // Leaves the switch for the final return, so the function returns a value on every path
      // while the switch still names each kind.
      break;
  }
  return unicode::PerlClassKind::Word;
}

const unicode::AsciiClass& ascii_row_of(ast::AstAsciiKind kind) {
  // The syntax tree's kinds are in the order of the table.
  return unicode::ASCII_CLASSES[static_cast<std::size_t>(kind)];
}

// The tag decides which fields are read: the letter, the name, or the name together with the
// value.
unicode::UnicodePropertyQuery query_of(const ast::AstUnicodeClassKind& kind) {
  switch (kind.tag) {
    case ast::AstUnicodeClassKind::Letter:
      return unicode::UnicodePropertyQuery::of_letter(kind.letter);
    case ast::AstUnicodeClassKind::Name:
      return unicode::UnicodePropertyQuery::of_name(kind.name);
    case ast::AstUnicodeClassKind::NameValue:
      break;
  }
  return unicode::UnicodePropertyQuery::of_name_value(kind.name, kind.value);
}

HirErrorKind error_of(unicode::UnicodeLookupFailure failure) {
  switch (failure) {
    case unicode::UnicodeLookupFailure::NoSuchProperty:
      return HirErrorKind::UnicodePropertyNotFound;
    case unicode::UnicodeLookupFailure::NoSuchValue:
      return HirErrorKind::UnicodePropertyValueNotFound;
    case unicode::UnicodeLookupFailure::NoSuchPerlClass:
      break;
  }
  return HirErrorKind::UnicodePerlClassNotFound;
}

// The class of a character that simple case folding changes, or nothing.
std::optional<Hir> folded_unicode_expr(char32_t ch) {
  // Stops before building a class when the character has no folding, as for '1'. For 'k' the class
  // gains 'K' and the Kelvin sign, U+212A.
  if (!UnicodeCaseFolder().has_keys_in(ch, ch)) return std::nullopt;
  ClassUnicode cls({ClassUnicodeRange(ch, ch)});
  cls.fold_case();
  return Hir::class_(Class(std::move(cls)));
}

// The same for each ASCII character, made once, as case-insensitive word
// lists ask for it at every letter.
const std::optional<Hir>& folded_ascii_expr(char32_t c) {
  // A function-local static is initialised once, on first use, and C++ makes that initialisation
  // thread-safe. Characters without folding keep an empty entry.
  static const std::array<std::optional<Hir>, 128> kTable = [] {
    std::array<std::optional<Hir>, 128> table;
    for (char32_t ch = 0; ch < 128; ++ch) table[ch] = folded_unicode_expr(ch);
    return table;
  }();
  // The index is unchecked, so c must be below 128; folded_literal tests this before calling.
  return kTable[c];
}

HirFrame marker(HirFrame::Kind kind) {
  HirFrame frame;
  frame.kind = kind;
  return frame;
}

HirFrame expr_frame(Hir hir) {
  HirFrame frame;
  frame.kind = HirFrame::Expr;
  // The expression is built in place here, so frames of other kinds carry none.
  frame.expr.emplace(std::move(hir));
  return frame;
}

}  // namespace

// The kind indexes the table without a bounds check, so it must be one of the listed values.
std::string_view hir_error_text(HirErrorKind kind) { return kKindTexts[static_cast<std::size_t>(kind)].text; }
std::string_view hir_error_name(HirErrorKind kind) { return kKindTexts[static_cast<std::size_t>(kind)].name; }

std::ostream& operator<<(std::ostream& out, HirErrorKind kind) { return out << hir_error_name(kind); }

std::ostream& operator<<(std::ostream& out, const HirError& error) {
  // The pattern is quoted on one line: quotes, backslashes and control
  // characters are escaped; other characters, non-ASCII ones included, are
  // written as they are.
  out << "Error { kind: " << error.kind << ", pattern: \"";
  for (char c : error.pattern) {
    // Where char is signed, bytes of 0x80 and above are negative and would pass the test for
    // control characters below; the unsigned value keeps them out of it.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
      case '\\':
        out << '\\' << c;
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          out << "\\u{" << kHex[byte >> 4] << kHex[byte & 15] << '}';
        } else {
          out << c;
        }
    }
  }
  return out << "\", span: " << error.span << " }";
}

// Combines a flag list with the flags already in force. The list is read in order, and then each
// flag it does not mention is taken from current.
Flags Flags::from_ast(const ast::AstFlags& list, const Flags& current) {
  Flags out;
  // Starts true and turns false at the negation sign, for the rest of the list: in (?im-s), i and
  // m are switched on and s off.
  bool enable = true;
  for (const ast::AstFlagItem& item : list.items) {
    if (item.kind.tag == ast::AstFlagItemKind::Negation) {
      enable = false;
      continue;
    }
    switch (item.kind.flag) {
      case ast::AstFlag::CaseInsensitive:
        out.case_insensitive = enable;
        break;
      case ast::AstFlag::MultiLine:
        out.multi_line = enable;
        break;
      case ast::AstFlag::DotMatchesNewLine:
        out.dot_matches_new_line = enable;
        break;
      case ast::AstFlag::SwapGreed:
        out.swap_greed = enable;
        break;
      case ast::AstFlag::Unicode:
        out.unicode = enable;
        break;
      case ast::AstFlag::Crlf:
        out.crlf = enable;
        break;
      case ast::AstFlag::IgnoreWhitespace:
        // Whitespace handling leaves no mark on the translation flags, so this item is passed
        // over.
        break;
    }
  }
  if (!out.case_insensitive) out.case_insensitive = current.case_insensitive;
  if (!out.multi_line) out.multi_line = current.multi_line;
  if (!out.dot_matches_new_line) out.dot_matches_new_line = current.dot_matches_new_line;
  if (!out.swap_greed) out.swap_greed = current.swap_greed;
  if (!out.unicode) out.unicode = current.unicode;
  if (!out.crlf) out.crlf = current.crlf;
  return out;
}

// The walk's visitor. Holds the translator (flags and work stack) and the
// pattern text, which it copies into errors.
class TranslatorVisitor {
 public:
  using Output = Hir;
  using Error = HirError;
  using Status = platform::Result<void, HirError>;

  // Keeps a pointer and a view, not copies, so the translator and the pattern text must outlive
  // the visitor.
  TranslatorVisitor(Translator& translator, std::string_view pattern)
      : translator_(&translator), pattern_(pattern) {}

  // Opens a node before its children are walked. Kinds that combine children push a marker or an
  // accumulator here, which the matching case of after_node later pops; leaves push nothing.
  Status before_node(const Ast& node) {
    switch (node.kind()) {
      case AstKind::BracketedClass:
        push_accumulator();
        break;
      case AstKind::Repetition:
        push(marker(HirFrame::Repetition));
        break;
      case AstKind::Group: {
        HirFrame frame = marker(HirFrame::Group);
        // The flags are saved before the group's own list can change them, as group() puts this
        // copy back at the end.
        frame.old_flags = flags();
        const ast::AstGroupKind& kind = node.as_group()->kind;
        // Just the uncaptured form can carry flags, as in (?i:a). The new set is computed from the
        // current one, so flags it does not name carry into the group.
        if (kind.tag == ast::AstGroupKind::Uncaptured) flags() = Flags::from_ast(kind.flags, flags());
        push(std::move(frame));
        break;
      }
      case AstKind::Concat:
        push(marker(HirFrame::Concat));
        break;
      case AstKind::Alternation:
        push(marker(HirFrame::Alternation));
        // Together with between_alternatives this puts one marker beneath each branch, and
        // alternation() relies on that pairing. An alternation without branches gets none, so that
        // its loop meets the outer marker at once.
        if (!node.as_alternation()->asts.empty()) push(marker(HirFrame::AlternationBranch));
        break;
      default:
        break;
    }
    return {};
  }

  // The marker also ends the literal run of the previous branch. Without it, the characters of a|b
  // would be appended to one run and become "ab".
  Status between_alternatives() {
    push(marker(HirFrame::AlternationBranch));
    return {};
  }

  // Closes a node after its children: their frames are taken off the stack and one frame with the
  // result goes on. A plain literal may instead extend the run already on top.
  Status after_node(const Ast& node) {
    switch (node.kind()) {
      case AstKind::Empty:
        push(expr_frame(Hir::empty()));
        return {};
      case AstKind::FlagsDirective:
        // In force until the enclosing group ends (or the pattern does).
        flags() = Flags::from_ast(node.as_flags_directive()->flags, flags());
        // The directive matches nothing, but its parent expects a result from it. concat() drops
        // the empty expression again.
        push(expr_frame(Hir::empty()));
        return {};
      case AstKind::Literal:
        return literal(*node.as_literal());
      case AstKind::Dot:
        return dot(node.span());
      case AstKind::Assertion:
        push(expr_frame(Hir::look(look_of(node.as_assertion()->kind, flags()))));
        return {};
      case AstKind::UnicodeClass: {
        platform::Result<ClassUnicode, HirError> cls = unicode_class(*node.as_unicode_class());
        if (!cls.ok()) return std::move(cls).take_error();
        push(expr_frame(Hir::class_(Class(std::move(cls).value()))));
        return {};
      }
      case AstKind::PerlClass: {
        platform::Result<Class, HirError> cls = perl_class(*node.as_perl_class());
        if (!cls.ok()) return std::move(cls).take_error();
        push(expr_frame(Hir::class_(std::move(cls).value())));
        return {};
      }
      case AstKind::BracketedClass: {
        const ast::AstBracketedClass& bracketed = *node.as_bracketed_class();
        // The popped frame is the accumulator pushed by before_node, by now holding the union of
        // the bracket's items.
        platform::Result<Class, HirError> cls = finish_class(pop(), bracketed.span, bracketed.negated);
        if (!cls.ok()) return std::move(cls).take_error();
        push(expr_frame(Hir::class_(std::move(cls).value())));
        return {};
      }
      case AstKind::Repetition:
        repetition(*node.as_repetition());
        return {};
      case AstKind::Group:
        group(*node.as_group());
        return {};
      case AstKind::Concat:
        concat();
        return {};
      case AstKind::Alternation:
        alternation();
        return {};
    }
    fatal_internal_error("unknown syntax tree kind");
  }

  Status before_class_item(const AstClassItem& item) {
    // A nested bracket collects into its own accumulator, so its negation applies to its own items
    // and not to those of the outer bracket.
    if (item.kind() == ast::AstClassItemKind::Bracketed) push_accumulator();
    return {};
  }

  Status after_class_item(const AstClassItem& item) {
    using K = ast::AstClassItemKind;
    switch (item.kind()) {
      case K::Empty:
      case K::Union:
        // Nothing is left to do for a union, as its items were united into the accumulator one at
        // a time when their own calls came.
        return {};
      case K::Literal:
        // A single character is a range whose two ends are the same.
        return add_range(*item.as_literal(), *item.as_literal());
      case K::Range:
        return add_range(item.as_range()->start, item.as_range()->end);
      case K::Ascii: {
        const ast::AstAsciiClass& ascii = *item.as_ascii();
        const unicode::AsciiClass& row = ascii_row_of(ascii.kind);
        HirFrame frame = is_unicode() ? unicode_frame(ascii_class_unicode(row))
                                      : bytes_frame(ascii_class_bytes(row));
        // Folding and negation happen here, before the union. With case insensitivity on,
        // [:^lower:] first becomes both cases of the letters and then their complement, so no
        // letter gets back in.
        return unite_finished(std::move(frame), ascii.span, ascii.negated);
      }
      case K::Unicode: {
        platform::Result<ClassUnicode, HirError> cls = unicode_class(*item.as_unicode());
        if (!cls.ok()) return std::move(cls).take_error();
        // The class comes back already folded and negated, so it can be united as it stands.
        unite(Class(std::move(cls).value()));
        return {};
      }
      case K::Perl: {
        platform::Result<Class, HirError> cls = perl_class(*item.as_perl());
        if (!cls.ok()) return std::move(cls).take_error();
        unite(std::move(cls).value());
        return {};
      }
      case K::Bracketed: {
        const ast::AstBracketedClass& nested = *item.as_bracketed();
        return unite_finished(pop(), nested.span, nested.negated);
      }
    }
    fatal_internal_error("unknown class item kind");
  }

  // A set operation keeps two accumulators above the enclosing one: this call pushes the left
  // operand's and between_class_operands the right one's. Items then land in whichever is on top.
  Status before_class_op(const AstClassSetOp&) {
    push_accumulator();
    return {};
  }

  Status between_class_operands(const AstClassSetOp&) {
    push_accumulator();
    return {};
  }

  Status after_class_op(const AstClassSetOp& op) {
    // The right operand was pushed last and comes off first. Swapping the two pops would reverse a
    // difference: [a-c--b] must leave a and c.
    HirFrame rhs = pop();
    HirFrame lhs = pop();
    expect_accumulator(rhs);
    expect_accumulator(lhs);
    if (is_unicode()) {
      combine(op.kind, lhs.unicode_class, rhs.unicode_class);
    } else {
      combine(op.kind, lhs.byte_class, rhs.byte_class);
    }
    // With both operands gone, the enclosing accumulator is on top again and receives the result.
    unite(std::move(lhs));
    return {};
  }

  // Each character as the walk would meet it as a plain literal, inside a
  // concatenation when there are two or more: runs of characters that stand
  // for themselves become one literal, each character that folding changes
  // its class, exactly as the frames of the walk would leave them.
  Hir literal_text(std::string_view text) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::vector<Hir> items;
    // A character takes at least one byte and yields at most one item, so the text size is an
    // upper bound.
    items.reserve(text.size());
    std::vector<std::uint8_t> run;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::optional<utf8::DecodedChar> c = utf8::decode_utf8(bytes.subspan(at));
      // Valid UTF-8 is a precondition: the function has no error result, so a bad sequence ends in
      // a fatal error.
      if (!c) fatal_internal_error("literal text must be valid UTF-8");
      const std::span<const std::uint8_t> encoded = bytes.subspan(at, c->len);
      at += c->len;
      // A folded character ends the current run, which is stored first to keep the order. Under
      // case insensitivity "a12b" becomes a class, the literal "12" and another class.
      if (std::optional<Hir> folded = folded_literal(c->value)) {
        if (!run.empty()) {
          items.push_back(Hir::literal(std::move(run)));
          // A moved-from vector has an unspecified value; clearing makes it surely empty before
          // the next run starts.
          run.clear();
        }
        items.push_back(std::move(*folded));
        continue;
      }
      run.insert(run.end(), encoded.begin(), encoded.end());
    }
    if (!run.empty()) items.push_back(Hir::literal(std::move(run)));
    return Hir::concat(std::move(items));
  }

  platform::Result<Hir, HirError> finish_traversal() && {
    // Each completed node must have replaced its frames with one result, so a different count
    // means that pushes and pops did not match.
    if (stack().size() != 1) fatal_internal_error("translation ended with other than one frame");
    return pop_expr();
  }

 private:
  Flags& flags() { return translator_->flags; }
  bool is_unicode() { return flags().is_unicode(); }
  std::vector<HirFrame>& stack() { return translator_->stack_; }

  platform::Err<HirError> error(HirErrorKind kind, Span span) const {
    // The pattern is copied so that the error stays valid after the caller's text is gone.
    return platform::make_err(HirError{kind, std::string(pattern_), span});
  }

  void push(HirFrame frame) { stack().push_back(std::move(frame)); }

  HirFrame pop() {
    if (stack().empty()) fatal_internal_error("translation work stack is empty");
    HirFrame frame = std::move(stack().back());
    stack().pop_back();
    return frame;
  }

  // Takes the expression out of a finished frame. A literal run turns into a HIR literal here,
  // once it can grow no further; markers and accumulators are refused as a sign of a mismatched
  // stack.
  static Hir expr_of(HirFrame frame) {
    if (frame.kind == HirFrame::Expr) return std::move(*frame.expr);
    if (frame.kind == HirFrame::Literal) return Hir::literal(std::move(frame.literal));
    fatal_internal_error("translation expected an expression frame");
  }

  Hir pop_expr() { return expr_of(pop()); }

  void pop_marker(HirFrame::Kind kind) {
    if (pop().kind != kind) fatal_internal_error("translation expected another marker frame");
  }

  // Literals.

  platform::Result<LiteralValue, HirError> literal_value(const AstLiteral& lit) const {
    // Marks the two-digit \x form, the one spelling that can mean a raw byte. A character typed
    // directly is not affected by this, even in byte mode.
    const bool byte_escape = lit.kind.tag == ast::AstLiteralKind::HexFixedWidth &&
                             lit.kind.hex == ast::AstHexKind::HexX && lit.ch <= 0xFF;
    // In Unicode mode \xFF is the character U+00FF, and up to 0x7F byte and character coincide.
    // What remains is a byte of 0x80 or more in byte mode, which is not valid UTF-8 by itself and
    // so is refused when utf8 is on.
    if (translator_->flags.is_unicode() || !byte_escape || lit.ch <= 0x7F) return LiteralValue{false, lit.ch, 0};
    if (translator_->utf8) return error(HirErrorKind::InvalidUtf8, lit.span);
    return LiteralValue{true, 0, static_cast<std::uint8_t>(lit.ch)};
  }

  // Appends to the literal run on top, or starts one.
  void append_literal(std::span<const std::uint8_t> bytes) {
    // Adjacent characters share a frame, so "abc" becomes one literal. Any other frame on top
    // starts a new run: in ab* the repetition marker separates b from a, so the star covers b
    // alone.
    if (stack().empty() || stack().back().kind != HirFrame::Literal) push(marker(HirFrame::Literal));
    std::vector<std::uint8_t>& run = stack().back().literal;
    run.insert(run.end(), bytes.begin(), bytes.end());
  }

  // The class of a plain character under case insensitivity, when folding
  // can change it; nothing when the character stands for itself.
  std::optional<Hir> folded_literal(char32_t ch) {
    if (!flags().is_case_insensitive()) return std::nullopt;
    // Characters below 0x80 are served from the prepared table; the result is copied out because
    // the caller takes ownership of it.
    if (is_unicode()) return ch < 0x80 ? folded_ascii_expr(ch) : folded_unicode_expr(ch);
    // Byte mode folds ASCII letters alone, so a character outside them stands for itself even
    // under case insensitivity.
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return std::nullopt;
    const auto b = static_cast<std::uint8_t>(ch);
    ClassBytes cls({ClassBytesRange(b, b)});
    cls.fold_case();
    return Hir::class_(Class(std::move(cls)));
  }

  Status literal(const AstLiteral& lit) {
    platform::Result<LiteralValue, HirError> value = literal_value(lit);
    if (!value.ok()) return std::move(value).take_error();
    const LiteralValue v = value.value();
    if (v.is_byte) {
      // A raw byte is 0x80 or more, outside the ASCII letters that byte mode folds, so it skips
      // folding.
      append_literal(std::span<const std::uint8_t>(&v.byte, 1));
      return {};
    }
    if (std::optional<Hir> folded = folded_literal(v.ch)) {
      push(expr_frame(std::move(*folded)));
      return {};
    }
    // Four bytes hold the longest UTF-8 encoding of a character.
    std::uint8_t bytes[4];
    const std::size_t n = utf8::encode_utf8(v.ch, bytes);
    append_literal(std::span<const std::uint8_t>(bytes, n));
    return {};
  }

  // The dot.

  Status dot(Span span) {
    const std::uint8_t terminator = translator_->line_terminator;
    // A dot over bytes could match part of a character, so byte mode is refused when matches must
    // be UTF-8. A terminator of 0x80 or more is refused as well, even when the dot would match new
    // lines.
    if (translator_->utf8 && (!is_unicode() || terminator >= 0x80)) return error(HirErrorKind::InvalidUtf8, span);
    if (is_unicode()) {
      ClassUnicode cls({ClassUnicodeRange(0, 0x10FFFF)});
      if (!flags().is_dot_matches_new_line()) {
        if (flags().is_crlf()) {
          // CRLF mode excludes both \r and \n and ignores the configured terminator.
          cls.difference(ClassUnicode({ClassUnicodeRange('\n', '\n'), ClassUnicodeRange('\r', '\r')}));
        } else {
          // Reached with utf8 off. A terminator of 0x80 or more is a byte, not a character, and
          // cannot be taken out of a class of code points.
          if (terminator >= 0x80) return error(HirErrorKind::InvalidLineTerminator, span);
          cls.difference(ClassUnicode({ClassUnicodeRange(terminator, terminator)}));
        }
      }
      push(expr_frame(Hir::class_(Class(std::move(cls)))));
      return {};
    }
    ClassBytes cls({ClassBytesRange(0x00, 0xFF)});
    if (!flags().is_dot_matches_new_line()) {
      if (flags().is_crlf()) {
        cls.difference(ClassBytes({ClassBytesRange('\n', '\n'), ClassBytesRange('\r', '\r')}));
      } else {
        // A class of bytes can leave out any terminator value, so no range check is needed here.
        cls.difference(ClassBytes({ClassBytesRange(terminator, terminator)}));
      }
    }
    push(expr_frame(Hir::class_(Class(std::move(cls)))));
    return {};
  }

  // Repetitions, groups, sequences, alternations.

  void repetition(const ast::AstRepetition& node) {
    // The operand lies above the marker, so it has to be popped first.
    Hir sub = pop_expr();
    pop_marker(HirFrame::Repetition);
    std::uint32_t min = 0;
    // Left empty, the maximum means no upper bound, as for a*, a+ and a{3,}.
    std::optional<std::uint32_t> max;
    switch (node.op.kind.tag) {
      case ast::AstRepetitionKind::Optional:
        max = 1;
        break;
      case ast::AstRepetitionKind::Star:
        break;
      case ast::AstRepetitionKind::Plus:
        min = 1;
        break;
      case ast::AstRepetitionKind::Counted: {
        const ast::AstRepetitionRange& range = node.op.kind.range;
        min = range.start;
        // For a{3} both bounds are 3, for a{3,5} they are 3 and 5, and for a{3,} neither test
        // applies and the maximum stays empty.
        if (range.kind == ast::AstRepetitionRangeKind::Exact) max = range.start;
        if (range.kind == ast::AstRepetitionRangeKind::Between) max = range.end;
        break;
      }
    }
    // Inequality of two booleans is an exclusive or: with the swap flag on, a* becomes lazy and
    // a*? greedy.
    const bool greedy = node.greedy != flags().is_swap_greed();
    push(expr_frame(Hir::repetition(Repetition(min, max, greedy, std::move(sub)))));
  }

  void group(const ast::AstGroup& node) {
    Hir body = pop_expr();
    // The whole frame is kept, where pop_marker would discard it, because it holds the flags to
    // restore.
    HirFrame frame = pop();
    if (frame.kind != HirFrame::Group) fatal_internal_error("translation expected a group marker");
    // This undoes the group's own flags and also those set by a directive within it: in (a(?i)b)c,
    // the c is case-sensitive again.
    flags() = frame.old_flags;
    switch (node.kind.tag) {
      case ast::AstGroupKind::Numbered:
        push(expr_frame(Hir::capture(Capture(node.kind.index, std::nullopt, std::move(body)))));
        return;
      case ast::AstGroupKind::Named:
        push(expr_frame(Hir::capture(Capture(node.kind.name.index, node.kind.name.name, std::move(body)))));
        return;
      case ast::AstGroupKind::Uncaptured:
        // An uncaptured group adds no node of its own; nesting in the HIR already expresses the
        // grouping.
        push(expr_frame(std::move(body)));
        return;
    }
  }

  void concat() {
    std::vector<Hir> items;
    for (;;) {
      HirFrame frame = pop();
      if (frame.kind == HirFrame::Concat) break;
      Hir item = expr_of(std::move(frame));
      // Empty items match without consuming anything and add nothing to a sequence, so those left
      // by flag directives vanish here.
      if (!item.is<Empty>()) items.push_back(std::move(item));
    }
    // Popping delivered the items last to first.
    std::reverse(items.begin(), items.end());
    push(expr_frame(Hir::concat(std::move(items))));
  }

  void alternation() {
    std::vector<Hir> branches;
    for (;;) {
      HirFrame frame = pop();
      if (frame.kind == HirFrame::Alternation) break;
      // Unlike concat(), this keeps empty branches: in a| the second branch lets the pattern match
      // the empty string.
      branches.push_back(expr_of(std::move(frame)));
      pop_marker(HirFrame::AlternationBranch);
    }
    // Restores the written order, which decides which branch is preferred when several match.
    std::reverse(branches.begin(), branches.end());
    push(expr_frame(Hir::alternation(std::move(branches))));
  }

  // Classes.

  static HirFrame unicode_frame(ClassUnicode cls) {
    HirFrame frame = marker(HirFrame::ClassUnicode);
    frame.unicode_class = std::move(cls);
    return frame;
  }

  static HirFrame bytes_frame(ClassBytes cls) {
    HirFrame frame = marker(HirFrame::ClassBytes);
    frame.byte_class = std::move(cls);
    return frame;
  }

  // The new accumulator starts empty, and the Unicode flag decides whether it holds code points or
  // bytes.
  void push_accumulator() { push(is_unicode() ? unicode_frame(ClassUnicode()) : bytes_frame(ClassBytes())); }

  // Accumulators are all of the kind the (unchanging) `unicode` flag picks.
  void expect_accumulator(const HirFrame& frame) {
    const HirFrame::Kind kind = is_unicode() ? HirFrame::ClassUnicode : HirFrame::ClassBytes;
    if (frame.kind != kind) fatal_internal_error("translation expected a class accumulator");
  }

  // The reference points into the stack's vector, so it must not be used after another push.
  HirFrame& top_accumulator() {
    if (stack().empty()) fatal_internal_error("translation work stack is empty");
    expect_accumulator(stack().back());
    return stack().back();
  }

  // Folds (when case-insensitive), then negates (when asked); in byte mode
  // with `utf8` on, a class reaching 0x80 or above is refused at `span`.
  platform::Result<Class, HirError> finish_class(HirFrame frame, Span span, bool negate) {
    expect_accumulator(frame);
    if (frame.kind == HirFrame::ClassUnicode) {
      // Folding has to come before negation. For [^a], folding gives A and a, and the negation
      // excludes both. Negating first would leave A in the class, and folding would then bring a
      // back.
      if (flags().is_case_insensitive()) frame.unicode_class.fold_case();
      if (negate) frame.unicode_class.negate();
      return Class(std::move(frame.unicode_class));
    }
    if (flags().is_case_insensitive()) frame.byte_class.fold_case();
    if (negate) frame.byte_class.negate();
    // Tested on the final class, because negation can add high bytes: [^a] in byte mode includes
    // 0x80 to 0xFF.
    if (translator_->utf8 && !frame.byte_class.is_ascii()) return error(HirErrorKind::InvalidUtf8, span);
    return Class(std::move(frame.byte_class));
  }

  void unite(const Class& cls) {
    HirFrame& top = top_accumulator();
    if (const ClassUnicode* u = cls.unicode()) {
      top.unicode_class.union_(*u);
    } else if (const ClassBytes* b = cls.bytes()) {
      top.byte_class.union_(*b);
    }
  }

  // Takes the frame of a set operation directly. No folding is needed at this point, as combine()
  // folded both operands.
  void unite(HirFrame frame) {
    HirFrame& top = top_accumulator();
    if (frame.kind == HirFrame::ClassUnicode) {
      top.unicode_class.union_(frame.unicode_class);
    } else {
      top.byte_class.union_(frame.byte_class);
    }
  }

  // A finished item (a nested bracket, an ASCII class): fold, negate, check,
  // and unite into the accumulator on top.
  Status unite_finished(HirFrame frame, Span span, bool negate) {
    platform::Result<Class, HirError> cls = finish_class(std::move(frame), span, negate);
    if (!cls.ok()) return std::move(cls).take_error();
    unite(cls.value());
    return {};
  }

  template <typename C>
  void combine(ast::AstClassSetOpKind kind, C& lhs, C& rhs) {
    // Operands are folded before the operation, since the result can depend on it. In [a&&A] the
    // unfolded operands share nothing, while the folded ones both hold A and a.
    if (flags().is_case_insensitive()) {
      rhs.fold_case();
      lhs.fold_case();
    }
    switch (kind) {
      case ast::AstClassSetOpKind::Intersection:
        lhs.intersect(rhs);
        break;
      case ast::AstClassSetOpKind::Difference:
        lhs.difference(rhs);
        break;
      case ast::AstClassSetOpKind::SymmetricDifference:
        lhs.symmetric_difference(rhs);
        break;
    }
  }

  // In byte mode: the byte of a bracketed literal or range end.
  platform::Result<std::uint8_t, HirError> class_literal_byte(const AstLiteral& lit) const {
    platform::Result<LiteralValue, HirError> value = literal_value(lit);
    if (!value.ok()) return std::move(value).take_error();
    const LiteralValue v = value.value();
    if (v.is_byte) return v.byte;
    if (v.ch <= 0x7F) return static_cast<std::uint8_t>(v.ch);
    // What is left is a character above 0x7F, which takes several bytes in UTF-8 and so cannot be
    // one member of a byte class.
    return error(HirErrorKind::UnicodeNotAllowed, lit.span);
  }

  // A bracketed literal (start == end) or range.
  Status add_range(const AstLiteral& start, const AstLiteral& end) {
    if (is_unicode()) {
      // Unicode mode uses the character values directly, so an end written \xFF is U+00FF.
      top_accumulator().unicode_class.insert_range(ClassUnicodeRange(start.ch, end.ch));
      return {};
    }
    // Both ends are converted before the accumulator is touched, so a failure leaves it unchanged;
    // if both are bad, the start is reported.
    platform::Result<std::uint8_t, HirError> first = class_literal_byte(start);
    if (!first.ok()) return std::move(first).take_error();
    platform::Result<std::uint8_t, HirError> last = class_literal_byte(end);
    if (!last.ok()) return std::move(last).take_error();
    top_accumulator().byte_class.insert_range(ClassBytesRange(first.value(), last.value()));
    return {};
  }

  platform::Result<ClassUnicode, HirError> unicode_class(const ast::AstUnicodeClass& node) {
    // Property classes hold code points and have no byte form, so byte mode is refused before any
    // lookup.
    if (!is_unicode()) return error(HirErrorKind::UnicodeNotAllowed, node.span);
    // The qualifier is needed because this member function has the same name and hides the one in
    // the namespace.
    unicode::LookupResult<ClassUnicode> found = hir::unicode_class(query_of(node.kind));
    if (!found.ok()) return error(error_of(found.error()), node.span);
    ClassUnicode cls = std::move(found).value();
    // The order is the same as in finish_class: fold, then negate.
    if (flags().is_case_insensitive()) cls.fold_case();
    if (node.is_negated()) cls.negate();
    return cls;
  }

  // Perl classes are never folded: each is closed under case already.
  platform::Result<Class, HirError> perl_class(const ast::AstPerlClass& node) {
    const unicode::PerlClassKind kind = perl_kind_of(node.kind);
    if (is_unicode()) {
      ClassUnicode cls = perl_unicode_class(kind);
      if (node.negated) cls.negate();
      return Class(std::move(cls));
    }
    ClassBytes cls = perl_ascii_class(kind);
    if (node.negated) cls.negate();
    // In byte mode \d stays within ASCII and passes, while \D takes in the bytes from 0x80 up and
    // is refused when utf8 is on.
    if (translator_->utf8 && !cls.is_ascii()) return error(HirErrorKind::InvalidUtf8, node.span);
    return Class(std::move(cls));
  }

  Translator* translator_;
  std::string_view pattern_;
};

// The walk owns the visitor and drives it, so the first error returned by a callback becomes the
// result. Flags and work stack are those of this translator, which makes one translator unfit for
// two walks at once.
platform::Result<Hir, HirError> Translator::translate(std::string_view pattern, const Ast& root) {
  return ast::walk_ast(root, TranslatorVisitor(*this, pattern));
}

Hir Translator::translate_literal_text(std::string_view text) {
  // Drops frames left by earlier work. literal_text builds its result without the stack, but it
  // does read the flags now in force, so those must be set beforehand.
  stack_.clear();
  return TranslatorVisitor(*this, text).literal_text(text);
}

}  // namespace zk::regex::syntax::hir
