// The parser's state, cursor, main loop, atoms, alternation and groups.
//
// The main loop keeps the sequence being built at the current level as a
// value; "(" pushes it with the opened group onto the group stack and starts
// a new one, ")" pops and wraps, "|" moves the sequence into the level's
// alternation entry. Escapes, bracketed classes and repetitions are handed
// to their own readers, which give back an atom, a class or the extended
// sequence.

// g++ 12 at -O2 reports fields of the group stack's entries as maybe
// uninitialised after their moves through std::variant; every field has an
// initialiser, so the warning is a false positive there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "regex/syntax/ast/parser.h"

#include <string>

#include "regex/syntax/ast/chars.h"
#include "regex/syntax/ast/nest_check.h"
#include "regex/syntax/ast/parser_state.h"

namespace zk::regex::syntax::ast {

bool is_meta_character(char32_t c) {
  switch (c) {
    case '\\':
    case '.':
    case '+':
    case '*':
    case '?':
    case '(':
    case ')':
    case '|':
    case '[':
    case ']':
    case '{':
    case '}':
    case '^':
    case '$':
    // The last four are ordinary literals in the main loop. "#" opens a comment in
    // ignore-whitespace mode, and "&", "-" and "~" matter inside bracketed classes, yet all four
    // may be escaped in any context.
    case '#':
    case '&':
    case '-':
    case '~':
      return true;
    default:
      return false;
  }
}

bool escape_allowed(char32_t c) {
  if (is_meta_character(c)) return true;
  // Everything beyond ASCII is refused here, so the range tests below deal with ASCII alone. A
  // space or "%" falls through to the last line and is allowed, while "q" and "7" are not.
  if (c >= 0x80) return false;
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
  return c != '<' && c != '>';
}

// ---------------------------------------------------------------------------
// Atoms.

Span Atom::span() const {
  return std::visit(
      [](const auto& record) -> Span {
        // A dot carries no data beyond its place in the text, so its alternative is a bare Span
        // and must be told apart from the records that have a span field.
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Span>) {
          return record;
        } else {
          return record.span;
        }
      },
      value);
}

// Moves the start alone. The end stays, so a caller can widen an atom to the left without
// rebuilding it.
void Atom::set_span_start(Position start) {
  std::visit(
      [start](auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Span>) {
          record.start = start;
        } else {
          record.span.start = start;
        }
      },
      value);
}

Ast Atom::into_ast() && {
  // The indices follow the order of the alternatives in Atom's variant: literal, assertion, dot,
  // Perl class, Unicode class. Reordering them means changing this switch and atom_into_class_item
  // together.
  switch (value.index()) {
    case 0:
      return Ast::literal(std::get<0>(value));
    case 1:
      return Ast::assertion(std::get<1>(value));
    case 2:
      return Ast::dot(std::get<2>(value));
    case 3:
      return Ast::perl_class(std::get<3>(value));
    default:
      return Ast::unicode_class(std::get<4>(std::move(value)));
  }
}

// ---------------------------------------------------------------------------
// Construction and the entry points.

Parser::Parser() = default;
Parser::~Parser() = default;

AstError Parser::make_error(AstErrorKind kind, Span span) const {
  // The error gets its own copy of the text because pattern_ is a view that need not outlive the
  // parse.
  return AstError{kind, std::string(pattern_), span};
}

platform::Result<Ast, AstError> Parser::parse(PatternText pattern) {
  auto parsed = parse_keeping_comments(pattern);
  if (!parsed.ok()) return std::move(parsed).take_error();
  return std::move(std::move(parsed).value().ast);
}

