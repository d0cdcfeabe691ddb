// The parser's readers for escapes and decimal numbers.
//
// Everything that starts with a backslash is read here, inside and outside
// bracketed classes: escaped literals, control escapes, octal and
// hexadecimal character codes, Perl classes, Unicode classes and the
// assertion escapes. Numbers of any length are accepted digit by digit with
// an overflow check, so leading zeros are free and a value past its limit is
// refused rather than wrapped.

#include <string>

#include "regex/syntax/ast/chars.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/parser_state.h"

namespace zk::regex::syntax::ast {

namespace {

// Leaves out 8 and 9, which is what ends an octal escape early: \18 is the character 1 followed by
// a literal 8.
bool is_octal_digit(char32_t c) { return c >= '0' && c <= '7'; }

// The -1 result doubles as the test for a character that is no hexadecimal digit. Decimal and
// octal digits give the same values here, so parse_u32 uses this for every base.
int hex_digit_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The value of `digits` (ASCII digits of `base`), or none when it exceeds
// 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view digits, unsigned base) {
  // Before each step the value fits 32 bits, so multiplying by at most 16 and adding a digit
  // cannot overflow 64 bits, and the limit check sees the true result.
  std::uint64_t value = 0;
  for (const char digit : digits) {
    // Callers must pass digits only, since a -1 from hex_digit_value would turn into a huge
    // unsigned number here.
    value = value * base + static_cast<unsigned>(hex_digit_value(static_cast<unsigned char>(digit)));
    // Checking the value rather than the digit count lets any run of leading zeros through, while
    // hexadecimal 100000000 is refused at its ninth digit.
    if (value > UINT32_MAX) return std::nullopt;
  }
  // Empty input yields 0, so callers that can collect no digits have to report that themselves.
  return static_cast<std::uint32_t>(value);
}

// Surrogates, 0xD800 to 0xDFFF, lie within the Unicode range but are not characters: 0xD7FF and
// 0xE000 pass, 0xD800 does not.
bool is_scalar_value(std::uint32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

// The letter b is absent because read_escape treats \b as a word boundary, not as a backspace.
std::optional<AstSpecialKind> special_kind(char32_t c) {
  switch (c) {
    case 'a':
      return AstSpecialKind::Bell;
    case 'f':
      return AstSpecialKind::FormFeed;
    case 't':
      return AstSpecialKind::Tab;
    case 'n':
      return AstSpecialKind::LineFeed;
    case 'r':
      return AstSpecialKind::CarriageReturn;
    case 'v':
      return AstSpecialKind::VerticalTab;
    default:
      return std::nullopt;
  }
}

// Gives the character a control escape stands for, so that the literal carries both its value and
// the form it was written in.
char32_t special_char(AstSpecialKind kind) {
  switch (kind) {
    case AstSpecialKind::Bell:
      return 0x07;
    case AstSpecialKind::FormFeed:
      return 0x0C;
    case AstSpecialKind::Tab:
      return 0x09;
    case AstSpecialKind::LineFeed:
      return 0x0A;
    case AstSpecialKind::CarriageReturn:
      return 0x0D;
    case AstSpecialKind::VerticalTab:
      return 0x0B;
  }
  return 0;
}

// The plain \b is left to read_escape, which must first look for a brace after it.
std::optional<AstAssertionKind> assertion_kind(char32_t c) {
  switch (c) {
    case 'A':
      return AstAssertionKind::TextStart;
    case 'z':
      return AstAssertionKind::TextEnd;
    case 'B':
      return AstAssertionKind::NotWordBoundary;
    case '<':
      return AstAssertionKind::WordStartAngle;
    case '>':
      return AstAssertionKind::WordEndAngle;
    default:
      return std::nullopt;
  }
}

// This is an exact count for the form without braces: \x takes two digits, so \x412 is the
// character 0x41 followed by a literal 2.
unsigned hex_digit_count(AstHexKind kind) {
  switch (kind) {
    case AstHexKind::HexX:
      return 2;
    case AstHexKind::HexLowerU:
      return 4;
    case AstHexKind::HexUpperU:
      return 8;
  }
  return 2;
}

}  // namespace

// Must be entered at the backslash. The first character after it picks a reader, and each reader
// returns a span that begins after the backslash, so the start is moved back here before the atom
// is returned. Errors from the readers keep their own narrower spans.
platform::Result<Atom, AstError> Parser::read_escape() {
  if (current_char() != '\\') fatal_internal_error("escape reader entered at a character that is not a backslash");
  const Position start = pos_;
  if (!advance()) return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, Span{start, pos_}));
  const char32_t c = current_char();

  // Without octal escapes every digit would be a backreference; with them
  // "8" and "9" are refused below as unrecognized.
  if (!octal && c >= '0' && c <= '9') {
    // The digit has not been consumed yet, so its end comes from char_span. Only the first digit
    // is covered, even in \12.
    return platform::make_err(make_error(AstErrorKind::UnsupportedBackreference, Span{start, char_span().end}));
  }
  if (octal && is_octal_digit(c)) {
    AstLiteral literal = read_octal_escape();
    literal.span.start = start;
    return Atom{literal};
  }
  if (c == 'x' || c == 'u' || c == 'U') {
    auto literal = read_hex_escape();
    if (!literal.ok()) return std::move(literal).take_error();
    literal.value().span.start = start;
    return Atom{literal.value()};
  }
  if (c == 'p' || c == 'P') {
    auto unicode = read_unicode_class();
    if (!unicode.ok()) return std::move(unicode).take_error();
    unicode.value().span.start = start;
    return Atom{std::move(unicode).value()};
  }
  if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
    AstPerlClass perl = read_perl_class();
    perl.span.start = start;
    return Atom{perl};
  }

  // A plain advance keeps white space after the escape out of the span. Its result is ignored
  // because the escape is already complete if the pattern ends here.
  advance();
  const Span span{start, pos_};
  // The order matters: a character accepted by one of these two tests never reaches the control
  // escapes or assertions below. For example, \< becomes an assertion only because both tests
  // refuse <.
  if (is_meta_character(c)) return Atom{AstLiteral{span, AstLiteralKind::of(AstLiteralKind::MetaEscape), c}};
  if (escape_allowed(c)) return Atom{AstLiteral{span, AstLiteralKind::of(AstLiteralKind::OtherEscape), c}};
  if (const auto special = special_kind(c)) {
    return Atom{AstLiteral{span, AstLiteralKind::special_of(*special), special_char(*special)}};
  }
  if (const auto assertion = assertion_kind(c)) return Atom{AstAssertion{span, *assertion}};
  if (c == 'b') {
    if (!at_end() && current_char() == '{') {
      auto braced = parse_word_boundary_braces(start);
      if (!braced.ok()) return std::move(braced).take_error();
      // The end is read again because span was fixed before the braces. A successful result
      // without a kind falls through to the plain word boundary, which keeps the two-character
      // span.
      if (const auto kind = braced.value()) return Atom{AstAssertion{Span{start, pos_}, *kind}};
    }
    return Atom{AstAssertion{span, AstAssertionKind::WordBoundary}};
  }
  return platform::make_err(make_error(AstErrorKind::EscapeUnrecognized, span));
}

