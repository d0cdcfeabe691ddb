// Fuzz target: parses arbitrary bytes as a pattern, walks the tree and
// releases it. The first byte chooses the parser options; the rest is the
// pattern, which must be valid UTF-8 to reach the parser at all.
//
// Checked on every input: no crash, no hang, spans inside the pattern, and
// errors that carry the pattern they came from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/walk.h"

namespace {

using namespace zk::regex::syntax::ast;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

void check_span(const Span& span, std::size_t size) {
  if (span.start.offset > span.end.offset || span.end.offset > size) fail("span outside the pattern");
}

// The position just after the last character of `text`.
Position end_position(std::string_view text) {
  Position end;
  for (std::size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i]))) {
    if (text[i] == '\n') {
      ++end.line;
      end.column = 1;
    } else {
      ++end.column;
    }
  }
  end.offset = text.size();
  return end;
}

// Counts nodes and checks every span it sees.
struct SpanChecker {
  using Output = std::size_t;
  using Error = int;
  std::size_t size;
  std::size_t nodes = 0;

  Result<void, int> before_node(const Ast& node) {
    check_span(node.span(), size);
    ++nodes;
    return {};
  }
  Result<void, int> after_node(const Ast&) { return {}; }
  Result<void, int> between_alternatives() { return {}; }
  Result<void, int> before_class_item(const AstClassItem& item) {
    check_span(item.span(), size);
    return {};
  }
  Result<void, int> after_class_item(const AstClassItem&) { return {}; }
  Result<void, int> before_class_op(const AstClassSetOp& op) {
    check_span(op.span, size);
    return {};
  }
  Result<void, int> between_class_operands(const AstClassSetOp&) { return {}; }
  Result<void, int> after_class_op(const AstClassSetOp&) { return {}; }
  Result<std::size_t, int> finish_traversal() && { return nodes; }
};

}  // namespace

// Adds the meta-character dictionary unless one was given on the command line.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
#ifdef ZK_FUZZ_DICTIONARY
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-dict=", 6) == 0) return 0;
  }
  static std::string flag = std::string("-dict=") + ZK_FUZZ_DICTIONARY;
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
#else
  (void)argc;
  (void)argv;
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto pattern = PatternText::from_utf8(bytes);
  if (!pattern) return 0;

  Parser parser;
  parser.octal = (options & 1) != 0;
  parser.ignore_whitespace = (options & 2) != 0;
  parser.empty_min_allowed = (options & 4) != 0;
  // Mostly the usual limit; sometimes none, so that deep trees are built,
  // walked and released.
  parser.nest_limit = (options & 8) != 0 ? UINT32_MAX : 250;
  auto parsed = parser.parse_keeping_comments(*pattern);
  if (!parsed.ok()) {
    const AstError& error = parsed.error();
    if (error.pattern != bytes) fail("error without its pattern");
    check_span(error.span, bytes.size());
    if (const auto original = error.auxiliary_span()) check_span(*original, bytes.size());
    if (error.kind.text().empty()) fail("error without text");
    return 0;
  }
  for (const AstComment& comment : parsed.value().comments) check_span(comment.span, bytes.size());
  // A root sequence, alternation or empty node spans the whole pattern, and
  // its end position counts the pattern's lines and characters.
  const Ast& root = parsed.value().ast;
  if (root.kind() == AstKind::Concat || root.kind() == AstKind::Alternation || root.kind() == AstKind::Empty) {
    const Span span = root.span();
    if (span.start != Position{} || span.end != end_position(bytes)) fail("root span is not the pattern");
  }
  auto walked = walk_ast(parsed.value().ast, SpanChecker{bytes.size()});
  if (!walked.ok() || walked.value() == 0) fail("walk did not visit the root");
  return 0;
}