platform::Result<AstWithComments, AstError> Parser::parse_keeping_comments(PatternText pattern) {
  // The offset stands in for a "used" flag. A parser whose cursor is still at offset 0, as after
  // an empty pattern, passes. That is why the capture counter and names need no reset below: both
  // change only after "(" has been consumed.
  if (pos_.offset != 0) fatal_internal_error("parser can only be used once");
  pattern_ = pattern.text();
  // Lines and columns count from 1, the offset from 0.
  pos_.line = 1;
  pos_.column = 1;
  // The option is copied because flags change the live mode during the parse and end_group puts
  // earlier values back.
  ignoring_whitespace_ = ignore_whitespace;
  comments_.clear();
  group_stack_.clear();
  class_stack_.clear();

  AstConcat concat{here(), {}};
  for (;;) {
    // Skipping comes before the end test, so trailing blanks or a trailing comment cannot lead to
    // current_char at the end of the text, which is fatal.
    skip_space();
    if (at_end()) break;
    switch (current_char()) {
      case '(':
        // The handler consumes the sequence and returns the one to continue with. After a group
        // opens that is a new empty one, after a flags directive it is the same one with the
        // directive appended.
        ZK_TRY_ASSIGN(concat, begin_group(std::move(concat)));
        break;
      case ')':
        ZK_TRY_ASSIGN(concat, end_group(std::move(concat)));
        break;
      case '|':
        concat = begin_alternative(std::move(concat));
        break;
      case '[': {
        auto set = read_bracketed_class();
        if (!set.ok()) return std::move(set).take_error();
        concat.asts.push_back(Ast::bracketed_class(std::move(set).value()));
        break;
      }
      case '?':
        ZK_TRY_ASSIGN(concat, parse_repetition_operator(std::move(concat), AstRepetitionKind::Optional));
        break;
      case '*':
        ZK_TRY_ASSIGN(concat, parse_repetition_operator(std::move(concat), AstRepetitionKind::Star));
        break;
      case '+':
        ZK_TRY_ASSIGN(concat, parse_repetition_operator(std::move(concat), AstRepetitionKind::Plus));
        break;
      case '{':
        ZK_TRY_ASSIGN(concat, parse_brace_repetition(std::move(concat)));
        break;
      // Characters that are special elsewhere land here too: a "]" or "}" with no opener becomes a
      // plain literal.
      default: {
        auto atom = parse_atom();
        if (!atom.ok()) return std::move(atom).take_error();
        concat.asts.push_back(std::move(atom).value().into_ast());
        break;
      }
    }
  }
  auto tree = finish_groups(std::move(concat));
  if (!tree.ok()) return std::move(tree).take_error();
  Ast ast = std::move(tree).value();
  // Depth is tested last, so a syntax error anywhere in the text is reported in preference to
  // excessive nesting.
  ZK_TRY(NestDepthChecker::check(*this, ast));
  return AstWithComments{std::move(ast), std::move(comments_)};
}

// ---------------------------------------------------------------------------
// Cursor.

char32_t Parser::current_char() const {
  // Callers must have ruled out the end of the text; reading there is a fatal error, not a parse
  // error.
  if (at_end()) {
    const std::string message = "expected char at offset " + std::to_string(pos_.offset);
    fatal_internal_error(message.c_str());
  }
  return decode_utf8_at(pattern_, pos_.offset);
}

// Computes the step without moving, for advance, the peeks and char_span. Columns count characters
// while offsets count bytes: from offset 0, column 1, a two-byte character leads to offset 2,
// column 2. At the end the position is returned unchanged.
Position Parser::position_after_current() const {
  Position next = pos_;
  if (at_end()) return next;
  const auto lead = static_cast<unsigned char>(pattern_[pos_.offset]);
  if (lead == '\n') {
    ++next.line;
    next.column = 1;
  } else {
    ++next.column;
  }
  next.offset += utf8_sequence_length(lead);
  return next;
}

// False means that no character is current now, not that the cursor stood still. On the last
// character of "a" it moves to offset 1 and still returns false.
bool Parser::advance() {
  if (at_end()) return false;
  pos_ = position_after_current();
  return !at_end();
}

