// Fuzz target: arbitrary bytes as a pattern, parsed, translated and, on any
// error, displayed. The first two bytes choose the translator's flags, its
// `utf8` setting and its line terminator, and the parser's ignore-whitespace
// and octal settings; the rest is the pattern, which must be valid UTF-8 to
// reach the parser at all.
//
// Checked on every input: no crash or hang; every error carries its pattern
// and displays as a block that starts with the header and ends with the
// kind's text; with `utf8` on, every accepted pattern only matches UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/error.h"
#include "regex/syntax/hir/translate.h"

namespace {

using namespace zk::regex::syntax;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

// Unset, off or on from two bits (1 and 3 both mean off).
std::optional<bool> three_state(unsigned bits) {
  if ((bits & 3) == 0) return std::nullopt;
  return (bits & 3) == 2;
}

void check_block(const std::string& block, std::string_view kind_text) {
  if (block.rfind("regex parse error:\n", 0) != 0) fail("display without its header");
  const std::string tail = "error: " + std::string(kind_text);
  if (block.size() < tail.size() || block.compare(block.size() - tail.size(), tail.size(), tail) != 0) {
    fail("display without its message");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned options = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string_view pattern(reinterpret_cast<const char*>(data + 2), size - 2);
  std::optional<ast::PatternText> text = ast::PatternText::from_utf8(pattern);
  if (!text) return 0;

  ast::Parser parser;
  parser.ignore_whitespace = (options >> 15) & 1;
  // The second encoding of "case-insensitive off" turns octal escapes on.
  parser.octal = (options & 3) == 3;
  zk::platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*text);
  if (!parsed.ok()) {
    if (parsed.error().pattern != pattern) fail("parse error without its pattern");
    check_block(SyntaxError::parse(parsed.error()).display(), parsed.error().kind.text());
    return 0;
  }

  hir::Translator translator;
  translator.flags.case_insensitive = three_state(options);
  translator.flags.multi_line = three_state(options >> 2);
  translator.flags.dot_matches_new_line = three_state(options >> 4);
  translator.flags.swap_greed = three_state(options >> 6);
  translator.flags.unicode = three_state(options >> 8);
  translator.flags.crlf = three_state(options >> 10);
  translator.utf8 = (options >> 12) & 1;
  static constexpr std::uint8_t kTerminators[4] = {'\n', 0x00, 0x80, 0xFF};
  translator.line_terminator = kTerminators[(options >> 13) & 3];
  const bool utf8 = translator.utf8;
  zk::platform::Result<hir::Hir, hir::HirError> translated = translator.translate(pattern, parsed.value());
  if (!translated.ok()) {
    const hir::HirError& error = translated.error();
    if (error.pattern != pattern) fail("translation error without its pattern");
    if (error.span.end.offset > pattern.size() || error.span.start.offset > error.span.end.offset) {
      fail("translation error span outside the pattern");
    }
    check_block(SyntaxError::translate(error).display(), hir::hir_error_text(error.kind));
    return 0;
  }
  if (utf8 && !translated.value().properties().is_utf8()) fail("utf8 translation can match invalid UTF-8");
  return 0;
}