AstLiteral Parser::read_octal_escape() {
  if (!octal || !is_octal_digit(current_char())) fatal_internal_error("octal reader entered without an octal digit");
  const Position start = pos_;
  // The first digit was checked on entry, so each turn consumes a digit before looking at the next
  // one. For \1234 the distance from the start grows to 1, 2 and then 3, where the loop stops with
  // 123 consumed. Spaces are not skipped, so they end the number in every mode.
  while (advance() && is_octal_digit(current_char()) && pos_.offset - start.offset <= 2) {
  }
  const std::string_view digits = pattern_.substr(start.offset, pos_.offset - start.offset);
  // Three octal digits reach at most 511, so the value is always present and needs no check for
  // surrogates or the upper limit.
  const char32_t value = *parse_u32(digits, 8);
  return AstLiteral{Span{start, pos_}, AstLiteralKind::of(AstLiteralKind::Octal), value};
}

platform::Result<AstLiteral, AstError> Parser::read_hex_escape() {
  AstHexKind kind;
  switch (current_char()) {
    case 'x':
      kind = AstHexKind::HexX;
      break;
    case 'u':
      kind = AstHexKind::HexLowerU;
      break;
    case 'U':
      kind = AstHexKind::HexUpperU;
      break;
    default:
      fatal_internal_error("hexadecimal reader entered at a character other than x, u or U");
  }
  // When white space is ignored, spaces and comments may stand between the letter and its digits
  // or brace. Running out of pattern gives an empty span at the end.
  if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, here()));
  if (current_char() == '{') return read_hex_braced(kind);
  return read_hex_digits(kind);
}