bool Parser::advance_over(std::string_view prefix) {
  // A remainder shorter than the prefix compares unequal, so the cursor moves over the whole
  // prefix or not at all.
  if (pattern_.substr(pos_.offset).substr(0, prefix.size()) != prefix) return false;
  const std::uint64_t end = pos_.offset + prefix.size();
  while (pos_.offset < end) advance();
  return true;
}

void Parser::skip_space() {
  if (!ignoring_whitespace_) return;
  while (!at_end()) {
    const char32_t c = current_char();
    if (is_white_space(c)) {
      advance();
    } else if (c == '#') {
      // The span covers "#" and the closing line feed, the text neither. For "# a" and a line feed
      // at offset 0, the span runs from 0 to 4 and the text is " a". A comment cut off by the end
      // of the pattern is kept as well.
      const Position start = pos_;
      advance();
      std::string text;
      while (!at_end()) {
        // The offset is noted before the step so that all bytes of a multi-byte character are
        // copied.
        const std::uint64_t offset = pos_.offset;
        const bool line_feed = current_char() == '\n';
        advance();
        if (line_feed) break;
        text.append(pattern_.substr(offset, pos_.offset - offset));
      }
      comments_.push_back(AstComment{Span{start, pos_}, std::move(text)});
    } else {
      break;
    }
  }
}

bool Parser::advance_and_skip_space() {
  if (advance()) skip_space();
  // The end is tested again because the skipping itself may have used up the text.
  return !at_end();
}

std::optional<char32_t> Parser::peek_char() const {
  if (at_end()) return std::nullopt;
  const std::uint64_t next = position_after_current().offset;
  if (next >= pattern_.size()) return std::nullopt;
  return decode_utf8_at(pattern_, next);
}

// Looks beyond blanks and comments without moving the cursor or recording a comment; skip_space
// records it once the cursor really passes. With the cursor on "-" in "- ]", ignore-whitespace
// mode yields "]" and the normal mode a space.
std::optional<char32_t> Parser::peek_char_past_space() const {
  if (!ignoring_whitespace_) return peek_char();
  if (at_end()) return std::nullopt;
  std::uint64_t offset = position_after_current().offset;
  bool in_comment = false;
  while (offset < pattern_.size()) {
    const char32_t c = decode_utf8_at(pattern_, offset);
    offset += utf8_sequence_length(static_cast<unsigned char>(pattern_[offset]));
    // Inside a comment everything but a line feed is passed over, including further "#"
    // characters.
    if (in_comment) {
      if (c == '\n') in_comment = false;
    } else if (c == '#') {
      in_comment = true;
    } else if (!is_white_space(c)) {
      return c;
    }
  }
  return std::nullopt;
}

// At the end of the text this is an empty span, which lets errors use it there too.
Span Parser::char_span() const { return Span{pos_, position_after_current()}; }

// ---------------------------------------------------------------------------
// Atoms and alternation.

platform::Result<Atom, AstError> Parser::parse_atom() {
  const char32_t c = current_char();
  if (c == '\\') return read_escape();
  // The span has to be taken before the step, as it measures the current character.
  const Span span = char_span();
  advance();
  switch (c) {
    case '.':
      return Atom::dot(span);
    case '^':
      return Atom{AstAssertion{span, AstAssertionKind::LineStart}};
    case '$':
      return Atom{AstAssertion{span, AstAssertionKind::LineEnd}};
    default:
      return Atom{AstLiteral{span, AstLiteralKind::plain(), c}};
  }
}

