// Escapes, bracketed classes and repetitions are not read yet: their entry
// points refuse the construct with the nearest error kind.

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/parser_state.h"

namespace zk::regex::syntax::ast {

Result<Atom, AstError> Parser::read_escape() {
  const Position start = pos_;
  if (!advance()) return make_err(make_error(AstErrorKind::EscapeUnexpectedEof, Span{start, pos_}));
  advance();
  return make_err(make_error(AstErrorKind::EscapeUnrecognized, Span{start, pos_}));
}

Result<AstBracketedClass, AstError> Parser::read_bracketed_class() {
  return make_err(make_error(AstErrorKind::ClassUnclosed, char_span()));
}

Result<AstConcat, AstError> Parser::parse_repetition_operator(AstConcat, AstRepetitionKind::Tag) {
  return make_err(make_error(AstErrorKind::RepetitionMissing, here()));
}

Result<AstConcat, AstError> Parser::parse_brace_repetition(AstConcat) {
  return make_err(make_error(AstErrorKind::RepetitionMissing, here()));
}

}  // namespace zk::regex::syntax::ast