platform::Result<AstLiteral, AstError> Parser::read_hex_digits(AstHexKind kind) {
  // Digits are gathered in the shared scratch buffer because skipped white space may separate them
  // in the pattern, so a slice of the pattern would not do.
  scratch_.clear();
  const Position start = pos_;
  const unsigned digits = hex_digit_count(kind);
  for (unsigned i = 0; i < digits; ++i) {
    // Moving before every digit except the first leaves the position on the last digit when the
    // loop ends; the advance after the loop steps past it.
    if (i > 0 && !advance_and_skip_space()) {
      return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, here()));
    }
    const char32_t c = current_char();
    if (hex_digit_value(c) < 0) return platform::make_err(make_error(AstErrorKind::EscapeHexInvalidDigit, char_span()));
    scratch_.push_back(static_cast<char>(c));
  }
  advance_and_skip_space();
  const Span span{start, pos_};
  // At most eight hexadecimal digits were collected, so the value fits 32 bits and is always
  // present.
  const std::uint32_t value = *parse_u32(scratch_, 16);
  if (!is_scalar_value(value)) return platform::make_err(make_error(AstErrorKind::EscapeHexInvalid, span));
  return AstLiteral{span, AstLiteralKind::hex_fixed(kind), value};
}

platform::Result<AstLiteral, AstError> Parser::read_hex_braced(AstHexKind kind) {
  scratch_.clear();
  // Two starts are kept for different errors: unclosed or empty braces are reported from the
  // brace, a bad value from just after it.
  const Position brace = pos_;
  const Position start = char_span().end;
  while (advance_and_skip_space() && current_char() != '}') {
    const char32_t c = current_char();
    if (hex_digit_value(c) < 0) return platform::make_err(make_error(AstErrorKind::EscapeHexInvalidDigit, char_span()));
    scratch_.push_back(static_cast<char>(c));
  }
  // The loop stops either at } or at the end of the pattern, and this check tells the two apart.
  if (at_end()) return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, Span{brace, pos_}));
  // Taken before the } is consumed, so that an invalid value is reported without it: \x{D800}
  // gives [3,7).
  const Position end = pos_;
  advance_and_skip_space();
  if (scratch_.empty()) return platform::make_err(make_error(AstErrorKind::EscapeHexEmpty, Span{brace, pos_}));
  const auto value = parse_u32(scratch_, 16);
  // A value past 32 bits and one that is no scalar value end in the same error.
  if (!value || !is_scalar_value(*value)) {
    return platform::make_err(make_error(AstErrorKind::EscapeHexInvalid, Span{start, end}));
  }
  return AstLiteral{Span{start, pos_}, AstLiteralKind::hex_braced(kind), *value};
}