// Closes the branch at "|" and opens the next. In "a|b|c" the first bar pushes an alternation
// holding a, the second adds b to it, and c is added by end_group or finish_groups.
AstConcat Parser::begin_alternative(AstConcat concat) {
  concat.span.end = pos_;
  const Position start = concat.span.start;
  Ast alternative = std::move(concat).into_ast();
  // The top entry alone is examined. A group there means that this level has no alternation yet,
  // so one is pushed above it and two alternations never lie directly on each other.
  AstAlternation* top = group_stack_.empty() ? nullptr : std::get_if<AstAlternation>(&group_stack_.back().entry);
  if (top != nullptr) {
    top->asts.push_back(std::move(alternative));
  } else {
    // The alternation begins where its first branch began. Its end is provisional and is set when
    // the level closes.
    AstAlternation alternation{Span{start, pos_}, {}};
    alternation.asts.push_back(std::move(alternative));
    group_stack_.push_back(GroupStackEntry{std::move(alternation)});
  }
  // The bar is passed after the branch's end was fixed, so it belongs to no branch. With nothing
  // after it, as in "a|", the last branch is an empty sequence.
  advance();
  return AstConcat{here(), {}};
}

// ---------------------------------------------------------------------------
// Groups.

platform::Result<AstConcat, AstError> Parser::begin_group(AstConcat concat) {
  auto opened = open_group();
  if (!opened.ok()) return std::move(opened).take_error();
  auto& value = opened.value();
  if (auto* directive = std::get_if<AstFlagsDirective>(&value)) {
    // A directive opens no level. Its mode holds for the rest of the enclosing group, whose
    // closing restores the saved one. A flag list that does not mention the flag leaves the mode
    // alone.
    if (auto state = directive->flags.state_of(AstFlag::IgnoreWhitespace)) ignoring_whitespace_ = *state;
    concat.asts.push_back(Ast::flags_directive(std::move(*directive)));
    return concat;
  }
  AstGroup& group = std::get<AstGroup>(value);
  bool new_mode = ignoring_whitespace_;
  if (group.kind.tag == AstGroupKind::Uncaptured) {
    if (auto state = group.kind.flags.state_of(AstFlag::IgnoreWhitespace)) new_mode = *state;
  }
  // The mode from before the group is saved, not the new one. In "(?x: a )b c" blanks are skipped
  // inside the group, while the one between b and c is a literal again.
  group_stack_.push_back(GroupStackEntry{GroupEntry{std::move(concat), std::move(group), ignoring_whitespace_}});
  ignoring_whitespace_ = new_mode;
  return AstConcat{here(), {}};
}

platform::Result<std::variant<AstFlagsDirective, AstGroup>, AstError> Parser::open_group() {
  using Opened = std::variant<AstFlagsDirective, AstGroup>;
  const Span open_paren = char_span();
  advance();
  // In ignore-whitespace mode blanks may separate "(" from what follows, so "( ?:a)" opens an
  // uncaptured group.
  skip_space();
  // These must be tried first. Otherwise "?<=" would be taken for the start of a group name and
  // "?=" for a flag list, giving misleading errors.
  for (std::string_view look_around : {"?=", "?!", "?<=", "?<!"}) {
    if (advance_over(look_around)) {
      return platform::make_err(make_error(AstErrorKind::UnsupportedLookAround, Span{open_paren.start, pos_}));
    }
  }
  const Span after_paren = here();
  const bool p_prefix = advance_over("?P<");
  if (p_prefix || advance_over("?<")) {
    std::uint32_t index = 0;
    // The index is taken before the name and the contents are read, so captures are numbered by
    // their opening parenthesis: in "(a(b))(c)" they are 1, 2 and 3.
    ZK_TRY_ASSIGN(index, next_group_index(open_paren));
    auto name = parse_group_name(index);
    if (!name.ok()) return std::move(name).take_error();
    return Opened(AstGroup{open_paren, AstGroupKind::named(p_prefix, std::move(name).value()),
                           Ast::empty(after_paren)});
  }
  if (advance_over("?")) {
    if (at_end()) return platform::make_err(make_error(AstErrorKind::GroupUnclosed, open_paren));
    AstFlags flags;
    ZK_TRY_ASSIGN(flags, parse_flag_list());
    // The flag list stops at ":" or ")" and nowhere else, so these two cases are complete.
    const char32_t closing = current_char();
    advance();
    if (closing == ')') {
      // "(?)" is reported as a repetition operator with nothing to repeat. An empty list before
      // ":" is fine, as in "(?:a)".
      if (flags.items.empty()) return platform::make_err(make_error(AstErrorKind::RepetitionMissing, after_paren));
      return Opened(AstFlagsDirective{Span{open_paren.start, pos_}, std::move(flags)});
    }
    // Until end_group extends it, the group's span is just the opening parenthesis, which
    // finish_groups reports if the group stays open.
    return Opened(AstGroup{open_paren, AstGroupKind::uncaptured(std::move(flags)), Ast::empty(after_paren)});
  }
  std::uint32_t index = 0;
  ZK_TRY_ASSIGN(index, next_group_index(open_paren));
  return Opened(AstGroup{open_paren, AstGroupKind::numbered(index), Ast::empty(after_paren)});
}