AstPerlClass Parser::read_perl_class() {
  // Covers just the letter and is taken before advancing; read_escape widens it to the backslash.
  const Span span = char_span();
  const char32_t c = current_char();
  advance();
  switch (c) {
    case 'd':
      return AstPerlClass{span, AstPerlKind::Digit, false};
    case 's':
      return AstPerlClass{span, AstPerlKind::Space, false};
    case 'w':
      return AstPerlClass{span, AstPerlKind::Word, false};
    case 'D':
      return AstPerlClass{span, AstPerlKind::Digit, true};
    case 'S':
      return AstPerlClass{span, AstPerlKind::Space, true};
    case 'W':
      return AstPerlClass{span, AstPerlKind::Word, true};
    default:
      fatal_internal_error("Perl class reader entered at a character other than d, s, w, D, S or W");
  }
}

platform::Result<AstUnicodeClass, AstError> Parser::read_unicode_class() {
  const char32_t letter = current_char();
  if (letter != 'p' && letter != 'P') fatal_internal_error("Unicode class reader entered at a character other than p or P");
  scratch_.clear();
  const bool negated = letter == 'P';
  if (!advance_and_skip_space()) return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, here()));

  if (current_char() == '{') {
    const Position start = char_span().end;
    while (advance_and_skip_space() && current_char() != '}') append_utf8(scratch_, current_char());
    if (at_end()) return platform::make_err(make_error(AstErrorKind::EscapeUnexpectedEof, here()));
    // Unlike the one-letter form below, this does not skip white space after the closing brace, so
    // none of it enters the span.
    advance();
    const std::string_view text = scratch_;
    AstUnicodeClassKind kind;
    // The whole text is searched for != first, then for a colon, then for =, wherever each stands.
    // Looking for = first would split sc!=Greek into sc! and Greek; in a=b:c the colon wins and
    // the name is a=b.
    if (const std::size_t at = text.find("!="); at != std::string_view::npos) {
      kind = AstUnicodeClassKind::of_name_value(AstUnicodeOp::NotEquals, std::string(text.substr(0, at)),
                                                std::string(text.substr(at + 2)));
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
      kind = AstUnicodeClassKind::of_name_value(AstUnicodeOp::Colon, std::string(text.substr(0, colon)),
                                                std::string(text.substr(colon + 1)));
    } else if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
      kind = AstUnicodeClassKind::of_name_value(AstUnicodeOp::Equals, std::string(text.substr(0, equals)),
                                                std::string(text.substr(equals + 1)));
    } else {
      // Names are not checked against any list here, and empty braces produce an empty name rather
      // than an error.
      kind = AstUnicodeClassKind::of_name(std::string(text));
    }
    return AstUnicodeClass{Span{start, pos_}, negated, std::move(kind)};
  }

  const Position start = pos_;
  // Stops \p\d from taking the backslash as its class letter. Other characters are accepted as
  // they are, even a space when white space is significant.
  if (current_char() == '\\') return platform::make_err(make_error(AstErrorKind::UnicodeClassInvalid, char_span()));
  const char32_t c = current_char();
  advance_and_skip_space();
  return AstUnicodeClass{Span{start, pos_}, negated, AstUnicodeClassKind::of_letter(c)};
}

platform::Result<std::uint32_t, AstError> Parser::read_decimal() {
  scratch_.clear();
  while (!at_end() && is_white_space(current_char())) advance();
  // Set after the leading white space, which is skipped in every mode, so an error span begins
  // where the digits should.
  const Position start = pos_;
  while (!at_end() && current_char() >= '0' && current_char() <= '9') {
    scratch_.push_back(static_cast<char>(current_char()));
    // When white space is ignored, digits may be spread out, so 1 2 reads as 12. Otherwise the
    // first space ends the number.
    advance_and_skip_space();
  }
  const Span span{start, pos_};
  while (!at_end() && is_white_space(current_char())) advance_and_skip_space();
  if (scratch_.empty()) return platform::make_err(make_error(AstErrorKind::DecimalEmpty, span));
  const auto value = parse_u32(scratch_, 10);
  // 4294967295 is the largest number accepted; one more is reported as invalid rather than as
  // empty.
  if (!value) return platform::make_err(make_error(AstErrorKind::DecimalInvalid, span));
  return *value;
}

}  // namespace zk::regex::syntax::ast