platform::Result<std::uint32_t, AstError> Parser::next_group_index(Span open_paren) {
  // The test precedes the increment, so the counter cannot wrap; the first index handed out is 1
  // and UINT32_MAX is the last.
  if (capture_index_ == UINT32_MAX) return platform::make_err(make_error(AstErrorKind::CaptureLimitExceeded, open_paren));
  return ++capture_index_;
}

platform::Result<AstCaptureName, AstError> Parser::parse_group_name(std::uint32_t index) {
  if (at_end()) return platform::make_err(make_error(AstErrorKind::GroupNameUnexpectedEof, here()));
  const Position start = pos_;
  while (current_char() != '>') {
    const char32_t c = current_char();
    // The first character has a stricter rule of its own, and it is recognised by its offset.
    const bool valid = pos_.offset == start.offset ? is_capture_name_start(c) : is_capture_name_char(c);
    if (!valid) return platform::make_err(make_error(AstErrorKind::GroupNameInvalid, char_span()));
    if (!advance()) break;
  }
  if (at_end()) return platform::make_err(make_error(AstErrorKind::GroupNameUnexpectedEof, here()));
  const Position end = pos_;
  advance();
  // The loop is not entered for "(?<>a)", so an empty name is caught here and reported at the
  // place where it should begin.
  if (end.offset == start.offset) return platform::make_err(make_error(AstErrorKind::GroupNameEmpty, Span::at(start)));
  AstCaptureName name{Span{start, end}, std::string(pattern_.substr(start.offset, end.offset - start.offset)),
                      index};
  ZK_TRY(register_group_name(name));
  return name;
}

platform::Result<void, AstError> Parser::register_group_name(const AstCaptureName& name) {
  // An existing entry is left untouched by try_emplace, so the error can point to the first use of
  // the name as well as to this one.
  auto [place, inserted] = capture_names_.try_emplace(name.name, name.span);
  if (!inserted) {
    return platform::make_err(make_error(AstErrorKind::group_name_duplicate(place->second), name.span));
  }
  return {};
}

// Must be entered before the end of the text. It leaves the cursor on the ":" or ")" so that the
// caller can tell a group from a directive.
platform::Result<AstFlags, AstError> Parser::parse_flag_list() {
  AstFlags flags{here(), {}};
  std::optional<Span> pending_negation;
  while (current_char() != ':' && current_char() != ')') {
    const Span span = char_span();
    if (current_char() == '-') {
      // Remembered until a flag follows: "i-s" clears it at s, whereas "i-" keeps it and fails
      // after the loop. A second "-" is an error even with flags in between.
      pending_negation = span;
      if (auto earlier = flags.push_unique(AstFlagItem{span, AstFlagItemKind::negation()})) {
        return platform::make_err(
            make_error(AstErrorKind::flag_repeated_negation(flags.items[*earlier].span), span));
      }
    } else {
      pending_negation.reset();
      AstFlag flag{};
      ZK_TRY_ASSIGN(flag, parse_flag_letter());
      if (auto earlier = flags.push_unique(AstFlagItem{span, AstFlagItemKind::of(flag)})) {
        return platform::make_err(make_error(AstErrorKind::flag_duplicate(flags.items[*earlier].span), span));
      }
    }
    if (!advance()) return platform::make_err(make_error(AstErrorKind::FlagUnexpectedEof, here()));
  }
  if (pending_negation) return platform::make_err(make_error(AstErrorKind::FlagDanglingNegation, *pending_negation));
  flags.span.end = pos_;
  return flags;
}

// Reads without advancing; the caller steps on after storing the item.
platform::Result<AstFlag, AstError> Parser::parse_flag_letter() {
  switch (current_char()) {
    case 'i':
      return AstFlag::CaseInsensitive;
    case 'm':
      return AstFlag::MultiLine;
    case 's':
      return AstFlag::DotMatchesNewLine;
    case 'U':
      return AstFlag::SwapGreed;
    case 'u':
      return AstFlag::Unicode;
    case 'R':
      return AstFlag::Crlf;
    case 'x':
      return AstFlag::IgnoreWhitespace;
    default:
      return platform::make_err(make_error(AstErrorKind::FlagUnrecognized, char_span()));
  }
}

platform::Result<AstConcat, AstError> Parser::end_group(AstConcat concat) {
  const Span close_paren = char_span();
  std::optional<AstAlternation> alternation;
  // An alternation of this level lies above its group and has to come off first. For "a|b)"
  // nothing is left beneath it, so the parenthesis is reported as unopened.
  if (!group_stack_.empty()) {
    if (auto* top = std::get_if<AstAlternation>(&group_stack_.back().entry)) {
      alternation = std::move(*top);
      group_stack_.pop_back();
    }
  }
  if (group_stack_.empty() || !std::holds_alternative<GroupEntry>(group_stack_.back().entry)) {
    return platform::make_err(make_error(AstErrorKind::GroupUnopened, close_paren));
  }
  GroupEntry entry = std::get<GroupEntry>(std::move(group_stack_.back().entry));
  group_stack_.pop_back();
  // Restored before the main loop skips blanks again, so text after ")" is read in the outer mode.
  ignoring_whitespace_ = entry.saved_ignoring_whitespace;
  // The contents end before ")" and the group after it: in "(ab)" they span 1 to 3 and 0 to 4.
  concat.span.end = pos_;
  advance();
  entry.group.span.end = pos_;
  if (alternation) {
    alternation->span.end = concat.span.end;
    alternation->asts.push_back(std::move(concat).into_ast());
    entry.group.ast = std::move(*alternation).into_ast();
  } else {
    entry.group.ast = std::move(concat).into_ast();
  }
  entry.concat.asts.push_back(Ast::group(std::move(entry.group)));
  return std::move(entry.concat);
}

// Treats the end of the text as the end of the outermost level. At most one alternation may
// remain; a group on top is the innermost unclosed one and is the one reported.
platform::Result<Ast, AstError> Parser::finish_groups(AstConcat concat) {
  concat.span.end = pos_;
  if (group_stack_.empty()) return std::move(concat).into_ast();
  GroupStackEntry top = std::move(group_stack_.back());
  group_stack_.pop_back();
  if (auto* group = std::get_if<GroupEntry>(&top.entry)) {
    return platform::make_err(make_error(AstErrorKind::GroupUnclosed, group->group.span));
  }
  AstAlternation alternation = std::get<AstAlternation>(std::move(top.entry));
  alternation.span.end = pos_;
  alternation.asts.push_back(std::move(concat).into_ast());
  // With the alternation removed, a group may still lie below it, as in "(a|b", where the "(" is
  // the error's place.
  if (!group_stack_.empty()) {
    if (auto* group = std::get_if<GroupEntry>(&group_stack_.back().entry)) {
      return platform::make_err(make_error(AstErrorKind::GroupUnclosed, group->group.span));
    }
    fatal_internal_error("alternation entry directly on another alternation entry");
  }
  return Ast::alternation(std::move(alternation));
}

}  // namespace zk::regex::syntax::ast
